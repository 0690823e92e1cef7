var V: Variant; I: Integer; S: String;
V := 5; I := V; S := V;
Out(I + 1); Out(S + '!');