var X: Integer;
var x: String;