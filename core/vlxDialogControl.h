// The control of a dialog page: a report component wrapping one platform
// control, with the hidden form that holds the windows of controls that are
// not on a dialog page.
#pragma once

#include "core/vlxClass.h"
#include "platform/widgets/Controls.h"

namespace velmora {

class TForm;

// The platform's shift state as a byte: shift 1, alt 2, ctrl 4, left button
// 8, right button 16, middle button 32, double click 64.
quint8 vlxShiftStateByte(TShiftState Shift);

// The one hidden form (no owner, created on first use) that holds the
// windows of dialog controls that are not on a dialog page.
TForm* vlxSharedParentForm();
// Takes every control off the hidden form (at shutdown), first to last.
void vlxDetachParentFormControls();
// Detaches the controls and frees the hidden form (at shutdown).
void vlxFreeSharedParentForm();

// A control on a dialog page, wrapping one platform control. Position,
// size, visibility, font, caption, colour, enabled state, hint and tab stop
// pass through to the control; its events run the script handlers named by
// the On* properties.
class TvlxDialogControl : public TvlxReportComponent {
  VELMORA_CLASS(TvlxDialogControl, TvlxReportComponent)

 public:
  explicit TvlxDialogControl(TComponent* AOwner);
  // Frees the wrapped control.
  ~TvlxDialogControl() override;
  QString BaseNameWord() const override { return QStringLiteral("Control"); }

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Left);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
    VELMORA_PROP(Height);
    VELMORA_PROP(Font).Stored(&TvlxDialogControl::IsFontStored);
    VELMORA_PROP(GroupIndex).Default(0);
    VELMORA_PROP(ParentFont).Default(true);
    VELMORA_PROP(Enabled).Default(true);
    VELMORA_PROP(Hint);
    VELMORA_PROP(ShowHint);
    VELMORA_PROP(Visible).Default(true);
  }

  // Called by the constructor of each concrete control class: takes the
  // control over, routes its events here and puts its window in place.
  void InitControl(TControl* AControl);
  TControl* Control() const { return FControl; }

  // A caption that follows the name follows a rename (not while loading).
  void SetName(const QString& Value) override;
  void SetParent(TvlxComponent* Value) override;
  void SetLeft(Extended Value) override;
  void SetTop(Extended Value) override;
  void SetWidth(Extended Value) override;
  void SetHeight(Extended Value) override;
  void SetVisible(bool Value) override;
  void SetParentFont(bool Value) override;
  TWinControl* ContainerWindow() const override;
  // The design view: the control painted at its absolute position.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  QString Caption() const;
  void SetCaption(const QString& Value);
  TColor Color() const;
  void SetColor(TColor Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  QString Hint() const;
  void SetHint(const QString& Value);
  bool ShowHint() const;
  void SetShowHint(bool Value);
  // A windowed control's own; always true for others (setting is ignored).
  bool TabStop() const;
  void SetTabStop(bool Value);
  // Whether the control's caption follows its name (labels, buttons).
  bool CaptionFollowsName() const { return FCaptionFollowsName; }
  void SetCaptionFollowsName(bool Value) { FCaptionFollowsName = Value; }

  const TvlxNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(const TvlxNotifyEvent& Value) { FOnClick = Value; }
  const TvlxNotifyEvent& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(const TvlxNotifyEvent& Value) { FOnDblClick = Value; }
  const TvlxNotifyEvent& OnEnter() const { return FOnEnter; }
  void SetOnEnter(const TvlxNotifyEvent& Value) { FOnEnter = Value; }
  const TvlxNotifyEvent& OnExit() const { return FOnExit; }
  void SetOnExit(const TvlxNotifyEvent& Value) { FOnExit = Value; }
  const TvlxKeyEvent& OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(const TvlxKeyEvent& Value) { FOnKeyDown = Value; }
  const TvlxKeyEvent& OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(const TvlxKeyEvent& Value) { FOnKeyUp = Value; }
  const TvlxKeyPressEvent& OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(const TvlxKeyPressEvent& Value) { FOnKeyPress = Value; }
  const TvlxMouseEvent& OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(const TvlxMouseEvent& Value) { FOnMouseDown = Value; }
  const TvlxMouseEvent& OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(const TvlxMouseEvent& Value) { FOnMouseUp = Value; }
  const TvlxMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(const TvlxMouseMoveEvent& Value) { FOnMouseMove = Value; }
  // A code event for the host, fired when the dialog page activates.
  TNotifyEvent OnActivate;

 protected:
  void FontChanged() override;

 private:
  // The wrapped control's events.
  void DoClick(TObject* Sender);
  void DoDblClick(TObject* Sender);
  void DoEnter(TObject* Sender);
  void DoExit(TObject* Sender);
  void DoKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void DoKeyUp(TObject* Sender, quint16& Key, TShiftState Shift);
  void DoKeyPress(TObject* Sender, QChar& Key);
  void DoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void DoMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void DoNotify(const TvlxNotifyEvent& Handler);
  void DoKey(const TvlxKeyEvent& Handler, quint16& Key, TShiftState Shift);
  void DoMouse(const TvlxMouseEvent& Handler, TMouseButton Button, TShiftState Shift, int X, int Y);
  TWinControl* WinControl() const;

  TControl* FControl = nullptr;
  bool FCaptionFollowsName = false;
  TvlxNotifyEvent FOnClick;
  TvlxNotifyEvent FOnDblClick;
  TvlxNotifyEvent FOnEnter;
  TvlxNotifyEvent FOnExit;
  TvlxKeyEvent FOnKeyDown;
  TvlxKeyEvent FOnKeyUp;
  TvlxKeyPressEvent FOnKeyPress;
  TvlxMouseEvent FOnMouseDown;
  TvlxMouseEvent FOnMouseUp;
  TvlxMouseMoveEvent FOnMouseMove;
};

}  // namespace velmora
