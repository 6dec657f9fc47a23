/*
 * Builds two small windows in code: a modeless progress box and a find-text dialog. The box
 * disables the form that is active when it is constructed and gives it back when it is hidden or
 * destroyed, unless that form is freed first. Execute resets and shows the box, and each position
 * change pumps the event queue, which is how a Cancel click gets through while the caller is busy.
 * The dialog reads the remembered search text on show and writes it on hide.
 */
#include "preview/vlxProgress.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"

namespace velmora {

// ---- progress box -----------------------------------------------------------------

TvlxProgress::TvlxProgress(TComponent* AOwner) : TvlxCustomProgress(AOwner)
{
  SetBorderStyle(bsNone);
  SetClientSize(271, 101);
  // The form's placement (Position here is the bar's).
  TCustomForm::SetPosition(poScreenCenter);
  FPanel1 = new TPanel(this);
  FPanel1->SetParent(this);
  FPanel1->SetAlign(alClient);
  FPanel1->SetBevelWidth(2);
  FLMessage = new TLabel(this);
  FLMessage->SetParent(FPanel1);
  FLMessage->SetAutoSize(false);
  FLMessage->SetAlignment(taCenter);
  FLMessage->Font()->SetName(QStringLiteral("Tahoma"));
  FLMessage->Font()->SetSize(8);
  FLMessage->SetBounds(16, 11, 237, 20);
  FBar = new TProgressBar(this);
  FBar->SetParent(FPanel1);
  FBar->SetBounds(16, 37, 237, 17);
  FBar->SetStep(1);
  FCancelB = new TButton(this);
  FCancelB->SetParent(FPanel1);
  FCancelB->SetBounds(100, 64, 75, 25);
  FCancelB->SetCancel(true);
  FCancelB->SetCaption(vlxTextById(2));
  FCancelB->SetOnClick(TNotifyEvent(this, &TvlxProgress::CancelBClick));
  FBar->SetMin(0);
  FBar->SetMax(100);
  FBar->SetPosition(0);
  // Runs after the controls have their bounds; 271 is the client width set above.
  vlxMirrorControls({FPanel1}, 271);
  FActiveForm = Screen()->ActiveForm();
  if (FActiveForm == this) FActiveForm = nullptr;
  if (FActiveForm) {
    // Asks to be told when that form is freed, so Notification can clear the pointer; otherwise
    // EnableActiveForm would call into a destroyed form.
    FActiveForm->FreeNotification(this);
    FActiveForm->SetEnabled(false);
  }
}

TvlxProgress::~TvlxProgress()
{
  EnableActiveForm();
}

// Reached from both DoHide and the destructor; clearing the pointer turns the second call into a
// no-op.
void TvlxProgress::EnableActiveForm()
{
  if (!FActiveForm) return;
  FActiveForm->SetEnabled(true);
  FActiveForm->RemoveFreeNotification(this);
  FActiveForm = nullptr;
}

void TvlxProgress::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomProgress::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActiveForm) FActiveForm = nullptr;
}

void TvlxProgress::DoHide()
{
  TvlxCustomProgress::DoHide();
  EnableActiveForm();
}

void TvlxProgress::Execute(int MaxValue, const QString& Msg, bool Canceled, bool Progress)
{
  // Cleared before anything is shown, so a cancel left over from an earlier run does not stop this
  // one.
  FTerminated = false;
  FCancelB->SetVisible(Canceled);
  SetShowProgress(Progress);
  FBar->SetMin(0);
  FBar->SetMax(MaxValue);
  FBar->SetPosition(0);
  FPosition = 0;
  SetMessage(Msg);
  Show();
  if (FActiveForm) {
    // Fully onto the monitor of the remembered form.
    QScreen* screen = FActiveForm->Widget()->screen();
    if (screen) {
      const QRect area = screen->availableGeometry();
      // QRect::right() is the last column inside, hence the + 1. On a monitor spanning 1920 to
      // 3839 a box 271 wide may start between 1920 and 3569, so one centred at 825 on another
      // monitor moves to 1920. The inner max keeps the limits in order when the box is larger than
      // the area, as std::clamp requires.
      const int left = std::clamp(Left(), area.left(), std::max(area.left(), area.right() + 1 - Width()));
      const int top = std::clamp(Top(), area.top(), std::max(area.top(), area.bottom() + 1 - Height()));
      if (left != Left() || top != Top()) SetBounds(left, top, Width(), Height());
    }
  }
  // Lets the box appear before the caller goes on with its work.
  Application()->ProcessMessages();
}

void TvlxProgress::SetTerminated(bool Value)
{
  FTerminated = Value;
  // Closing does not interrupt the work: the flag stays set, and the caller has to read Terminated
  // and stop by itself. Passing false only clears the flag.
  if (Value) Close();
}

void TvlxProgress::SetMessage(const QString& Value)
{
  FMessage = Value;
  FLMessage->SetCaption(Value);
  // Painted at once, because this setter does not pump events and a busy caller may not return to
  // the event loop soon.
  FLMessage->Repaint();
}

void TvlxProgress::SetPosition(int Value)
{
  FPosition = Value;
  FBar->SetPosition(Value);
  BringToFront();
  // Handlers can run inside this call, so Terminated may have become true by the time it returns.
  Application()->ProcessMessages();
}

void TvlxProgress::SetShowProgress(bool Value)
{
  FProgress = Value;
  FBar->SetVisible(Value);
  // Without the bar the label moves down over the space the bar occupied, 37 to 54.
  FLMessage->SetTop(Value ? 15 : 35);
}

void TvlxProgress::Tick()
{
  // With a maximum of 100, a tick at 99 sets 100 and the next one is ignored, so extra ticks do
  // not overrun the bar.
  if (FPosition >= FBar->Min() && FPosition < FBar->Max()) SetPosition(FPosition + 1);
}

void TvlxProgress::CancelBClick(TObject*)
{
  SetTerminated(true);
}

// The borderless box moves with the mouse wherever it is grabbed.
void TvlxProgress::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TvlxCustomProgress::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FDragging = true;
  // Kept in screen coordinates, since client coordinates shift along with the box while it is
  // dragged.
  FDragStart = ClientToScreen(TPoint{X, Y});
}

void TvlxProgress::MouseMove(TShiftState Shift, int X, int Y)
{
  TvlxCustomProgress::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  const TPoint p = ClientToScreen(TPoint{X, Y});
  SetBounds(Left() + p.X - FDragStart.X, Top() + p.Y - FDragStart.Y, Width(), Height());
  // The start moves along, so each event adds only its own step: grabbed at 500, a move to 510
  // shifts the box by 10 and a further move to 515 by 5.
  FDragStart = p;
}

void TvlxProgress::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  FDragging = false;
  TvlxCustomProgress::MouseUp(Button, Shift, X, Y);
}

// ---- search dialog ----------------------------------------------------------------------

namespace {

QString& LastText()
{
  // Constructed on first use, so it does not depend on the start-up order of other static objects.
  static QString text;
  return text;
}

}  // namespace

QString TvlxSearchDialog::LastSearchText()
{
  return LastText();
}

void TvlxSearchDialog::SetLastSearchText(const QString& Value)
{
  LastText() = Value;
}

TvlxSearchDialog::TvlxSearchDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // Key preview brings keys to the form first, so FormKeyDown sees F1 while an edit box has the
  // focus.
  SetKeyPreview(true);
  SetCaption(vlxTextById(300));
  SetClientSize(300, 170);

  FPanel2 = new TPanel(this);
  FPanel2->SetParent(this);
  FPanel2->SetBevelOuter(bvNone);
  FPanel2->SetAlign(alTop);
  FPanel2->SetHeight(50);
  FTextL = new TLabel(this);
  FTextL->SetParent(FPanel2);
  FTextL->SetBounds(8, 8, 280, 13);
  FTextL->SetCaption(vlxTextById(301));
  FTextE = new TEdit(this);
  FTextE->SetParent(FPanel2);
  FTextE->SetBounds(8, 24, 284, 21);

  FReplacePanel = new TPanel(this);
  FReplacePanel->SetParent(this);
  FReplacePanel->SetBevelOuter(bvNone);
  FReplacePanel->SetAlign(alTop);
  FReplacePanel->SetHeight(46);
  FReplacePanel->SetTop(50);
  // Stays hidden until a caller shows it through ReplacePanel().
  FReplacePanel->SetVisible(false);
  FReplaceL = new TLabel(this);
  FReplaceL->SetParent(FReplacePanel);
  FReplaceL->SetBounds(8, 4, 280, 13);
  FReplaceL->SetCaption(vlxTextById(303));
  FReplaceE = new TEdit(this);
  FReplaceE->SetParent(FReplacePanel);
  FReplaceE->SetBounds(8, 20, 284, 21);

  FPanel3 = new TPanel(this);
  FPanel3->SetParent(this);
  FPanel3->SetBevelOuter(bvNone);
  FPanel3->SetAlign(alClient);
  FSearchL = new TGroupBox(this);
  FSearchL->SetParent(FPanel3);
  FSearchL->SetBounds(8, 4, 284, 64);
  FSearchL->SetCaption(vlxTextById(302));
  FTopCB = new TCheckBox(this);
  FTopCB->SetParent(FSearchL);
  FTopCB->SetBounds(12, 18, 260, 17);
  FTopCB->SetCaption(vlxTextById(304));
  FCaseCB = new TCheckBox(this);
  FCaseCB->SetParent(FSearchL);
  FCaseCB->SetBounds(12, 38, 260, 17);
  FCaseCB->SetCaption(vlxTextById(305));
  FOkB = new TButton(this);
  FOkB->SetParent(FPanel3);
  FOkB->SetBounds(136, 80, 75, 25);
  FOkB->SetCaption(vlxTextById(1));
  FOkB->SetDefault(true);
  FOkB->SetModalResult(mrOk);
  FCancelB = new TButton(this);
  FCancelB->SetParent(FPanel3);
  FCancelB->SetBounds(217, 80, 75, 25);
  FCancelB->SetCaption(vlxTextById(2));
  FCancelB->SetCancel(true);
  FCancelB->SetModalResult(mrCancel);
  vlxMirrorControls({FPanel2, FReplacePanel, FPanel3}, 300);
  vlxMirrorControls({FSearchL});
  SetOnKeyDown(TKeyEvent(this, &TvlxSearchDialog::FormKeyDown));
}

void TvlxSearchDialog::DoShow()
{
  FTextE->SetText(LastText());
  TForm::DoShow();
}

void TvlxSearchDialog::Activate()
{
  TForm::Activate();
  if (FTextE->CanFocus()) FTextE->SetFocus();
  // Selected as a whole, so typing replaces the offered text.
  FTextE->SelectAll();
}

void TvlxSearchDialog::DoHide()
{
  // Only OK stores the text; any other way out keeps the previous one.
  if (ModalResult() == mrOk) LastText() = FTextE->Text();
  TForm::DoHide();
}

void TvlxSearchDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
