type T = class
  procedure M; virtual;
end;