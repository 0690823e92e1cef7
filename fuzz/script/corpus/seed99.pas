try
  Out(StrToInt('z'));
except
  on E: Exception do Out(E.Message);
end;