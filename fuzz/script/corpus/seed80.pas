if 1 < 2 then Out('a') else Out('b');
if 1 > 2 then Out('c') else Out('d');