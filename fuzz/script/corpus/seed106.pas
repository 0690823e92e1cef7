var M: array[0..1, 0..1] of Integer;
M[1, 0] := 3;
Out(M[1][0]);