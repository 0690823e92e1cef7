var S, T: String;
S := 'a'; T := 'b';
S := T + S + T;
Out(S);