type TBox = class
  FItems: array[0..2] of String;
  function GetItem(I: Integer): String;
  procedure SetItem(I: Integer; V: String);
  property Items[I: Integer]: String read GetItem write SetItem; default;
end;
function TBox.GetItem(I: Integer): String; begin Result := FItems[I]; end;
procedure TBox.SetItem(I: Integer; V: String); begin FItems[I] := V; end;
var B: TBox;
B := TBox.Create;
B[1] := 'x';
B.Items[2] := 'y';
Out(B[1] + B.Items[2]);