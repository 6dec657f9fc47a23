var i, j, s: Integer;
    prime: Boolean;
    t: String;
    a: array[0..9] of Integer;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function Kind(n: Integer): String;
begin
  case n of
    0: Result := 'zero';
    1..9: Result := 'small';
  else
    Result := 'big';
  end;
end;

procedure FirstOver(limit: Integer);
var k: Integer;
begin
  k := 0;
  while True do
  begin
    k := k + 7;
    if k > limit then
    begin
      Print(k);
      exit;
    end;
  end;
end;

begin
  s := 0;
  for i := 2 to 99 do
  begin
    prime := True;
    for j := 2 to i - 1 do
      if i mod j = 0 then
      begin
        prime := False;
        break;
      end;
    if prime then s := s + i;
  end;
  Print(s);
  Print(Fib(20));
  t := '';
  for i := 1 to 5 do t := t + IntToStr(i);
  Print(t);
  for i := 0 to 9 do a[i] := i * i;
  s := 0;
  for i := 0 to 9 do s := s + a[i];
  Print(s);
  Print(Kind(0) + ',' + Kind(5) + ',' + Kind(50));
  s := 0;
  i := 0;
  repeat
    i := i + 1;
    if i mod 2 = 0 then continue;
    s := s + i;
  until i >= 10;
  Print(s);
  try
    RaiseError('boom');
    Print('not reached');
  except
    Print('caught ' + ExceptionMessage);
  end;
  try
    s := 1;
  finally
    Print('finally');
  end;
  FirstOver(30);
  s := 0;
  for i := 10 downto 1 do s := s * 2 + i;
  Print(s);
end.
