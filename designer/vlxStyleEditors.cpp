/*
 * Implements three editor dialogs: one for a frame's lines and shadow, one for a report's list of
 * styles, and one for the tab order of dialog controls. In the frame editor, edits go to FFrame
 * and Refresh then brings the controls back in step with it. The style editor changes its own
 * list, filled from the report on show and written back on hide only when the modal result is
 * mrOk; it runs the frame editor on a copy of the selected style's frame. The tab-order editor
 * works the other way round: it moves the real children at once and restores the old order on hide
 * unless the result is mrOk.
 */
#include "designer/vlxStyleEditors.h"

#include "core/vlxContracts.h"
#include "core/vlxDialogControl.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxUtils.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxEditorForms.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Lists.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/Dialogs.h"

namespace velmora {

namespace {

// Virtual key codes of the function keys are consecutive, so F2 is one above F1.
constexpr quint16 kKeyF2 = VK_F1 + 1;

// A tool button with the designer's button image ImageIndex, or with its
// hint as caption for -1.
TToolButton* AddToolButton(TForm* Form, TToolBar* Bar, int Tag, int HintKey, TToolButtonStyle Style,
                           const TNotifyEvent& Click, int ImageIndex = -1)
{
  auto* button = new TToolButton(Form);
  button->SetParent(Bar);
  button->SetTag(Tag);
  button->SetStyle(Style);
  // Without this a check button could not be released by a second click, and each side of a frame
  // must be switchable off on its own.
  if (Style == tbsCheck) button->SetAllowAllUp(true);
  button->SetHint(vlxTextById(HintKey));
  button->SetShowHint(true);
  TvlxImageList& images = vlxGlobalResources().MainButtonImages();
  // An index past the end of the image list is treated like -1: the button falls back to its
  // caption instead of asking for an image that is not there.
  if (ImageIndex >= 0 && ImageIndex < images.Count()) {
    button->SetImageIndex(ImageIndex);
    button->SetImage(images.Image(ImageIndex));
  } else {
    button->SetCaption(vlxTextById(HintKey));
  }
  button->SetOnClick(Click);
  return button;
}

// The text before the bar is what the user reads, the mask after it is what the dialog filters by.
// Loading and saving share it, so both offer the same extension.
QString StyleFilter()
{
  return vlxGlobalResources().Get(QStringLiteral("dsStyleFile")) + QStringLiteral(" (*.vs3)|*.vs3");
}

}  // namespace

// ---- frame editor -------------------------------------------------------------------

TvlxFrameEditorForm::TvlxFrameEditorForm(TComponent* AOwner) : TForm(AOwner), FFrame(new TvlxFrame)
{
  vlxInitEditorDialog(this, 260, 159, 5200);
  // One handler serves the tool buttons and both width boxes. ButtonClick tells them apart by tag
  // alone, so a tag set here and its case there must change together.
  const TNotifyEvent click(this, &TvlxFrameEditorForm::ButtonClick);
  ToolBar1 = vlxPlaceControl<TToolBar>(this, this, 4, 4, 252, 24);
  FrameTopB = AddToolButton(this, ToolBar1, 1, 5204, tbsCheck, click, 32);
  FrameBottomB = AddToolButton(this, ToolBar1, 2, 5205, tbsCheck, click, 33);
  FrameLeftB = AddToolButton(this, ToolBar1, 3, 5206, tbsCheck, click, 34);
  FrameRightB = AddToolButton(this, ToolBar1, 4, 5207, tbsCheck, click, 35);
  FrameAllB = AddToolButton(this, ToolBar1, 5, 5208, tbsButton, click, 36);
  FrameNoB = AddToolButton(this, ToolBar1, 6, 5209, tbsButton, click, 37);
  ToolBar2 = vlxPlaceControl<TToolBar>(this, this, 4, 32, 252, 24);
  FrameColorB = AddToolButton(this, ToolBar2, 7, 5210, tbsButton, click, 39);
  FrameStyleB = AddToolButton(this, ToolBar2, 8, 5211, tbsButton, click, 40);
  FrameWidthCB = vlxPlaceControl<TComboBox>(this, ToolBar2, 0, 0, 60, 21);
  FrameWidthCB->SetTag(9);
  FrameWidthCB->SetHint(vlxTextById(5212));
  for (const char* w : {"0,1", "0,5", "1", "1,5", "2", "3", "4", "5", "6", "7", "8", "9", "10"})
    FrameWidthCB->Items()->Add(QString::fromLatin1(w));
  FrameWidthCB->SetOnChange(click);
  ToolBar3 = vlxPlaceControl<TToolBar>(this, this, 4, 60, 252, 24);
  ShadowB = AddToolButton(this, ToolBar3, 10, 5213, tbsCheck, click, 60);
  ShadowColorB = AddToolButton(this, ToolBar3, 11, 5214, tbsButton, click, 39);
  ShadowWidthCB = vlxPlaceControl<TComboBox>(this, ToolBar3, 0, 0, 60, 21);
  ShadowWidthCB->SetTag(12);
  ShadowWidthCB->SetHint(vlxTextById(5215));
  for (int i = 1; i <= 10; ++i)
    ShadowWidthCB->Items()->Add(QString::number(i));
  ShadowWidthCB->SetOnChange(click);
  // The width boxes were placed at 0, 0 in their bars, so the bars are laid out only after their
  // last control has been added.
  for (TToolBar* bar : {ToolBar1, ToolBar2, ToolBar3})
    bar->Realign();
  vlxPlaceControl<TLabel>(this, this, 4, 96, 80, 16, 5202);
  FrameLineCB = vlxPlaceControl<TComboBox>(this, this, 86, 92, 170, 21);
  FrameLineCB->SetStyle(csDropDownList);
  // The order is fixed by ChosenLine and Refresh, which go by index: 0 all lines, 1 left, 2 right,
  // 3 top, 4 bottom. The texts are the hints of the matching side buttons.
  for (int key : {5208, 5206, 5207, 5204, 5205})
    FrameLineCB->Items()->Add(vlxTextById(key));
  // Starts on the left line, not on entry 0: with entry 0 chosen, the Refresh on show would
  // already overwrite the other lines with the left one's settings.
  FrameLineCB->SetItemIndex(1);
  FrameLineCB->SetOnChange(TNotifyEvent(this, &TvlxFrameEditorForm::FrameLineCBChange));
  OkB = vlxPlaceOkCancel(this, 128, 260, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxFrameEditorForm::FormShow));
  SetOnKeyDown(TKeyEvent(this, &TvlxFrameEditorForm::FormKeyDown));
  vlxMirrorControls({this});
}

TvlxFrameEditorForm::~TvlxFrameEditorForm() = default;

// The line that width, colour and style edits go to. Entry 0 (all) and no selection also give the
// left line; for entry 0, Refresh then passes the left line's values on to the whole frame.
TvlxFrameLine* TvlxFrameEditorForm::ChosenLine() const
{
  switch (FrameLineCB->ItemIndex()) {
    case 2:
      return FFrame->RightLine();
    case 3:
      return FFrame->TopLine();
    case 4:
      return FFrame->BottomLine();
    default:
      return FFrame->LeftLine();
  }
}

// Sets the controls from FFrame. It is not a pure display step: while entry 0 is chosen it also
// writes to the frame, so merely switching to that entry levels the lines.
void TvlxFrameEditorForm::Refresh()
{
  const TvlxFrameTypes typ = FFrame->Typ();
  FrameTopB->SetDown(typ.Contains(ftTop));
  FrameBottomB->SetDown(typ.Contains(ftBottom));
  FrameLeftB->SetDown(typ.Contains(ftLeft));
  FrameRightB->SetDown(typ.Contains(ftRight));
  ShadowB->SetDown(FFrame->DropShadow());
  FrameWidthCB->SetText(FloatToStr(ChosenLine()->Width()));
  ShadowWidthCB->SetText(FloatToStr(FFrame->ShadowWidth()));
  // The left line acts as the master for entry 0. Its three values are read before the first
  // frame-wide setter runs, so none of them depends on what the setters do to the lines. Setting
  // the width to 2 with entry 0 chosen first changes the left line, then arrives here as the width
  // for the frame.
  if (FrameLineCB->ItemIndex() == 0) {
    TvlxFrameLine* left = FFrame->LeftLine();
    const TvlxFrameStyle style = left->Style();
    const TColor color = left->Color();
    const Extended width = left->Width();
    FFrame->SetStyle(style);
    FFrame->SetColor(color);
    FFrame->SetWidth(width);
  }
}

void TvlxFrameEditorForm::FormShow(TObject*)
{
  Refresh();
}

void TvlxFrameEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

// Returns false after showing the conversion error, with Value unchanged. The callers then leave
// before Refresh, so the mistyped text stays in the box for correction.
bool TvlxFrameEditorForm::ReadWidth(TComboBox* Box, Extended& Value)
{
  try {
    Value = vlxParseFloat(Box->Text());
    return true;
  } catch (const EConvertError& e) {
    vlxShowErrorBox(e.Message());
    return false;
  }
}

void TvlxFrameEditorForm::ButtonClick(TObject* Sender)
{
  auto* control = dynamic_cast<TControl*>(Sender);
  if (!control) return;
  const int tag = control->Tag();
  // Null when a width box is the sender (tags 9 and 12); those cases must not use it.
  auto* button = dynamic_cast<TToolButton*>(Sender);
  // Adds or removes one side according to the button's new state and keeps the others. With only
  // the left side on, pressing the top button gives left and top; releasing it gives left again.
  auto side = [&](TvlxFrameType Type) {
    TvlxFrameTypes typ = FFrame->Typ();
    if (button->Down())
      typ += TvlxFrameTypes{Type};
    else
      typ -= TvlxFrameTypes{Type};
    FFrame->SetTyp(typ);
  };
  Extended width = 0;
  switch (tag) {
    case 1:
      side(ftTop);
      break;
    case 2:
      side(ftBottom);
      break;
    case 3:
      side(ftLeft);
      break;
    case 4:
      side(ftRight);
      break;
    case 5:
      FFrame->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
      break;
    case 6:
      FFrame->SetTyp(TvlxFrameTypes{});
      break;
    case 7:
    case 11: {
      // The colour arrives later through SelectorColorChanged, whose sender is the selector and
      // not the button. The tag is kept so that ColorChosen can tell the frame colour (7) from the
      // shadow colour (11). Nothing has changed yet, hence the return without Refresh.
      FSelectorTag = tag;
      auto* selector = new TvlxColorSelector(button);
      selector->SetOnColorChanged(TNotifyEvent(this, &TvlxFrameEditorForm::SelectorColorChanged));
      return;
    }
    case 8: {
      auto* selector = new TvlxLineSelector(button);
      selector->SetOnStyleChanged(TNotifyEvent(this, &TvlxFrameEditorForm::SelectorStyleChanged));
      return;
    }
    case 9:
      if (!ReadWidth(FrameWidthCB, width)) return;
      ChosenLine()->SetWidth(width);
      break;
    case 10:
      FFrame->SetDropShadow(button->Down());
      break;
    case 12:
      if (!ReadWidth(ShadowWidthCB, width)) return;
      FFrame->SetShadowWidth(width);
      break;
    default:
      return;
  }
  Refresh();
}

void TvlxFrameEditorForm::SelectorColorChanged(TObject* Sender)
{
  ColorChosen(FSelectorTag, static_cast<TvlxColorSelector*>(Sender)->Color());
}

void TvlxFrameEditorForm::SelectorStyleChanged(TObject* Sender)
{
  StyleChosen(TvlxFrameStyle(static_cast<TvlxLineSelector*>(Sender)->Style()));
}

// Tag 11 sets the shadow colour, any other tag the colour of the chosen line. Refresh must follow,
// since it is what spreads a line colour when entry 0 is chosen.
void TvlxFrameEditorForm::ColorChosen(int Tag, TColor Color)
{
  if (Tag == 11)
    FFrame->SetShadowColor(Color);
  else
    ChosenLine()->SetColor(Color);
  Refresh();
}

void TvlxFrameEditorForm::StyleChosen(TvlxFrameStyle Style)
{
  ChosenLine()->SetStyle(Style);
  Refresh();
}

// Shows the newly chosen line's width, and for entry 0 also levels the frame.
void TvlxFrameEditorForm::FrameLineCBChange(TObject*)
{
  Refresh();
}

// ---- style editor -------------------------------------------------------------------

TvlxStyleEditorForm::TvlxStyleEditorForm(TComponent* AOwner, TvlxReport* Report)
    : TForm(AOwner), FReport(Report), FStyles(new TvlxStyles)
{
  vlxInitEditorDialog(this, 389, 251, 5100);
  ToolBar = vlxPlaceControl<TToolBar>(this, this, 0, 0, 389, 26);
  ToolBar->SetShowCaptions(true);
  ToolBar->SetButtonWidth(50);
  // These buttons pass no image index and so show their captions. Each has its own click handler,
  // which is why their tags can all be 0.
  AddB =
      AddToolButton(this, ToolBar, 0, 5104, tbsButton, TNotifyEvent(this, &TvlxStyleEditorForm::AddBClick));
  DeleteB = AddToolButton(this, ToolBar, 0, 5105, tbsButton,
                          TNotifyEvent(this, &TvlxStyleEditorForm::DeleteBClick));
  EditB =
      AddToolButton(this, ToolBar, 0, 5106, tbsButton, TNotifyEvent(this, &TvlxStyleEditorForm::EditBClick));
  LoadB =
      AddToolButton(this, ToolBar, 0, 5107, tbsButton, TNotifyEvent(this, &TvlxStyleEditorForm::LoadBClick));
  SaveB =
      AddToolButton(this, ToolBar, 0, 5108, tbsButton, TNotifyEvent(this, &TvlxStyleEditorForm::SaveBClick));
  CancelB =
      AddToolButton(this, ToolBar, 0, 2, tbsButton, TNotifyEvent(this, &TvlxStyleEditorForm::CancelBClick));
  OkB = AddToolButton(this, ToolBar, 0, 1, tbsButton, TNotifyEvent(this, &TvlxStyleEditorForm::OkBClick));
  ToolBar->Realign();
  StylesTV = vlxPlaceControl<TTreeView>(this, this, 4, 30, 150, 217);
  StylesTV->SetOnNodeClick(TTVChangedEvent(this, &TvlxStyleEditorForm::StylesTVNodeClick));
  PaintBox = vlxPlaceControl<TPaintBox>(this, this, 160, 30, 225, 120);
  PaintBox->SetOnPaint(TNotifyEvent(this, &TvlxStyleEditorForm::PaintBoxPaint));
  ColorB = vlxPlaceControl<TButton>(this, this, 160, 158, 72, 25, 5101);
  ColorB->SetTag(2);
  ColorB->SetOnClick(TNotifyEvent(this, &TvlxStyleEditorForm::ColorBClick));
  FontB = vlxPlaceControl<TButton>(this, this, 236, 158, 72, 25, 5102);
  FontB->SetTag(3);
  FontB->SetOnClick(TNotifyEvent(this, &TvlxStyleEditorForm::FontBClick));
  FrameB = vlxPlaceControl<TButton>(this, this, 312, 158, 72, 25, 5103);
  FrameB->SetTag(4);
  FrameB->SetOnClick(TNotifyEvent(this, &TvlxStyleEditorForm::FrameBClick));
  DefCB = vlxPlaceControl<TCheckBox>(this, this, 160, 192, 225, 17);
  DefCB->SetCaption(vlxResourceText(QStringLiteral("dsDefCharset"), QStringLiteral("Default charset")));
  DefCB->SetChecked(true);
  DefCB->SetOnClick(TNotifyEvent(this, &TvlxStyleEditorForm::DefCBClick));
  SetOnShow(TNotifyEvent(this, &TvlxStyleEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxStyleEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxStyleEditorForm::FormKeyDown));
  vlxMirrorControls({this});
}

TvlxStyleEditorForm::~TvlxStyleEditorForm() = default;

// Finds the style by the position of the selected node: top node i stands for style i. The tree
// must therefore keep the order and number of FStyles, and code that adds, deletes or loads styles
// has to call BuildList afterwards.
TvlxStyleItem* TvlxStyleEditorForm::Selected() const
{
  TTreeNode* node = StylesTV->Selected();
  if (!node) return nullptr;
  for (int i = 0; i < StylesTV->TopCount(); ++i)
    if (StylesTV->TopItem(i) == node) return FStyles->GetItem(i);
  return nullptr;
}

void TvlxStyleEditorForm::BuildList(int Index)
{
  StylesTV->ClearNodes();
  for (int i = 0; i < FStyles->Count(); ++i)
    StylesTV->AddChild(nullptr, FStyles->GetItem(i)->Name());
  // Clamps the wish to the last node. After deleting the last of three styles, Index is 2 and two
  // nodes remain, so min(2, 1) selects node 1. An empty list gives -1 and no selection.
  const int index = std::min(Index, StylesTV->TopCount() - 1);
  StylesTV->SetSelected(index >= 0 ? StylesTV->TopItem(index) : nullptr);
  SelectionChanged();
}

// Brings the buttons, the charset box and the preview in line with the selection. With no style
// selected the three buttons are disabled and the box keeps its last state.
void TvlxStyleEditorForm::SelectionChanged()
{
  TvlxStyleItem* style = Selected();
  ColorB->SetEnabled(style);
  FontB->SetEnabled(style);
  FrameB->SetEnabled(style);
  if (style) DefCB->SetChecked(style->Font()->Charset() == DEFAULT_CHARSET);
  PaintBox->Invalidate();
}

// Each showing starts again from the report's styles, so edits left over from a cancelled session
// are dropped.
void TvlxStyleEditorForm::FormShow(TObject*)
{
  FStyles->Assign(FReport->Styles());
  BuildList(0);
}

// The only place where the report's styles are changed; closing with any result but mrOk leaves
// them as they were.
void TvlxStyleEditorForm::FormHide(TObject*)
{
  if (ModalResult() == mrOk) FReport->Styles()->Assign(FStyles.get());
}

void TvlxStyleEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1)
    vlxGlobalResources().Help(this);
  else if (Key == kKeyF2)
    EditBClick(this);
}

void TvlxStyleEditorForm::StylesTVNodeClick(TObject*, TTreeNode*)
{
  SelectionChanged();
}

void TvlxStyleEditorForm::ColorBClick(TObject*)
{
  auto* selector = new TvlxColorSelector(ColorB);
  selector->SetOnColorChanged(TNotifyEvent(this, &TvlxStyleEditorForm::SelectorColorChanged));
}

void TvlxStyleEditorForm::SelectorColorChanged(TObject* Sender)
{
  ColorChosen(static_cast<TvlxColorSelector*>(Sender)->Color());
}

// Looks the style up when the colour arrives, not when the selector opens, so it goes to whatever
// is selected then, or nowhere if nothing is.
void TvlxStyleEditorForm::ColorChosen(TColor Color)
{
  if (TvlxStyleItem* style = Selected()) style->SetColor(Color);
  PaintBox->Invalidate();
}

void TvlxStyleEditorForm::FontBClick(TObject*)
{
  TvlxStyleItem* style = Selected();
  if (!style) return;
  TFontDialog dialog(nullptr);
  dialog.SetFont(style->Font());
  if (!dialog.Execute()) return;
  style->SetFont(dialog.Font());
  // The font from the dialog brings its own charset, which is kept only while the box is clear.
  if (DefCB->Checked()) style->Font()->SetCharset(DEFAULT_CHARSET);
  PaintBox->Invalidate();
}

void TvlxStyleEditorForm::FrameBClick(TObject*)
{
  TvlxStyleItem* style = Selected();
  if (!style) return;
  // The editor gets a copy of the frame, and the style takes it back only on mrOk, so cancelling
  // drops the edits.
  TvlxFrameEditorForm editor(this);
  editor.Frame()->Assign(style->Frame());
  if (editor.ShowModal() == mrOk) style->SetFrame(editor.Frame());
  PaintBox->Invalidate();
}

// Ticking the box sets the default charset at once. Clearing it changes nothing in the font; it
// only lets the next font choice keep the charset picked in the dialog.
void TvlxStyleEditorForm::DefCBClick(TObject*)
{
  TvlxStyleItem* style = Selected();
  if (style && DefCB->Checked()) style->Font()->SetCharset(DEFAULT_CHARSET);
  PaintBox->Invalidate();
}

// The style is named before the list is built, because the nodes show the names. The new style
// comes last, so Count() - 1 selects it and EditBClick offers that one for renaming. Cancelling
// the prompt keeps the style under its generated name.
void TvlxStyleEditorForm::AddBClick(TObject*)
{
  TvlxStyleItem* style = FStyles->Add();
  style->CreateUniqueName();
  BuildList(FStyles->Count() - 1);
  EditBClick(this);
}

void TvlxStyleEditorForm::DeleteBClick(TObject*)
{
  TvlxStyleItem* style = Selected();
  if (!style) return;
  // Read before the deletion, as the style must not be used after it. The same index then selects
  // the style that moved up into the gap.
  const int index = style->Index();
  FStyles->Delete(index);
  BuildList(index);
}

// Does nothing on cancel or when the name is unchanged. If SetName throws, its message is shown
// and the node keeps its old text. The order of styles stays the same, so changing the node's text
// is enough and no rebuild is needed.
void TvlxStyleEditorForm::EditBClick(TObject*)
{
  TvlxStyleItem* style = Selected();
  if (!style) return;
  QString name = style->Name();
  if (!InputQuery(vlxTextById(5106), QString(), name) || name == style->Name()) return;
  try {
    style->SetName(name);
  } catch (const Exception& e) {
    vlxShowErrorBox(e.Message());
    return;
  }
  StylesTV->Selected()->SetText(style->Name());
}

void TvlxStyleEditorForm::LoadBClick(TObject*)
{
  TOpenDialog dialog(nullptr);
  dialog.SetFilter(StyleFilter());
  if (TvlxDesigner* designer = vlxDesignerFor(FReport)) dialog.SetInitialDir(designer->OpenDir);
  if (!dialog.Execute()) return;
  // Loads into the editor's own list, so the report sees the loaded styles only after OK.
  FStyles->LoadFromFile(dialog.FileName());
  BuildList(0);
}

void TvlxStyleEditorForm::SaveBClick(TObject*)
{
  TSaveDialog dialog(nullptr);
  dialog.SetFilter(StyleFilter());
  if (TvlxDesigner* designer = vlxDesignerFor(FReport)) dialog.SetInitialDir(designer->SaveDir);
  if (!dialog.Execute()) return;
  // Writes the list as edited so far, confirmed or not. The extension is forced: a file name
  // "a.txt" is saved as "a.vs3".
  FStyles->SaveToFile(ChangeFileExt(dialog.FileName(), QStringLiteral(".vs3")));
}

void TvlxStyleEditorForm::CancelBClick(TObject*)
{
  SetModalResult(mrCancel);
}

void TvlxStyleEditorForm::OkBClick(TObject*)
{
  SetModalResult(mrOk);
}

// Draws the background and border first, then a temporary memo in the selected style. With no
// selection only the empty box remains.
void TvlxStyleEditorForm::PaintBoxPaint(TObject*)
{
  TCanvas* canvas = PaintBox->Canvas();
  const int width = PaintBox->Width();
  const int height = PaintBox->Height();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWindow);
  canvas->Pen()->SetColor(clGray);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Rectangle(0, 0, width, height);
  TvlxStyleItem* style = Selected();
  if (!style) return;
  TvlxMemoView sample(nullptr);
  // Style, text and gaps are set before measuring, since the size is calculated from the memo as
  // it stands.
  sample.ApplyStyle(style);
  sample.SetText(vlxGlobalResources().Get(QStringLiteral("dsStyleSample")));
  sample.SetGapX(20);
  sample.SetGapY(10);
  sample.SetWidth(sample.CalcWidth());
  sample.SetHeight(sample.CalcHeight());
  // Centres the sample: in a box 225 wide, a sample 105 wide starts at 60. One wider than the box
  // gets a negative left and sticks out equally on both sides.
  sample.SetLeft((width - sample.Width()) / 2);
  sample.SetTop((height - sample.Height()) / 2);
  sample.Draw(canvas, 1, 1, 0, 0);
}

// ---- tab-order editor ---------------------------------------------------------------

TvlxTabOrderEditorForm::TvlxTabOrderEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FDesigner(Designer)
{
  vlxInitEditorDialog(this, 303, 215, 5400);
  ControlsL = vlxPlaceControl<TLabel>(this, this, 8, 6, 280, 16, 5401);
  ControlsLB = vlxPlaceControl<TListBox>(this, this, 8, 24, 200, 183);
  UpB = vlxPlaceControl<TButton>(this, this, 216, 24, 80, 25, 5402);
  UpB->SetOnClick(TNotifyEvent(this, &TvlxTabOrderEditorForm::UpBClick));
  DownB = vlxPlaceControl<TButton>(this, this, 216, 54, 80, 25, 5403);
  DownB->SetOnClick(TNotifyEvent(this, &TvlxTabOrderEditorForm::DownBClick));
  OkB = vlxPlaceOkCancel(this, 152, 303, CancelB);
  // Moves the two buttons from where vlxPlaceOkCancel put them into the column under the Up and
  // Down buttons.
  OkB->SetBounds(216, 150, 80, 25);
  CancelB->SetBounds(216, 182, 80, 25);
  SetOnShow(TNotifyEvent(this, &TvlxTabOrderEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxTabOrderEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxTabOrderEditorForm::FormKeyDown));
  vlxMirrorControls({this});
}

void TvlxTabOrderEditorForm::FormShow(TObject*)
{
  TList* selected = FDesigner->SelectedObjects();
  // The first selected object is taken as the parent whose children are ordered; with nothing
  // selected it is the current page.
  FParent = selected->Count() ? static_cast<TvlxComponent*>(static_cast<TObject*>(selected->Items(0)))
                              : static_cast<TvlxComponent*>(FDesigner->Page());
  // Holds all children, including those the list leaves out, because FormHide has to restore the
  // position of each.
  FOldOrder = FParent->Objects();
  ControlsLB->Items()->Clear();
  for (TvlxComponent* child : FOldOrder) {
    auto* control = dynamic_cast<TvlxDialogControl*>(child);
    // Only children backed by a window control are listed, as only those can take a tab order. The
    // child goes in as the entry's object, which MoveEntry relies on.
    if (control && dynamic_cast<TWinControl*>(control->Control()))
      ControlsLB->Items()->AddObject(child->Name() + QStringLiteral(": ") + child->GetDescription(), child);
  }
}

// OK needs no work, since MoveEntry has already moved the children. Otherwise they go back in
// ascending order, so each move leaves the places before it settled: from C, A, B, moving A to 0
// gives A, C, B, and B to 1 gives A, B, C.
void TvlxTabOrderEditorForm::FormHide(TObject*)
{
  if (ModalResult() == mrOk || !FParent) return;
  for (size_t i = 0; i < FOldOrder.size(); ++i)
    FParent->MoveChild(FOldOrder[i], int(i));
}

void TvlxTabOrderEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

void TvlxTabOrderEditorForm::MoveEntry(int Delta)
{
  const int index = ControlsLB->ItemIndex();
  const int other = index + Delta;
  // With nothing selected index is -1, and moving down would give the valid-looking 0 for other,
  // so index needs its own test. The rest stops moves past either end.
  if (index < 0 || other < 0 || other >= ControlsLB->Count()) return;
  auto* moved = static_cast<TvlxComponent*>(ControlsLB->Items()->Objects(index));
  auto* neighbour = static_cast<TvlxComponent*>(ControlsLB->Items()->Objects(other));
  const auto& children = FParent->Objects();
  // Neighbours in the list may have unlisted children between them in the parent, so their real
  // positions are looked up, both before the first move shifts them. For children A, x, B, moving
  // A down gives x, B, A and then, with B put at 0, B, x, A: x keeps its place.
  const int movedAt = int(std::find(children.begin(), children.end(), moved) - children.begin());
  const int neighbourAt = int(std::find(children.begin(), children.end(), neighbour) - children.begin());
  FParent->MoveChild(moved, neighbourAt);
  FParent->MoveChild(neighbour, movedAt);
  ControlsLB->Items()->Exchange(index, other);
  ControlsLB->SetItemIndex(other);
  // Through distinct numbers first, so that no two controls share a tab
  // order while they are renumbered.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < ControlsLB->Count(); ++i) {
      // The static cast holds because FormShow lists only dialog controls. Two entries get 1000
      // and 1001 in the first pass, then 0 and 1 in the second.
      auto* control = static_cast<TvlxDialogControl*>(ControlsLB->Items()->Objects(i));
      if (auto* window = dynamic_cast<TWinControl*>(control->Control()))
        window->SetTabOrder(pass ? i : 1000 + i);
    }
}

void TvlxTabOrderEditorForm::UpBClick(TObject*)
{
  MoveEntry(-1);
}

void TvlxTabOrderEditorForm::DownBClick(TObject*)
{
  MoveEntry(1);
}

}  // namespace velmora
