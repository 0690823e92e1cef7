var X: Integer;
X := $7FFFFFFFFFFFFFFF;
X := X + 1;
Out(X);
Out(X - 1);