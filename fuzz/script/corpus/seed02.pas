var X: Integer;
X := (1 + 2;