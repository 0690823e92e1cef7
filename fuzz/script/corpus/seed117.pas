var L: TStringList;
L.Free;
L := TStringList.Create;
Out(Assigned(L));
L.Free;
Out(Assigned(L));