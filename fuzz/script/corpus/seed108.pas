type TNum = Integer;
var N: TNum;
N := 3;
Out(N + 1);