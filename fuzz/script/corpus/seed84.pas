var I: Integer;
for I := 1 to 5 do
  case I of
    1, 2: Out('low');
    3..4: Out('mid');
  else
    Out('else');
  end;