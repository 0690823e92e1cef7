var I: Integer;
for I := 1 to 3 do
  try
    if I = 2 then break;
    Out(I);
  finally
    Out('f' + IntToStr(I));
  end;