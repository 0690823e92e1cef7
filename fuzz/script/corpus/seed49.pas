var X: Integer;
X := $100000000;
Out(X * X);