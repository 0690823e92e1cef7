procedure P;
procedure Q; begin end;
begin end;