var I: Integer;
for I in [1] do ;