var V: Variant; L: TStringList;
L := TStringList.Create;
V := L;
Out(V);
L := V;
Out(L.Count);