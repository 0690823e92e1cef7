var X: Integer;
X := 'a';