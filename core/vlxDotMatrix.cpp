/*
 * Keeps report objects on a character grid by snapping positions, sizes and paper dimensions
 * inside the overridden setters. A font style travels from the page to its objects: the page
 * stores it and calls SetParentFont(true) again on those that follow it, and they copy it from
 * there. Setting a style on an object itself ends that link. Printer commands stay text until
 * ToChr decodes them, and each WriteDiff adds its own attribute after those of its base class.
 */
#include "core/vlxDotMatrix.h"

#include <cmath>

#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxXML.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// Whole cells of Step: rounded (halves to even) or truncated towards zero.
Extended Rounded(Extended Value, Extended Step)
{
  // With a Step of 10, 25 is 2.5 cells and goes to the even 2, giving 20, while 35 is 3.5 cells
  // and gives 40.
  return Extended(RoundHalfEven(Value / Step)) * Step;
}

Extended Truncated(Extended Value, Extended Step)
{
  // Negative values move towards zero as well: with a Step of 10, -25 gives -20, not -30.
  return std::trunc(Value / Step) * Step;
}

// Millimetres of paper cut to whole cells of Step pixels.
Extended CellsMM(Extended MM, Extended Step, bool Round)
{
  // vl01mm turns millimetres into pixels and Step turns those into cells; the way back uses the
  // same factors. A paper of 80.6 cells becomes 81 with Round and 80 without.
  const Extended cells = MM * vl01mm / Step;
  return (Round ? Extended(RoundHalfEven(cells)) : std::trunc(cells)) * Step / vl01mm;
}

QString Described(const char* Key, const char* English)
{
  return vlxResourceText(QString::fromLatin1(Key), QString::fromLatin1(English));
}

void WriteFontStyleDiff(TvlxDMPFontStyles Mine, TvlxDMPFontStyles Theirs, TvlxDiffWriter& Writer)
{
  // The set is written as its bit mask, so bold with underline gives 1 + 4 = 5.
  if (Mine != Theirs) Writer.AddInt(QLatin1String("FontStyle"), Mine.ToInt());
}

TvlxDMPPage* DotMatrixPageOf(const TvlxComponent* Obj)
{
  // Null when the object's page is of another class; the callers then keep the style they have.
  return dynamic_cast<TvlxDMPPage*>(Obj->Page());
}

}  // namespace

QByteArray vlxDecodeDMPCommand(const QString& Value, bool* Ok)
{
  QByteArray result;
  bool ok = true;
  if (Value.startsWith(u'#')) {
    // The leading sign is dropped before the split, or the list would begin with an empty piece. A
    // lone "#" still gives one empty piece and so counts as an error.
    for (const QString& piece : Value.mid(1).split(u'#')) {
      // Six digits at most keep toInt within range, and leading zeros pass: "#000027" is 27. The
      // digit test also refuses signs and blanks, which toInt alone would accept.
      bool digits = !piece.isEmpty() && piece.size() <= 6;
      for (QChar c : piece)
        digits = digits && c >= u'0' && c <= u'9';
      const int code = digits ? piece.toInt() : -1;
      if (code < 0 || code > 255) {
        ok = false;
        continue;
      }
      result.append(char(code));
    }
  } else {
    // Pairs of digits; an odd last digit is ignored.
    for (qsizetype i = 0; i + 1 < Value.size(); i += 2) {
      // Pairs are taken by position, so a bad one costs only itself: "1G40" gives the single byte
      // 40 and a false result.
      const int high = HexDigitValue(Value[i]);
      const int low = HexDigitValue(Value[i + 1]);
      if (high < 0 || low < 0) {
        ok = false;
        continue;
      }
      result.append(char(high * 16 + low));
    }
  }
  if (Ok) *Ok = ok;
  return result;
}

void vlxDMPScreenFont(TFont* Font, TvlxDMPFontStyles Style)
{
  // Cleared before the setters below, so that they go unreported too.
  Font->OnChange = TNotifyEvent();
  Font->SetName(QStringLiteral("Courier New"));
  Font->SetSize(12);
  TFontStyles styles;
  if (Style.Contains(fsxBold)) styles.Include(fsBold);
  if (Style.Contains(fsxItalic)) styles.Include(fsItalic);
  if (Style.Contains(fsxUnderline)) styles.Include(fsUnderline);
  Font->SetStyle(styles);
}

// ---- TvlxDMPPage -----------------------------------------------------------------------------

TvlxDMPPage::TvlxDMPPage(TComponent* AOwner) : TvlxReportPage(AOwner)
{
  ResetFontOptions();
}

void TvlxDMPPage::ResetFontOptions()
{
  vlxDMPScreenFont(Font(), FFontStyle);
}

void TvlxDMPPage::SetDefaults()
{
  TvlxReportPage::SetDefaults();
  SetLeftMargin(vl1CharX / vl01mm);
  SetRightMargin(vl1CharX / vl01mm);
  SetTopMargin(vl1CharY / vl01mm);
  SetBottomMargin(vl1CharY / vl01mm);
  // Cut down here, where the setters below round: the default paper never grows beyond what the
  // base class chose.
  SetSizeAndDimensions(PaperSize(), CellsMM(PaperWidth(), vl1CharX, false),
                       CellsMM(PaperHeight(), vl1CharY, false));
}

void TvlxDMPPage::SetPaperWidth(Extended Value)
{
  TvlxReportPage::SetPaperWidth(Value);
  // PaperWidth() is read back after the base setter, so the value that gets rounded is the one
  // actually stored.
  SetSizeAndDimensions(PaperSize(), CellsMM(PaperWidth(), vl1CharX, true), PaperHeight());
}

void TvlxDMPPage::SetPaperHeight(Extended Value)
{
  TvlxReportPage::SetPaperHeight(Value);
  SetSizeAndDimensions(PaperSize(), PaperWidth(), CellsMM(PaperHeight(), vl1CharY, true));
}

void TvlxDMPPage::SetPaperSize(int Value)
{
  TvlxReportPage::SetPaperSize(Value);
  SetSizeAndDimensions(PaperSize(), CellsMM(PaperWidth(), vl1CharX, true),
                       CellsMM(PaperHeight(), vl1CharY, true));
}

void TvlxDMPPage::SetFontStyle(TvlxDMPFontStyles Value)
{
  FFontStyle = Value;
  ResetFontOptions();
  // The style must be stored by now, because SetParentFont(true) makes each object fetch it from
  // the page. The loop runs over a copy of the list, which stays valid if a call changes the
  // page's objects.
  for (TvlxComponent* obj : std::vector<TvlxComponent*>(AllObjects()))
    if (obj->ParentFont()) obj->SetParentFont(true);
}

// ---- TvlxDMPMemoView -------------------------------------------------------------------------

TvlxDMPMemoView::TvlxDMPMemoView(TComponent* AOwner) : TvlxCustomMemoView(AOwner)
{
  ResetFontOptions();
}

QString TvlxDMPMemoView::GetDescription() const
{
  return Described("obDMPText", "Dot-matrix Text object");
}

void TvlxDMPMemoView::ResetFontOptions()
{
  // This runs on each style change and whenever ParentFont is turned on, so spacing or gaps set
  // earlier do not survive either.
  vlxDMPScreenFont(Font(), FFontStyle);
  SetCharSpacing(0);
  SetLineSpacing(1);
  SetGapX(0);
  SetGapY(0);
}

void TvlxDMPMemoView::SetFontStyle(TvlxDMPFontStyles Value)
{
  FFontStyle = Value;
  TvlxCustomMemoView::SetParentFont(false);
  // Comes last, so the screen font follows the new style whatever the base setter did to it.
  ResetFontOptions();
}

void TvlxDMPMemoView::SetParentFont(bool Value)
{
  TvlxCustomMemoView::SetParentFont(Value);
  if (!Value) return;
  // On a page of another class the style stays as it was, and the font is still rebuilt from it.
  if (TvlxDMPPage* page = DotMatrixPageOf(this)) FFontStyle = page->FontStyle();
  ResetFontOptions();
}

void TvlxDMPMemoView::SetLeft(Extended Value)
{
  // With cells of 10, a left of 37 becomes 30 for a right-aligned object and 40 for the others.
  TvlxCustomMemoView::SetLeft(Align() == baRight ? Truncated(Value, vl1CharX) : Rounded(Value, vl1CharX));
}

void TvlxDMPMemoView::SetTop(Extended Value)
{
  TvlxCustomMemoView::SetTop(Rounded(Value, vl1CharY));
}

void TvlxDMPMemoView::SetWidth(Extended Value)
{
  TvlxCustomMemoView::SetWidth(Rounded(Value, vl1CharX));
}

void TvlxDMPMemoView::SetHeight(Extended Value)
{
  TvlxCustomMemoView::SetHeight(Rounded(Value, vl1CharY));
}

void TvlxDMPMemoView::SetBoundsDirect(Extended ALeft, Extended ATop, Extended AWidth, Extended AHeight)
{
  SetBoundsFields(ALeft, ATop, AWidth, AHeight);
}

Extended TvlxDMPMemoView::CalcHeight()
{
  // Rounding can also go down: a text 2.4 rows high reports 2 rows.
  return Rounded(TvlxCustomMemoView::CalcHeight(), vl1CharY);
}

Extended TvlxDMPMemoView::CalcWidth()
{
  return Rounded(TvlxCustomMemoView::CalcWidth(), vl1CharX);
}

void TvlxDMPMemoView::DrawFrame()
{
  // The base class draws from these fields, so they are lent to it with the frame's bounds and put
  // back afterwards. With cells of 10, a text from 20 to 50 gets a frame from 15 to 55.
  const int x = FX, y = FY, x1 = FX1, y1 = FY1, dx = FDX, dy = FDY;
  FX = vlxRound(FOffsetX + FScaleX * (AbsLeft() - vl1CharX / 2));
  FX1 = vlxRound(FOffsetX + FScaleX * (AbsLeft() + Width() + vl1CharX / 2));
  FY = vlxRound(FOffsetY + FScaleY * (AbsTop() - vl1CharY / 2));
  FY1 = vlxRound(FOffsetY + FScaleY * (AbsTop() + Height() + vl1CharY / 2));
  // Taken from the rounded corners, so that extent and corners agree to the pixel.
  FDX = FX1 - FX;
  FDY = FY1 - FY;
  TvlxCustomMemoView::DrawFrame();
  FX = x, FY = y, FX1 = x1, FY1 = y1, FDX = dx, FDY = dy;
}

QString TvlxDMPMemoView::GetoutBoundText() const
{
  const int lines = int(RoundHalfEven(Height() / vl1CharY));
  // Kept at zero or above because left() returns the whole string for a negative count.
  const int width = std::max(0, int(RoundHalfEven(Width() / vl1CharX)));
  QString result;
  for (int i = 0; i < std::min(lines, Memo()->Count()); ++i)
    result += Memo()->Strings(i).left(width) + QStringLiteral("\r\n");
  return result;
}

void TvlxDMPMemoView::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  TvlxCustomMemoView::WriteDiff(AComponent, Writer);
  if (auto* other = dynamic_cast<TvlxDMPMemoView*>(AComponent))
    WriteFontStyleDiff(FFontStyle, other->FFontStyle, Writer);
}

// ---- TvlxDMPLineView -------------------------------------------------------------------------

TvlxDMPLineView::TvlxDMPLineView(TComponent* AOwner) : TvlxCustomLineView(AOwner) {}

QString TvlxDMPLineView::GetDescription() const
{
  return Described("obDMPLine", "Dot-matrix Line object");
}

void TvlxDMPLineView::SetLeft(Extended Value)
{
  // Each branch ends on the middle of a cell. With cells of 10, 33 gives 30 + 5 = 35, or 30 - 5 =
  // 25 with baRight; -12 gives -10 - 5 = -15, in the cell left of the edge.
  Extended left;
  if (Value < 0)
    left = Truncated(Value, vl1CharX) - vl1CharX / 2;
  else if (Align() == baRight)
    left = Rounded(Value, vl1CharX) - vl1CharX / 2;
  else
    left = Truncated(Value, vl1CharX) + vl1CharX / 2;
  TvlxCustomLineView::SetLeft(left);
}

void TvlxDMPLineView::SetTop(Extended Value)
{
  TvlxCustomLineView::SetTop(Truncated(Value, vl1CharY) + vl1CharY / 2);
}

void TvlxDMPLineView::SetWidth(Extended Value)
{
  // With cells of 10, a width of 37 becomes 30 under baWidth and 40 otherwise.
  TvlxCustomLineView::SetWidth(Align() == baWidth ? Truncated(Value, vl1CharX) : Rounded(Value, vl1CharX));
}

void TvlxDMPLineView::SetFontStyle(TvlxDMPFontStyles Value)
{
  FFontStyle = Value;
  // The style is only stored; unlike in the memo, no screen font is rebuilt from it.
  TvlxCustomLineView::SetParentFont(false);
}

void TvlxDMPLineView::SetParentFont(bool Value)
{
  TvlxCustomLineView::SetParentFont(Value);
  if (!Value) return;
  if (TvlxDMPPage* page = DotMatrixPageOf(this)) FFontStyle = page->FontStyle();
}

void TvlxDMPLineView::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  TvlxCustomLineView::WriteDiff(AComponent, Writer);
  if (auto* other = dynamic_cast<TvlxDMPLineView*>(AComponent))
    WriteFontStyleDiff(FFontStyle, other->FFontStyle, Writer);
}

// ---- TvlxDMPCommand --------------------------------------------------------------------------

TvlxDMPCommand::TvlxDMPCommand(TComponent* AOwner) : TvlxView(AOwner) {}

QString TvlxDMPCommand::GetDescription() const
{
  return Described("obDMPCmd", "Dot-matrix Command object");
}

void TvlxDMPCommand::SetLeft(Extended Value)
{
  TvlxView::SetLeft(Rounded(Value, vl1CharX));
}

void TvlxDMPCommand::SetTop(Extended Value)
{
  TvlxView::SetTop(Rounded(Value, vl1CharY));
}

QString TvlxDMPCommand::ToChr() const
{
  // Latin-1 maps each byte to the character of the same code, so codes 0 to 255 come through
  // unchanged. Codes that do not parse are dropped silently, since Ok is not passed.
  return QString::fromLatin1(vlxDecodeDMPCommand(FCommand));
}

void TvlxDMPCommand::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  TvlxView::WriteDiff(AComponent, Writer);
  auto* other = dynamic_cast<TvlxDMPCommand*>(AComponent);
  // The texts are compared, not the bytes: "#27" and "1B" decode alike but count as a difference.
  if (other && FCommand != other->FCommand) Writer.AddText(QLatin1String("Command"), FCommand);
}

// ---- registration ----------------------------------------------------------------------------

void vlxRegisterDotMatrixObjects()
{
  RegisterClass(TvlxDMPPage::StaticClass());
  const TvlxObjectCategories dmp{ctDMP};
  TvlxObjectCollection* registry = vlxObjectRegistry();
  registry->RegisterObject1(TvlxDMPMemoView::StaticClass(), nullptr, QString(), QString(), 0, 2, dmp);
  registry->RegisterObject1(TvlxDMPLineView::StaticClass(), nullptr, QString(), QString(), 0, 5, dmp);
  registry->RegisterObject1(TvlxDMPCommand::StaticClass(), nullptr, QString(), QString(), 0, 21, dmp);
}

void vlxUnregisterDotMatrixObjects()
{
  // The page class went through RegisterClass and is not in this registry, so only the three
  // object classes are removed.
  TvlxObjectCollection* registry = vlxObjectRegistry();
  registry->Unregister(TvlxDMPMemoView::StaticClass());
  registry->Unregister(TvlxDMPLineView::StaticClass());
  registry->Unregister(TvlxDMPCommand::StaticClass());
}

}  // namespace velmora
