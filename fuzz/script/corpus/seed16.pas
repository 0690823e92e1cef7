var X: Integer;
X := @X;