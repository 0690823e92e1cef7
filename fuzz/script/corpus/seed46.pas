var L: TStringList;
L.Bogus;