/*
 * Carries a memo's look from one memo to another and runs the numbered formatting commands on a
 * selection. A privately held memo stores the look, and one helper copies it in either direction,
 * to a new memo or back from an edited one. A command first converts its text value, then visits
 * the selected objects, changing those whose type supports it and skipping those that may not be
 * modified. Each memo visited is copied back into the sample, so after a command on several memos
 * the last one in the selection decides what new memos look like.
 */
#include "designer/vlxSampleFormat.h"

#include <array>
#include <cmath>

#include "core/vlxDialogControl.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxView.h"
#include "platform/base/SysUtils.h"

namespace velmora {

TSampleFormat::TSampleFormat(const TFont* DefaultFont, bool RTL, bool MemoParentFont)
    : FMemo(new TvlxMemoView(nullptr))
{
  if (DefaultFont) FMemo->Font()->Assign(const_cast<TFont*>(DefaultFont));
  FMemo->SetRTLReading(RTL);
  // Set after the font, so the given flag stands whatever assigning the font does to it.
  FMemo->SetParentFont(MemoParentFont);
}

// Defined here because the header only forward-declares the memo class, while this file includes
// its full definition.
TSampleFormat::~TSampleFormat() = default;

namespace {

// The look a memo shares with the sample, copied from one to the other.
void CopyLook(TvlxCustomMemoView* From, TvlxCustomMemoView* To, bool WithFont)
{
  To->SetColor(From->Color());
  // Skipped when a dot-matrix memo is on either side: it neither takes the sample's font nor
  // replaces it.
  if (WithFont) To->Font()->Assign(From->Font());
  To->Frame()->Assign(From->Frame());
  To->SetHAlign(From->HAlign());
  To->SetVAlign(From->VAlign());
  To->SetRTLReading(From->RTLReading());
  To->SetParentFont(From->ParentFont());
}

// Whole steps of Step, never fewer than one for a size.
Extended ToGrid(Extended Value, Extended Step, bool Size)
{
  // Halves round away from zero: 10 on a step of 4 is 2.5, so 3 steps, giving 12. A value of 1
  // gives 0 steps, which is 0 for a position but one full step, 4, for a size. Step must not be
  // zero.
  const Extended steps = std::round(Value / Step);
  return (Size && steps == 0 ? 1 : steps) * Step;
}

// Sets or clears one printer style bit of a dot-matrix memo, line or page.
void vlxToggleDMPStyle(TvlxComponent* C, TvlxDMPFontStyle Bit, bool Set)
{
  // Returns false for a failed cast, so the chain below goes on to the next type and stops at the
  // first that fits; other objects stay as they are.
  auto change = [&](auto* Obj) {
    if (!Obj) return false;
    Obj->SetFontStyle(Set ? Obj->FontStyle() + TvlxDMPFontStyles{Bit}
                          : Obj->FontStyle() - TvlxDMPFontStyles{Bit});
    return true;
  };
  change(dynamic_cast<TvlxDMPMemoView*>(C)) || change(dynamic_cast<TvlxDMPLineView*>(C)) ||
      change(dynamic_cast<TvlxDMPPage*>(C));
}

}  // namespace

void TSampleFormat::ApplySample(TvlxCustomMemoView* Memo)
{
  CopyLook(FMemo.get(), Memo, !dynamic_cast<TvlxDMPMemoView*>(Memo));
}

void TSampleFormat::SetAsSample(TvlxCustomMemoView* Memo)
{
  CopyLook(Memo, FMemo.get(), !dynamic_cast<TvlxDMPMemoView*>(Memo));
}

int vlxApplyFormat(int Tag, const TvlxFormatValue& Value, const std::vector<TvlxComponent*>& Selected,
                   TSampleFormat* Sample)
{
  // The boxes' texts first: a bad one changes nothing.
  int size = 0;
  Extended width = 0;
  if (Tag == 1) size = StrToInt(Value.Text.trimmed());
  if (Tag == 29) {
    QString text = Value.Text;
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    width = text.toDouble(&ok);
    if (!ok) StrToFloat(Value.Text);  // raises the conversion error
  }
  int reached = 0;
  for (TvlxComponent* c : Selected) {
    if (c->Restrictions().Contains(rfDontModify)) continue;
    // Counted before the command is chosen, so an object the command has no effect on, such as a
    // frameless one for tag 27, is included in the result.
    ++reached;
    auto* memo = dynamic_cast<TvlxCustomMemoView*>(c);
    auto* view = dynamic_cast<TvlxView*>(c);
    auto* page = dynamic_cast<TvlxReportPage*>(c);
    // Stays null for an object that is neither a view nor a report page; the frame commands then
    // do nothing to it.
    TvlxFrame* frame = view ? view->Frame() : page ? page->Frame() : nullptr;
    TFont* font = c->Font();
    auto fontStyle = [&](TFontStyle s) {
      if (font) font->SetStyle(Value.Down ? font->Style() + TFontStyles{s} : font->Style() - TFontStyles{s});
    };
    auto frameLine = [&](TvlxFrameType t) {
      if (frame)
        frame->SetTyp(Value.Down ? frame->Typ() + TvlxFrameTypes{t} : frame->Typ() - TvlxFrameTypes{t});
    };
    switch (Tag) {
      case 0:
        if (font) font->SetName(Value.Text);
        break;
      case 1:
        if (font) font->SetSize(size);
        break;
      case 2:
        fontStyle(fsBold);
        break;
      case 3:
        fontStyle(fsItalic);
        break;
      case 4:
        fontStyle(fsUnderline);
        break;
      case 5:
        if (font) font->SetColor(Value.Color);
        break;
      case 7:
      case 8:
      case 9:
      case 10:
        // The tag picks the array entry, so the order must follow the case labels: tag 9 gives
        // index 2, haRight.
        if (memo) memo->SetHAlign(std::array{haLeft, haCenter, haRight, haBlock}[size_t(Tag - 7)]);
        break;
      case 11:
      case 12:
      case 13:
        if (memo) memo->SetVAlign(std::array{vaTop, vaCenter, vaBottom}[size_t(Tag - 11)]);
        break;
      case 20:
        frameLine(ftTop);
        break;
      case 21:
        frameLine(ftBottom);
        break;
      case 22:
        frameLine(ftLeft);
        break;
      case 23:
        frameLine(ftRight);
        break;
      case 24:
        if (frame) frame->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        break;
      case 25:
        if (frame) frame->SetTyp({});
        break;
      case 26:
        if (view) view->SetColor(Value.Color);
        if (page) page->SetColor(Value.Color);
        if (auto* dialog = dynamic_cast<TvlxDialogPage*>(c)) dialog->SetColor(Value.Color);
        if (auto* control = dynamic_cast<TvlxDialogControl*>(c)) control->SetColor(Value.Color);
        break;
      case 27:
        if (frame) frame->SetColor(Value.Color);
        break;
      case 28:
        if (frame) frame->SetStyle(Value.FrameStyle);
        break;
      case 29:
        if (frame) frame->SetWidth(width);
        break;
      case 31:
        // Position and size are rounded separately, so the right edge can move: Left 10 and Width
        // 10 on a grid of 4 both become 12, and the edge goes from 20 to 24.
        c->SetBounds(ToGrid(c->Left(), Value.GridX, false), ToGrid(c->Top(), Value.GridY, false),
                     ToGrid(c->Width(), Value.GridX, true), ToGrid(c->Height(), Value.GridY, true));
        break;
      case 30:
        if (memo) memo->SetRotation(Value.Rotation);
        break;
      case 32:
        if (frame) frame->SetDropShadow(Value.Down);
        break;
      case 33:
        if (memo) memo->SetStyle(Value.StyleCleared ? QString() : Value.Text);
        break;
      case 43:
        if (font && Value.Font) c->SetFont(const_cast<TFont*>(Value.Font));
        break;
      default:
        // The tag's offset is used as the style's enum value, for example 36 - 34 = 2, so the enum
        // and the tags must keep the same order.
        if (Tag >= vlxFirstDMPStyleTag && Tag <= vlxLastDMPStyleTag)
          vlxToggleDMPStyle(c, TvlxDMPFontStyle(Tag - vlxFirstDMPStyleTag), !Value.Down);
        break;
    }
    // Font, frame, fill and shadow changes detach the memo from its named style. Alignment (7 to
    // 13) and rotation (30) keep the name, and 33 must stay out, or the style it has just set
    // would be erased.
    const bool clearsStyle = (Tag >= 0 && Tag <= 5) || (Tag >= 20 && Tag <= 29) || Tag == 32;
    if (memo && clearsStyle) memo->SetStyle(QString());
    if (memo && Sample) Sample->SetAsSample(memo);
  }
  return reached;
}

}  // namespace velmora
