// Panels, bevels, images, paint boxes and timers.
#pragma once

#include <memory>

#include "platform/graphics/Pictures.h"
#include "platform/widgets/Controls.h"

class QTimer;

namespace velmora {

VELMORA_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VELMORA_ENUM(TBevelStyle, bsLowered, bsRaised)
VELMORA_TYPE(TBevelWidth, int)
VELMORA_TYPE(TBorderWidth, int)

// Draws a 3-D frame of `Width` pixels just inside `Rect` and shrinks `Rect`
// by it: the top and left edges in `TopColor`, the others in `BottomColor`.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// ---- panels ---------------------------------------------------------------------

class TCustomPanel : public TCustomControl {
  VELMORA_CLASS(TCustomPanel, TCustomControl)

 public:
  explicit TCustomPanel(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // Kept for the properties that pass it on; the panel paints its own Color.
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value) { FParentBackground = Value; }
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }

 protected:
  void Paint() override;
  TRect AlignClientRect() const override;
  void ApplyText(const QString& Value) override;
  void ApplyColor() override;
  void FontChanged(TObject* Sender) override;

 private:
  void Changed();

  TAlignment FAlignment = taCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  bool FParentBackground = true;
  bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
  VELMORA_CLASS(TPanel, TCustomPanel)

 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// ---- bevels ---------------------------------------------------------------------------

class TBevel : public TGraphicControl {
  VELMORA_CLASS(TBevel, TGraphicControl)

 public:
  explicit TBevel(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// ---- images -----------------------------------------------------------------------------

class TImage : public TGraphicControl {
  VELMORA_CLASS(TImage, TGraphicControl)

 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  static void DeclareProperties(TPublisher& P);

  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value);
  bool Transparent() const { return FTransparentPicture; }
  void SetTransparent(bool Value);
  // The picture's bitmap canvas (an empty picture becomes a bitmap of the
  // control's size), as the platform's TImage.Canvas.
  TCanvas* Canvas();
  // Where the picture is drawn within the control.
  TRect DestRect() const;

 protected:
  void Paint() override;

 private:
  void PictureChanged(TObject* Sender);

  std::unique_ptr<TPicture> FPicture;
  bool FAutoSize = false;
  bool FCenter = false;
  bool FStretch = false;
  bool FProportional = false;
  bool FTransparentPicture = false;
};

// ---- paint boxes ------------------------------------------------------------------------

// A surface for OnPaint handlers.
class TPaintBox : public TGraphicControl {
  VELMORA_CLASS(TPaintBox, TGraphicControl)

 public:
  explicit TPaintBox(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TNotifyEvent OnPaint() const { return FOnPaint; }
  void SetOnPaint(const TNotifyEvent& Value) { FOnPaint = Value; }

 protected:
  void Paint() override;

 private:
  TNotifyEvent FOnPaint;
};

// ---- timers -------------------------------------------------------------------------------

// Fires OnTimer every Interval milliseconds while Enabled (and only with a
// handler and a positive interval). Runs on the event loop of the thread
// that created it.
class TTimer : public TComponent {
  VELMORA_CLASS(TTimer, TComponent)

 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  static void DeclareProperties(TPublisher& P);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int Interval() const { return FInterval; }
  void SetInterval(int Value);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& Value);

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();

  std::unique_ptr<QTimer> FTimer;
  bool FEnabled = true;
  int FInterval = 1000;
  TNotifyEvent FOnTimer;
};

// ---- splitters --------------------------------------------------------------------------

// A bar between an aligned control and the rest of its parent; dragging it
// resizes that control (the one it sits against).
class TSplitter : public TGraphicControl {
  VELMORA_CLASS(TSplitter, TGraphicControl)

 public:
  explicit TSplitter(TComponent* AOwner);

  int MinSize() const { return FMinSize; }
  void SetMinSize(int Value) { FMinSize = Value; }
  // The control this splitter resizes (nullptr when none is against it).
  TControl* FindControl() const;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  int FMinSize = 30;
  bool FDragging = false;
  TPoint FDownPoint;
  TControl* FControl = nullptr;
  int FStartSize = 0;
};

}  // namespace velmora
