var S: String;
S := 'a'#256;