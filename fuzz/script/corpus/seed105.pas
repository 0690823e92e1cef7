var A, B: array of Integer;
SetLength(A, 2);
B := A;
B[0] := 7;
Out(A[0]);
SetLength(B, 3);
B[0] := 8;
Out(A[0]); Out(Length(B)); Out(High(B));