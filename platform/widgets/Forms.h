// Forms, the application object and the screen.
//
// A form is a top-level window. ShowModal shows it application-modal and runs
// an event loop until its ModalResult becomes non-zero and the form agrees to
// close (OnCloseQuery, then OnClose with an action other than caNone); it
// returns the modal result. Closing a modal form (its close button, Close)
// sets ModalResult to mrCancel. With KeyPreview the form's OnKeyDown,
// OnKeyPress and OnKeyUp see the keys of its controls first. Enter presses
// the form's default button and Escape its cancel button, unless the focused
// control uses the key itself.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

#include "platform/base/StringList.h"
#include "platform/widgets/Controls.h"

class QEventLoop;
class QTimer;

namespace velmora {

class Exception;
class TButton;

VELMORA_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
VELMORA_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
VELMORA_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
VELMORA_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
VELMORA_SET(TBorderIcons, TBorderIcon)
VELMORA_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
             poDesktopCenter, poMainFormCenter, poOwnerFormCenter)
VELMORA_TYPE(TModalResult, int)

VELMORA_TYPE(TCloseEvent, TMethodPtr<void(TObject* Sender, TCloseAction& Action)>)
VELMORA_TYPE(TCloseQueryEvent, TMethodPtr<void(TObject* Sender, bool& CanClose)>)
VELMORA_TYPE(TExceptionEvent, TMethodPtr<void(TObject* Sender, const Exception& E)>)

// ---- scrolling --------------------------------------------------------------

class TScrollingWinControl;

// One scroll bar of a scrolling control.
class TControlScrollBar : public TPersistent {
  VELMORA_CLASS(TControlScrollBar, TPersistent)

 public:
  TControlScrollBar(TScrollingWinControl* Control = nullptr, bool Horizontal = false);
  static void DeclareProperties(TPublisher& P);
  void Assign(TPersistent* Source) override;

  int Position() const;
  void SetPosition(int Value);
  int Range() const { return FRange; }
  void SetRange(int Value);
  int Increment() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Horizontal() const { return FHorizontal; }

 private:
  friend class TScrollingWinControl;
  TScrollingWinControl* FControl;
  bool FHorizontal;
  int FPosition = 0;
  int FRange = 0;
  int FIncrement = 8;
  bool FVisible = true;
};

// A windowed control whose client area can scroll (forms and scroll boxes).
class TScrollingWinControl : public TWinControl {
  VELMORA_CLASS(TScrollingWinControl, TWinControl)

 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  static void DeclareProperties(TPublisher& P);

  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  void SetHorzScrollBar(TControlScrollBar* Value) { FHorzScrollBar->Assign(Value); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  void SetVertScrollBar(TControlScrollBar* Value) { FVertScrollBar->Assign(Value); }
  // Scrolls so that `Control` is visible.
  void ScrollInView(TControl* Control);

 protected:
  friend class TControlScrollBar;
  // The scroll offset of the client area (0 for forms, which do not scroll).
  virtual int ScrollPosition(bool Horizontal) const;
  virtual void SetScrollPosition(bool Horizontal, int Value);
  virtual void ScrollBarsChanged() {}

 private:
  bool FAutoScroll = true;
  std::unique_ptr<TControlScrollBar> FHorzScrollBar;
  std::unique_ptr<TControlScrollBar> FVertScrollBar;
};

// A bordered, scrolling container.
class TScrollBox : public TScrollingWinControl {
  VELMORA_CLASS(TScrollBox, TScrollingWinControl)

 public:
  explicit TScrollBox(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  QWidget* ClientWidget() const override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

 protected:
  int ScrollPosition(bool Horizontal) const override;
  void SetScrollPosition(bool Horizontal, int Value) override;
  void ScrollBarsChanged() override;
  void AlignControls() override;

 private:
  void UpdateScrollRange();
  QWidget* FClient = nullptr;
  TBorderStyle FBorderStyle = bsSingle;
};

// ---- forms ----------------------------------------------------------------------

class TCustomForm : public TScrollingWinControl {
  VELMORA_CLASS(TCustomForm, TScrollingWinControl)

 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  static void DeclareProperties(TPublisher& P);

  // Client size is the widget's size; Width and Height add the window frame
  // once the window manager has framed it.
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetVisible(bool Value) override;

  // Shows the form modally; returns its modal result. Raises
  // EInvalidOperation "Cannot make a visible window modal" for a visible or
  // disabled form.
  virtual int ShowModal();
  // Asks OnCloseQuery; on consent runs OnClose and does what its action says
  // (a modal form gets ModalResult mrCancel instead).
  void Close();
  // Frees the form once the events being handled are done.
  void Release();
  // OnCloseQuery's answer (true when unassigned).
  virtual bool CloseQuery();
  bool Modal() const { return FModalLoop != nullptr; }

  int ModalResult() const { return FModalResult; }
  // A non-zero value ends a running ShowModal.
  void SetModalResult(int Value);

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState Value);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value > 0 ? Value : 96; }
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  TWinControl* ActiveControl() const;
  // Focuses `Value` when the form is showing, else when it next shows.
  void SetActiveControl(TWinControl* Value);
  bool Active() const;
  TControlCanvas* Canvas() const { return FCanvas.get(); }
  // The button that Enter presses (a button with Default) and the one that
  // Escape presses (a button with Cancel); nullptr when none.
  TButton* DefaultButton() const;
  TButton* CancelButton() const;

  TNotifyEvent OnActivate() const { return FOnActivate; }
  void SetOnActivate(const TNotifyEvent& Value) { FOnActivate = Value; }
  TNotifyEvent OnDeactivate() const { return FOnDeactivate; }
  void SetOnDeactivate(const TNotifyEvent& Value) { FOnDeactivate = Value; }
  TCloseEvent OnClose() const { return FOnClose; }
  void SetOnClose(const TCloseEvent& Value) { FOnClose = Value; }
  TCloseQueryEvent OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(const TCloseQueryEvent& Value) { FOnCloseQuery = Value; }
  TNotifyEvent OnCreate() const { return FOnCreate; }
  void SetOnCreate(const TNotifyEvent& Value) { FOnCreate = Value; }
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(const TNotifyEvent& Value) { FOnDestroy = Value; }
  TNotifyEvent OnHide() const { return FOnHide; }
  void SetOnHide(const TNotifyEvent& Value) { FOnHide = Value; }
  TNotifyEvent OnShow() const { return FOnShow; }
  void SetOnShow(const TNotifyEvent& Value) { FOnShow = Value; }
  TNotifyEvent OnPaint() const { return FOnPaint; }
  void SetOnPaint(const TNotifyEvent& Value) { FOnPaint = Value; }

  // OnCreate runs when the form has been read from a stream.
  void Loaded() override;
  void BeforeDestruction() override;

 protected:
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;
  void ApplyBounds() override;
  void ApplyText(const QString& Value) override;
  void SetClientSize(int AWidth, int AHeight) override;
  void WidgetBoundsChanged(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetParent(TWinControl* AParent) override;
  void ApplyVisible() override;
  virtual void Paint();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  // The user finished moving or resizing the window.
  virtual void ExitSizeMove() {}
  // Window flags for the border style, icons and form style.
  void ApplyWindowFlags();
  // The user cannot resize the window.
  bool FixedBorder() const
  {
    return FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow;
  }

 private:
  friend class TWinControl;
  friend class TApplication;
  // A non-zero modal result: the form closes if it agrees to.
  bool CloseModal();
  void PlaceOnShow();
  // The window frame around the client area (zero before it is framed).
  QMargins FrameExtents() const;
  bool DialogKey(quint16 Key);

  std::unique_ptr<TControlCanvas> FCanvas;
  QEventLoop* FModalLoop = nullptr;
  int FModalResult = 0;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = {biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDefaultPosOnly;
  TWindowState FWindowState = wsNormal;
  TFormStyle FFormStyle = fsNormal;
  bool FKeyPreview = false;
  int FPixelsPerInch = 96;
  bool FScaled = true;
  bool FPlaced = false;
  bool FReleased = false;
  TWinControl* FActiveControl = nullptr;
  // User moves and resizes end when the window has been still for a moment
  // (the window system does not say when a drag ends).
  std::unique_ptr<QTimer> FSizeMoveTimer;
  // Where ApplyBounds last put the window and its client size.
  QPoint FAppliedPos;
  QSize FAppliedClient;
  // Set while ShowModal runs; the destructor raises it.
  bool* FDestroyedFlag = nullptr;

  TNotifyEvent FOnActivate;
  TNotifyEvent FOnDeactivate;
  TCloseEvent FOnClose;
  TCloseQueryEvent FOnCloseQuery;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
  TNotifyEvent FOnHide;
  TNotifyEvent FOnShow;
  TNotifyEvent FOnPaint;
};

class TForm : public TCustomForm {
  VELMORA_CLASS(TForm, TCustomForm)

 public:
  explicit TForm(TComponent* AOwner);
};

// A non-visual container of components.
class TDataModule : public TComponent {
  VELMORA_CLASS(TDataModule, TComponent)

 public:
  explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
};

// ---- the application object ---------------------------------------------------

class TApplication : public TComponent {
  VELMORA_CLASS(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;
  static void DeclareProperties(TPublisher& P);

  // The full path of the program that hosts the process (not of a library
  // loaded into it).
  QString ExeName() const;
  QString Title() const;
  void SetTitle(const QString& Value) { FTitle = Value; }
  QString Hint() const { return FHint; }
  void SetHint(const QString& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* Value) { FMainForm = Value; }
  bool Terminated() const { return FTerminated; }

  // Handles the pending events and returns.
  void ProcessMessages();
  // Minimizes or restores every visible form.
  void Minimize();
  void Restore();
  void BringToFront();
  // Ends running modal loops (each returns mrCancel) and marks the
  // application terminated.
  void Terminate();

  // Reports the exception being handled (call inside a catch block): to
  // OnException when assigned, else through ShowException; EAbort is silent.
  void HandleException(TObject* Sender);
  // An error box with the message through the UI services.
  void ShowException(const Exception& E);

  TExceptionEvent OnException() const { return FOnException; }
  void SetOnException(const TExceptionEvent& Value) { FOnException = Value; }

  // Creates the Qt application object when the process has none (selecting
  // the offscreen platform when there is no display). True when created.
  static bool StartQt();
  // True when a display (or the offscreen platform the host or the
  // environment chose) is there to show windows; false when StartQt fell
  // back to the offscreen platform for want of a display (nobody could
  // answer a dialog there).
  static bool HasDisplay();

 private:
  friend class TCustomForm;
  QString FTitle;
  QString FHint;
  bool FShowHint = true;
  bool FTerminated = false;
  bool FHandling = false;
  TCustomForm* FMainForm = nullptr;
  TExceptionEvent FOnException;
};

// The process's application object (created on first use).
TApplication* Application();

// ---- the screen ------------------------------------------------------------------

class TScreen : public TComponent {
  VELMORA_CLASS(TScreen, TComponent)

 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;
  static void DeclareProperties(TPublisher& P);

  int Width() const;
  int Height() const;
  int DesktopWidth() const { return Width(); }
  int DesktopHeight() const { return Height(); }
  TRect WorkAreaRect() const;
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int PixelsPerInch() const { return 96; }

  int FormCount() const { return int(FForms.size()); }
  // Raises EListError for a bad index.
  TCustomForm* Forms(int Index) const;
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;

  // The application-wide cursor (crDefault: each control's own).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The installed font families, sorted.
  TStrings* Fonts();

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);

  std::vector<TCustomForm*> FForms;
  TCursor FCursor = crDefault;
  std::unique_ptr<TStringList> FFonts;
};

// The process's screen object (created on first use).
TScreen* Screen();

// The form `Control` is on; nullptr when none.
TCustomForm* GetParentForm(const TControl* Control);

}  // namespace velmora
