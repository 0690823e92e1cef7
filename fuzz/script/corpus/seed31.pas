var X: Integer;
X := $10000000000000000;