// Reference program for the published-property registry: prints property
// order, declared defaults, set texts, stored rules and enumeration access
// of a small class hierarchy, as the platform's run-time type information
// gives them. TypInfoOracleTest.cpp mirrors the hierarchy and compares.
{$mode delphi}{$H+}
program TypInfoOracle;

uses Classes, SysUtils, TypInfo;

type
  TOrcStyle = (osSolid, osDash, osDot);
  TOrcFontStyle = (ofBold, ofItalic, ofUnderline, ofStrikeOut);
  TOrcFontStyles = set of TOrcFontStyle;

  TOrcFont = class(TPersistent)
  private
    FSize: Integer;
    FStyle: TOrcFontStyles;
  published
    property Size: Integer read FSize write FSize default 10;
    property Style: TOrcFontStyles read FStyle write FStyle default [];
  end;

  TOrcView = class(TComponent)
  private
    FLeft: Double;
    FVisible: Boolean;
    FCaption: string;
    FStyle: TOrcStyle;
    FFont: TOrcFont;
    FParentFont: Boolean;
    function IsFontStored: Boolean;
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Left: Double read FLeft write FLeft;
    property Visible: Boolean read FVisible write FVisible default True;
    property Caption: string read FCaption write FCaption;
    property Style: TOrcStyle read FStyle write FStyle default osSolid;
    property Font: TOrcFont read FFont write FFont stored IsFontStored;
    property ParentFont: Boolean read FParentFont write FParentFont default True;
  end;

  TOrcMemo = class(TOrcView)
  private
    FWordWrap: Boolean;
  published
    property WordWrap: Boolean read FWordWrap write FWordWrap default True;
    property Visible default False;
  end;

constructor TOrcView.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FFont := TOrcFont.Create;
  FVisible := True;
  FParentFont := True;
end;

destructor TOrcView.Destroy;
begin
  FFont.Free;
  inherited Destroy;
end;

function TOrcView.IsFontStored: Boolean;
begin
  Result := not FParentFont;
end;

procedure PrintProps(AClass: TClass);
var
  list: PPropList;
  count, i: Integer;
  line: string;
begin
  count := GetPropList(AClass.ClassInfo, tkAny, nil, False);
  GetMem(list, count * SizeOf(Pointer));
  GetPropList(AClass.ClassInfo, tkAny, list, False);
  line := 'props ' + AClass.ClassName + ':';
  for i := 0 to count - 1 do
    line := line + ' ' + list^[i]^.Name;
  WriteLn(line);
  FreeMem(list);
end;

procedure PrintDefault(AClass: TClass; const Name: string);
var
  info: PPropInfo;
begin
  info := GetPropInfo(AClass, Name);
  if info^.Default = Longint($80000000) then
    WriteLn('default ', AClass.ClassName, '.', Name, ' none')
  else
    WriteLn('default ', AClass.ClassName, '.', Name, ' ', info^.Default);
end;

var
  font: TOrcFont;
  view: TOrcView;
  memo: TOrcMemo;
  v: Integer;
  texts: array[0..4] of string = ('[ofBold]', 'ofItalic,ofStrikeOut', '[ ofUnderline , ofBold ]', '[]', '');
begin
  PrintProps(TOrcView);
  PrintProps(TOrcMemo);
  PrintDefault(TOrcView, 'Visible');
  PrintDefault(TOrcMemo, 'Visible');
  PrintDefault(TOrcMemo, 'WordWrap');
  PrintDefault(TOrcView, 'Style');
  font := TOrcFont.Create;
  for v := 0 to 15 do
  begin
    SetOrdProp(font, 'Style', v);
    WriteLn('set ', v, ' ', GetSetProp(font, 'Style', True), ' ', GetSetProp(font, 'Style', False));
  end;
  for v := 0 to High(texts) do
    WriteLn('parse ', texts[v], ' = ', StringToSet(GetPropInfo(font, 'Style'), texts[v]));
  font.Free;
  view := TOrcView.Create(nil);
  WriteLn('stored Font ', IsStoredProp(view, 'Font'));
  view.ParentFont := False;
  WriteLn('stored Font ', IsStoredProp(view, 'Font'));
  SetEnumProp(view, 'Style', 'OSDOT');
  WriteLn('enum ', GetEnumProp(view, 'Style'), ' ', GetOrdProp(view, 'Style'));
  SetEnumProp(view, 'Visible', 'false');
  WriteLn('bool ', GetEnumProp(view, 'Visible'));
  view.Free;
  memo := TOrcMemo.Create(nil);
  WriteLn('memo ', GetEnumProp(memo, 'WordWrap'), ' ', GetEnumName(TypeInfo(TOrcStyle), 1));
  memo.Free;
end.
