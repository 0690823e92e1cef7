var S: String; I: Integer;
S := '';
for I := 1 to 3 do S := S + IntToStr(I) + ',';
Out(S);