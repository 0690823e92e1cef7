type TA = class end;
type TB = class(TA) end;
var A: TA;
A := TB.Create;
Out(A is TB); Out(A is TStringList); Out((A as TB).ClassName); Out(TB(A).ClassName);