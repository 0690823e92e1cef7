var S: String;
S := 'abcdef';
Delete(S, 2, 2);
Out(S);
Insert('XY', S, 2);
Out(S);
Insert('!', S, 100);
Out(S);