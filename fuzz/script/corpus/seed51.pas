var X: Integer;
X := $8000000000000000;
Out(X div -1); Out(X mod -1);