var V, W: Variant;
V := 'a'; W := 'b';
Out(V + W);