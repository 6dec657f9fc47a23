/*
 * Shows a TvlxDesignerOptions value in a set of controls and, on OK, reads it back. The
 * constructor only creates and wires the controls; FormShow fills them from Options, so Options
 * must be set before the dialog is shown. FormCloseQuery reads the controls into a copy that
 * replaces Options once all numbers have parsed. The two colours have no input control: they are
 * held in FWColor and FTColor, changed by the "..." buttons and drawn by SwatchPaint. Restoring
 * the defaults bypasses the reading through FDefaultsRestored.
 */
#include "designer/vlxOptionsEditor.h"

#include <QColorDialog>

#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "designer/vlxEditorForms.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/widgets/Dialogs.h"

namespace velmora {

namespace {

// A whole number, or EConvertError.
int ReadInteger(const TEdit* Edit)
{
  // Blanks around the number are dropped first, so " 12 " reads as 12.
  return StrToInt(Edit->Text().trimmed());
}

// Reads the text of the box and not its list index, so a size that is not in the list, such as 13,
// can be taken as well.
int ReadInteger(const TComboBox* Box)
{
  return StrToInt(Box->Text().trimmed());
}

// The colour dialog on Color; true when a colour was confirmed.
bool PickColor(TColor& Color)
{
  TColorDialog dialog(nullptr);
  dialog.SetColor(Color);
  // The tool windows' usual colour stands first among the custom colours.
  QColorDialog::setCustomColor(0, ColorToQColor(ColorToRGB(clBtnFace)));
  // Color is written only after a confirmed choice, so a cancelled dialog leaves the caller's
  // colour as it was.
  if (!dialog.Execute()) return false;
  Color = dialog.Color();
  return true;
}

}  // namespace

TvlxOptionsEditor::TvlxOptionsEditor(TComponent* AOwner) : TForm(AOwner)
{
  vlxInitEditorDialog(this, 420, 420, 3000);

  GridGB = vlxPlaceGroup(this, 4, 4, 412, 110, 3001);
  vlxPlaceControl<TLabel>(this, GridGB, 8, 16, 100, 16, 3002);
  CMRB = vlxPlaceControl<TRadioButton>(this, GridGB, 8, 34, 100, 17, 3013);
  InchesRB = vlxPlaceControl<TRadioButton>(this, GridGB, 8, 56, 100, 17, 3014);
  PixelsRB = vlxPlaceControl<TRadioButton>(this, GridGB, 8, 78, 100, 17, 3015);
  vlxPlaceControl<TLabel>(this, GridGB, 120, 16, 100, 16, 3003);
  // Rows 0 to 2 stand 22 pixels apart at tops 34, 56 and 78, level with the three unit radio
  // buttons. Row 3, the grid of dialog pages, starts a second column at left 280 and top 34.
  const int rowKeys[] = {3018, 3019, 3020, 3004};
  TEdit** rowEdits[] = {&CME, &InchesE, &PixelsE, &DialogFormE};
  for (int i = 0; i < 4; ++i) {
    const int left = i < 3 ? 120 : 280;
    const int top = i < 3 ? 34 + i * 22 : 34;
    vlxPlaceControl<TLabel>(this, GridGB, left, top + 2, 80, 16, rowKeys[i]);
    *rowEdits[i] = vlxPlaceControl<TEdit>(this, GridGB, left + 82, top, 50, 21);
  }
  ShowGridCB = vlxPlaceControl<TCheckBox>(this, GridGB, 280, 60, 124, 17, 3021);
  AlignGridCB = vlxPlaceControl<TCheckBox>(this, GridGB, 280, 82, 124, 17, 3022);

  FontsGB = vlxPlaceGroup(this, 4, 118, 412, 98, 3006);
  vlxPlaceControl<TLabel>(this, FontsGB, 8, 20, 100, 16, 3007);
  vlxPlaceControl<TLabel>(this, FontsGB, 8, 46, 100, 16, 3008);
  CodeWindowFontCB = vlxPlaceControl<TComboBox>(this, FontsGB, 110, 16, 180, 21);
  MemoEditorFontCB = vlxPlaceControl<TComboBox>(this, FontsGB, 110, 42, 180, 21);
  vlxPlaceControl<TLabel>(this, FontsGB, 296, 20, 40, 16, 3009);
  vlxPlaceControl<TLabel>(this, FontsGB, 296, 46, 40, 16, 3010);
  CodeWindowSizeCB = vlxPlaceControl<TComboBox>(this, FontsGB, 340, 16, 64, 21);
  MemoEditorSizeCB = vlxPlaceControl<TComboBox>(this, FontsGB, 340, 42, 64, 21);
  for (TComboBox* sizes : {CodeWindowSizeCB, MemoEditorSizeCB})
    for (const char* size : {"8", "9", "10", "11", "12", "14"})
      sizes->Items()->Add(QString::fromLatin1(size));
  ObjectFontCB = vlxPlaceControl<TCheckBox>(this, FontsGB, 8, 72, 396, 17, 3024);

  ColorsGB = vlxPlaceGroup(this, 4, 220, 412, 88, 3011);
  vlxPlaceControl<TLabel>(this, ColorsGB, 8, 20, 90, 16, 3025);
  WorkspacePB = vlxPlaceControl<TPaintBox>(this, ColorsGB, 100, 18, 161, 21);
  // Both swatches share this handler, which tells them apart by Sender.
  WorkspacePB->SetOnPaint(TNotifyEvent(this, &TvlxOptionsEditor::SwatchPaint));
  WorkspaceB = vlxPlaceControl<TButton>(this, ColorsGB, 268, 16, 30, 23);
  WorkspaceB->SetCaption(QStringLiteral("..."));
  WorkspaceB->SetOnClick(TNotifyEvent(this, &TvlxOptionsEditor::WorkspaceBClick));
  vlxPlaceControl<TLabel>(this, ColorsGB, 8, 46, 90, 16, 3026);
  ToolPB = vlxPlaceControl<TPaintBox>(this, ColorsGB, 100, 44, 161, 21);
  ToolPB->SetOnPaint(TNotifyEvent(this, &TvlxOptionsEditor::SwatchPaint));
  ToolB = vlxPlaceControl<TButton>(this, ColorsGB, 268, 42, 30, 23);
  ToolB->SetCaption(QStringLiteral("..."));
  ToolB->SetOnClick(TNotifyEvent(this, &TvlxOptionsEditor::ToolBClick));
  LCDCB = vlxPlaceControl<TCheckBox>(this, ColorsGB, 8, 68, 396, 17, 3027);

  OtherGB = vlxPlaceGroup(this, 4, 312, 412, 72, 3005);
  EditAfterInsCB = vlxPlaceControl<TCheckBox>(this, OtherGB, 8, 16, 196, 17, 3023);
  FreeBandsCB = vlxPlaceControl<TCheckBox>(this, OtherGB, 8, 34, 196, 17, 3028);
  BandsCaptionsCB = vlxPlaceControl<TCheckBox>(this, OtherGB, 8, 52, 196, 17, 3032);
  DropFieldsCB = vlxPlaceControl<TCheckBox>(this, OtherGB, 208, 16, 196, 17, 3029);
  StartupCB = vlxPlaceControl<TCheckBox>(this, OtherGB, 208, 34, 196, 17, 3030);
  vlxPlaceControl<TLabel>(this, OtherGB, 208, 54, 130, 16, 3012);
  GapE = vlxPlaceControl<TEdit>(this, OtherGB, 340, 50, 40, 21);

  RestoreDefaultsB = vlxPlaceControl<TButton>(this, this, 4, 390, 120, 25, 3031);
  RestoreDefaultsB->SetOnClick(TNotifyEvent(this, &TvlxOptionsEditor::RestoreDefaultsBClick));
  OkB = vlxPlaceControl<TButton>(this, this, 262, 390, 75, 25, 1);
  OkB->SetDefault(true);
  // The modal result starts the closing, but FormCloseQuery can still refuse it when a number does
  // not parse.
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 341, 390, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SetOnShow(TNotifyEvent(this, &TvlxOptionsEditor::FormShow));
  SetOnCloseQuery(TCloseQueryEvent(this, &TvlxOptionsEditor::FormCloseQuery));
  SetOnKeyDown(TKeyEvent(this, &TvlxOptionsEditor::FormKeyDown));
  // Runs last, when the form and its four groups hold all their controls.
  vlxMirrorControls({this, GridGB, FontsGB, ColorsGB, OtherGB});
}

void TvlxOptionsEditor::FormShow(TObject*)
{
  // Cleared on each showing; left set, it would make a later OK skip the reading of the controls.
  FDefaultsRestored = false;
  for (TComboBox* fonts : {CodeWindowFontCB, MemoEditorFontCB})
    fonts->Items()->Assign(Screen()->Fonts());
  // DialogFormE is not in this list: the grid of dialog pages stays editable, and FormCloseQuery
  // takes it back whatever UnitsEnabled says.
  for (TWinControl* c : std::initializer_list<TWinControl*>{CMRB, InchesRB, PixelsRB, CME, InchesE, PixelsE})
    c->SetEnabled(Options.UnitsEnabled);
  (Options.Units == duInches ? InchesRB : Options.Units == duPixels ? PixelsRB : CMRB)->SetChecked(true);
  // The order follows the indexes of GridSize: 0 centimetres, 1 inches, 2 pixels, 3 dialog pages.
  // FormCloseQuery uses the same indexes.
  TEdit* sizes[] = {CME, InchesE, PixelsE, DialogFormE};
  for (int i = 0; i < 4; ++i)
    sizes[i]->SetText(FloatToStr(Options.GridSize[size_t(i)]));
  ShowGridCB->SetChecked(Options.ShowGrid);
  AlignGridCB->SetChecked(Options.GridAlign);
  EditAfterInsCB->SetChecked(Options.EditAfterInsert);
  BandsCaptionsCB->SetChecked(Options.ShowBandCaptions);
  DropFieldsCB->SetChecked(Options.DropFields);
  StartupCB->SetChecked(Options.ShowStartup);
  // Even when hidden, the box carries the setting loaded above, so OK writes the same value back.
  StartupCB->SetVisible(Options.ShowStartupVisible);
  FreeBandsCB->SetChecked(Options.FreeBandsPlacement);
  LCDCB->SetChecked(Options.GridLCD);
  GapE->SetText(QString::number(Options.GapBetweenBands));
  CodeWindowFontCB->SetText(Options.CodeFontName);
  CodeWindowSizeCB->SetText(QString::number(Options.CodeFontSize));
  MemoEditorFontCB->SetText(Options.MemoFontName);
  MemoEditorSizeCB->SetText(QString::number(Options.MemoFontSize));
  ObjectFontCB->SetChecked(Options.UseObjectFont);
  // The colour buttons work on these copies, so Cancel leaves the colours in Options untouched.
  FWColor = Options.WorkspaceColor;
  FTColor = Options.ToolsColor;
}

void TvlxOptionsEditor::FormCloseQuery(TObject*, bool& CanClose)
{
  // Cancel has nothing to take over. After a restore, Options already holds the new settings while
  // the controls still show the old ones, so reading them would undo the restore.
  if (ModalResult() != mrOk || FDefaultsRestored) return;
  // Starting from Options keeps what is not read below: UnitsEnabled, ShowStartupVisible and, with
  // the units greyed, Units and the first three grid sizes.
  TvlxDesignerOptions result = Options;
  try {
    result.GridSize[3] = vlxParseFloat(DialogFormE->Text());
    if (Options.UnitsEnabled) {
      result.GridSize[0] = vlxParseFloat(CME->Text());
      result.GridSize[1] = vlxParseFloat(InchesE->Text());
      result.GridSize[2] = vlxParseFloat(PixelsE->Text());
      result.Units = CMRB->Checked() ? duCM : InchesRB->Checked() ? duInches : duPixels;
    }
    result.GapBetweenBands = ReadInteger(GapE);
    result.CodeFontSize = ReadInteger(CodeWindowSizeCB);
    result.MemoFontSize = ReadInteger(MemoEditorSizeCB);
  } catch (const EConvertError& e) {
    vlxShowErrorBox(e.Message());
    // Grid sizes read before the failing field are in the copy only. With "abc" as the gap, for
    // example, they are dropped together with it on return.
    CanClose = false;
    return;
  }
  result.ShowGrid = ShowGridCB->Checked();
  result.GridAlign = AlignGridCB->Checked();
  result.EditAfterInsert = EditAfterInsCB->Checked();
  result.ShowBandCaptions = BandsCaptionsCB->Checked();
  result.DropFields = DropFieldsCB->Checked();
  result.ShowStartup = StartupCB->Checked();
  result.FreeBandsPlacement = FreeBandsCB->Checked();
  result.CodeFontName = CodeWindowFontCB->Text();
  result.MemoFontName = MemoEditorFontCB->Text();
  result.UseObjectFont = ObjectFontCB->Checked();
  result.WorkspaceColor = FWColor;
  result.ToolsColor = FTColor;
  result.GridLCD = LCDCB->Checked();
  // The only assignment to Options in this method, reached after every conversion has succeeded.
  Options = result;
}

void TvlxOptionsEditor::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

void TvlxOptionsEditor::WorkspaceBClick(TObject*)
{
  // The swatch shows FWColor, so it needs repainting only when a colour was confirmed.
  if (PickColor(FWColor)) WorkspacePB->Invalidate();
}

void TvlxOptionsEditor::ToolBClick(TObject*)
{
  if (PickColor(FTColor)) ToolPB->Invalidate();
}

void TvlxOptionsEditor::SwatchPaint(TObject* Sender)
{
  // The cast needs no check as long as the handler is attached to paint boxes only, as in the
  // constructor.
  auto* box = static_cast<TPaintBox*>(Sender);
  TCanvas* canvas = box->Canvas();
  canvas->Pen()->SetColor(clGray);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(box == WorkspacePB ? FWColor : FTColor);
  // The size repeats the 161 by 21 given to both paint boxes in the constructor; change them
  // together.
  canvas->Rectangle(0, 0, 161, 21);
}

void TvlxOptionsEditor::RestoreDefaultsBClick(TObject*)
{
  // Without a handler Options keeps its present values, and the dialog still closes with OK.
  if (OnRestoreDefaults) OnRestoreDefaults(Options);
  // Has to be set by the time FormCloseQuery runs, which would otherwise overwrite the restored
  // Options from the controls.
  FDefaultsRestored = true;
  SetModalResult(mrOk);
}

}  // namespace velmora
