var i, j, n, s: Integer;
begin
  s := 0;
  for i := 1 to 100 do s := s + i;
  Print(s);
  n := 0;
  i := 0;
  while i < 50 do
  begin
    i := i + 3;
    if i mod 2 = 0 then continue;
    n := n + i;
  end;
  Print(n);
  n := 0;
  repeat
    n := n + 7;
  until n > 100;
  Print(n);
  s := 0;
  for i := 1 to 10 do
  begin
    for j := 1 to 10 do
    begin
      if j > i then break;
      s := s + j;
    end;
  end;
  Print(s);
  s := 0;
  for i := 10 downto 1 do
  begin
    if i = 3 then break;
    s := s * 3 + i;
  end;
  Print(s);
  Print(i);
end.
