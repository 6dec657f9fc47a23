/*
 * Puts up a modal word-processor dialog on a copy of a rich-text object's content and hooks it
 * into the designer. The component editor creates the form, gives it the object and runs it;
 * content is copied in when the form shows and copied back when it hides with an OK result. In
 * between, tool bar and ruler handlers change the selection's attributes in the edit control, and
 * SelectionChange carries the attributes back to the buttons, boxes and markers. FUpdating keeps
 * that return path from being taken for user input, and the ruler handlers share FDragging and
 * FDragOfs during a drag.
 */
#include "objects/rich/design/vlxRichEditor.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <cmath>
#include <memory>

#include "core/vlxContracts.h"
#include "core/vlxImageList.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "objects/rich/vlxRich.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"
#include "preview/vlxFontComboBox.h"

namespace velmora {

namespace {

QString RichEditorText(int Id, const char* English)
{
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

QString RichKeyText(const char* Key, const char* English)
{
  return vlxResourceText(QString::fromLatin1(Key), QString::fromUtf8(English));
}

// The left end of the ruler line in the ruler panel; the mouse-up handlers subtract it to turn a
// marker's place into a distance along the line.
constexpr int kRulerLeft = 6;

}  // namespace

// Builds the controls in code. The order matters: AddButton places its buttons on SpeedBar, so the
// panel comes first, and the closing SelectionChange touches the edit control, the ruler and the
// buttons, so it must stay after all of them.
TvlxRichEditorForm::TvlxRichEditorForm(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxRichEditorForm"));
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetClientWidth(625);
  SetClientHeight(300);
  // Key preview lets FormKeyDown see F1 while the text has the focus.
  SetKeyPreview(true);
  SetShowHint(true);
  SetCaption(RichEditorText(4200, "Rich Editor"));

  SpeedBar = vlxPlaceControl<TPanel>(this, this, 0, 0, 625, 27);
  SpeedBar->SetAlign(alTop);
  OpenB = AddButton(2, 1, 4201, "Open File");
  OpenB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::FileOpen));
  SaveB = AddButton(25, 2, 4202, "Save File");
  SaveB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::FileSaveAs));
  UndoB = AddButton(52, 8, 4203, "Undo");
  UndoB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::EditUndo));
  TTB = AddButton(79, 59, 4204, "Font");
  TTB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::SelectFont));
  ExprB = AddButton(102, 70, 4205, "Insert Expression");
  ExprB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::ExprBClick));
  FontNameCB = vlxPlaceControl<TvlxFontComboBox>(this, SpeedBar, 129, 2, 150, 21);
  FontNameCB->SetMRURegKey(QStringLiteral("\\Software\\Velmora\\MRUFont"));
  FontNameCB->SetHint(RichEditorText(2322, "Font Name"));
  FontNameCB->SetOnChange(TNotifyEvent(this, &TvlxRichEditorForm::FontNameCBChange));
  FontSizeCB = vlxPlaceControl<TComboBox>(this, SpeedBar, 283, 2, 44, 21);
  for (const char* size : {"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24",
                           "26", "28", "36", "48", "72"})
    FontSizeCB->Items()->Add(QString::fromLatin1(size));
  FontSizeCB->SetHint(RichEditorText(2323, "Font Size"));
  FontSizeCB->SetOnChange(TNotifyEvent(this, &TvlxRichEditorForm::FontSizeCBChange));
  BoldB = AddButton(333, 20, 4206, "Bold");
  ItalicB = AddButton(356, 21, 4207, "Italic");
  UnderlineB = AddButton(379, 22, 4208, "Underline");
  // Each style button has a group of its own and may be up, so the three toggle independently
  // while sharing one click handler.
  for (TSpeedButton* b : {BoldB, ItalicB, UnderlineB}) {
    b->SetAllowAllUp(true);
    b->SetGroupIndex(b == BoldB ? 1 : b == ItalicB ? 2 : 3);
    b->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::BoldBClick));
  }
  LeftAlignB = AddButton(406, 25, 4209, "Left Align");
  CenterAlignB = AddButton(429, 26, 4210, "Center Align");
  RightAlignB = AddButton(452, 27, 4211, "Right Align");
  BlockAlignB = AddButton(475, 28, 4212, "Justify");
  // The tags 0 to 3 are indexes into the alignment table in AlignButtonClick; the order here and
  // there must stay the same.
  int tag = 0;
  for (TSpeedButton* b : {LeftAlignB, CenterAlignB, RightAlignB, BlockAlignB}) {
    // One common group without AllowAllUp: pressing one alignment releases the others, and one
    // stays down.
    b->SetGroupIndex(4);
    b->SetTag(tag++);
    b->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::AlignButtonClick));
  }
  BulletsB = AddButton(502, 71, 4213, "Bullets");
  BulletsB->SetAllowAllUp(true);
  BulletsB->SetGroupIndex(5);
  BulletsB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::BulletsBClick));
  CancelB = AddButton(575, 55, 2, "Cancel");
  CancelB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::CancelBClick));
  OkB = AddButton(598, 56, 1, "OK");
  OkB->SetOnClick(TNotifyEvent(this, &TvlxRichEditorForm::OkBClick));

  Ruler = vlxPlaceControl<TPanel>(this, this, 0, 27, 625, 26);
  Ruler->SetAlign(alTop);
  // The ruler's scale is simply the panel's caption, a hundred tab and bar pairs.
  QString ticks;
  for (int i = 0; i < 100; ++i)
    ticks += QStringLiteral("\t|");
  Ruler->SetCaption(ticks);
  Ruler->SetOnResize(TNotifyEvent(this, &TvlxRichEditorForm::RulerResize));
  RulerLine = vlxPlaceControl<TBevel>(this, Ruler, kRulerLeft, 12, 613, 2);
  FirstInd = vlxPlaceControl<TLabel>(this, Ruler, 2, 2, 10, 9);
  LeftInd = vlxPlaceControl<TLabel>(this, Ruler, 2, 14, 10, 9);
  RightInd = vlxPlaceControl<TLabel>(this, Ruler, 605, 14, 10, 9);
  for (TLabel* marker : {FirstInd, LeftInd, RightInd}) {
    marker->Font()->SetName(QStringLiteral("Wingdings"));
    marker->SetCaption(QString(QChar(0x25B2)));
    marker->SetOnMouseDown(TMouseEvent(this, &TvlxRichEditorForm::RulerItemMouseDown));
    marker->SetOnMouseMove(TMouseMoveEvent(this, &TvlxRichEditorForm::RulerItemMouseMove));
  }
  // Replaces the upward triangle set in the loop: the first-line marker sits above the ruler line
  // and points down, the other two sit below it and point up.
  FirstInd->SetCaption(QString(QChar(0x25BC)));
  FirstInd->SetOnMouseUp(TMouseEvent(this, &TvlxRichEditorForm::FirstIndMouseUp));
  LeftInd->SetOnMouseUp(TMouseEvent(this, &TvlxRichEditorForm::LeftIndMouseUp));
  RightInd->SetOnMouseUp(TMouseEvent(this, &TvlxRichEditorForm::RightIndMouseUp));

  RichEdit1 = new TRxRichEdit(this);
  RichEdit1->SetParent(this);
  RichEdit1->SetAlign(alClient);
  RichEdit1->SetOnSelectionChange(TNotifyEvent(this, &TvlxRichEditorForm::SelectionChange));

  // The file dialogs start in the host program's folder.
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetInitialDir(ExecutableFolder());
  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetInitialDir(ExecutableFolder());
  FontDialog1 = new TFontDialog(this);

  SetOnShow(TNotifyEvent(this, &TvlxRichEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxRichEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxRichEditorForm::FormKeyDown));
  SetOnResize(TNotifyEvent(this, &TvlxRichEditorForm::FormResize));
  // The handler ignores its sender, so it can be called directly to give the controls their first
  // state.
  SelectionChange(nullptr);
  vlxMirrorControls({this});
}

// Makes a flat 23 by 22 button on the tool bar. An image index past the end of the shared list
// leaves the button without a glyph but still usable, with its hint.
TSpeedButton* TvlxRichEditorForm::AddButton(int Left, int Image, int HintId, const char* Hint)
{
  auto* button = vlxPlaceControl<TSpeedButton>(this, SpeedBar, Left, 2, 23, 22);
  button->SetFlat(true);
  button->SetHint(RichEditorText(HintId, Hint));
  const TvlxImageList& images = vlxGlobalResources().MainButtonImages();
  if (Image < images.Count()) {
    TBitmap glyph;
    glyph.SetSize(16, 16);
    // The image is drawn over the button-face colour, so the parts it leaves unpainted blend with
    // the button.
    glyph.Canvas()->Brush()->SetColor(clBtnFace);
    glyph.Canvas()->FillRect({0, 0, 16, 16});
    images.Draw(*glyph.Canvas(), 0, 0, Image);
    glyph.Canvas()->ReleaseHandle();
    button->SetGlyph(&glyph);
  }
  return button;
}

// 96 pixels and 72 points to the inch make 4/3 pixel per point: 36 points give 48 pixels.
int TvlxRichEditorForm::RulerPixels(int Points)
{
  return int(std::lround(Points * 4.0 / 3.0));
}

// Rounds to whole points, so a dragged marker may settle slightly beside the place it was dropped:
// 5 pixels are 3.75 points and become 4.
int TvlxRichEditorForm::RulerPoints(int Pixels)
{
  return int(std::lround(Pixels / (4.0 / 3.0)));
}

void TvlxRichEditorForm::FormShow(TObject*)
{
  if (FRichView) vlxCopyRichContent(FRichView->RichEdit(), RichEdit1);
  RichEdit1->SetFocus();
  // The copied content brings its own attributes, so the controls are read again after it.
  SelectionChange(nullptr);
}

void TvlxRichEditorForm::FormHide(TObject*)
{
  // Runs as the dialog closes, while the edit control still exists; a result other than mrOk
  // leaves the object untouched.
  if (ModalResult() == mrOk && FRichView) vlxCopyRichContent(RichEdit1, FRichView->RichEdit());
}

void TvlxRichEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

void TvlxRichEditorForm::FormResize(TObject*)
{
  // The editing rectangle: 6 pixels in from the left and the right.
  QTextFrame* root = RichEdit1->Document()->rootFrame();
  // The present format is read and changed rather than built anew, so the root frame's other
  // settings stay.
  QTextFrameFormat format = root->frameFormat();
  format.setLeftMargin(6);
  format.setRightMargin(6);
  root->setFrameFormat(format);
  // The right marker is placed from the ruler's width, so a new size needs the markers placed
  // again.
  SelectionChange(nullptr);
}

void TvlxRichEditorForm::SelectionChange(TObject*)
{
  // Setting the buttons and boxes can fire their change handlers; while the flag is set those
  // return at once instead of writing the values back to the selection.
  FUpdating = true;
  TRxParaAttributes* para = RichEdit1->Paragraph();
  FirstInd->SetLeft(RulerPixels(para->FirstIndent()) + 2);
  // LeftIndent counts from the first line's indent, not from the margin. With FirstIndent 18 and
  // LeftIndent 18 the first marker goes to 24 + 2 = 26 and this one to 48 + 2 = 50.
  LeftInd->SetLeft(RulerPixels(para->LeftIndent() + para->FirstIndent()) + 2);
  // Measured back from the right edge: with a client width of 625 and an indent of 36 points, 625
  // - 56 - 6 = 563.
  RightInd->SetLeft(Ruler->ClientWidth() - RulerPixels(para->RightIndent() + 6) - 6);
  TRxTextAttributes* attrs = RichEdit1->SelAttributes();
  const TFontStyles style = attrs->Style();
  BoldB->SetDown(style.Contains(fsBold));
  ItalicB->SetDown(style.Contains(fsItalic));
  UnderlineB->SetDown(style.Contains(fsUnderline));
  BulletsB->SetDown(para->Numbering() != nsNone);
  FontSizeCB->SetText(QString::number(attrs->Size()));
  FontNameCB->SetText(attrs->Name());
  switch (para->Alignment()) {
    case paCenter:
      CenterAlignB->SetDown(true);
      break;
    case paRightJustify:
      RightAlignB->SetDown(true);
      break;
    case paJustify:
      BlockAlignB->SetDown(true);
      break;
    default:
      LeftAlignB->SetDown(true);
      break;
  }
  FUpdating = false;
}

void TvlxRichEditorForm::FileOpen(TObject*)
{
  OpenDialog->SetFilter(RichKeyText("ftRichFile", "RichText file") + QStringLiteral(" (*.rtf)|*.rtf"));
  if (!OpenDialog->Execute()) return;
  RichEdit1->Lines()->LoadFromFile(OpenDialog->FileName());
  RichEdit1->SetFocus();
  SelectionChange(nullptr);
}

void TvlxRichEditorForm::FileSaveAs(TObject*)
{
  SaveDialog->SetFilter(RichKeyText("ftRichFile", "RichText file") + QStringLiteral(" (*.rtf)|*.rtf|") +
                        RichKeyText("ftTextFile", "Text file") + QStringLiteral(" (*.txt)|*.txt"));
  if (!SaveDialog->Execute()) return;
  // The chosen name always gets ".rtf": what is saved is rich text.
  RichEdit1->Lines()->SaveToFile(ChangeFileExt(SaveDialog->FileName(), QStringLiteral(".rtf")));
}

void TvlxRichEditorForm::EditUndo(TObject*)
{
  RichEdit1->Undo();
}

void TvlxRichEditorForm::SelectFont(TObject*)
{
  // The dialog starts from the selection's font, and its choice is applied only when it is
  // accepted; the focus returns to the text either way.
  RichEdit1->SelAttributes()->AssignTo(FontDialog1->Font());
  if (FontDialog1->Execute()) RichEdit1->SelAttributes()->Assign(FontDialog1->Font());
  RichEdit1->SetFocus();
}

void TvlxRichEditorForm::BoldBClick(TObject*)
{
  if (FUpdating) return;
  // SetStyle takes a whole set, so the set is built from all three buttons and not just from the
  // one clicked.
  TFontStyles style;
  if (BoldB->Down()) style.Include(fsBold);
  if (ItalicB->Down()) style.Include(fsItalic);
  if (UnderlineB->Down()) style.Include(fsUnderline);
  RichEdit1->SelAttributes()->SetStyle(style);
}

void TvlxRichEditorForm::AlignButtonClick(TObject* Sender)
{
  if (FUpdating) return;
  static const TParaAlignment byTag[] = {paLeftJustify, paCenter, paRightJustify, paJustify};
  const int tag = static_cast<TComponent*>(Sender)->Tag();
  if (tag >= 0 && tag < 4) RichEdit1->Paragraph()->SetAlignment(byTag[tag]);
}

void TvlxRichEditorForm::FontNameCBChange(TObject*)
{
  if (FUpdating) return;
  RichEdit1->SelAttributes()->SetName(FontNameCB->Text());
  RichEdit1->SetFocus();
}

void TvlxRichEditorForm::FontSizeCBChange(TObject*)
{
  if (FUpdating) return;
  // Text that is no whole number, such as an emptied box, makes StrToInt raise before SetSize is
  // reached. The focus is not moved to the text here, unlike after a font name, so typing in the
  // box can go on.
  RichEdit1->SelAttributes()->SetSize(StrToInt(FontSizeCB->Text()));
}

void TvlxRichEditorForm::BulletsBClick(TObject*)
{
  if (FUpdating) return;
  RichEdit1->Paragraph()->SetNumbering(BulletsB->Down() ? nsBullet : nsNone);
}

void TvlxRichEditorForm::ExprBClick(TObject*)
{
  // The expression dialog belongs to the designer, which is this form's owner when
  // TvlxRichEditor::Edit opens it; with another owner the button does nothing.
  auto* designer = dynamic_cast<TvlxCustomDesigner*>(Owner());
  if (!designer || !FRichView) return;
  QString expr = designer->InsertExpression(QString());
  if (expr.isEmpty()) return;
  const QString delimiters = FRichView->ExpressionDelimiters();
  // Delimiters are stored as one string split at the first comma: "[,]" gives "[" and "]". Without
  // a comma the whole string opens and nothing closes. TvlxRichView::ExpandExpressions splits them
  // the same way and must find what is inserted here.
  const int comma = int(delimiters.indexOf(u','));
  const QString open = comma < 0 ? delimiters : delimiters.left(comma);
  const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1);
  // Angle brackets are dropped only when they enclose a single name. In "<a> + <b>" the first and
  // last characters belong to different names, and cutting them would leave "a> + <b".
  if (expr.startsWith(u'<') && expr.endsWith(u'>') && expr.count(u'<') == 1)
    expr = expr.mid(1, expr.size() - 2);
  QTextCursor c = RichEdit1->Cursor();
  // Taken before the insertion, which replaces the selection and moves the cursor. "[Total]"
  // inserted at 10 is then selected from 10 to 17.
  const int start = c.selectionStart();
  c.insertText(open + expr + close);
  c.setPosition(start);
  c.setPosition(start + int(open.size() + expr.size() + close.size()), QTextCursor::KeepAnchor);
  RichEdit1->SetCursor(c);
}

void TvlxRichEditorForm::RulerItemMouseDown(TObject* Sender, TMouseButton, TShiftState, int, int)
{
  // Half the marker's width: moving keeps the marker's middle under the pointer, and the mouse-up
  // handlers add it to Left to get the point meant.
  FDragOfs = static_cast<TControl*>(Sender)->Width() / 2;
  FDragging = true;
}

void TvlxRichEditorForm::RulerItemMouseMove(TObject* Sender, TShiftState, int X, int)
{
  if (!FDragging) return;
  auto* marker = static_cast<TControl*>(Sender);
  // X is relative to the marker itself, so it is added to the marker's own position: Left 50, X 12
  // and an offset of 5 give 57.
  marker->SetLeft(marker->Left() + X - FDragOfs);
}

void TvlxRichEditorForm::FirstIndMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                         int Y)
{
  FDragging = false;
  RichEdit1->Paragraph()->SetFirstIndent(RulerPoints(FirstInd->Left() + FDragOfs - kRulerLeft));
  // The left marker has not moved, but LeftIndent is relative to the first indent just changed, so
  // it is worked out again. With the left marker at 36 points, moving the first indent from 0 to
  // 18 takes LeftIndent from 36 to 18 and the following lines stay in place.
  LeftIndMouseUp(Sender, Button, Shift, X, Y);
}

void TvlxRichEditorForm::LeftIndMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
  FDragging = false;
  TRxParaAttributes* para = RichEdit1->Paragraph();
  // The marker shows the distance from the margin; the first indent is taken off because
  // LeftIndent is stored relative to it. A marker left of the first-line marker gives a negative
  // value, a first line set further in than the rest.
  para->SetLeftIndent(RulerPoints(LeftInd->Left() + FDragOfs - kRulerLeft) - para->FirstIndent());
  SelectionChange(nullptr);
}

void TvlxRichEditorForm::RightIndMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
  FDragging = false;
  // The distance runs from the ruler's right end, so dragging the marker to the left makes the
  // indent larger.
  RichEdit1->Paragraph()->SetRightIndent(RulerPoints(Ruler->ClientWidth() + FDragOfs - RightInd->Left() - 2) -
                                         12);
  SelectionChange(nullptr);
}

void TvlxRichEditorForm::RulerResize(TObject*)
{
  // Leaves the same gap on both sides: 625 - 2 * 6 = 613, the width the line is created with.
  RulerLine->SetWidth(Ruler->ClientWidth() - RulerLine->Left() * 2);
}

void TvlxRichEditorForm::OkBClick(TObject*)
{
  // Ends ShowModal; FormHide looks for this result to decide whether to copy the content back.
  SetModalResult(mrOk);
}

void TvlxRichEditorForm::CancelBClick(TObject*)
{
  SetModalResult(mrCancel);
}

// ---------------------------------------------------------------- TvlxRichEditor

bool TvlxRichEditor::Edit()
{
  auto* view = dynamic_cast<TvlxRichView*>(Component());
  if (!view) return false;
  // The designer becomes the owner because ExprBClick looks for it there. The object must be set
  // before ShowModal, since FormShow reads it.
  std::unique_ptr<TvlxRichEditorForm, TObjectFree> form(new TvlxRichEditorForm(Designer()));
  form->SetRichView(view);
  return form->ShowModal() == mrOk;
}

void TvlxRichEditor::GetMenuItems()
{
  // The numbers are the tags Execute switches on. Both stretch items reflect the one StretchMode
  // value, so at most one of them is checked.
  if (auto* view = dynamic_cast<TvlxRichView*>(Component())) {
    AddMenuItem(RichKeyText("mvExpr", "Allow Expressions"), 1, view->AllowExpressions());
    AddMenuItem(QStringLiteral("-"), -1, false);
    AddMenuItem(RichKeyText("mvStretch", "Stretch"), 2, view->StretchMode() == smActualHeight);
    AddMenuItem(RichKeyText("mvStretchToMax", "Stretch to Max Height"), 3,
                view->StretchMode() == smMaxHeight);
  }
  TvlxViewEditor::GetMenuItems();
}

bool TvlxRichEditor::Execute(int Tag, bool Checked)
{
  // The inherited commands run first; the switch then applies the rich-text ones to the whole
  // selection, passing over other kinds of objects and those restricted by rfDontModify.
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  for (TvlxComponent* c : vlxEditorSelection(this)) {
    auto* view = dynamic_cast<TvlxRichView*>(c);
    if (!view || view->Restrictions().Contains(rfDontModify)) continue;
    switch (Tag) {
      case 1:
        view->SetAllowExpressions(Checked);
        break;
      case 2:
        // Unchecking either stretch item turns stretching off altogether, and checking one
        // replaces the other.
        view->SetStretchMode(Checked ? smActualHeight : smDontStretch);
        break;
      case 3:
        view->SetStretchMode(Checked ? smMaxHeight : smDontStretch);
        break;
      default:
        break;
    }
    result = true;
  }
  return result;
}

void vlxRichEditorStartup()
{
  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  // Looks for the editor's class among the registered entries, so a repeated start-up call adds no
  // second entry.
  for (int i = 0; i < editors->Count(); ++i)
    if (editors->GetItem(i)->ComponentEditor == TvlxRichEditor::StaticClass()) return;
  editors->Register(TvlxRichView::StaticClass(), TvlxRichEditor::StaticClass());
}

}  // namespace velmora
