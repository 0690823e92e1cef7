try
  exit;
finally
  Out('f');
end;
Out('never');