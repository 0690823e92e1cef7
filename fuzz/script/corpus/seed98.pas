try
  raise Exception.Create('a');
except
  Out('caught');
end;