var I: Integer;
for I := 1 to 2 do
  try
    continue;
    Out('never');
  finally
    Out(I);
  end;