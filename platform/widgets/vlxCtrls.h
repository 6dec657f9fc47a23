// Window controls shared by the preview, the designer and the editor
// dialogs: a flat combo box (with a list width of its own and a read-only
// edit part), an edit box with an attached button, and a scrolling control
// that keeps its own scroll ranges and positions (the base of the preview's
// workspace and of the designer's code editor). Colour helpers for painting
// them.
#pragma once

#include <QPoint>
#include <memory>

#include "platform/graphics/Graphics.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

class QScrollBar;

namespace velmora {

// Mixes two colours: A parts of C1 to (B - A) parts of C2, where B is 100
// for A below 100 and 1000 otherwise; system colours are resolved first.
// Each channel is rounded by adding half the divisor.
TColor vlxBlendColors(TColor C1, TColor C2, int A);
// Fills R with a solid brush of Color.
void vlxFillRectColor(TCanvas* Canvas, const TRect& R, TColor Color);
// The font's character cell height in pixels on the screen.
int vlxFontPixelHeight(TFont* Font);

// ---- flat combo box -------------------------------------------------------------

class TvlxCustomComboBox : public TCustomComboBox {
  VELMORA_CLASS(TvlxCustomComboBox, TCustomComboBox)

 public:
  explicit TvlxCustomComboBox(TComponent* AOwner);

  int ButtonWidth() const { return FButtonWidth; }
  // Width of the drop-down list; 0 = the control's width.
  int ListWidth() const { return FListWidth; }
  void SetListWidth(int Value);
  // The edit part accepts no typing.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  int EditOffset() const { return FEditOffset; }
  bool SolidBorder() const { return FSolidBorder; }
  void SetSolidBorder(bool Value) { FSolidBorder = Value; }
  // The list opens upwards because it would not fit below.
  bool UpDropdown() const { return FUpDropdown; }
  // Height of the drop-down list for the current items.
  int ListHeight() const;
  // Sizes the list (ListWidth, ListHeight) and decides whether it opens
  // upwards: it does when its bottom would pass the screen's bottom.
  void PlaceList(int ScreenHeight);

 protected:
  void SetEditOffset(int Value) { FEditOffset = Value; }
  // Paints the image area left of the edit part (the base fills it with
  // the window colour when the offset is above 0).
  virtual void PaintEditImage(TCanvas* Canvas, int Index, const TRect& R);
  void DropDown() override;
  void FontChanged(TObject* Sender) override;

  bool FUpDropdown = false;
  int FButtonWidth = 11;
  bool FSolidBorder = false;
  bool FReadOnly = false;
  int FEditOffset = 0;
  int FListWidth = 0;
  int FItemHeight = 13;
};

class TvlxComboBox : public TvlxCustomComboBox {
  VELMORA_CLASS(TvlxComboBox, TvlxCustomComboBox)

 public:
  explicit TvlxComboBox(TComponent* AOwner) : TvlxCustomComboBox(AOwner) {}
  static void DeclareProperties(TPublisher& P);
};

// ---- combo edit -------------------------------------------------------------------

// A combo box with a small button at its right that runs OnButtonClick.
class TvlxComboEdit : public TComboBox {
  VELMORA_CLASS(TvlxComboEdit, TComboBox)

 public:
  explicit TvlxComboEdit(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TBitmap* Glyph() const;
  void SetGlyph(TBitmap* Value);
  bool ButtonEnabled() const { return FButtonEnabled; }
  void SetButtonEnabled(bool Value);
  QString ButtonHint() const;
  void SetButtonHint(const QString& Value);
  TNotifyEvent OnButtonClick() const { return FOnButtonClick; }
  void SetOnButtonClick(const TNotifyEvent& Value) { FOnButtonClick = Value; }
  TSpeedButton* Button() const { return FButton; }
  TWinControl* ButtonPanel() const { return FPanel; }
  void SetEnabled(bool Value) override;

 protected:
  void Resize() override;

 private:
  void PlaceButton();
  void ButtonClick(TObject* Sender);

  TPanel* FPanel;
  TSpeedButton* FButton;
  bool FButtonEnabled = true;
  TNotifyEvent FOnButtonClick;
};

// ---- scrolling control --------------------------------------------------------------

// The platform's scroll-bar state of one bar: minimum, maximum, page, position.
struct TvlxScrollInfo {
  int Min = 0;
  int Max = 0;
  int Page = 0;
  int Pos = 0;
};

// Scroll-bar actions (the platform's SB_* codes).
enum TvlxScrollCode {
  sbLineUp,
  sbLineDown,
  sbPageUp,
  sbPageDown,
  sbThumbPosition,
  sbThumbTrack,
  sbTop,
  sbBottom,
  sbEndScroll
};

// A control with two scroll bars whose ranges, pages and positions it keeps
// itself (in units the descendant chooses, usually pixels). A position is
// clamped to range - page and then to 0; a change calls OnHScrollChange or
// OnVScrollChange.
class TvlxScrollWin : public TCustomControl {
  VELMORA_CLASS(TvlxScrollWin, TCustomControl)

 public:
  explicit TvlxScrollWin(TComponent* AOwner);
  ~TvlxScrollWin() override;

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  int HorzPage() const { return FHorzPage; }
  void SetHorzPage(int Value);
  int HorzPosition() const { return FHorzPosition; }
  void SetHorzPosition(int Value);
  int HorzRange() const { return FHorzRange; }
  void SetHorzRange(int Value);
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int Value) { FLargeChange = Value; }
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int Value) { FSmallChange = Value; }
  int VertPage() const { return FVertPage; }
  void SetVertPage(int Value);
  int VertPosition() const { return FVertPosition; }
  void SetVertPosition(int Value);
  int VertRange() const { return FVertRange; }
  void SetVertRange(int Value);

  // What the scroll bars were last given.
  TvlxScrollInfo HorzScrollInfo() const { return FHorzInfo; }
  TvlxScrollInfo VertScrollInfo() const { return FVertInfo; }
  // A scroll-bar action as the user makes it (TrackPos for thumb moves).
  void ScrollAction(bool Horizontal, TvlxScrollCode Code, int TrackPos = 0);
  // Width of the vertical bar (and height of the horizontal one).
  int ScrollBarSize() const;

  // The client area leaves out the scroll bars.
  int ClientWidth() const override;
  int ClientHeight() const override;
  int DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS; }

 protected:
  virtual void OnHScrollChange() {}
  virtual void OnVScrollChange() {}
  void Paint() override;
  void Resize() override;

 private:
  void ApplyBar(bool Horizontal);
  void PlaceBars();
  void BarMoved(bool Horizontal, int Value);

  TBorderStyle FBorderStyle = bsNone;
  int FHorzPage = 0;
  int FHorzPosition = 0;
  int FHorzRange = 0;
  int FLargeChange = 10;
  int FSmallChange = 1;
  int FVertPage = 0;
  int FVertPosition = 0;
  int FVertRange = 0;
  TvlxScrollInfo FHorzInfo;
  TvlxScrollInfo FVertInfo;
  QScrollBar* FHorzBar = nullptr;
  QScrollBar* FVertBar = nullptr;
  int FApplying = 0;
};

}  // namespace velmora
