procedure P;
begin
  try
    exit;
  finally
    Out('f');
  end;
  Out('never');
end;
P; Out('after');