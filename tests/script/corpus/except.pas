var i, n: Integer;

function Divide(a, b: Integer): Integer;
begin
  Result := a div b;
end;

procedure Check(v: Integer);
begin
  if v > 2 then RaiseError('too big: ' + IntToStr(v));
  Print(v);
end;

begin
  try
    n := Divide(10, 0);
    Print('not reached');
  except
    Print('caught ' + ExceptionMessage);
  end;
  for i := 1 to 4 do
  begin
    try
      Check(i);
    except
      Print(ExceptionMessage);
    end;
  end;
  n := 0;
  try
    try
      n := 1;
      RaiseError('inner');
    finally
      Print('finally ' + IntToStr(n));
    end;
  except
    Print('outer ' + ExceptionMessage);
  end;
  for i := 1 to 3 do
  begin
    try
      if i = 2 then continue;
      Print('body ' + IntToStr(i));
    finally
      Print('cleanup ' + IntToStr(i));
    end;
  end;
end.
