function F: Integer; begin Result := 5; Out('called'); end;
F;