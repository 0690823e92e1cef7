var I: Integer;
for I := 1 to 10 do begin
  if I = 2 then continue;
  if I = 4 then break;
  Out(I);
end;