type T = class
  class procedure M;
end;