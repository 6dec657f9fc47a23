var s, t: String;
    i: Integer;
begin
  s := 'Hello';
  t := s + ', ' + 'world';
  Print(t);
  Print(Length(t));
  Print(Copy(t, 8, 5));
  s := '';
  for i := 1 to 10 do
    if i mod 3 = 0 then s := s + IntToStr(i) + ';';
  Print(s);
  s := 'abc';
  s[2] := 'Z';
  Print(s);
  Print(s[3]);
  Print('a' < 'b');
  Print('abc' = 'abc');
  Print('Abc' <> 'abc');
  t := '';
  for i := 5 downto 1 do t := t + Chr(64 + i);
  Print(t);
end.
