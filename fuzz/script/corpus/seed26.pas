type T = class
  constructor Create;
end;