var X: Integer;
X := 1
X := 2;