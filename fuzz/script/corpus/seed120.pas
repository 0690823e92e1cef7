var L: TStringList; S: String;
L := TStringList.Create;
if LoadFile('a', S) then L.Add(S);
Refill(L);
UpdateIsFatalErrorExit(S);
Out(L.Count);