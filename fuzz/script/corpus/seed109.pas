const N = 2 + 3;
const S: String = 'a';
Out(N * 2); Out(S);