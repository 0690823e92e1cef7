var S: String;
function F: String; begin S := 'x'; Result := '!'; end;
S := 'ab';
S := S + F;
Out(S);