{ Reads a table of system-function cases (one per line: the function name
  and its arguments, separated by tabs) and prints, one line per case, what
  the run-time library answers. The test suite runs the same table through
  the script engine's function library and compares. Errors print "ERR". }
program sysfuncs_oracle;

{$mode objfpc}{$H+}

uses
  SysUtils, DateUtils, MaskUtils, Variants;

var
  F: array[0..7] of string;
  Count: Integer;

procedure Split(const Line: string);
var
  I, Start: Integer;
begin
  Count := 0;
  Start := 1;
  for I := 1 to Length(Line) + 1 do
    if (I > Length(Line)) or (Line[I] = #9) then
    begin
      if Count <= High(F) then
        F[Count] := Copy(Line, Start, I - Start);
      Inc(Count);
      Start := I + 1;
    end;
end;

function U(N: Integer): UnicodeString;
begin
  Result := UTF8Decode(F[N]);
end;

function I(N: Integer): Int64;
begin
  Result := StrToInt64(F[N]);
end;

function R(N: Integer): Double;
var
  Code: Integer;
begin
  Val(F[N], Result, Code);
  if Code <> 0 then
    raise Exception.Create('bad real: ' + F[N]);
end;

{ A date-time written as yyyy-mm-dd hh:nn:ss.zzz. }
function Stamp(N: Integer): TDateTime;
var
  S: string;
begin
  S := F[N];
  Result := EncodeDateTime(StrToInt(Copy(S, 1, 4)), StrToInt(Copy(S, 6, 2)), StrToInt(Copy(S, 9, 2)),
    StrToInt(Copy(S, 12, 2)), StrToInt(Copy(S, 15, 2)), StrToInt(Copy(S, 18, 2)), StrToInt(Copy(S, 21, 3)));
end;

{ A typed value written as kind:value (i integer, j Int64, f real, s string,
  b Boolean 0/1, d date-time stamp, n Null, e Empty). }
function Typed(N: Integer): Variant;
var
  Kind, Value: string;
  Code: Integer;
  D: Double;
begin
  Kind := Copy(F[N], 1, 1);
  Value := Copy(F[N], 3, MaxInt);
  case Kind of
    'i': Result := Integer(StrToInt(Value));
    'j': Result := StrToInt64(Value);
    'f': begin Val(Value, D, Code); Result := D; end;
    's': Result := UTF8Decode(Value);
    'b': Result := Value = '1';
    'n': Result := Null;
    'e': Result := Unassigned;
  else
    raise Exception.Create('bad kind: ' + Kind);
  end;
end;

function DoFormat: string;
var
  Args: array of TVarRec;
  Reals: array of Extended;
  Ints: array of Int64;
  Strs: array of AnsiString;
  K, N: Integer;
  Kind, Value: string;
begin
  N := Count - 2;
  SetLength(Args, N);
  SetLength(Reals, N);
  SetLength(Ints, N);
  SetLength(Strs, N);
  for K := 0 to N - 1 do
  begin
    Kind := Copy(F[K + 2], 1, 1);
    Value := Copy(F[K + 2], 3, MaxInt);
    case Kind of
      'i': begin Args[K].VType := vtInteger; Args[K].VInteger := StrToInt(Value); end;
      'j': begin Ints[K] := StrToInt64(Value); Args[K].VType := vtInt64; Args[K].VInt64 := @Ints[K]; end;
      'f': begin Reals[K] := StrToFloat(Value); Args[K].VType := vtExtended; Args[K].VExtended := @Reals[K]; end;
      's': begin Strs[K] := Value; Args[K].VType := vtAnsiString; Args[K].VAnsiString := Pointer(Strs[K]); end;
    end;
  end;
  Result := Format(F[1], Args);
end;

function Sign(V: Integer): Integer;
begin
  if V < 0 then Result := -1 else if V > 0 then Result := 1 else Result := 0;
end;

function Answer: string;
var
  S: UnicodeString;
  Y, M, D: Word;
  Name: string;
begin
  Name := F[0];
  if Name = 'Copy' then Result := UTF8Encode(Copy(U(1), I(2), I(3)))
  else if Name = 'Pos' then Result := IntToStr(Pos(U(1), U(2)))
  else if Name = 'Delete' then begin S := U(1); Delete(S, I(2), I(3)); Result := UTF8Encode(S); end
  else if Name = 'Insert' then begin S := U(2); Insert(U(1), S, I(3)); Result := UTF8Encode(S); end
  else if Name = 'Length' then Result := IntToStr(Length(U(1)))
  else if Name = 'Round' then Result := IntToStr(Round(R(1)))
  else if Name = 'Trunc' then Result := IntToStr(Trunc(R(1)))
  else if Name = 'Int' then Result := FloatToStr(Int(R(1)))
  else if Name = 'Frac' then Result := FloatToStr(Frac(R(1)))
  else if Name = 'DaysInMonth' then Result := IntToStr(DaysInAMonth(I(1), I(2)))
  else if Name = 'IsLeapYear' then Result := BoolToStr(IsLeapYear(I(1)))
  else if Name = 'DayOfWeek' then Result := IntToStr(DayOfWeek(EncodeDate(I(1), I(2), I(3))))
  else if Name = 'EncodeDate' then Result := FloatToStr(EncodeDate(I(1), I(2), I(3)))
  else if Name = 'DecodeDate' then
  begin
    DecodeDate(R(1), Y, M, D);
    Result := Format('%d %d %d', [Y, M, D]);
  end
  else if Name = 'BoolToStr' then Result := BoolToStr(F[1] = '1')
  else if Name = 'IntToStr' then Result := IntToStr(I(1))
  else if Name = 'FloatToStr' then Result := FloatToStr(R(1))
  else if Name = 'StrToInt' then Result := IntToStr(StrToInt(F[1]))
  else if Name = 'StrToFloat' then Result := FloatToStr(StrToFloat(F[1]))
  else if Name = 'Format' then Result := DoFormat
  else if Name = 'FormatFloat' then Result := FormatFloat(F[1], R(2))
  else if Name = 'FormatDateTime' then Result := FormatDateTime(F[1], Stamp(2))
  else if Name = 'FormatMaskText' then Result := FormatMaskText(F[1], F[2])
  else if Name = 'Trim' then Result := UTF8Encode(Trim(U(1)))
  else if Name = 'Uppercase' then Result := UpperCase(F[1])
  else if Name = 'Lowercase' then Result := LowerCase(F[1])
  else if Name = 'CompareText' then Result := IntToStr(Sign(CompareText(F[1], F[2])))
  else if Name = 'Ord' then Result := IntToStr(Ord(U(1)[1]))
  else if Name = 'Chr' then Result := UTF8Encode(UnicodeString(WideChar(I(1))))
  else if Name = 'VarType' then Result := IntToStr(VarType(Typed(1)))
  else if Name = 'VarToStr' then Result := UTF8Encode(UnicodeString(VarToStr(Typed(1))))
  else
    raise Exception.Create('unknown function: ' + Name);
end;

var
  Input: TextFile;
  Line: string;
begin
  AssignFile(Input, ParamStr(1));
  Reset(Input);
  while not Eof(Input) do
  begin
    ReadLn(Input, Line);
    if (Line = '') or (Line[1] = '#') then
      Continue;
    Split(Line);
    try
      WriteLn(Answer);
    except
      on E: Exception do
        WriteLn('ERR');
    end;
  end;
  CloseFile(Input);
end.
