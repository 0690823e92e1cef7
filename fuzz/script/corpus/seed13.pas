var X: Integer;
with X do ;