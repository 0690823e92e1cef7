type EMine = class(Exception) end;
try
  try
    raise EMine.Create('m');
  except
    on E: EMine do begin Out('inner'); raise; end;
  end;
except
  on E: Exception do Out(E.ClassName + ' ' + E.Message);
end;