var I: Integer;
for I := 3 downto 1 do Out(I);
for I := 1 to 0 do Out('never');