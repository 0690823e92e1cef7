var S: String;
S := 'ab';
S := S + S + S;
Out(S);