type T = array[1..3] of Integer;
var A, B: T;
A[1] := 5;
B := A;
B[1] := 6;
Out(A[1]); Out(B[1]); Out(Low(A)); Out(High(A));