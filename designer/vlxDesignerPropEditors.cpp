/*
 * Turns stored property values into the text, lists, samples and dialogs of the inspector, and
 * writes the user's choice back. GetValue and GetValues supply what is shown, SetValue takes typed
 * or picked text, and Edit opens a dialog or the script. Units, script and dialogs come from
 * vlxEditorHost(), and the editors allow for having no host. The memo editor hands the dialog the
 * live object; the other dialog editors work on a local copy that is assigned back only after the
 * dialog returns true. vlxRegisterDesignerPropertyEditors() connects the editors to property
 * types, owner classes and names.
 */
#include "designer/vlxDesignerPropEditors.h"

#include <cmath>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxSubreport.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "core/vlxWideStrings.h"
#include "designer/vlxDesignerUnits.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxScriptSyntax.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

QString PropRes(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

// The designer rounds what it computes to 8 decimal places.
Extended Round8(Extended Value)
{
  // Absorbs the noise of converting there and back: 1 cm is stored as 37.79527559 pixels, which
  // converts back to a value just under 1 and is rounded to 1 here.
  return std::nearbyint(Value * 1e8) / 1e8;
}

// The plain text of a whole value, else two decimals.
QString UnitText(Extended Value)
{
  // Rounding comes first so that the whole-number test sees 1 and not a value a hair below it,
  // which would print as "1.00". 3 prints as "3" and 2.5 as "2.50".
  const Extended v = Round8(Value);
  if (v == std::trunc(v)) return FloatToStr(v);
  return FloatToStrF(v, ffFixed, 15, 2);
}

// The text a bound text object gets: [Alias."Field"].
void BindMemoText(TvlxPropertyEditor* Editor)
{
  auto* memo = dynamic_cast<TvlxCustomMemoView*>(Editor->vlComponent());
  // Does nothing until both the dataset and the field are set, so either may be chosen first; the
  // editor that sets the second one writes the text.
  if (!memo || memo->DataField().isEmpty() || !memo->DataSet()) return;
  TvlxReport* report = memo->Report();
  const QString alias = report ? report->GetAlias(memo->DataSet()) : memo->DataSet()->UserName();
  // Both values go into one arg() call, so a "%2" inside an alias is not taken for a placeholder.
  // Alias Orders and field Total give [Orders."Total"], replacing the text the memo had.
  memo->SetText(QStringLiteral("[%1.\"%2\"]").arg(alias, memo->DataField()));
}

}  // namespace

TvlxDesignerUnits vlxEditorUnits(TvlxCustomDesigner* Designer)
{
  const TvlxEditorHost* host = vlxEditorHost(Designer);
  return host ? host->DesignerUnits() : duCM;
}

// ---- units

TvlxLocSizeXProperty::TvlxLocSizeXProperty() : FRatio(vl1CharX) {}

TvlxLocSizeYProperty::TvlxLocSizeYProperty()
{
  // The base constructor has already set the horizontal character cell; this replaces it, so
  // duChars divides by the cell's vertical size.
  FRatio = vl1CharY;
}

TvlxPaperYProperty::TvlxPaperYProperty()
{
  // Besides being the character size, this value steers the paper conversions: they pass on FRatio
  // == vl1CharX, which is false for this class.
  FRatio = vl1CharY;
}

// Pixels count 96 to the inch, so 96 shows as 2.54 cm, 1 inch or 96 / FRatio characters. This has
// to stay the inverse of FromUnits(), or a value would change when it is shown and entered again.
Extended TvlxLocSizeXProperty::ToUnits(Extended Value, TvlxDesignerUnits Units) const
{
  switch (Units) {
    case duCM:
      return Value / 96 * 2.54;
    case duInches:
      return Value / 96;
    case duPixels:
      return Value;
    case duChars:
      return Value / FRatio;
  }
  return Value;
}

Extended TvlxLocSizeXProperty::FromUnits(Extended Value, TvlxDesignerUnits Units) const
{
  switch (Units) {
    case duCM:
      return Value * 96 / 2.54;
    case duInches:
      return Value * 96;
    case duPixels:
      return Value;
    case duChars:
      return Value * FRatio;
  }
  return Value;
}

Extended TvlxPaperXProperty::ToUnits(Extended Value, TvlxDesignerUnits Units) const
{
  // The stored value is in millimetres, so the base class's pixel formulas do not apply. The
  // inherited GetValue() and SetValue() reach this pair of overrides through virtual calls.
  return vlxMmToUnits(Units, Value, FRatio == vl1CharX, false);
}

Extended TvlxPaperXProperty::FromUnits(Extended Value, TvlxDesignerUnits Units) const
{
  return vlxUnitsToMm(Units, Value, FRatio == vl1CharX, false);
}

QString TvlxLocSizeXProperty::GetValue()
{
  return UnitText(ToUnits(ReadFloatValue(), vlxEditorUnits(Designer())));
}

void TvlxLocSizeXProperty::SetValue(const QString& Value)
{
  // The text is read in the designer's current units: 1 entered under centimetres becomes 96 /
  // 2.54 and is stored as 37.79527559. The units are looked up on every call, so nothing here
  // needs resetting when they change.
  WriteFloatValue(Round8(FromUnits(vlxParseFloat(Value), vlxEditorUnits(Designer()))));
}

// ---- events

TvlxPropertyAttributes TvlxEventProperty::GetAttributes()
{
  return {paValueList, paMultiSelect};
}

void TvlxEventProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  TvlxEditorHost* host = vlxEditorHost(Designer());
  if (TStrings* code = host ? host->ScriptCode() : nullptr)
    vlxListEventHandlers(*code, host->ScriptLanguage(), PropInfo()->PropType(), *Values());
}

bool TvlxEventProperty::Edit()
{
  TvlxEditorHost* host = vlxEditorHost(Designer());
  TStrings* code = host ? host->ScriptCode() : nullptr;
  // Checked before an existing handler is looked up, so a script that cannot be edited is not
  // opened for viewing either.
  if (!code || !host->CanEditScript()) return false;
  const QString language = host->ScriptLanguage();
  const QString current = GetValue();
  if (!current.isEmpty()) {
    const int i = vlxLocateEventHandler(*code, language, current);
    host->ShowCodeAt(i + 3, 1);
    return false;
  }
  auto* first = dynamic_cast<TComponent*>(Component());
  // A component Memo1 and a property OnClick give Memo1OnClick; if the edited object is not a
  // TComponent, the property name stands alone.
  const QString name = (first ? first->Name() : QString()) + PropInfo()->Name();
  // Written before the script is searched, so the failure path below has to empty the property
  // before it throws; otherwise the event would name a procedure that does not exist.
  WriteStrValue(name);
  int line;
  const int i = vlxLocateEventHandler(*code, language, name);
  if (i < 0) {
    line = vlxAddEventHandler(*code, language, PropInfo()->PropType(), name);
    if (line < 0) {
      WriteStrValue(QString());
      throw Exception(PropRes("dsCantFindProc"));
    }
  } else {
    line = i + 3;
  }
  host->ShowCodeAt(line, 3);
  return true;
}

// ---- datasets and fields

TvlxPropertyAttributes TvlxDataSetProperty::GetAttributes()
{
  return {paValueList, paMultiSelect};
}

QString TvlxDataSetProperty::GetValue()
{
  auto* ds = dynamic_cast<TvlxDataSet*>(ReadObjectValue());
  // SetValue() recognises this same resource text, so entering what is shown for an empty property
  // leaves it empty.
  if (!ds) return PropRes("prNotAssigned");
  TvlxComponent* c = vlComponent();
  TvlxReport* report = c ? c->Report() : nullptr;
  return report ? report->GetAlias(ds) : ds->UserName();
}

void TvlxDataSetProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  TvlxComponent* c = vlComponent();
  TvlxReport* report = c ? c->Report() : nullptr;
  if (!report) return;
  TvlxReportDataSets* list = report->DataSets();
  // Entries without a dataset are skipped. So is the edited component when it is itself a dataset,
  // which keeps the list from offering it to itself.
  for (int i = 0; i < list->Count(); ++i)
    if (TvlxDataSet* ds = list->GetItem(i)->DataSet(); ds && ds != c) AddValue(report->GetAlias(ds));
}

void TvlxDataSetProperty::SetValue(const QString& Value)
{
  if (Value.isEmpty() || Value == PropRes("prNotAssigned")) {
    WriteObjectValue(nullptr);
    return;
  }
  TvlxComponent* c = vlComponent();
  TvlxReport* report = c ? c->Report() : nullptr;
  TvlxDataSet* ds = report ? report->GetDataset(Value) : nullptr;
  // Covers an unknown alias and a component without a report. The code relies on this call not
  // returning, since the next line would otherwise store null.
  if (!ds) InvalidProperty();
  WriteObjectValue(ds);
  // Has to follow the write, because BindMemoText() reads the dataset back from the memo.
  BindMemoText(this);
}

TvlxPropertyAttributes TvlxDataFieldProperty::GetAttributes()
{
  return {paValueList, paMultiSelect};
}

QString TvlxDataFieldProperty::GetValue()
{
  return ReadStrValue();
}

void TvlxDataFieldProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  auto* view = dynamic_cast<TvlxView*>(vlComponent());
  if (view && view->DataSet()) view->DataSet()->GetFieldList(*Values());
}

void TvlxDataFieldProperty::SetValue(const QString& Value)
{
  WriteStrValue(Value);
  BindMemoText(this);
}

// ---- dialogs

namespace {

bool OpenDialog(TvlxPropertyEditor* Editor, TvlxEditorDialog Dialog, TPersistent* Subject)
{
  TvlxEditorHost* host = vlxEditorHost(Editor->Designer());
  // False for a missing host, a null subject or a dialog that reports false; callers then leave
  // the property as it was.
  return host && Subject && host->ShowEditorDialog(Dialog, Subject);
}

}  // namespace

bool TvlxMemoProperty::Edit()
{
  // Passes the component itself, not the property's string list or a copy, so there is nothing to
  // assign back afterwards.
  return OpenDialog(this, edMemo, vlComponent());
}

TvlxPropertyAttributes TvlxMemoProperty::GetAttributes()
{
  return {paDialog, paReadOnly};
}

bool TvlxFrameProperty::Edit()
{
  auto* frame = dynamic_cast<TvlxFrame*>(ReadObjectValue());
  if (!frame) return false;
  // The dialog changes only this copy, so cancelling leaves the object's frame as it was.
  TvlxFrame copy;
  copy.Assign(frame);
  if (!OpenDialog(this, edFrame, &copy)) return false;
  frame->Assign(&copy);
  return true;
}

TvlxPropertyAttributes TvlxFrameProperty::GetAttributes()
{
  return {paDialog, paMultiSelect, paReadOnly};
}

bool TvlxPictureProperty::Edit()
{
  auto* picture = dynamic_cast<TPicture*>(ReadObjectValue());
  if (!picture) return false;
  TPicture copy;
  copy.Assign(picture);
  if (!OpenDialog(this, edPicture, &copy)) return false;
  // Comes before the cache call so that the view is cached with its new picture. The check on
  // Picture() is needed because this editor is registered for TPicture in general and may be
  // editing a different picture property.
  picture->Assign(&copy);
  // A picture view's picture is known to undo and the clipboard by its
  // index in the designer's cache.
  if (auto* view = dynamic_cast<TvlxPictureView*>(Component()); view && view->Picture() == picture)
    vlxAddToPictureCache(Designer(), view);
  return true;
}

TvlxPropertyAttributes TvlxPictureProperty::GetAttributes()
{
  return {paDialog, paReadOnly};
}

QString TvlxPictureProperty::GetValue()
{
  auto* picture = dynamic_cast<TPicture*>(ReadObjectValue());
  return picture && picture->Graphic() ? PropRes("prPict") : PropRes("prNotAssigned");
}

bool TvlxBitmapProperty::Edit()
{
  auto* bitmap = dynamic_cast<TBitmap*>(ReadObjectValue());
  if (!bitmap) return false;
  // The edPicture dialog is shared with TvlxPictureProperty and is given a TPicture, so the bitmap
  // is wrapped in one and read back through Bitmap() once the dialog is confirmed.
  TPicture copy;
  copy.SetGraphic(bitmap);
  if (!OpenDialog(this, edPicture, &copy)) return false;
  bitmap->Assign(copy.Bitmap());
  return true;
}

TvlxPropertyAttributes TvlxBitmapProperty::GetAttributes()
{
  return {paDialog, paReadOnly};
}

QString TvlxBitmapProperty::GetValue()
{
  return PropRes("prPict");
}

bool TvlxStringsProperty::Edit()
{
  auto* lines = dynamic_cast<TStrings*>(ReadObjectValue());
  if (!lines) return false;
  TStringList copy;
  copy.Assign(lines);
  if (!OpenDialog(this, edStrings, &copy)) return false;
  lines->Assign(&copy);
  return true;
}

TvlxPropertyAttributes TvlxStringsProperty::GetAttributes()
{
  return {paDialog, paReadOnly};
}

bool TvlxDisplayFormatProperty::Edit()
{
  auto* memo = dynamic_cast<TvlxCustomMemoView*>(vlComponent());
  if (!memo) return false;
  TvlxFormat copy;
  copy.Assign(memo->DisplayFormat());
  if (!OpenDialog(this, edDisplayFormat, &copy)) return false;
  // With a designer, its selection decides which objects change; without one, the editor's own
  // component list does. Either may hold other kinds of objects, which the cast skips, and memos
  // restricted by rfDontModify are passed over, even the one that supplied the starting format.
  TList* selection = Designer() ? Designer()->SelectedObjects() : CompList();
  for (int i = 0; i < selection->Count(); ++i) {
    auto* m = dynamic_cast<TvlxCustomMemoView*>(static_cast<TObject*>(selection->Items(i)));
    if (m && !m->Restrictions().Contains(rfDontModify)) m->SetDisplayFormat(&copy);
  }
  return true;
}

TvlxPropertyAttributes TvlxDisplayFormatProperty::GetAttributes()
{
  return {paDialog, paMultiSelect, paReadOnly};
}

QString TvlxDisplayFormatProperty::GetValue()
{
  // The object model keeps the format as a sub-object.
  if (PropInfo()->Kind() == tkClass) return QStringLiteral("(%1)").arg(PropInfo()->TypeName());
  return ReadStrValue();
}

// ---- owner-drawn choosers

TvlxPropertyAttributes TvlxBrushProperty::GetAttributes()
{
  return {paValueList, paMultiSelect, paOwnerDraw};
}

namespace {

void BrushSample(TCanvas* Canvas, int Left, int Top, int Size, int Style)
{
  Canvas->SaveState();
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Brush()->SetColor(clBlack);
  // The style arrives as a plain ordinal, in the list as the item's index, so the value list has
  // to keep the order of TBrushStyle for each entry to get its own sample.
  Canvas->Brush()->SetStyle(TBrushStyle(Style));
  Canvas->Rectangle(Left, Top, Left + Size, Top + Size);
  Canvas->RestoreState();
}

void FrameSample(TCanvas* Canvas, int Left, int Top, int Height, int Style)
{
  Canvas->SaveState();
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(clWhite);
  Canvas->Pen()->SetColor(clGray);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetWidth(1);
  Canvas->Rectangle(Left, Top + 2, Left + 34, Top + Height - 2);
  // For a row 20 high at Top 0 the middle is 10: the double style draws thin lines at 9 and 11,
  // the others a single line of width 2 at 10.
  const int y = Top + Height / 2;
  Canvas->Pen()->SetColor(clBlack);
  if (Style == fsDouble) {
    Canvas->MoveTo(Left + 1, y - 1);
    Canvas->LineTo(Left + 33, y - 1);
    Canvas->MoveTo(Left + 1, y + 1);
    Canvas->LineTo(Left + 33, y + 1);
  } else {
    // Up to fsDashDotDot the frame style is cast straight to a pen style, so the two enumerations
    // have to agree over that range; later styles reaching this branch are drawn dotted.
    const TPenStyle pen = Style <= fsDashDotDot ? TPenStyle(Style) : psDot;
    Canvas->Pen()->SetStyle(pen);
    Canvas->Pen()->SetWidth(2);
    Canvas->MoveTo(Left + 1, y);
    Canvas->LineTo(Left + 33, y);
  }
  Canvas->RestoreState();
}

void CheckSample(TCanvas* Canvas, int Left, int Top, int Size, bool Checked)
{
  Canvas->SaveState();
  Canvas->Pen()->SetColor(clGray);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetColor(clWindow);
  Canvas->Rectangle(Left, Top, Left + Size, Top + Size);
  if (Checked) {
    Canvas->Pen()->SetColor(clBlack);
    // Three copies of the tick, each one pixel lower, make a thick stroke. With Size 16 the first
    // runs from (3, 7) down to (7, 12) and up to (14, 3), measured from the box's corner.
    for (int d = 0; d < 3; ++d) {
      Canvas->MoveTo(Left + 3, Top + Size / 2 - 1 + d);
      Canvas->LineTo(Left + Size / 2 - 1, Top + Size - 4 + d);
      Canvas->LineTo(Left + Size - 2, Top + 3 + d);
    }
  }
  Canvas->RestoreState();
}

}  // namespace

void TvlxBrushProperty::OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected)
{
  // The inherited drawing goes first so that it cannot cover the sample. In a row 20 high the
  // square is 16 wide, leaving 2 pixels above and below.
  TvlxPropertyEditor::OnDrawLBItem(Canvas, Index, ARect, Selected);
  BrushSample(Canvas, ARect.Left + 2, ARect.Top + 2, ARect.Bottom - ARect.Top - 4, Index);
}

void TvlxBrushProperty::OnDrawItem(TCanvas* Canvas, const TRect& ARect)
{
  TvlxPropertyEditor::OnDrawItem(Canvas, ARect);
  BrushSample(Canvas, ARect.Left, ARect.Top + 1, ARect.Bottom - ARect.Top - 5, int(ReadOrdValue()));
}

TvlxPropertyAttributes TvlxFrameStyleProperty::GetAttributes()
{
  return {paValueList, paMultiSelect, paOwnerDraw};
}

void TvlxFrameStyleProperty::OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected)
{
  (void)Selected;
  // Paints the whole item without the inherited method. The sample covers 2 to 36 from the left
  // edge, so the text at 40 stays clear of it.
  Canvas->FillRect(ARect);
  if (Index >= 0 && Index < Values()->Count())
    Canvas->TextOut(ARect.Left + 40, ARect.Top + 1, Values()->Strings(Index));
  FrameSample(Canvas, ARect.Left + 2, ARect.Top, ARect.Bottom - ARect.Top, Index);
}

void TvlxFrameStyleProperty::OnDrawItem(TCanvas* Canvas, const TRect& ARect)
{
  Canvas->TextOut(ARect.Left + 38, ARect.Top, GetValue());
  FrameSample(Canvas, ARect.Left, ARect.Top, ARect.Bottom - ARect.Top, int(ReadOrdValue()));
}

TvlxPropertyAttributes TvlxBooleanProperty::GetAttributes()
{
  return {paValueList, paMultiSelect, paOwnerDraw};
}

void TvlxBooleanProperty::OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected)
{
  TvlxPropertyEditor::OnDrawLBItem(Canvas, Index, ARect, Selected);
  const int size = ARect.Bottom - ARect.Top - 4;
  // The ticked box belongs to list entry 1, the same number that OnDrawItem() tests as the stored
  // ordinal; the list therefore has to keep false before true.
  CheckSample(Canvas, ARect.Left + 2, ARect.Top + 2, size, Index == 1);
}

void TvlxBooleanProperty::OnDrawItem(TCanvas* Canvas, const TRect& ARect)
{
  TvlxPropertyEditor::OnDrawItem(Canvas, ARect);
  const int size = ARect.Bottom - ARect.Top - 5;
  CheckSample(Canvas, ARect.Left, ARect.Top + 1, size, ReadOrdValue() == 1);
}

// ---- printers, papers, styles

TvlxPropertyAttributes TvlxPrinterProperty::GetAttributes()
{
  return {paValueList};
}

void TvlxPrinterProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  AddValue(PropRes("prDefault"));
  TStrings* printers = vlxGlobalPrinters().Printers();
  for (int i = 0; i < printers->Count(); ++i)
    AddValue(printers->Strings(i));
}

TvlxPropertyAttributes TvlxPaperProperty::GetAttributes()
{
  return {paValueList};
}

QString TvlxPaperProperty::GetValue()
{
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  // Without a printer the bare number is shown, and SetValue() then falls back to the integer
  // editor, so the shown text can still be entered again.
  if (!printer) return QString::number(ReadOrdValue());
  int index = printer->PaperIndex(int(ReadOrdValue()));
  // A paper number the printer does not list is shown under its entry for 256; if that is missing
  // too, the text is empty.
  if (index < 0) index = printer->PaperIndex(256);
  return index < 0 ? QString() : printer->Papers()->Strings(index);
}

void TvlxPaperProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  if (TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer()) Values()->AddStrings(*printer->Papers());
}

void TvlxPaperProperty::SetValue(const QString& Value)
{
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  if (!printer) return TvlxIntegerProperty::SetValue(Value);
  WriteOrdValue(printer->PaperNameToNumber(Value));
}

TvlxPropertyAttributes TvlxStyleProperty::GetAttributes()
{
  return {paValueList, paMultiSelect};
}

void TvlxStyleProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  TvlxComponent* c = vlComponent();
  // Style names belong to the report, so a component outside one adds none.
  if (TvlxReport* report = c ? c->Report() : nullptr) report->Styles()->GetList(*Values());
}

// ---- registrations

void vlxRegisterDesignerPropertyEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  // The pixel editor, the first one registered below, marks a registry that is already filled. A
  // repeated call returns here and adds neither the editors nor the hidden properties again, so
  // that class has to stay among the registrations.
  for (int i = 0; i < r->Count(); ++i)
    if (r->GetItem(i)->EditorClass == TvlxLocSizeXProperty::StaticClass()) return;
  const TTypeInfo* extended = TypeInfo_Extended();
  const TTypeInfo* string = TypeInfo_String();
  const TClass component = TvlxComponent::StaticClass();
  const TClass page = TvlxReportPage::StaticClass();
  // A null owner with an empty name ties the editor to the property type alone; a null owner with
  // a name, as for NextCrossGap, narrows it by name but not by class.
  auto reg = [r](const TTypeInfo* Type, TClass Owner, const char* Name, TClass Editor) {
    r->Register(Type, Owner, QString::fromLatin1(Name), Editor);
  };
  reg(extended, component, "Left", TvlxLocSizeXProperty::StaticClass());
  reg(extended, component, "Top", TvlxLocSizeYProperty::StaticClass());
  reg(extended, component, "Width", TvlxLocSizeXProperty::StaticClass());
  reg(extended, component, "Height", TvlxLocSizeYProperty::StaticClass());
  // Page sizes and margins are kept in millimetres, so they need the paper editors; the editors
  // used above would treat the numbers as pixels.
  reg(extended, page, "PaperWidth", TvlxPaperXProperty::StaticClass());
  reg(extended, page, "PaperHeight", TvlxPaperYProperty::StaticClass());
  reg(extended, page, "LeftMargin", TvlxPaperXProperty::StaticClass());
  reg(extended, page, "RightMargin", TvlxPaperXProperty::StaticClass());
  reg(extended, page, "TopMargin", TvlxPaperYProperty::StaticClass());
  reg(extended, page, "BottomMargin", TvlxPaperYProperty::StaticClass());
  reg(TypeInfo_Integer(), page, "PaperSize", TvlxPaperProperty::StaticClass());
  r->RegisterEventEditor(TvlxEventProperty::StaticClass());
  reg(TypeInfo_Boolean(), nullptr, "", TvlxBooleanProperty::StaticClass());
  reg(TvlxFrame::StaticClass()->TypeInfo(), nullptr, "", TvlxFrameProperty::StaticClass());
  reg(TPicture::StaticClass()->TypeInfo(), nullptr, "", TvlxPictureProperty::StaticClass());
  reg(TBitmap::StaticClass()->TypeInfo(), nullptr, "", TvlxBitmapProperty::StaticClass());
  reg(TvlxDataSet::StaticClass()->TypeInfo(), nullptr, "", TvlxDataSetProperty::StaticClass());
  reg(string, TvlxView::StaticClass(), "DataField", TvlxDataFieldProperty::StaticClass());
  reg(TStrings::StaticClass()->TypeInfo(), nullptr, "", TvlxStringsProperty::StaticClass());
  reg(TvlxWideStrings::StaticClass()->TypeInfo(), TvlxCustomMemoView::StaticClass(), "Memo",
      TvlxMemoProperty::StaticClass());
  reg(TypeInfoOf<TBrushStyle>(), nullptr, "", TvlxBrushProperty::StaticClass());
  reg(TypeInfoOf<TvlxFrameStyle>(), nullptr, "", TvlxFrameStyleProperty::StaticClass());
  reg(string, TvlxMemoView::StaticClass(), "DisplayFormat", TvlxDisplayFormatProperty::StaticClass());
  reg(string, TvlxDMPMemoView::StaticClass(), "DisplayFormat", TvlxDisplayFormatProperty::StaticClass());
  reg(string, TvlxMemoView::StaticClass(), "Style", TvlxStyleProperty::StaticClass());
  reg(extended, TvlxDataBand::StaticClass(), "ColumnWidth", TvlxLocSizeXProperty::StaticClass());
  reg(extended, TvlxDataBand::StaticClass(), "ColumnGap", TvlxLocSizeXProperty::StaticClass());
  reg(string, TvlxPrintOptions::StaticClass(), "Printer", TvlxPrinterProperty::StaticClass());
  reg(TypeInfo_Integer(), TvlxPrintOptions::StaticClass(), "PrintOnSheet", TvlxPaperProperty::StaticClass());
  reg(extended, nullptr, "NextCrossGap", TvlxLocSizeXProperty::StaticClass());
  reg(extended, nullptr, "AddWidth", TvlxLocSizeXProperty::StaticClass());
  reg(extended, nullptr, "AddHeight", TvlxLocSizeYProperty::StaticClass());

  // Each entry pairs a class with a semicolon-separated list of property names. Adjacent literals
  // are joined by the compiler, so a piece that is continued has to end in a semicolon or two
  // names would fuse into one. The names are plain strings, so renaming a property means changing
  // it here by hand.
  const struct {
    TClass Class;
    const char* Properties;
  } hidden[] = {
      {TvlxReport::StaticClass(),
       "DefaultLanguage;IniFile;Name;Preview;ScriptLanguage;ScriptText;Tag;Variables;DataSetName;"
       "DotMatrixReport;"
       "OldStyleProgress;ShowProgress;StoreInDFM;ParentReport"},
      {TvlxEngineOptions::StaticClass(),
       "NewSilentMode;MaxMemSize;PrintIfEmpty;SilentMode;TempDir;UseFileCache"},
      {TvlxPreviewOptions::StaticClass(),
       "AllowEdit;Buttons;DoubleBuffered;Maximized;MDIChild;Modal;ShowCaptions;Zoom;ZoomMode"},
      {TvlxReportOptions::StaticClass(), "CreateDate;LastChange;Compressed;Password"},
      {TvlxReportPage::StaticClass(),
       "Bin;BinOtherPages;ColumnWidth;ColumnPositions;DataSetName;HGuides;VGuides"},
      {TvlxDMPPage::StaticClass(), "BackPicture;Color;Font;Frame"},
      {TvlxReportComponent::StaticClass(), "GroupIndex"},
      {TvlxView::StaticClass(), "DataSetName"},
      {TvlxBand::StaticClass(), "Vertical"},
      {TvlxDataBand::StaticClass(), "DataSetName"},
      {TvlxGroupHeader::StaticClass(), "DrillName"},
      {TFont::StaticClass(), "Height;Pitch"},
      {TvlxHighlight::StaticClass(), "Active"},
      {TvlxPictureView::StaticClass(), "ImageIndex"},
      {TvlxSubreport::StaticClass(), "Page"},
      {TvlxDataPage::StaticClass(), "Left;Tag;Top;Visible"},
      {TvlxCustomMemoView::StaticClass(), "FirstParaBreak;LastParaBreak"},
  };
  for (const auto& h : hidden)
    vlxRegisterHiddenProperties(h.Class, QString::fromLatin1(h.Properties));
}

}  // namespace velmora
