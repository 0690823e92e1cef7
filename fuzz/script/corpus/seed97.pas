type EMine = class(Exception) end;
try
  raise Exception.Create('plain');
except
  on E: EMine do Out('mine');
else
  Out('else');
end;