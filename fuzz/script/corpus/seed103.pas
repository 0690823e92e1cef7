type R = record A: Integer; S: String; end;
var X, Y: R;
X.A := 1; X.S := 'x';
Y := X;
Y.A := 2;
Out(X.A); Out(Y.A); Out(Y.S);