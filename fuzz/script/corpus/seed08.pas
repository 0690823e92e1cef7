var S: String;
S := 'abc;