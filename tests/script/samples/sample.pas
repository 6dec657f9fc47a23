program Test;
var
  a, b: Integer;
  s: String = 'x''y';
procedure Foo(var x: Integer; y: Integer);
begin
  x := y * 2 + $1F;
end;
begin
  a := 1;
  if a > 0 then
    Foo(b, a)
  else
    b := -a;
  for a := 1 to 10 do b := b + <Data."Field">;
  case a of
    1: b := 2;
    2, 3..5: ;
  else
    b := 0;
  end;
  with Memo1 do Text := 'x';
  s := #13#10'z';
end.
