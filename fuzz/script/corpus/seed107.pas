type R = record V: Integer; end;
var A: array of R;
SetLength(A, 2);
A[1].V := 4;
Out(A[1].V);