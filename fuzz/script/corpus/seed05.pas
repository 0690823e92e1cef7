var X: Integer;
X := ;