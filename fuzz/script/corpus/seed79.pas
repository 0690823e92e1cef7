var S: String;
S := 'abc';
Out(Length(S));
SetLength(S, 1);
Out(S);