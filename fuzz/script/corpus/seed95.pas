var X: Integer;
try
  X := 1 div X;
except
  on E: Exception do Out(E.ClassName + ': ' + E.Message);
end;