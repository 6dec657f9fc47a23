{$mode delphi}{$H+}
uses Classes, SysUtils, StrUtils;

function Unesc(const s: string): string;
var i: Integer;
begin
  Result := ''; i := 1;
  while i <= Length(s) do begin
    if (s[i] = '\') and (i < Length(s)) then begin
      Inc(i);
      case s[i] of
        'r': Result := Result + #13;
        'n': Result := Result + #10;
        't': Result := Result + #9;
        'e': ;
      else Result := Result + s[i];
      end;
    end else Result := Result + s[i];
    Inc(i);
  end;
end;

function Esc(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    case s[i] of
      #13: Result := Result + '\r';
      #10: Result := Result + '\n';
      #9: Result := Result + '\t';
      '\': Result := Result + '\\';
    else Result := Result + s[i];
    end;
end;

function B(v: Boolean): string;
begin
  if v then Result := 'true' else Result := 'false';
end;

var
  L: TStringList;
  line, cmd, a1, a2, r: string;
  i, idx: Integer;
begin
  L := TStringList.Create;
  while not EOF(Input) do begin
    ReadLn(line);
    cmd := ExtractDelimited(1, line, [#9]);
    a1 := Unesc(ExtractDelimited(2, line, [#9]));
    a2 := Unesc(ExtractDelimited(3, line, [#9]));
    try
      r := 'ok';
      if cmd = 'new' then begin L.Free; L := TStringList.Create; L.LineBreak := #13#10; end
      else if cmd = 'sorted' then L.Sorted := a1 = '1'
      else if cmd = 'cs' then L.CaseSensitive := a1 = '1'
      else if cmd = 'strict' then L.StrictDelimiter := a1 = '1'
      else if cmd = 'dup' then begin
        if a1 = 'ignore' then L.Duplicates := dupIgnore
        else if a1 = 'accept' then L.Duplicates := dupAccept
        else L.Duplicates := dupError;
      end
      else if cmd = 'delim' then L.Delimiter := a1[1]
      else if cmd = 'quote' then L.QuoteChar := a1[1]
      else if cmd = 'sep' then L.NameValueSeparator := a1[1]
      else if cmd = 'add' then r := IntToStr(L.Add(a1))
      else if cmd = 'find' then begin idx := -7; r := B(L.Find(a1, idx)) + ' ' + IntToStr(idx); end
      else if cmd = 'indexof' then r := IntToStr(L.IndexOf(a1))
      else if cmd = 'indexofname' then r := IntToStr(L.IndexOfName(a1))
      else if cmd = 'value' then r := Esc(L.Values[a1])
      else if cmd = 'setvalue' then L.Values[a1] := a2
      else if cmd = 'names' then r := Esc(L.Names[StrToInt(a1)])
      else if cmd = 'vfi' then r := Esc(L.ValueFromIndex[StrToInt(a1)])
      else if cmd = 'comma' then r := Esc(L.CommaText)
      else if cmd = 'setcomma' then L.CommaText := a1
      else if cmd = 'delimited' then r := Esc(L.DelimitedText)
      else if cmd = 'setdelimited' then L.DelimitedText := a1
      else if cmd = 'text' then r := Esc(L.Text)
      else if cmd = 'delete' then L.Delete(StrToInt(a1))
      else if cmd = 'insert' then L.Insert(StrToInt(a1), a2)
      else if cmd = 'exchange' then L.Exchange(StrToInt(a1), StrToInt(a2))
      else if cmd = 'move' then L.Move(StrToInt(a1), StrToInt(a2))
      else if cmd = 'sort' then L.Sort
      else if cmd = 'list' then begin
        r := IntToStr(L.Count) + ':';
        for i := 0 to L.Count - 1 do r := r + ' <' + Esc(L[i]) + '>';
      end
      else r := 'unknown command ' + cmd;
    except
      on E: Exception do r := 'error';
    end;
    WriteLn(r);
  end;
  L.Free;
end.
