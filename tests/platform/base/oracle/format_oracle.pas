{ Reads a table of formatting cases (one per line, fields separated by tabs)
  and prints, one line per case, what the run-time library answers. The
  test suite runs the same table through our routines and compares. }
program format_oracle;

{$mode objfpc}{$H+}

uses
  SysUtils, MaskUtils;

function SplitTabs(const Line: string; out Fields: array of string): Integer;
var
  I, Start: Integer;
begin
  Result := 0;
  Start := 1;
  for I := 1 to Length(Line) + 1 do
    if (I > Length(Line)) or (Line[I] = #9) then
    begin
      if Result <= High(Fields) then
        Fields[Result] := Copy(Line, Start, I - Start);
      Inc(Result);
      Start := I + 1;
    end;
end;

{ Reals of the table are doubles, as on our side. }
function ParseReal(const S: string): Double;
var
  Code: Integer;
begin
  Val(S, Result, Code);
  if Code <> 0 then
    raise Exception.Create('bad real in table: ' + S);
end;

{ Currency values of the table, read exactly (never through a real). }
function ParseCurr(const S: string): Currency;
var
  FS: TFormatSettings;
begin
  FS := FormatSettings;
  FS.DecimalSeparator := '.';
  Result := StrToCurr(S, FS);
end;

function ParseInt(const S: string): Int64;
var
  Code: Integer;
begin
  Val(S, Result, Code);
  if Code <> 0 then
    raise Exception.Create('bad integer in table: ' + S);
end;

{ A date-time written as yyyy-mm-dd hh:nn:ss.zzz. }
function ParseStamp(const S: string): TDateTime;
var
  T: TDateTime;
begin
  Result := EncodeDate(StrToInt(Copy(S, 1, 4)), StrToInt(Copy(S, 6, 2)), StrToInt(Copy(S, 9, 2)));
  T := EncodeTime(StrToInt(Copy(S, 12, 2)), StrToInt(Copy(S, 15, 2)), StrToInt(Copy(S, 18, 2)),
    StrToInt(Copy(S, 21, 3)));
  if Result < 0 then
    Result := Result - T
  else
    Result := Result + T;
end;

function Names(const S: string; Count: Integer): TStringArray;
begin
  Result := S.Split([',']);
  if Length(Result) <> Count then
    raise Exception.Create('bad name list: ' + S);
end;

procedure ApplySetting(const Key, Value: string);
var
  A: TStringArray;
  I: Integer;
begin
  if Key = 'DecimalSeparator' then FormatSettings.DecimalSeparator := Value[1]
  else if Key = 'ThousandSeparator' then FormatSettings.ThousandSeparator := Value[1]
  else if Key = 'DateSeparator' then FormatSettings.DateSeparator := Value[1]
  else if Key = 'TimeSeparator' then FormatSettings.TimeSeparator := Value[1]
  else if Key = 'ShortDateFormat' then FormatSettings.ShortDateFormat := Value
  else if Key = 'LongDateFormat' then FormatSettings.LongDateFormat := Value
  else if Key = 'ShortTimeFormat' then FormatSettings.ShortTimeFormat := Value
  else if Key = 'LongTimeFormat' then FormatSettings.LongTimeFormat := Value
  else if Key = 'TimeAMString' then FormatSettings.TimeAMString := Value
  else if Key = 'TimePMString' then FormatSettings.TimePMString := Value
  else if Key = 'CurrencyString' then FormatSettings.CurrencyString := Value
  else if Key = 'CurrencyFormat' then FormatSettings.CurrencyFormat := StrToInt(Value)
  else if Key = 'NegCurrFormat' then FormatSettings.NegCurrFormat := StrToInt(Value)
  else if Key = 'CurrencyDecimals' then FormatSettings.CurrencyDecimals := StrToInt(Value)
  else if Key = 'TwoDigitYearCenturyWindow' then FormatSettings.TwoDigitYearCenturyWindow := StrToInt(Value)
  else if Key = 'ShortMonthNames' then
  begin
    A := Names(Value, 12);
    for I := 1 to 12 do FormatSettings.ShortMonthNames[I] := A[I - 1];
  end
  else if Key = 'LongMonthNames' then
  begin
    A := Names(Value, 12);
    for I := 1 to 12 do FormatSettings.LongMonthNames[I] := A[I - 1];
  end
  else if Key = 'ShortDayNames' then
  begin
    A := Names(Value, 7);
    for I := 1 to 7 do FormatSettings.ShortDayNames[I] := A[I - 1];
  end
  else if Key = 'LongDayNames' then
  begin
    A := Names(Value, 7);
    for I := 1 to 7 do FormatSettings.LongDayNames[I] := A[I - 1];
  end
  else
    raise Exception.Create('unknown setting: ' + Key);
end;

{ Format with arguments written as kind:value (i integer, j Int64,
  f real, c currency, s string). }
function DoFormat(const Fields: array of string; Count: Integer): string;
var
  Args: array of TVarRec;
  Reals: array of Extended;
  Ints: array of Int64;
  Currs: array of Currency;
  Strs: array of AnsiString;
  I, N: Integer;
  Kind, Value: string;
begin
  N := Count - 2;
  SetLength(Args, N);
  SetLength(Reals, N);
  SetLength(Ints, N);
  SetLength(Currs, N);
  SetLength(Strs, N);
  for I := 0 to N - 1 do
  begin
    Kind := Copy(Fields[I + 2], 1, 1);
    Value := Copy(Fields[I + 2], 3, MaxInt);
    case Kind[1] of
      'i': begin Args[I].VType := vtInteger; Args[I].VInteger := ParseInt(Value); end;
      'j': begin Ints[I] := ParseInt(Value); Args[I].VType := vtInt64; Args[I].VInt64 := @Ints[I]; end;
      'f': begin Reals[I] := ParseReal(Value); Args[I].VType := vtExtended; Args[I].VExtended := @Reals[I]; end;
      'c': begin Currs[I] := ParseCurr(Value); Args[I].VType := vtCurrency; Args[I].VCurrency := @Currs[I]; end;
      's': begin Strs[I] := Value; Args[I].VType := vtAnsiString; Args[I].VAnsiString := Pointer(Strs[I]); end;
    else
      raise Exception.Create('bad argument kind: ' + Kind);
    end;
  end;
  Result := Format(Fields[1], Args);
end;

function Evaluate(const Fields: array of string; Count: Integer): string;
var
  Op: string;
  D: TDateTime;
begin
  Op := Fields[0];
  if Op = 'FormatFloat' then Result := FormatFloat(Fields[1], ParseReal(Fields[2]))
  else if Op = 'FloatToStr' then Result := FloatToStr(ParseReal(Fields[1]))
  else if Op = 'FloatToStrF' then
    Result := FloatToStrF(Extended(ParseReal(Fields[1])), TFloatFormat(ParseInt(Fields[2])), ParseInt(Fields[3]), ParseInt(Fields[4]))
  else if Op = 'CurrToStr' then Result := CurrToStr(ParseCurr(Fields[1]))
  else if Op = 'IntToHex' then Result := IntToHex(ParseInt(Fields[1]), ParseInt(Fields[2]))
  else if Op = 'Format' then Result := DoFormat(Fields, Count)
  else if Op = 'FormatDateTime' then Result := FormatDateTime(Fields[1], ParseStamp(Fields[2]))
  else if Op = 'DateTimeToStr' then Result := DateTimeToStr(ParseStamp(Fields[1]))
  else if Op = 'DateToStr' then Result := DateToStr(ParseStamp(Fields[1]))
  else if Op = 'TimeToStr' then Result := TimeToStr(ParseStamp(Fields[1]))
  else if Op = 'FormatMaskText' then Result := FormatMaskText(Fields[1], Fields[2])
  else if Op = 'StrToInt' then Result := IntToStr(StrToInt(Fields[1]))
  else if Op = 'StrToInt64' then Result := IntToStr(StrToInt64(Fields[1]))
  else if Op = 'StrToFloat' then Result := FloatToStrF(StrToFloat(Fields[1]), ffExponent, 15, 3)
  else if Op = 'StrToCurr' then Result := CurrToStr(StrToCurr(Fields[1]))
  else if Op = 'StrToDate' then Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', StrToDate(Fields[1]))
  else if Op = 'StrToTime' then Result := FormatDateTime('hh:nn:ss.zzz', StrToTime(Fields[1]))
  else if Op = 'StrToDateTime' then Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', StrToDateTime(Fields[1]))
  else if Op = 'EncodeDate' then
  begin
    D := EncodeDate(ParseInt(Fields[1]), ParseInt(Fields[2]), ParseInt(Fields[3]));
    Result := FloatToStr(D);
  end
  else
    raise Exception.Create('unknown operation: ' + Op);
end;

var
  Table: TextFile;
  Line: string;
  Fields: array[0..15] of string;
  Count: Integer;
begin
  AssignFile(Table, ParamStr(1));
  Reset(Table);
  while not Eof(Table) do
  begin
    ReadLn(Table, Line);
    if (Line = '') or (Line[1] = ';') then
      Continue;
    Count := SplitTabs(Line, Fields);
    if Fields[0] = 'set' then
    begin
      ApplySetting(Fields[1], Fields[2]);
      Continue;
    end;
    try
      WriteLn(Evaluate(Fields, Count));
    except
      on E: EConvertError do
        WriteLn('EConvertError');
    end;
  end;
  CloseFile(Table);
end.
