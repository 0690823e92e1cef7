procedure Swap(var A, B: Integer);
var T: Integer;
begin T := A; A := B; B := T; end;
var X, Y: Integer;
X := 1; Y := 2;
Swap(X, Y);
Out(X); Out(Y);