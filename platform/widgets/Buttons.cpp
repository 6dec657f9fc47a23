/*
 * Draws and drives buttons that carry a bitmap glyph. GlyphImage cuts the frame to show out of the
 * bitmap and serves both classes. TBitBtn passes the result to a Qt push button as its icon, so
 * its setters must call UpdateIcon when glyph, kind, frame count or enabled state changes.
 * TSpeedButton paints itself from its fields, so its setters only need to invalidate. Its groups
 * are not stored anywhere: GroupMates finds them among the parent's controls, and SetDown uses
 * that to keep one button down.
 */
#include "platform/widgets/Buttons.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"

namespace velmora {

// Returns a null image for an empty glyph, which callers must expect.
QImage GlyphImage(const TBitmap& Glyph, int NumGlyphs, bool Enabled)
{
  if (Glyph.Empty()) return QImage();
  const QImage& whole = Glyph.Image();
  // Limiting the count to the width keeps each frame at least one pixel wide. Width left over is
  // dropped: 33 pixels in 2 frames give two of 16.
  const int frames = std::max(1, std::min(NumGlyphs, whole.width()));
  const int frameWidth = whole.width() / frames;
  const int frame = !Enabled && frames > 1 ? 1 : 0;
  QImage image =
      whole.copy(frame * frameWidth, 0, frameWidth, whole.height()).convertToFormat(QImage::Format_ARGB32);
  // Read before the loop, since the loop clears this very pixel. The match is exact and includes
  // alpha, so nearly equal colours stay visible.
  const QRgb transparent = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] == transparent) {
        line[x] = 0;
      } else if (!Enabled && frames == 1) {
        // Squeezes the brightness into the middle greys: black becomes 96 and white 255 / 2 + 96 =
        // 223. Alpha is kept.
        const int grey = qGray(line[x]) / 2 + 96;
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
      }
    }
  }
  return image;
}

// ---- TBitBtn --------------------------------------------------------------------------

namespace {

struct TKindInfo {
  const char* Caption;
  int ModalResult;
  QStyle::StandardPixmap Icon;
};

// Indexed by TBitBtnKind, so the rows must follow the order of that enum. The first row only fills
// the place of bkCustom, whose entry is not read.
const TKindInfo KindInfo[] = {
    {"", mrNone, QStyle::SP_CustomBase},
    {"OK", mrOk, QStyle::SP_DialogOkButton},
    {"Cancel", mrCancel, QStyle::SP_DialogCancelButton},
    {"&Help", mrNone, QStyle::SP_DialogHelpButton},
    {"&Yes", mrYes, QStyle::SP_DialogYesButton},
    {"&No", mrNo, QStyle::SP_DialogNoButton},
    {"&Close", mrNone, QStyle::SP_DialogCloseButton},
    {"Abort", mrAbort, QStyle::SP_DialogAbortButton},
    {"&Retry", mrRetry, QStyle::SP_DialogRetryButton},
    {"&Ignore", mrIgnore, QStyle::SP_DialogIgnoreButton},
    {"&All", mrAll, QStyle::SP_DialogYesToAllButton},
};

}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>())
{
  // SetGlyph only assigns to the bitmap; the icon is refreshed through this handler.
  FGlyph->OnChange = TNotifyEvent(this, &TBitBtn::GlyphChanged);
}

TBitBtn::~TBitBtn() = default;

// The defaults repeat the initial values of the fields in the header, so change both together.
void TBitBtn::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Glyph);
  VELMORA_PROP(Kind).Default(bkCustom);
  VELMORA_PROP(Layout).Default(blGlyphLeft);
  VELMORA_PROP(Margin).Default(-1);
  VELMORA_PROP(NumGlyphs).Type(TypeInfo_TNumGlyphs()).Default(1);
  VELMORA_PROP(Spacing).Default(4);
}

void TBitBtn::GlyphChanged(TObject*)
{
  UpdateIcon();
}

// bkCustom leaves caption, modal result and roles as they are. Any other kind overwrites all of
// them, so switching from bkOK to bkHelp also takes away the default role.
void TBitBtn::SetKind(TBitBtnKind Value)
{
  FKind = Value;
  if (Value != bkCustom) {
    const TKindInfo& info = KindInfo[Value];
    SetCaption(QString::fromLatin1(info.Caption));
    SetModalResult(info.ModalResult);
    SetDefault(Value == bkOK || Value == bkYes);
    SetCancel(Value == bkCancel || Value == bkNo);
  }
  UpdateIcon();
}

void TBitBtn::SetLayout(TButtonLayout Value)
{
  // blGlyphTop and blGlyphBottom are kept in the field but show like blGlyphLeft.
  FLayout = Value;
  // Qt's push buttons put the icon before or after the caption only.
  Widget()->setLayoutDirection(Value == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::SetNumGlyphs(int Value)
{
  FNumGlyphs = std::clamp(Value, 1, 4);
  UpdateIcon();
}

void TBitBtn::SetEnabled(bool Value)
{
  // The base class comes first because UpdateIcon reads Enabled() to choose the frame.
  TButton::SetEnabled(Value);
  UpdateIcon();
}

// A glyph of its own wins over the standard icon of the kind. The cast relies on Widget() being a
// QPushButton.
void TBitBtn::UpdateIcon()
{
  auto* button = static_cast<QPushButton*>(Widget());
  if (!FGlyph->Empty()) {
    const QImage image = GlyphImage(*FGlyph, FNumGlyphs, Enabled());
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    // Qt shrinks a pixmap larger than the icon size, so the size follows the frame.
    button->setIconSize(image.size());
  } else if (FKind != bkCustom) {
    button->setIcon(QApplication::style()->standardIcon(KindInfo[FKind].Icon));
  } else {
    // Clears an icon left by an earlier glyph or kind.
    button->setIcon(QIcon());
  }
}

// The kind bkClose has no modal result; it closes the parent form itself and then calls
// TButtonControl::Click, passing over TButton::Click.
void TBitBtn::Click()
{
  if (FKind == bkClose) {
    if (TCustomForm* form = GetParentForm(this)) form->Close();
    TButtonControl::Click();
    return;
  }
  TButton::Click();
}

// ---- TSpeedButton ---------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>())
{
  FGlyph->OnChange = TNotifyEvent(this, &TSpeedButton::Changed);
  SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(AllowAllUp).Default(false);
  VELMORA_PROP(Down).Default(false);
  VELMORA_PROP(Flat).Default(false);
  VELMORA_PROP(Glyph);
  VELMORA_PROP(GroupIndex).Default(0);
  VELMORA_PROP(Layout).Default(blGlyphLeft);
  VELMORA_PROP(Margin).Default(-1);
  VELMORA_PROP(NumGlyphs).Type(TypeInfo_TNumGlyphs()).Default(1);
  VELMORA_PROP(Spacing).Default(4);
}

// Repainting is enough, because Paint cuts the frame from the glyph anew each time.
void TSpeedButton::Changed(TObject*)
{
  Invalidate();
}

// Empty without a parent or with group index 0, so ungrouped buttons never affect one another.
// Controls of other classes fail the cast and are skipped.
std::vector<TSpeedButton*> TSpeedButton::GroupMates() const
{
  std::vector<TSpeedButton*> mates;
  if (!Parent() || FGroupIndex == 0) return mates;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (other && other != this && other->FGroupIndex == FGroupIndex) mates.push_back(other);
  }
  return mates;
}

void TSpeedButton::SetGroupIndex(int Value)
{
  FGroupIndex = std::max(0, Value);
  if (FGroupIndex == 0) SetDown(false);
}

void TSpeedButton::SetDown(bool Value)
{
  // A button outside a group cannot stay down; it only looks pressed while FPressed is set.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // The down button of a group goes up only when the group allows it (or
  // when another button of the group goes down).
  if (!Value && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    for (TSpeedButton* mate : GroupMates()) {
      if (mate->FDown) {
        // Set directly, because SetDown(false) on the mate would be refused when the group does
        // not allow all buttons up.
        mate->FDown = false;
        mate->Invalidate();
      }
    }
  }
  Invalidate();
}

// The flag belongs to the group as a whole, so it is copied to every mate.
void TSpeedButton::SetAllowAllUp(bool Value)
{
  FAllowAllUp = Value;
  for (TSpeedButton* mate : GroupMates())
    mate->FAllowAllUp = Value;
}

void TSpeedButton::SetFlat(bool Value)
{
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value)
{
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(int Value)
{
  FMargin = Value;
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value)
{
  FNumGlyphs = std::clamp(Value, 1, 4);
  Invalidate();
}

void TSpeedButton::SetSpacing(int Value)
{
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::ApplyText(const QString&)
{
  Invalidate();
}

// FPressed stays set until the left button is released, even if the pointer leaves the control
// meanwhile.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (Button == mbLeft && Enabled()) {
    FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  // Worked out before FPressed is cleared. A release outside the bounds ends the press without a
  // click.
  const bool click = Button == mbLeft && FPressed && X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    // A button that is up goes down. One that is down goes up if AllowAllUp is set; otherwise the
    // argument is true again and SetDown changes nothing.
    if (click && FGroupIndex > 0) SetDown(!FDown || !FAllowAllUp);
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  // Comes last, so whatever Click runs already sees the new Down state.
  if (click) Click();
}

// Draws frame, background, glyph and caption in that order. A flat button gets its frame only
// while down or pressed, and goes without the background fill only if it is also transparent.
void TSpeedButton::Paint()
{
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  const bool down = FDown || FPressed;
  if (!FFlat || down) {
    Frame3D(canvas, r, down ? clBtnShadow : clBtnHighlight, down ? clBtnHighlight : clBtnShadow, 1);
  }
  if (!IsTransparent() || !FFlat) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(r);
  }
  const QImage glyph = GlyphImage(*FGlyph, FNumGlyphs, Enabled());
  const QString caption = StripAccelChars(Caption());
  const int gw = glyph.width(), gh = glyph.height();
  const int tw = caption.isEmpty() ? 0 : canvas->TextWidth(caption);
  const int th = caption.isEmpty() ? 0 : canvas->TextHeight(caption);
  // Spacing counts only when there are both a glyph and a caption, so either one alone is centred
  // exactly.
  const int spacing = gw > 0 && tw > 0 ? std::max(0, FSpacing) : 0;
  const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
  const int total = horizontal ? gw + spacing + tw : gh + spacing + th;
  const int extent = horizontal ? r.Width() : r.Height();
  // A margin of 0 or more is the distance from the edge on the glyph's side; a negative one
  // centres the block. For an extent of 100, a glyph of 16, spacing 4 and text of 40, the total is
  // 60 and start is 20.
  int start = FMargin >= 0 ? FMargin : (extent - total) / 2;
  const int shift = down ? 1 : 0;
  int gx, gy, tx, ty;
  if (horizontal) {
    gy = r.Top + (r.Height() - gh) / 2;
    ty = r.Top + (r.Height() - th) / 2;
    if (FLayout == blGlyphLeft) {
      gx = r.Left + start;
      tx = gx + gw + spacing;
    } else {
      // Measured from the right edge inwards. With the same numbers the glyph begins 36 and the
      // caption 80 pixels left of that edge.
      gx = r.Right - start - gw;
      tx = gx - spacing - tw;
    }
  } else {
    gx = r.Left + (r.Width() - gw) / 2;
    tx = r.Left + (r.Width() - tw) / 2;
    if (FLayout == blGlyphTop) {
      gy = r.Top + start;
      ty = gy + gh + spacing;
    } else {
      gy = r.Bottom - start - gh;
      ty = gy - spacing - th;
    }
  }
  // Glyph and caption move by the same one pixel while the button is down, which makes it look
  // pushed in.
  if (!glyph.isNull()) canvas->DrawImage(Bounds(gx + shift, gy + shift, gw, gh), glyph, glyph.rect(), false);
  if (!caption.isEmpty()) {
    canvas->Brush()->SetStyle(bsClear);
    if (!Enabled()) canvas->Font()->SetColor(clGrayText);
    canvas->TextOut(tx + shift, ty + shift, caption);
  }
}

}  // namespace velmora
