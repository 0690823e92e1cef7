var S: string;
S := 1.5;