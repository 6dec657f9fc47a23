var i: Integer;

function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

function Gcd(a, b: Integer): Integer;
begin
  if b = 0 then Result := a else Result := Gcd(b, a mod b);
end;

function Power(x: Double; n: Integer): Double;
begin
  if n = 0 then Result := 1 else Result := x * Power(x, n - 1);
end;

begin
  for i := 0 to 15 do Print(Fib(i));
  Print(Gcd(1071, 462));
  Print(Power(1.5, 10));
  Print(Power(2, 40));
end.
