var V: Variant;
V := '12';
Out(V + 1); Out(V * 2); Out(V > 3);