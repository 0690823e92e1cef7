var I: Integer;
repeat Inc(I, 2) until I >= 5;
Out(I);