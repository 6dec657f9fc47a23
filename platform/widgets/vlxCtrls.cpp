/*
 * Provides colour mixing and painting helpers, a combo box that sizes its own drop-down list, a
 * combo edit with a button inside its right edge, and a scrolling control. The combo box caches
 * one measured item height, from which the list's size and direction are worked out. In the
 * scrolling control, bar movements and user actions run through ScrollAction into the position
 * setters, which clamp the value, update the Qt bar and then notify the descendant. A counter
 * keeps the bars' own signals from re-entering during such an update.
 */
#include "platform/widgets/vlxCtrls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Forms.h"

namespace velmora {

// ---- colours -----------------------------------------------------------------------

TColor vlxBlendColors(TColor C1, TColor C2, int A)
{
  const qint64 c1 = ColorToRGB(C1) & 0xFFFFFF;
  const qint64 c2 = ColorToRGB(C2) & 0xFFFFFF;
  // The scale depends on A itself: 30 means 30 parts in 100, but 100 already means 100 parts in
  // 1000. With A = 30, channels 200 and 100 give (6000 + 7000 + 50) / 100 = 130. The clamp matters
  // for A below 0 or above 1000, where one weight turns negative.
  const qint64 b = A < 100 ? 100 : 1000;
  qint64 result = 0;
  for (int shift : {0, 8, 16}) {
    const qint64 x = (c1 >> shift) & 0xFF;
    const qint64 y = (c2 >> shift) & 0xFF;
    const qint64 mixed = (x * A + y * (b - A) + b / 2) / b;
    result |= (std::clamp<qint64>(mixed, 0, 255)) << shift;
  }
  return TColor(result);
}

void vlxFillRectColor(TCanvas* Canvas, const TRect& R, TColor Color)
{
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Color);
  Canvas->FillRect(R);
}

// Measures on a one-pixel scratch bitmap, so no control's canvas is needed.
int vlxFontPixelHeight(TFont* Font)
{
  TBitmap scratch;
  scratch.SetWidth(1);
  scratch.SetHeight(1);
  scratch.Canvas()->Font()->Assign(Font);
  return scratch.Canvas()->TextMetrics().Height;
}

// ---- flat combo box -----------------------------------------------------------------

TvlxCustomComboBox::TvlxCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner)
{
  FItemHeight = vlxFontPixelHeight(Font());
  SetWidth(100);
}

void TvlxCustomComboBox::SetListWidth(int Value)
{
  FListWidth = std::max(0, Value);
}

void TvlxCustomComboBox::SetReadOnly(bool Value)
{
  FReadOnly = Value;
  // Qt's lineEdit() is null while the combo box is not editable; then only the flag is kept.
  if (QLineEdit* edit = ComboWidget()->lineEdit()) edit->setReadOnly(Value);
}

int TvlxCustomComboBox::ListHeight() const
{
  const int count = Items()->Count();
  // Item height 13, 20 items and a drop-down count of 8 give 13 * 8 + 2 = 106; an empty list still
  // gets one row, 15.
  if (DropDownCount() == 0 || count == 0) return FItemHeight + 2;
  return FItemHeight * std::min(DropDownCount(), count) + 2;
}

void TvlxCustomComboBox::PlaceList(int ScreenHeight)
{
  const int width = FListWidth > 0 ? FListWidth : Width();
  const int height = ListHeight();
  const TPoint corner = ClientToScreen(TPoint{width, FItemHeight + height + 6});
  FUpDropdown = corner.Y > ScreenHeight;
  if (QAbstractItemView* view = ComboWidget()->view()) {
    view->setMinimumWidth(width);
    view->setFixedHeight(height);
  }
}

void TvlxCustomComboBox::PaintEditImage(TCanvas* Canvas, int Index, const TRect& R)
{
  (void)Index;
  if (FEditOffset > 0) vlxFillRectColor(Canvas, R, clWindow);
}

void TvlxCustomComboBox::DropDown()
{
  PlaceList(Screen()->Height());
  TCustomComboBox::DropDown();
}

void TvlxCustomComboBox::FontChanged(TObject* Sender)
{
  TCustomComboBox::FontChanged(Sender);
  // ListHeight and PlaceList rely on this cached height, so it is measured again whenever the font
  // changes.
  FItemHeight = vlxFontPixelHeight(Font());
}

void TvlxComboBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(ListWidth).Default(0);
  VELMORA_PROP(ReadOnly).Default(false);
}

// ---- combo edit -------------------------------------------------------------------------

TvlxComboEdit::TvlxComboEdit(TComponent* AOwner) : TComboBox(AOwner)
{
  SetStyle(csSimple);
  SetHeight(21);
  FPanel = new TPanel(this);
  FPanel->SetBevelOuter(bvNone);
  FPanel->SetParent(this);
  FButton = new TSpeedButton(this);
  FButton->SetParent(FPanel);
  FButton->SetAlign(alClient);
  FButton->SetOnClick(TNotifyEvent(this, &TvlxComboEdit::ButtonClick));
  PlaceButton();
}

void TvlxComboEdit::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(ButtonEnabled).Default(true);
  VELMORA_PROP(ButtonHint);
  VELMORA_PROP(OnButtonClick).Type(TypeInfo_TNotifyEvent());
}

TBitmap* TvlxComboEdit::Glyph() const
{
  return FButton->Glyph();
}

void TvlxComboEdit::SetGlyph(TBitmap* Value)
{
  FButton->SetGlyph(Value);
}

void TvlxComboEdit::SetButtonEnabled(bool Value)
{
  FButtonEnabled = Value;
  // The button works only when both the control and its own flag allow it. SetEnabled applies the
  // same rule and leaves FButtonEnabled alone, so enabling the control does not revive a button
  // switched off by itself.
  FButton->SetEnabled(Value && Enabled());
}

QString TvlxComboEdit::ButtonHint() const
{
  return FButton->Hint();
}

void TvlxComboEdit::SetButtonHint(const QString& Value)
{
  FButton->SetHint(Value);
  FButton->SetShowHint(!Value.isEmpty());
}

void TvlxComboEdit::SetEnabled(bool Value)
{
  TComboBox::SetEnabled(Value);
  FButton->SetEnabled(Value && FButtonEnabled);
}

void TvlxComboEdit::Resize()
{
  TComboBox::Resize();
  PlaceButton();
}

void TvlxComboEdit::PlaceButton()
{
  if (!FPanel) return;
  // A square with a 2-pixel margin: at 100 by 21 the side is 17 and the left edge 81, so the panel
  // ends at 98.
  const int side = std::max(0, Height() - 4);
  FPanel->SetBounds(Width() - Height() + 2, 2, side, side);
  FPanel->BringToFront();
}

void TvlxComboEdit::ButtonClick(TObject*)
{
  // Focus is moved before the handler runs. The handler gets the combo edit as sender, not the
  // inner button.
  if (CanFocus()) SetFocus();
  if (FOnButtonClick) FOnButtonClick(this);
}

// ---- scrolling control ---------------------------------------------------------------------

TvlxScrollWin::TvlxScrollWin(TComponent* AOwner) : TCustomControl(AOwner)
{
  FHorzBar = new QScrollBar(Qt::Horizontal, Widget());
  FVertBar = new QScrollBar(Qt::Vertical, Widget());
  for (QScrollBar* bar : {FHorzBar, FVertBar}) {
    const bool horizontal = bar == FHorzBar;
    bar->setRange(0, 0);
    bar->hide();
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [this, horizontal](int value) { Guarded([&] { BarMoved(horizontal, value); }); });
  }
  SetTabStop(true);
  SetBounds(0, 0, 100, 100);
}

TvlxScrollWin::~TvlxScrollWin() = default;

void TvlxScrollWin::SetBorderStyle(TBorderStyle Value)
{
  FBorderStyle = Value == bsNone ? bsNone : bsSingle;
  Invalidate();
}

int TvlxScrollWin::ScrollBarSize() const
{
  return FVertBar->sizeHint().width();
}

int TvlxScrollWin::ClientWidth() const
{
  const int border = FBorderStyle == bsSingle ? 4 : 0;
  // isVisibleTo tells whether the bar would show once its parents do, so the width is right even
  // before the window appears. Width 200 with the single border and a 16-pixel bar leaves 180.
  return std::max(0, Width() - border - (FVertBar->isVisibleTo(Widget()) ? ScrollBarSize() : 0));
}

int TvlxScrollWin::ClientHeight() const
{
  const int border = FBorderStyle == bsSingle ? 4 : 0;
  return std::max(0, Height() - border - (FHorzBar->isVisibleTo(Widget()) ? ScrollBarSize() : 0));
}

void TvlxScrollWin::SetHorzRange(int Value)
{
  FHorzRange = Value;
  ApplyBar(true);
}

void TvlxScrollWin::SetVertRange(int Value)
{
  FVertRange = Value;
  ApplyBar(false);
}

void TvlxScrollWin::SetHorzPage(int Value)
{
  FHorzPage = Value;
  ApplyBar(true);
}

void TvlxScrollWin::SetVertPage(int Value)
{
  FVertPage = Value;
  ApplyBar(false);
}

void TvlxScrollWin::SetHorzPosition(int Value)
{
  // range - page is negative when the page is the larger one, so the maximum with 0 is taken last.
  // Range 500 and page 200 allow 0 to 300. An unchanged position returns early, so OnHScrollChange
  // reports real moves only.
  Value = std::max(0, std::min(Value, FHorzRange - FHorzPage));
  if (Value == FHorzPosition) return;
  FHorzPosition = Value;
  ApplyBar(true);
  OnHScrollChange();
}

void TvlxScrollWin::SetVertPosition(int Value)
{
  Value = std::max(0, std::min(Value, FVertRange - FVertPage));
  if (Value == FVertPosition) return;
  FVertPosition = Value;
  ApplyBar(false);
  OnVScrollChange();
}

void TvlxScrollWin::ApplyBar(bool Horizontal)
{
  const int range = Horizontal ? FHorzRange : FVertRange;
  const int page = Horizontal ? FHorzPage : FVertPage;
  TvlxScrollInfo& info = Horizontal ? FHorzInfo : FVertInfo;
  info.Min = 0;
  info.Max = range < page ? 0 : range;
  info.Page = page;
  info.Pos = Horizontal ? FHorzPosition : FVertPosition;
  QScrollBar* bar = Horizontal ? FHorzBar : FVertBar;
  // setRange and setValue can emit valueChanged, which BarMoved ignores while this counter is
  // above 0. Range 500 and page 200 give a bar from 0 to 300; range 150 and page 200 give a hidden
  // one.
  ++FApplying;
  const bool wasVisible = bar->isVisibleTo(Widget());
  bar->setRange(0, std::max(0, info.Max - page));
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(std::max(1, FSmallChange));
  bar->setValue(info.Pos);
  bar->setVisible(info.Max - page > 0);
  --FApplying;
  // Each bar's length depends on whether the other one shows, so a change of visibility lays out
  // both.
  if (wasVisible != bar->isVisibleTo(Widget())) PlaceBars();
}

void TvlxScrollWin::ScrollAction(bool Horizontal, TvlxScrollCode Code, int TrackPos)
{
  const int pos = Horizontal ? FHorzPosition : FVertPosition;
  int next = pos;
  switch (Code) {
    case sbLineUp:
      next = pos - FSmallChange;
      break;
    case sbLineDown:
      next = pos + FSmallChange;
      break;
    case sbPageUp:
      next = pos - FLargeChange;
      break;
    case sbPageDown:
      next = pos + FLargeChange;
      break;
    case sbThumbPosition:
    case sbThumbTrack:
      next = TrackPos;
      break;
    case sbTop:
      next = 0;
      break;
    case sbBottom:
      // This lies past the last position when there is a page; the setter clamps it to range -
      // page.
      next = Horizontal ? FHorzRange : FVertRange;
      break;
    case sbEndScroll:
      return;
  }
  if (Horizontal)
    SetHorzPosition(next);
  else
    SetVertPosition(next);
}

void TvlxScrollWin::BarMoved(bool Horizontal, int Value)
{
  if (FApplying) return;
  ScrollAction(Horizontal, sbThumbTrack, Value);
}

void TvlxScrollWin::PlaceBars()
{
  const int size = ScrollBarSize();
  const int border = FBorderStyle == bsSingle ? 2 : 0;
  const bool h = FHorzBar->isVisibleTo(Widget());
  const bool v = FVertBar->isVisibleTo(Widget());
  FHorzBar->setGeometry(border, Height() - border - size, std::max(0, Width() - 2 * border - (v ? size : 0)),
                        size);
  FVertBar->setGeometry(Width() - border - size, border, size,
                        std::max(0, Height() - 2 * border - (h ? size : 0)));
}

void TvlxScrollWin::Resize()
{
  PlaceBars();
  TCustomControl::Resize();
}

void TvlxScrollWin::Paint()
{
  vlxFillRectColor(Canvas(), ClientRect(), Color());
  if (FBorderStyle == bsSingle) {
    TRect r = Rect(0, 0, Width(), Height());
    // Two one-pixel frames make up the 2 pixels per side that PlaceBars and the client size leave
    // for the border.
    Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, 1);
    Frame3D(Canvas(), r, cl3DDkShadow, clBtnFace, 1);
  }
}

}  // namespace velmora
