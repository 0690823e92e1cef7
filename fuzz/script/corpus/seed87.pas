var L: TStringList;
if (L <> nil) and (L.Count > 0) then Out('x') else Out('nil');