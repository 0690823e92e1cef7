var S: String;
S := 'abc';
Out(S[2]);
S[2] := 'X';
Out(S);