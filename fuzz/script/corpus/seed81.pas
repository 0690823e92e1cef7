var I: Integer;
while I < 3 do I := I + 1;
Out(I);