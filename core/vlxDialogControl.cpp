/*
 * Keeps a report component and one wrapped platform control in step, and sends the control's
 * events to script handlers through the report. InitControl joins the two: position, size, font
 * and parent set earlier are stored by the base class and copied to the control there, while later
 * changes go to the base class first and then on to the control. Caption, colour, enabled state,
 * hint and tab stop live in the control alone, so they cannot be kept before InitControl. A
 * control whose parent offers no window sits on a shared hidden form, created on demand and freed
 * by an explicit call.
 */
#include "core/vlxDialogControl.h"

#include <algorithm>
#include <limits>

#include "core/vlxReport.h"
#include "platform/base/Rounding.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Forms.h"

namespace velmora {

// Keeps the low eight bits only: shift with ctrl gives 1 + 4 = 5, and higher bits never reach a
// script.
quint8 vlxShiftStateByte(TShiftState Shift)
{
  return quint8(Shift.ToInt() & 0xFF);
}

// ---------------------------------------------------------------- TvlxDialogControl

namespace {

// A control coordinate: the value rounded, kept within the integer range.
int ControlCoordinate(Extended Value)
{
  qint64 rounded = 0;
  // When rounding fails, the sign alone picks the limit.
  if (!TryRoundHalfEven(Value, rounded))
    return Value < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  // Clamping in 64 bits comes before the narrowing, so 3000000000 becomes 2147483647 instead of
  // wrapping to a negative number. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return int(std::clamp<qint64>(rounded, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The hidden form behind dialog controls that are not on a dialog page.
class TParentForm : public TForm {
  VELMORA_CLASS(TParentForm, TForm)

 public:
  explicit TParentForm(TComponent* AOwner) : TForm(AOwner) {}
};

// Returns the pointer by reference, so that callers can both fill the slot and clear it.
TParentForm*& SharedParentFormSlot()
{
  static TParentForm* form = nullptr;
  return form;
}

}  // namespace

TForm* vlxSharedParentForm()
{
  TParentForm*& form = SharedParentFormSlot();
  if (!form) form = new TParentForm(nullptr);
  return form;
}

void vlxDetachParentFormControls()
{
  // Reads the slot directly, because vlxSharedParentForm would create a form just to empty it.
  TParentForm* form = SharedParentFormSlot();
  if (!form) return;
  // Each detached control leaves the form's list, so index 0 is the next one; a rising index would
  // skip every second control.
  while (form->ControlCount() > 0)
    form->Controls(0)->SetParent(nullptr);
}

void vlxFreeSharedParentForm()
{
  // The controls still belong to their TvlxDialogControl objects, which free them later, so they
  // must be off the form before it goes.
  vlxDetachParentFormControls();
  TParentForm*& form = SharedParentFormSlot();
  if (form) form->Free();
  // With the slot empty, a later vlxSharedParentForm call builds a new form instead of returning a
  // dangling pointer.
  form = nullptr;
}

TvlxDialogControl::TvlxDialogControl(TComponent* AOwner) : TvlxReportComponent(AOwner) {}

TvlxDialogControl::~TvlxDialogControl()
{
  // Children first: their controls may sit in this control's window.
  DestroyChildren();
  TControl* control = FControl;
  // Cleared before the control is freed, so that calls arriving during its destruction find no
  // control and take the null paths.
  FControl = nullptr;
  if (control) control->Free();
}

// Takes ownership: the destructor frees AControl. With nullptr the component simply has no
// control, and the setters update just the base class.
void TvlxDialogControl::InitControl(TControl* AControl)
{
  FControl = AControl;
  if (!FControl) return;
  FControl->SetOnClick(TNotifyEvent(this, &TvlxDialogControl::DoClick));
  FControl->SetOnDblClick(TNotifyEvent(this, &TvlxDialogControl::DoDblClick));
  FControl->SetOnMouseDown(TMouseEvent(this, &TvlxDialogControl::DoMouseDown));
  FControl->SetOnMouseMove(TMouseMoveEvent(this, &TvlxDialogControl::DoMouseMove));
  FControl->SetOnMouseUp(TMouseEvent(this, &TvlxDialogControl::DoMouseUp));
  // Focus and key events exist only on windowed controls; others get the click and mouse events
  // above.
  if (TWinControl* window = WinControl()) {
    window->SetOnEnter(TNotifyEvent(this, &TvlxDialogControl::DoEnter));
    window->SetOnExit(TNotifyEvent(this, &TvlxDialogControl::DoExit));
    window->SetOnKeyDown(TKeyEvent(this, &TvlxDialogControl::DoKeyDown));
    window->SetOnKeyPress(TKeyPressEvent(this, &TvlxDialogControl::DoKeyPress));
    window->SetOnKeyUp(TKeyEvent(this, &TvlxDialogControl::DoKeyUp));
  }
  FControl->SetBounds(ControlCoordinate(Left()), ControlCoordinate(Top()), ControlCoordinate(Width()),
                      ControlCoordinate(Height()));
  FControl->SetFont(Font());
  // Sets the parent it already has, for the sake of the override's second half, which places the
  // control in a window.
  SetParent(Parent());
}

TWinControl* TvlxDialogControl::WinControl() const
{
  return FControl && FControl->IsWinControl() ? static_cast<TWinControl*>(FControl) : nullptr;
}

// Children ask for this in their SetParent. A control without a window gives nullptr, which sends
// its children's controls to the hidden form.
TWinControl* TvlxDialogControl::ContainerWindow() const
{
  return WinControl();
}

void TvlxDialogControl::SetName(const QString& Value)
{
  const QString oldName = Name();
  // Must be worked out before the rename, while Name still gives the old name. Renaming Button1 to
  // OkButton changes the caption "Button1", but leaves an edited caption such as "Close" alone.
  const bool follows = FCaptionFollowsName && Caption() == oldName && !IsLoading();
  inherited::SetName(Value);
  if (follows) SetCaption(Name());
}

void TvlxDialogControl::SetParent(TvlxComponent* Value)
{
  inherited::SetParent(Value);
  if (!FControl) return;
  TWinControl* window = Value ? Value->ContainerWindow() : nullptr;
  FControl->SetParent(window ? window : vlxSharedParentForm());
}

void TvlxDialogControl::SetLeft(Extended Value)
{
  inherited::SetLeft(Value);
  // Reads Left back instead of using Value, so the control gets what the base class really stored.
  // The other three bounds setters do the same.
  if (FControl) FControl->SetLeft(ControlCoordinate(Left()));
}

void TvlxDialogControl::SetTop(Extended Value)
{
  inherited::SetTop(Value);
  if (FControl) FControl->SetTop(ControlCoordinate(Top()));
}

void TvlxDialogControl::SetWidth(Extended Value)
{
  inherited::SetWidth(Value);
  if (FControl) FControl->SetWidth(ControlCoordinate(Width()));
}

void TvlxDialogControl::SetHeight(Extended Value)
{
  inherited::SetHeight(Value);
  if (FControl) FControl->SetHeight(ControlCoordinate(Height()));
}

void TvlxDialogControl::SetVisible(bool Value)
{
  inherited::SetVisible(Value);
  if (FControl) FControl->SetVisible(Value);
}

void TvlxDialogControl::SetParentFont(bool Value)
{
  inherited::SetParentFont(Value);
  if (FControl) FControl->SetParentFont(Value);
}

void TvlxDialogControl::FontChanged()
{
  inherited::FontChanged();
  if (FControl) FControl->SetFont(Font());
}

QString TvlxDialogControl::Caption() const
{
  return FControl ? FControl->Caption() : QString();
}

void TvlxDialogControl::SetCaption(const QString& Value)
{
  if (FControl) FControl->SetCaption(Value);
}

TColor TvlxDialogControl::Color() const
{
  return FControl ? FControl->Color() : clBtnFace;
}

void TvlxDialogControl::SetColor(TColor Value)
{
  if (FControl) FControl->SetColor(Value);
}

bool TvlxDialogControl::Enabled() const
{
  return FControl ? FControl->Enabled() : true;
}

void TvlxDialogControl::SetEnabled(bool Value)
{
  if (FControl) FControl->SetEnabled(Value);
}

QString TvlxDialogControl::Hint() const
{
  return FControl ? FControl->Hint() : QString();
}

void TvlxDialogControl::SetHint(const QString& Value)
{
  if (FControl) FControl->SetHint(Value);
}

bool TvlxDialogControl::ShowHint() const
{
  return FControl ? FControl->ShowHint() : false;
}

void TvlxDialogControl::SetShowHint(bool Value)
{
  if (FControl) FControl->SetShowHint(Value);
}

bool TvlxDialogControl::TabStop() const
{
  TWinControl* window = WinControl();
  return window ? window->TabStop() : true;
}

void TvlxDialogControl::SetTabStop(bool Value)
{
  if (TWinControl* window = WinControl()) window->SetTabStop(Value);
}

void TvlxDialogControl::Draw(TCanvas* Canvas, Extended, Extended, Extended, Extended)
{
  if (!FControl) return;
  const int width = std::max(ControlCoordinate(Width()), 0);
  const int height = std::max(ControlCoordinate(Height()), 0);
  // An empty area has nothing to paint, and the upper limit bounds the memory taken by the bitmap.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return;
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  // The background is filled first, so places the control does not paint show the button face
  // colour.
  bitmap.Canvas()->Brush()->SetStyle(bsSolid);
  bitmap.Canvas()->Brush()->SetColor(clBtnFace);
  bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
  FControl->PaintTo(bitmap.Canvas(), 0, 0);
  // The scale and offset arguments are ignored: the picture is drawn at its unscaled size.
  Canvas->Draw(ControlCoordinate(AbsLeft()), ControlCoordinate(AbsTop()), &bitmap);
}

void TvlxDialogControl::DoNotify(const TvlxNotifyEvent& Handler)
{
  if (TvlxReport* report = Report()) report->DoNotifyEvent(this, Handler, true);
}

void TvlxDialogControl::DoClick(TObject*)
{
  DoNotify(FOnClick);
}

void TvlxDialogControl::DoDblClick(TObject*)
{
  DoNotify(FOnDblClick);
}

void TvlxDialogControl::DoEnter(TObject*)
{
  DoNotify(FOnEnter);
}

void TvlxDialogControl::DoExit(TObject*)
{
  DoNotify(FOnExit);
}

// The script may change the key: its parameter is read back after the call, and the platform
// receives the result through the reference.
void TvlxDialogControl::DoKey(const TvlxKeyEvent& Handler, quint16& Key, TShiftState Shift)
{
  TvlxReport* report = Report();
  if (!report || Handler.isEmpty()) return;
  std::vector<Variant> params{Variant(this), Variant(Key), Variant(vlxShiftStateByte(Shift))};
  report->DoParamEvent(Handler, params, true);
  // Only 16 bits survive, so a script value of 65536 arrives as 0.
  Key = quint16(params[1].AsInteger());
}

void TvlxDialogControl::DoKeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  DoKey(FOnKeyDown, Key, Shift);
}

void TvlxDialogControl::DoKeyUp(TObject*, quint16& Key, TShiftState Shift)
{
  DoKey(FOnKeyUp, Key, Shift);
}

void TvlxDialogControl::DoKeyPress(TObject*, QChar& Key)
{
  TvlxReport* report = Report();
  if (!report || FOnKeyPress.isEmpty()) return;
  std::vector<Variant> params{Variant(this), Variant(QString(Key))};
  report->DoParamEvent(FOnKeyPress, params, true);
  const QString text = VarToStr(params[1]);
  // Only the first character counts: "ab" gives "a", and an empty string gives the null character.
  Key = text.isEmpty() ? QChar(0) : text[0];
}

// Unlike the key events, nothing is read back, so a script's changes to these parameters have no
// effect.
void TvlxDialogControl::DoMouse(const TvlxMouseEvent& Handler, TMouseButton Button, TShiftState Shift, int X,
                                int Y)
{
  TvlxReport* report = Report();
  if (!report) return;
  std::vector<Variant> params{Variant(this), Variant(quint8(Button)), Variant(vlxShiftStateByte(Shift)),
                              Variant(X), Variant(Y)};
  report->DoParamEvent(Handler, params, true);
}

void TvlxDialogControl::DoMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
  DoMouse(FOnMouseDown, Button, Shift, X, Y);
}

void TvlxDialogControl::DoMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
  DoMouse(FOnMouseUp, Button, Shift, X, Y);
}

void TvlxDialogControl::DoMouseMove(TObject*, TShiftState Shift, int X, int Y)
{
  TvlxReport* report = Report();
  if (!report) return;
  const QString hint = Hint();
  if (!hint.isEmpty() && ShowHint()) {
    // The long part of a hint follows its "|".
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // "Save|Saves the file" shows "Saves the file"; a hint without a bar is shown whole. This
    // happens on every move, before the script handler runs.
    report->SetProgressMessage(bar >= 0 ? hint.mid(bar + 1) : hint, true);
  }
  std::vector<Variant> params{Variant(this), Variant(vlxShiftStateByte(Shift)), Variant(X), Variant(Y)};
  report->DoParamEvent(FOnMouseMove, params, true);
}

}  // namespace velmora
