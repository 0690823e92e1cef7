type TCounter = class
  FCount: Integer;
  procedure Add(N: Integer);
  function Twice: Integer;
  property Count: Integer read FCount write FCount;
end;
procedure TCounter.Add(N: Integer);
begin
  FCount := FCount + N;
end;
function TCounter.Twice: Integer;
begin
  Result := Count * 2;
end;
var C: TCounter;
C := TCounter.Create;
C.Add(2); C.Add(3);
Out(C.Count); Out(C.Twice);
C.Count := 1;
Out(C.FCount); Out(C.ClassName);