/*
 * Implements the dialogs that edit a memo object's text, display format and highlight, and the
 * functions that build the text they insert. The memo editor creates a format and a highlight
 * editor, moves their group boxes onto its own tabs and runs their show and hide steps by hand;
 * the format editor also runs alone as a modal dialog for a suffix at the caret. The format,
 * highlight, system-text and memo editors fill their controls in FormShow and collect the result
 * in FormHide, so their inputs must be set before showing and their results read after hiding. The
 * expression editor pairs a data tree with a one-line memo.
 */
#include "designer/vlxMemoEditors.h"

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxEditorForms.h"
#include "designer/vlxUnicodeMemo.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Lists.h"
#include "platform/base/SysUtils.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/ListBoxDraw.h"

namespace velmora {

namespace {

// The order must match TvlxFormatKind, because the list index is cast to the kind and back. The
// same strings, with a number appended, are the resource keys of the sample formats.
const char* const kCategoryKeys[] = {"fkText", "fkNumber", "fkDateTime", "fkBoolean"};
const char* const kFunctions[] = {"SUM", "MIN", "MAX", "AVG", "COUNT"};
// The memo editor's section in the designer's settings.
const QString kSettingsSection = QStringLiteral("Form4.TvlxMemoEditorForm");

QString Res(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

// The system variables the system-text editor offers ("vt1" to "vt6").
QStringList SystemVariables()
{
  QStringList list;
  for (int i = 1; i <= 6; ++i)
    list << vlxGlobalResources().Get(QStringLiteral("vt%1").arg(i));
  return list;
}

}  // namespace

// ---- text builders ------------------------------------------------------------------

QString vlxAggregateText(const TvlxAggregateParts& Parts)
{
  // The flags add up to one number: 1 for invisible bands, 2 for a running total, 3 for both. Zero
  // is left out of the call altogether.
  const int options = (Parts.CountInvisible ? 1 : 0) + (Parts.RunningTotal ? 2 : 0);
  const QString n = options ? QLatin1Char(',') + QString::number(options) : QString();
  if (Parts.Function == QLatin1String("COUNT"))
    return QStringLiteral("COUNT(") + Parts.Band + n + QLatin1Char(')');
  QString text = Parts.Function + QLatin1Char('(');
  // A typed expression wins over the chosen data set and field, which is why the dialog clears it
  // when either of them changes.
  if (!Parts.Expression.isEmpty())
    text += Parts.Expression;
  else
    text +=
        QLatin1Char('<') + Parts.DataSet + QStringLiteral(".\"") + Parts.DataField + QStringLiteral("\">");
  // The options are the argument after the band, so without a band they are dropped too.
  if (!Parts.Band.isEmpty()) text += QLatin1Char(',') + Parts.Band + n;
  return text + QLatin1Char(')');
}

// Wraps an expression in the memo's delimiters, given as opening and closing part with a comma
// between. With "[,]" the expression <Orders."Price"> becomes [Orders."Price"].
QString vlxExpressionInsertText(const QString& Expr, const QString& Delimiters)
{
  const QString delimiters = Delimiters.left(255);
  const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
  // Without a comma the whole string is the opening part and nothing closes the expression.
  const QString opening = comma < 0 ? delimiters : delimiters.left(comma);
  const QString closing = comma < 0 ? QString() : delimiters.mid(comma + 1);
  QString expr = Expr;
  // The angle brackets are removed only when they enclose one single field. <a> + <b> also starts
  // and ends with them, but holds two opening brackets; cutting its ends would leave a> + <b.
  if (expr.startsWith(QLatin1Char('<')) && expr.endsWith(QLatin1Char('>')) &&
      expr.count(QLatin1Char('<')) == 1)
    expr = expr.mid(1, expr.size() - 2);
  return opening + expr + closing;
}

// Turns a format into the tag that goes inside an expression's brackets; the leading space parts
// it from the expression. A numeric "%2.2f" with a comma as separator gives " #n%2,2f". A text
// format gives an empty string, which the caller takes as nothing to insert.
QString vlxFormatSuffix(const TvlxFormat& Format, QChar SystemSeparator)
{
  switch (Format.Kind()) {
    case fkNumeric: {
      // The format's own separator comes first; the system's is the fallback for an empty one, and
      // at(0) must not be reached with an empty string.
      const QChar separator =
          Format.DecimalSeparator().isEmpty() ? SystemSeparator : Format.DecimalSeparator().at(0);
      // Only the two separators are replaced: a "-" in the format string
      // (which lies between them in the character table) stays.
      QString text = Format.FormatStr();
      for (QChar& c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) c = separator;
      return QStringLiteral(" #n") + text;
    }
    case fkDateTime:
      return QStringLiteral(" #d") + Format.FormatStr();
    case fkBoolean:
      return QStringLiteral(" #b") + Format.FormatStr();
    default:
      return QString();
  }
}

// ---- display-format editor ----------------------------------------------------------

TvlxFormatEditorForm::TvlxFormatEditorForm(TComponent* AOwner) : TForm(AOwner), FFormat(new TvlxFormat)
{
  vlxInitEditorDialog(this, 316, 264, 4500);
  CategoryGB = vlxPlaceGroup(this, 4, 4, 120, 150, 4501);
  CategoryLB = vlxPlaceControl<TListBox>(this, CategoryGB, 8, 18, 104, 124);
  CategoryLB->SetOnClick(TNotifyEvent(this, &TvlxFormatEditorForm::CategoryLBClick));
  FormatGB = vlxPlaceGroup(this, 128, 4, 184, 150, 4502);
  FormatLB = vlxPlaceControl<TListBox>(this, FormatGB, 8, 18, 168, 124);
  FormatLB->SetItemHeight(17);
  FormatLB->SetOnClick(TNotifyEvent(this, &TvlxFormatEditorForm::FormatLBClick));
  // An entry is "sample;format": the list shows the sample.
  SetListBoxDrawItem(FormatLB, [this](TCanvas* Canvas, int Index, const TRect& Rect, bool) {
    // The row is cleared first, since the text alone would not cover what was drawn there before.
    Canvas->FillRect(Rect);
    if (Index < FormatLB->Items()->Count())
      Canvas->TextOut(Rect.Left + 2, Rect.Top + 2,
                      FormatLB->Items()->Strings(Index).section(QLatin1Char(';'), 0, 0));
  });
  FormatStrGB = vlxPlaceGroup(this, 4, 158, 308, 68, 0);
  FormatStrL = vlxPlaceControl<TLabel>(this, FormatStrGB, 8, 16, 130, 16, 4503);
  FormatE = vlxPlaceControl<TEdit>(this, FormatStrGB, 140, 12, 160, 21);
  SeparatorL = vlxPlaceControl<TLabel>(this, FormatStrGB, 8, 42, 130, 16, 4504);
  SeparatorE = vlxPlaceControl<TEdit>(this, FormatStrGB, 140, 38, 30, 21);
  SeparatorE->SetText(QStringLiteral(","));
  OkB = vlxPlaceOkCancel(this, 234, 316, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxFormatEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxFormatEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxFormatEditorForm::FormKeyDown));
  vlxMirrorControls({this, CategoryGB, FormatGB, FormatStrGB});
}

TvlxFormatEditorForm::~TvlxFormatEditorForm() = default;

// Moves the group boxes to a tab of another window, leaving OK and Cancel behind. This form is
// never shown itself in that case, so FormShow is called directly; the format must already be
// assigned by then, as the memo editor does.
void TvlxFormatEditorForm::HostControls(TWinControl* Host)
{
  CategoryGB->SetParent(Host);
  FormatGB->SetParent(Host);
  FormatStrGB->SetParent(Host);
  FormShow(this);
}

// Reads the hosted controls back into the format. It moves no control back, so the caller has to
// copy the format and free this form afterwards.
void TvlxFormatEditorForm::UnhostControls()
{
  FormHide(this);
}

// The order counts: the category is selected first, its click handler fills the list of samples,
// and only then can the entry matching the stored format be found.
void TvlxFormatEditorForm::FormShow(TObject*)
{
  CategoryLB->Items()->Clear();
  for (const char* key : kCategoryKeys)
    CategoryLB->Items()->Add(Res(key));
  CategoryLB->SetItemIndex(int(FFormat->Kind()));
  CategoryLBClick(this);
  const QString formatStr = FFormat->FormatStr();
  for (int i = 0; i < FormatLB->Count(); ++i) {
    const QString entry = FormatLB->Items()->Strings(i);
    // An entry such as "1,234.50;%2.2n" is compared by the part after its first semicolon. An
    // entry without a semicolon is compared whole, as indexOf gives -1 and mid then starts at 0.
    if (entry.mid(entry.indexOf(QLatin1Char(';')) + 1) == formatStr) FormatLB->SetItemIndex(i);
  }
  // The edit box takes the stored string even when no sample matches, so a hand-written format is
  // kept.
  FormatE->SetText(formatStr);
  SeparatorE->SetText(FFormat->DecimalSeparator());
}

// Writes into this form's own format whatever button closed the dialog; the callers look at the
// modal result before they use it.
void TvlxFormatEditorForm::FormHide(TObject*)
{
  // With nothing selected the index is -1, which is raised to 0, the text kind.
  const auto kind = TvlxFormatKind(std::max(0, CategoryLB->ItemIndex()));
  FFormat->SetKind(kind);
  FFormat->SetFormatStr(kind == fkText ? QString() : FormatE->Text());
  FFormat->SetDecimalSeparator(SeparatorE->Text().left(1));
  // Plain text uses no separators, so anything left in the box is discarded again.
  if (kind == fkText) {
    FFormat->SetDecimalSeparator(QString());
    FFormat->SetThousandSeparator(QString());
  }
}

void TvlxFormatEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  vlxHelpOnF1(this, Key);
}

// Refills the samples for the chosen category. The separator controls are enabled for numbers
// alone, and for text, or with no selection, the list stays empty.
void TvlxFormatEditorForm::CategoryLBClick(TObject*)
{
  FormatLB->Items()->Clear();
  const int kind = CategoryLB->ItemIndex();
  SeparatorE->SetEnabled(kind == fkNumeric);
  SeparatorL->SetEnabled(kind == fkNumeric);
  if (kind <= fkText || kind > fkBoolean) return;
  // Up to ten samples per category are looked up, from fkNumber1 to fkNumber10 for numbers; gaps
  // are skipped rather than ending the search.
  for (int i = 1; i <= 10; ++i) {
    const QString text =
        vlxGlobalResources().Get(QString::fromLatin1(kCategoryKeys[kind]) + QString::number(i));
    // A key the table lacks comes back as itself.
    if (!text.contains(QLatin1String("fk"))) FormatLB->Items()->Add(text);
  }
}

// Copies the format part of the clicked sample to the edit box, which is what FormHide stores; the
// sample list itself is never read back.
void TvlxFormatEditorForm::FormatLBClick(TObject*)
{
  const int index = FormatLB->ItemIndex();
  if (index < 0) return;
  const QString entry = FormatLB->Items()->Strings(index);
  FormatE->SetText(entry.mid(entry.indexOf(QLatin1Char(';')) + 1));
}

// ---- highlight editor ---------------------------------------------------------------

TvlxHighlightEditorForm::TvlxHighlightEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FDesigner(Designer)
{
  vlxInitEditorDialog(this, 294, 263, 4600);
  ConditionGB = vlxPlaceGroup(this, 4, 4, 286, 50, 4603);
  ConditionE = vlxPlaceControl<TvlxComboEdit>(this, ConditionGB, 8, 18, 270, 21);
  ConditionE->SetOnButtonClick(TNotifyEvent(this, &TvlxHighlightEditorForm::ConditionEButtonClick));
  FontGB = vlxPlaceGroup(this, 4, 58, 140, 160, 4604);
  BoldCB = vlxPlaceControl<TCheckBox>(this, FontGB, 8, 20, 124, 17, 4606);
  ItalicCB = vlxPlaceControl<TCheckBox>(this, FontGB, 8, 44, 124, 17, 4607);
  UnderlineCB = vlxPlaceControl<TCheckBox>(this, FontGB, 8, 68, 124, 17, 4608);
  FontColorB = vlxPlaceControl<TButton>(this, FontGB, 8, 100, 124, 25, 4601);
  FontColorB->SetOnClick(TNotifyEvent(this, &TvlxHighlightEditorForm::FontColorBClick));
  BackgroundGB = vlxPlaceGroup(this, 148, 58, 142, 160, 4605);
  TransparentRB = vlxPlaceControl<TRadioButton>(this, BackgroundGB, 8, 20, 126, 17, 4609);
  TransparentRB->SetChecked(true);
  TransparentRB->SetOnClick(TNotifyEvent(this, &TvlxHighlightEditorForm::BackgroundRBClick));
  OtherRB = vlxPlaceControl<TRadioButton>(this, BackgroundGB, 8, 44, 126, 17, 4610);
  OtherRB->SetOnClick(TNotifyEvent(this, &TvlxHighlightEditorForm::BackgroundRBClick));
  BackColorB = vlxPlaceControl<TButton>(this, BackgroundGB, 8, 100, 126, 25, 4602);
  BackColorB->SetOnClick(TNotifyEvent(this, &TvlxHighlightEditorForm::BackColorBClick));
  OkB = vlxPlaceOkCancel(this, 232, 294, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxHighlightEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxHighlightEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxHighlightEditorForm::FormKeyDown));
  vlxMirrorControls({this, ConditionGB, FontGB, BackgroundGB});
}

// Works like the format editor's method of this name. MemoView has to be set before the call,
// because FormShow reads its highlight at once.
void TvlxHighlightEditorForm::HostControls(TWinControl* Host)
{
  ConditionGB->SetParent(Host);
  FontGB->SetParent(Host);
  BackgroundGB->SetParent(Host);
  FormShow(this);
}

// Takes over the result of the hosting window first: FormHide stores nothing unless this form's
// own modal result is mrOk.
void TvlxHighlightEditorForm::UnhostControls(int AModalResult)
{
  SetModalResult(AModalResult);
  FormHide(this);
}

void TvlxHighlightEditorForm::FormShow(TObject*)
{
  TvlxHighlight* highlight = MemoView->Highlight();
  // clNone stands for a transparent background here and in all the handlers below. Both colours
  // are kept in fields because the buttons only display them.
  FBackColor = highlight->Color();
  FFontColor = highlight->Font()->Color();
  ConditionE->SetText(highlight->Condition());
  const TFontStyles style = highlight->Font()->Style();
  BoldCB->SetChecked(style.Contains(fsBold));
  ItalicCB->SetChecked(style.Contains(fsItalic));
  UnderlineCB->SetChecked(style.Contains(fsUnderline));
  (FBackColor == clNone ? TransparentRB : OtherRB)->SetChecked(true);
  BackColorB->SetEnabled(OtherRB->Checked());
  ShowSwatches();
}

// Changes the memo's highlight on OK only; after Cancel the edits vanish with the form.
void TvlxHighlightEditorForm::FormHide(TObject*)
{
  if (ModalResult() != mrOk) return;
  TvlxHighlight* highlight = MemoView->Highlight();
  highlight->SetCondition(ConditionE->Text());
  // The font starts as a copy of the memo's own, so name and size follow the memo and the dialog
  // decides just the three styles and the colour.
  TFont font;
  font.Assign(MemoView->Font());
  // The three styles are taken out before the check boxes are applied. Otherwise a bold memo would
  // keep a bold highlight even with the box cleared.
  TFontStyles style = font.Style() - TFontStyles{fsBold, fsItalic, fsUnderline};
  if (BoldCB->Checked()) style += TFontStyles{fsBold};
  if (ItalicCB->Checked()) style += TFontStyles{fsItalic};
  if (UnderlineCB->Checked()) style += TFontStyles{fsUnderline};
  font.SetStyle(style);
  font.SetColor(FFontColor);
  highlight->SetFont(&font);
  highlight->SetColor(FBackColor);
}

void TvlxHighlightEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  vlxHelpOnF1(this, Key);
}

// The two buttons serve as colour samples through the colour of their captions. clNone is no
// drawable colour, so a transparent background shows the normal button text colour.
void TvlxHighlightEditorForm::ShowSwatches()
{
  FontColorB->Font()->SetColor(FFontColor);
  BackColorB->Font()->SetColor(FBackColor == clNone ? clBtnText : FBackColor);
}

void TvlxHighlightEditorForm::FontColorBClick(TObject*)
{
  TColorDialog dialog(nullptr);
  dialog.SetColor(FFontColor);
  if (!dialog.Execute()) return;
  FFontColor = dialog.Color();
  ShowSwatches();
}

void TvlxHighlightEditorForm::BackColorBClick(TObject*)
{
  TColorDialog dialog(nullptr);
  // The colour dialog cannot start from clNone, so white is offered instead.
  dialog.SetColor(FBackColor == clNone ? clWhite : FBackColor);
  if (!dialog.Execute()) return;
  FBackColor = dialog.Color();
  ShowSwatches();
}

// Choosing the transparent button drops the picked colour. Switching back to the other one enables
// the colour button but brings no colour back; that takes a new pick.
void TvlxHighlightEditorForm::BackgroundRBClick(TObject*)
{
  if (TransparentRB->Checked()) FBackColor = clNone;
  BackColorB->SetEnabled(OtherRB->Checked());
  ShowSwatches();
}

void TvlxHighlightEditorForm::ConditionEButtonClick(TObject*)
{
  vlxEditFieldExpression(FDesigner, ConditionE);
}

// ---- system-text editor -------------------------------------------------------------

TvlxSysMemoEditorForm::TvlxSysMemoEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FDesigner(Designer)
{
  vlxInitEditorDialog(this, 290, 435, 3300);
  // One handler serves the three mode buttons, and another all the controls that need no more than
  // a new sample line.
  const TNotifyEvent modeClick(this, &TvlxSysMemoEditorForm::ModeClick);
  const TNotifyEvent sample(this, &TvlxSysMemoEditorForm::UpdateSample);

  SysVariableRB = vlxPlaceControl<TRadioButton>(this, this, 8, 4, 270, 17, 3307);
  SysVariableRB->SetChecked(true);
  SysVariableRB->SetOnClick(modeClick);
  SysVariableGB = vlxPlaceGroup(this, 4, 22, 282, 48, 0);
  SysVariableCB = vlxPlaceControl<TComboBox>(this, SysVariableGB, 8, 16, 266, 21);
  for (const QString& variable : SystemVariables())
    SysVariableCB->Items()->Add(variable);
  TextRB = vlxPlaceControl<TRadioButton>(this, this, 8, 74, 270, 17, 3309);
  TextRB->SetOnClick(modeClick);
  TextGB = vlxPlaceGroup(this, 4, 92, 282, 48, 0);
  TextE = vlxPlaceControl<TEdit>(this, TextGB, 8, 16, 266, 21);
  AggregateRB = vlxPlaceControl<TRadioButton>(this, this, 8, 144, 270, 17, 3306);
  AggregateRB->SetOnClick(modeClick);

  AggregatePanel = vlxPlaceGroup(this, 4, 162, 282, 236, 0);
  // Pairs each label's text id with the member that receives its combo box, so one loop places all
  // four rows.
  struct Row {
    int Label;
    TComboBox** Combo;
  } rows[] = {{3304, &FunctionCB}, {3301, &DataBandCB}, {3302, &DataSetCB}, {3303, &DataFieldCB}};
  // After four rows of 28 pixels top is 14 + 112 = 126, where the expression row goes. The sample
  // label then starts at 204 and, being 32 high, ends at the panel's height of 236. A further row
  // needs a taller panel.
  int top = 14;
  for (const Row& row : rows) {
    vlxPlaceControl<TLabel>(this, AggregatePanel, 8, top + 4, 90, 16, row.Label);
    *row.Combo = vlxPlaceControl<TComboBox>(this, AggregatePanel, 100, top, 174, 21);
    (*row.Combo)->SetStyle(csDropDownList);
    top += 28;
  }
  for (const char* f : kFunctions)
    FunctionCB->Items()->Add(QString::fromLatin1(f));
  // A function is preselected so that the sample and the result never lack its name.
  FunctionCB->SetItemIndex(0);
  FunctionCB->SetOnChange(sample);
  DataBandCB->SetOnChange(TNotifyEvent(this, &TvlxSysMemoEditorForm::DataBandCBChange));
  DataSetCB->SetOnChange(TNotifyEvent(this, &TvlxSysMemoEditorForm::DataSetCBChange));
  DataFieldCB->SetOnChange(TNotifyEvent(this, &TvlxSysMemoEditorForm::DataFieldCBChange));
  vlxPlaceControl<TLabel>(this, AggregatePanel, 8, top + 4, 90, 16, 3305);
  ExpressionE = vlxPlaceControl<TvlxComboEdit>(this, AggregatePanel, 100, top, 174, 21);
  ExpressionE->SetOnChange(sample);
  ExpressionE->SetOnButtonClick(TNotifyEvent(this, &TvlxSysMemoEditorForm::ExpressionEButtonClick));
  CountInvisibleCB = vlxPlaceControl<TCheckBox>(this, AggregatePanel, 8, top + 30, 266, 17, 3308);
  CountInvisibleCB->SetOnClick(sample);
  RunningTotalCB = vlxPlaceControl<TCheckBox>(this, AggregatePanel, 8, top + 52, 266, 17, 3310);
  RunningTotalCB->SetOnClick(sample);
  SampleL = vlxPlaceControl<TLabel>(this, AggregatePanel, 8, top + 78, 266, 32);
  SampleL->SetColor(clInfoBk);

  OkB = vlxPlaceOkCancel(this, 404, 290, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxSysMemoEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxSysMemoEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxSysMemoEditorForm::FormKeyDown));
  vlxMirrorControls({this, SysVariableGB, TextGB, AggregatePanel});
}

// Fills the lists from the designer, then picks the mode that fits the incoming Text.
// AggregateOnly has to be set before the dialog is shown, since it is read only here.
void TvlxSysMemoEditorForm::FormShow(TObject*)
{
  FReport = FDesigner ? FDesigner->Report() : nullptr;
  DataBandCB->Items()->Clear();
  DataSetCB->Items()->Clear();
  if (FDesigner)
    for (int i = 0; i < FDesigner->Objects()->Count(); ++i)
      if (auto* band = dynamic_cast<TvlxDataBand*>(static_cast<TObject*>(FDesigner->Objects()->Items(i))))
        DataBandCB->Items()->Add(band->Name());
  if (FReport) FReport->GetDataSetList(*DataSetCB->Items());
  // The object's text ends with the line break of its last line.
  Text.chop(2);
  if (AggregateOnly) {
    SetCaption(vlxGlobalResources().Get(QStringLiteral("agAggregate")));
    AggregateRB->SetChecked(true);
    for (TControl* c :
         std::initializer_list<TControl*>{SysVariableRB, TextRB, AggregateRB, SysVariableGB, TextGB})
      c->SetVisible(false);
    // With the other controls hidden the panel moves to the top. At its height of 236 the buttons
    // land at 4 + 236 + 18 = 258 and the client area shrinks to 291.
    AggregatePanel->SetTop(4);
    OkB->SetTop(AggregatePanel->Top() + AggregatePanel->Height() + 18);
    CancelB->SetTop(OkB->Top());
    SetClientHeight(OkB->Top() + 33);
  } else if (!Text.isEmpty() && !SystemVariables().contains(Text)) {
    TextRB->SetChecked(true);
    TextE->SetText(Text);
  } else {
    // An empty text comes here too and leaves the variable box empty.
    SysVariableRB->SetChecked(true);
    SysVariableCB->SetText(Text);
  }
  // Called directly so that the enabled states and the sample fit the mode, whichever branch chose
  // it.
  ModeClick(this);
}

// Replaces Text on OK only. The aggregate gets square brackets here, which the sample line leaves
// out. After Cancel, Text is what FormShow left, without its last line break.
void TvlxSysMemoEditorForm::FormHide(TObject*)
{
  if (ModalResult() != mrOk) return;
  if (AggregateRB->Checked())
    Text = QLatin1Char('[') + vlxAggregateText(AggregateParts()) + QLatin1Char(']');
  else if (TextRB->Checked())
    Text = TextE->Text();
  else
    Text = SysVariableCB->Text();
}

void TvlxSysMemoEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  vlxHelpOnF1(this, Key);
}

void TvlxSysMemoEditorForm::ModeClick(TObject*)
{
  SysVariableCB->SetEnabled(SysVariableRB->Checked());
  TextE->SetEnabled(TextRB->Checked());
  AggregatePanel->SetEnabled(AggregateRB->Checked());
  UpdateSample(this);
}

// Collects the parts from the controls anew at each call. The sample and the final text both come
// through here, so they agree.
TvlxAggregateParts TvlxSysMemoEditorForm::AggregateParts() const
{
  TvlxAggregateParts parts;
  parts.Function = FunctionCB->Text();
  parts.Band = DataBandCB->Text();
  parts.DataSet = DataSetCB->Text();
  parts.DataField = DataFieldCB->Text();
  parts.Expression = ExpressionE->Text();
  parts.CountInvisible = CountInvisibleCB->Checked();
  parts.RunningTotal = RunningTotalCB->Checked();
  return parts;
}

void TvlxSysMemoEditorForm::UpdateSample(TObject*)
{
  SampleL->SetCaption(AggregateRB->Checked() ? vlxAggregateText(AggregateParts()) : QString());
}

// Preselects the data set that feeds the chosen band. A band without a data set, or with a
// TvlxUserDataSet, leaves the data set box as it is.
void TvlxSysMemoEditorForm::DataBandCBChange(TObject*)
{
  if (FDesigner && FDesigner->Page() && FReport) {
    auto* band = dynamic_cast<TvlxDataBand*>(FDesigner->Page()->FindObject(DataBandCB->Text()));
    if (band && band->DataSet() && !dynamic_cast<TvlxUserDataSet*>(band->DataSet())) {
      DataSetCB->SetItemIndex(DataSetCB->Items()->IndexOf(FReport->GetAlias(band->DataSet())));
      // Called by hand so that the field list is refilled for the data set just selected.
      DataSetCBChange(this);
    }
  }
  UpdateSample(this);
}

// The fields belong to one data set, so the old list is cleared even when the new name is not
// found or there is no report.
void TvlxSysMemoEditorForm::DataSetCBChange(TObject*)
{
  DataFieldCB->Items()->Clear();
  if (TvlxDataSet* dataset = FReport ? FReport->GetDataset(DataSetCB->Text()) : nullptr)
    dataset->GetFieldList(*DataFieldCB->Items());
  // A leftover expression would hide the new choice, because vlxAggregateText prefers it to the
  // field.
  ExpressionE->SetText(QString());
  UpdateSample(this);
}

void TvlxSysMemoEditorForm::DataFieldCBChange(TObject*)
{
  ExpressionE->SetText(QString());
  UpdateSample(this);
}

void TvlxSysMemoEditorForm::ExpressionEButtonClick(TObject*)
{
  vlxEditFieldExpression(FDesigner, ExpressionE);
}

// ---- expression editor --------------------------------------------------------------

TvlxExprEditorForm::TvlxExprEditorForm(TComponent* AOwner) : TForm(AOwner)
{
  // The data tree over the expression memo, the buttons below.
  vlxInitEditorDialog(this, 420, 360, 4400, true);
  Panel = vlxPlaceControl<TPanel>(this, this, 8, 8, 404, 240);
  Panel->SetBevelOuter(bvNone);
  Panel->SetCaption(QString());
  Panel->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  ExprL = vlxPlaceControl<TLabel>(this, this, 8, 252, 400, 16, 4401);
  ExprL->SetAnchors(TAnchors{akLeft, akBottom});
  ExprMemo = vlxPlaceControl<TMemo>(this, this, 8, 272, 404, 48);
  ExprMemo->SetWordWrap(false);
  ExprMemo->Font()->SetName(QStringLiteral("Courier New"));
  // A negative height gives the size of the characters without the internal leading, here 13
  // pixels.
  ExprMemo->Font()->SetHeight(-13);
  ExprMemo->SetOnKeyPress(TKeyPressEvent(this, &TvlxExprEditorForm::ExprMemoKeyPress));
  OkB = vlxPlaceOkCancel(this, 328, 420, CancelB);
  // The memo and the buttons follow the window's size (its layout is kept).
  ExprMemo->SetAnchors(TAnchors{akLeft, akRight, akBottom});
  OkB->SetAnchors(TAnchors{akRight, akBottom});
  CancelB->SetAnchors(TAnchors{akRight, akBottom});
  SetOnKeyDown(TKeyEvent(this, &TvlxExprEditorForm::FormKeyDown));
  vlxMirrorControls({this});
}

void TvlxExprEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  vlxHelpOnF1(this, Key);
}

void TvlxExprEditorForm::ExprMemoKeyPress(TObject*, QChar& Key)
{
  // One line: Enter inserts no line break.
  if (Key == QChar(13) || Key == QChar(10)) Key = QChar(0);
}

// Embeds the data tree, which needs a report. Without one FDataTree is not created, and the show
// and hide steps skip it; the expression can still be typed. Call it before showing the form, as
// DoShow restores the layout from the report's settings.
void TvlxExprEditorForm::SetReport(TvlxReport* Value)
{
  FReport = Value;
  if (!FReport) return;
  FDataTree = vlxEmbedDataTree(this, Panel, FReport);
  FDataTree->HintPanel->SetHeight(60);
  FDataTree->SetOnDblClick(TNotifyEvent(this, &TvlxExprEditorForm::DataTreeDblClick));
  vlxAcceptDataTreeDrops(FDataTree, ExprMemo);
}

// One position shared by all expression editors for as long as the process runs, so the next
// dialog opens where the last one was left. It is returned by reference because DoHide assigns to
// it.
TPoint& TvlxExprEditorForm::LastPosition()
{
  static TPoint position{0, 0};
  return position;
}

void TvlxExprEditorForm::DataTreeDblClick(TObject*)
{
  vlxInsertFieldText(FDataTree, ExprMemo);
}

// The saved window size is restored first, so that the tree is sized to the final layout before
// its last position is set.
void TvlxExprEditorForm::DoShow()
{
  vlxRestoreEditorLayout(FReport, this);
  TForm::DoShow();
  if (FDataTree) {
    FDataTree->UpdateSize();
    FDataTree->SetLastPosition(LastPosition());
  }
}

void TvlxExprEditorForm::DoHide()
{
  vlxSaveEditorLayout(FReport, this);
  if (FDataTree) LastPosition() = FDataTree->GetLastPosition();
  TForm::DoHide();
}

// Runs the editor modally on Expr. An empty result can mean Cancel as well as an emptied memo, and
// the caller cannot tell them apart.
QString vlxEditExpression(TvlxCustomDesigner* Designer, const QString& Expr)
{
  TvlxExprEditorForm form(Designer);
  form.SetReport(Designer ? Designer->Report() : nullptr);
  form.ExprMemo->SetText(Expr);
  return form.ShowModal() == mrOk ? form.ExprMemo->Text() : QString();
}

// ---- memo editor --------------------------------------------------------------------

TvlxMemoEditorForm::TvlxMemoEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FDesigner(Designer)
{
  SetPosition(poScreenCenter);
  SetClientWidth(340);
  SetClientHeight(320);
  SetCaption(vlxTextById(3900));
  PageControl = vlxPlaceControl<TPageControl>(this, this, 0, 0, 340, 283);
  // The text ids and the tab members below run in parallel, so both arrays must keep the same
  // order.
  const int tabKeys[] = {3905, 3906, 3907};
  TTabSheet** tabs[] = {&TextTS, &FormatTS, &HighlightTS};
  for (int i = 0; i < 3; ++i) {
    *tabs[i] = new TTabSheet(this);
    (*tabs[i])->SetPageControl(PageControl);
    (*tabs[i])->SetCaption(vlxTextById(tabKeys[i]));
  }
  ToolBar = vlxPlaceControl<TPanel>(this, TextTS, 0, 0, 332, 26);
  ToolBar->SetAlign(alTop);
  ExprB = vlxPlaceControl<TButton>(this, ToolBar, 2, 1, 24, 24);
  ExprB->SetHint(vlxTextById(3901));
  ExprB->SetShowHint(true);
  ExprB->SetCaption(QStringLiteral("E"));
  ExprB->SetOnClick(TNotifyEvent(this, &TvlxMemoEditorForm::ExprBClick));
  AggregateB = vlxPlaceControl<TButton>(this, ToolBar, 28, 1, 24, 24);
  AggregateB->SetHint(vlxTextById(3902));
  AggregateB->SetShowHint(true);
  AggregateB->SetCaption(QStringLiteral("Σ"));
  AggregateB->SetOnClick(TNotifyEvent(this, &TvlxMemoEditorForm::AggregateBClick));
  LocalFormatB = vlxPlaceControl<TButton>(this, ToolBar, 54, 1, 24, 24);
  LocalFormatB->SetHint(vlxTextById(3903));
  LocalFormatB->SetShowHint(true);
  LocalFormatB->SetCaption(QStringLiteral("#"));
  LocalFormatB->SetOnClick(TNotifyEvent(this, &TvlxMemoEditorForm::LocalFormatBClick));
  WordWrapB = vlxPlaceControl<TCheckBox>(this, ToolBar, 84, 4, 200, 17, 3904);
  WordWrapB->SetOnClick(TNotifyEvent(this, &TvlxMemoEditorForm::WordWrapBClick));
  OkB = vlxPlaceOkCancel(this, 291, 340, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxMemoEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxMemoEditorForm::FormHide));
  SetOnResize(TNotifyEvent(this, &TvlxMemoEditorForm::FormResize));
}

// Creates what depends on MemoView, which must be set before showing: the text control, and the
// format and highlight editors on the other tabs. FormHide frees the two editors again.
void TvlxMemoEditorForm::FormShow(TObject*)
{
  // The default charset, or the memo's flag for it, selects the Unicode control; other charsets
  // get the plain one. The choice is kept because WordWrapBClick needs it later.
  FIsUnicode = MemoView->Font()->Charset() == DEFAULT_CHARSET || MemoView->UseDefaultCharset();
  Memo = FIsUnicode ? new TUnicodeMemo(this) : new TMemo(this);
  Memo->SetParent(TextTS);
  Memo->SetAlign(alClient);
  Memo->SetScrollBars(ssBoth);
  Memo->SetTabOrder(1);
  Memo->SetOnKeyDown(TKeyEvent(this, &TvlxMemoEditorForm::MemoKeyDown));

  FFormat = new TvlxFormatEditorForm(FDesigner);
  // The format is copied before HostControls, which loads the controls from it. Editing the copy
  // leaves the memo's own format untouched until OK.
  FFormat->Format()->Assign(MemoView->DisplayFormat());
  FFormat->HostControls(FormatTS);
  FHighlight = new TvlxHighlightEditorForm(FDesigner, FDesigner);
  FHighlight->MemoView = MemoView;
  FHighlight->HostControls(HighlightTS);

  if (TvlxReport* report = FDesigner ? FDesigner->Report() : nullptr) {
    // The caller owns the settings object; it is released at the end of this block.
    std::unique_ptr<TCustomIniFile> ini(report->GetIniFile());
    ini->WriteBool(kSettingsSection, QStringLiteral("Visible"), true);
    WordWrapB->SetChecked(ini->ReadBool(kSettingsSection, QStringLiteral("WordWrap"), false));
  }
  vlxRestoreEditorLayout(FDesigner ? FDesigner->Report() : nullptr, this);
  // Applies the stored setting to the new control directly, whether or not the check box changed.
  WordWrapBClick(this);
  if (FDesigner && FDesigner->UseObjectFont) {
    Memo->Font()->Assign(MemoView->Font());
    Memo->Font()->SetColor(clBlack);
  } else if (FDesigner && !FDesigner->MemoFontName.isEmpty()) {
    Memo->Font()->SetName(FDesigner->MemoFontName);
    Memo->Font()->SetSize(FDesigner->MemoFontSize);
  }
  Memo->SetText(MemoView->Text());
  // The editor opens with the caret at the start and nothing selected, so the first key typed does
  // not replace the text.
  Memo->SetSelStart(0);
  Memo->SetSelLength(0);
  FormResize(this);
  if (Showing()) Memo->SetFocus();
}

// Saves the word wrap setting and the window layout after Cancel as well. Only the format and the
// highlight depend on the modal result; Text is filled either way, so a caller has to check the
// result before using it.
void TvlxMemoEditorForm::FormHide(TObject*)
{
  if (TvlxReport* report = FDesigner ? FDesigner->Report() : nullptr) {
    std::unique_ptr<TCustomIniFile> ini(report->GetIniFile());
    ini->WriteBool(kSettingsSection, QStringLiteral("WordWrap"), WordWrapB->Checked());
  }
  vlxSaveEditorLayout(FDesigner ? FDesigner->Report() : nullptr, this);
  Text = Memo->Text();
  // Brings the controls' values into the editor's copy, which must happen before that copy is
  // assigned to the memo.
  FFormat->UnhostControls();
  if (ModalResult() == mrOk) MemoView->DisplayFormat()->Assign(FFormat->Format());
  FHighlight->UnhostControls(ModalResult());
  // Both editors go only after their values were taken over, as their controls are read up to this
  // point.
  FFormat->Free();
  FFormat = nullptr;
  FHighlight->Free();
  FHighlight = nullptr;
}

// Keeps 4 pixels around the buttons. With a client height of 320 and buttons 25 high, the pages
// end at 287 and the buttons run from 291 to 316. Setting the left edge of OK needs the widths of
// both buttons.
void TvlxMemoEditorForm::FormResize(TObject*)
{
  PageControl->SetBounds(0, 0, ClientWidth(), ClientHeight() - OkB->Height() - 8);
  CancelB->SetLeft(ClientWidth() - CancelB->Width() - 4);
  OkB->SetLeft(ClientWidth() - OkB->Width() - CancelB->Width() - 8);
  OkB->SetTop(ClientHeight() - OkB->Height() - 4);
  CancelB->SetTop(OkB->Top());
}

// Plain Enter is left to the memo for a line break, so Ctrl+Enter accepts the dialog. That test
// allows further modifiers, while select-all wants Ctrl and nothing else.
void TvlxMemoEditorForm::MemoKeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  if (Key == VK_RETURN && Shift.Contains(ssCtrl))
    SetModalResult(mrOk);
  else if (Key == VK_ESCAPE)
    SetModalResult(mrCancel);
  else if (Key == 'A' && Shift == TShiftState{ssCtrl})
    Memo->SelectAll();
}

void TvlxMemoEditorForm::ExprBClick(TObject*)
{
  if (!FDesigner) return;
  const QString expr = FDesigner->InsertExpression(QString());
  if (expr.isEmpty()) return;
  // Takes the place of the selection, or goes in at the caret when nothing is selected. The
  // delimiters are the memo's own, so the text matches how it marks expressions.
  Memo->SetSelText(vlxExpressionInsertText(expr, MemoView->ExpressionDelimiters()));
}

// The dialog returns the call already in square brackets, so unlike in ExprBClick no delimiters
// are added.
void TvlxMemoEditorForm::AggregateBClick(TObject*)
{
  TvlxSysMemoEditorForm form(FDesigner, FDesigner);
  form.AggregateOnly = true;
  if (form.ShowModal() == mrOk) Memo->SetSelText(form.Text);
}

// Adds a format for one expression, apart from the memo's display format. The dialog starts from a
// fresh format, and its hide handler has filled that by the time ShowModal returns.
void TvlxMemoEditorForm::LocalFormatBClick(TObject*)
{
  TvlxFormatEditorForm form(FDesigner);
  if (form.ShowModal() != mrOk) return;
  const QString suffix = vlxFormatSuffix(*form.Format(), FormatSettings().DecimalSeparator);
  if (suffix.isEmpty()) return;
  const int caret = Memo->SelStart();
  // A tag has to stand inside the brackets, so with the caret right after "]" it moves back by
  // one: [Orders."Price"] becomes [Orders."Price" #n%2,2f]. The test for a caret above 0 guards
  // the access to the character before it.
  if (caret > 0 && Memo->Text().at(caret - 1) == QLatin1Char(']')) {
    Memo->SetSelStart(caret - 1);
    Memo->SetSelLength(0);
  }
  Memo->SetSelText(suffix);
}

// Wrapped lines never run past the edge, so the horizontal scroll bar goes when wrapping is on.
// The Unicode control is given its text again after the change, which is why the text is read
// beforehand.
void TvlxMemoEditorForm::WordWrapBClick(TObject*)
{
  // The check box exists from the constructor on, but the memo is created only in FormShow.
  if (!Memo) return;
  const QString text = Memo->Text();
  Memo->SetWordWrap(WordWrapB->Checked());
  Memo->SetScrollBars(WordWrapB->Checked() ? ssVertical : ssBoth);
  if (FIsUnicode) Memo->SetText(text);
}

}  // namespace velmora
