try
  try
    raise Exception.Create('x');
  finally
    Out('f');
  end;
except
  on E: Exception do Out(E.Message);
end;