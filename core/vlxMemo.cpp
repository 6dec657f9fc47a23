/*
 * Fills, lays out, splits and draws the text object of a report. While printing, BeforePrint saves
 * the lines, GetData replaces them with the field's value or the evaluated expressions, and
 * AfterPrint puts them back. Page totals and copy names stay in the text as placeholders until
 * Draw resolves them. Measuring, splitting and drawing run through a layout engine shared between
 * memos, so those methods hold its lock in a TLayoutScope while they set it up and read it. Text
 * that does not fit goes on through FPartMemo to a later part or to the linked memo.
 */
#include "core/vlxMemo.h"

#include <algorithm>
#include <cmath>

#include "core/vlxDataSet.h"
#include "core/vlxMemoExpressions.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "core/vlxXML.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

bool IsStringVariant(const Variant& V)
{
  const TVarType type = V.VarType();
  return type == varOleStr || type == varString || type == varUString;
}

// A value that is no text and equals 0 (HideZeros).
bool IsZeroValue(const Variant& V)
{
  if (V.IsNull() || V.IsEmpty() || IsStringVariant(V)) return false;
  try {
    return V == Variant(0);
  } catch (const Exception&) {
    return false;
  }
}

// The holder of the text-layout lock for a scope that also restores Color.
class TLayoutScope {
 public:
  // The colour is taken because SetupLayout may overwrite it with the highlight's; the destructor
  // puts it back before releasing the lock, also when an exception leaves the scope.
  explicit TLayoutScope(TvlxView* View) : FView(View), FColor(View->Color()) { TvlxDrawText::Lock(); }
  ~TLayoutScope()
  {
    FView->SetColor(FColor);
    TvlxDrawText::Unlock();
  }
  TLayoutScope(const TLayoutScope&) = delete;
  TLayoutScope& operator=(const TLayoutScope&) = delete;

 private:
  TvlxView* FView;
  TColor FColor;
};

}  // namespace

TvlxCustomMemoView::TvlxCustomMemoView(TComponent* AOwner) : TvlxStretcheable(AOwner)
{
  SetParentFont(true);
  TvlxComponentStyle style = vlComponentStyle();
  style.Exclude(csDefaultDiff);
  SetvlComponentStyle(style);
}

TvlxCustomMemoView::~TvlxCustomMemoView()
{
  // Takes this memo off the target's notification list, so that the target does not later notify a
  // destroyed object.
  SetFlowTo(nullptr);
}

void TvlxCustomMemoView::SetFlowTo(TvlxCustomMemoView* Value)
{
  if (FFlowTo == Value) return;
  if (FFlowTo) FFlowTo->RemoveFreeNotification(this);
  FFlowTo = Value;
  if (FFlowTo) FFlowTo->FreeNotification(this);
}

void TvlxCustomMemoView::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxStretcheable::Notification(AComponent, Operation);
  // A destroyed target must not stay in FFlowTo, since GetData would write its text through the
  // pointer.
  if (Operation == opRemove && AComponent == FFlowTo) FFlowTo = nullptr;
}

QString TvlxCustomMemoView::GetDescription() const
{
  const QString text = vlxGlobalResources().Get(QStringLiteral("obText"));
  // A result equal to the key is taken as no text found, and the English name is used instead.
  return text == QStringLiteral("obText") ? QStringLiteral("Text object") : text;
}

QString TvlxSysMemoView::GetDescription() const
{
  const QString text = vlxGlobalResources().Get(QStringLiteral("obSysText"));
  return text == QStringLiteral("obSysText") ? QStringLiteral("System text") : text;
}

TvlxDrawText& TvlxCustomMemoView::DrawTextEngine() const
{
  // The report's own layout instance; memos of no report share one.
  if (TvlxReport* report = Report(); report && report->DrawText()) return *report->DrawText();
  return vlxSharedDrawText();
}

void TvlxCustomMemoView::SetStyle(const QString& Value)
{
  FStyle = Value;
  if (TvlxReport* report = Report(); report && report->Styles()) ApplyStyle(report->Styles()->Find(Value));
}

void TvlxCustomMemoView::ApplyStyle(TvlxStyleItem* Item)
{
  if (!Item) return;
  SetColor(Item->Color());
  SetFont(Item->Font());
  Frame()->Assign(Item->Frame());
}

// ---- data ------------------------------------------------------------------------------

void TvlxCustomMemoView::BeforePrint()
{
  TvlxStretcheable::BeforePrint();
  // GetData writes the printed text over FMemo, so the template's lines are kept here for
  // AfterPrint. A data field needs no copy, as its text comes from the data set at each GetData.
  if (!IsDataField()) FTempLines.CopyLines(FMemo);
}

void TvlxCustomMemoView::AfterPrint()
{
  // As setting back the text they had: the same lines, with tag 0.
  if (!IsDataField()) FMemo.SetTextOf(FTempLines);
  TvlxStretcheable::AfterPrint();
}

void TvlxCustomMemoView::GetData()
{
  TvlxStretcheable::GetData();
  TvlxReport* report = Report();
  if (IsDataField()) {
    TvlxDataSet* dataSet = DataSet();
    if (dataSet->IsBlobField(DataField())) {
      dataSet->AssignBlobTo(DataField(), &FMemo);
    } else {
      FValue = dataSet->Value(DataField());
      if (FDisplayFormat.Kind() != fkText)
        SetText(FormatData(FValue));
      else
        SetText(dataSet->DisplayText(DataField()));
      if (FHideZeros && IsZeroValue(FValue)) SetText(QString());
    }
  } else if (FAllowExpressions) {
    ExpandExpressions();
  }
  // Set before the highlight condition is calculated, so a condition that reads the report's local
  // value meets this memo's value. After several expressions that is the value of the last one.
  if (report) report->SetLocalValue(FValue);

  // Cleared first, so a highlight from the record before does not last when the condition is empty
  // or fails.
  FHighlight.SetActive(false);
  if (!FHighlight.Condition().isEmpty() && report) {
    try {
      FHighlight.SetActive(report->Calc(FHighlight.Condition()).AsBoolean());
    } catch (const Exception&) {
      FHighlight.SetActive(false);
    }
  }

  // Compares the finished text with the last one shown. FLastValue is not changed when the text is
  // blanked, so A, A, A, B, A prints as A, two blanks, B, A.
  if (FSuppressRepeated) {
    const Variant current(Text());
    bool same = false;
    try {
      same = !FLastValue.IsNull() && current == FLastValue;
    } catch (const Exception&) {
      same = false;
    }
    if (same)
      SetText(QString());
    else
      FLastValue = current;
  }

  // Comes last because it splits the final text: this memo keeps what fits and the target receives
  // the rest. Expressions are turned off there because the text is already evaluated, and brackets
  // that came from data would otherwise be evaluated again.
  if (FFlowTo) {
    InitPart();
    DrawPart();
    FFlowTo->SetText(FPartMemo);
    FFlowTo->SetAllowExpressions(false);
  }
}

void TvlxCustomMemoView::ExpandExpressions()
{
  if (!FExpressions) FExpressions = std::make_unique<TvlxMemoExpressions>();
  // The parsed parts are kept between calls. When Update returns false the lines and FValue stay
  // as they are.
  if (!FExpressions->Update(FMemo, FExpressionDelimiters)) return;
  QString text;
  // A part is the text before an expression plus the expression itself: with brackets as
  // delimiters, "Sum: [a] of [b]" gives "Sum: ", the value of a, " of " and the value of b, and
  // After holds what follows.
  for (const TvlxMemoExpressions::TPart& part : FExpressions->Parts()) {
    text += part.Before;
    text += EvaluatePart(part);
  }
  // One line (the usual case) is set as it is: what setting the text with
  // its final CR LF gives, without copying it twice.
  const QString& after = FExpressions->After();
  const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n' || c == QChar(0x2028); };
  if (after == QLatin1String("\r\n") && std::none_of(text.cbegin(), text.cend(), isBreak)) {
    FMemo.Clear();
    FMemo.AddTagged(text, 0);
    return;
  }
  text += after;
  // The text ends with CR LF; setting it back gives the same lines.
  SetText(text);
}

QString TvlxCustomMemoView::EvaluateEmbedded(const QString& Inner)
{
  return EvaluatePart(TvlxMemoExpressions::ParsePart(Inner));
}

QString TvlxCustomMemoView::EvaluatePart(const TvlxMemoExpressions::TPart& Part)
{
  using TMacro = TvlxMemoExpressions::TMacro;
  // The page total and the copy name stay in the text as placeholders; ExtractMacros finds them
  // without regard to case and fills them in at drawing.
  if (Part.Macro == TMacro::TotalPages)
    FValue = Variant(QStringLiteral("[TotalPages#]"));
  else if (Part.Macro == TMacro::CopyName)
    FValue = Variant(QStringLiteral("[CopyName#]"));
  else if (TvlxReport* report = Report())
    FValue = TvlxMemoExpressions::Calc(*report, Part);
  else
    FValue = Variant::Null();
  if (FHideZeros && IsZeroValue(FValue)) return QString();
  return FormatData(FValue, Part.Format ? Part.Format.get() : &FDisplayFormat);
}

QString TvlxCustomMemoView::FormatData(const Variant& Value, TvlxFormat* AFormat)
{
  if (!AFormat) AFormat = &FDisplayFormat;
  if (Value.IsNull()) return QString();
  // The plain text only where it is shown: numbers and dates in a format
  // never need it unless the format fails.
  const auto plain = [&Value] { return VarToStr(Value); };
  try {
    const QString& pattern = AFormat->FormatStr();
    switch (AFormat->Kind()) {
      case fkText:
        return plain();
      case fkNumeric: {
        // A pattern with # or a leading 0 is a float pattern; otherwise a d or u in it asks for an
        // integer argument, and the rest, such as %2.2f, get a double.
        QString result;
        // The template's pattern goes through the checked formatter: a bad
        // pattern raises and the plain text is shown.
        if (pattern.contains(u'#') || pattern.startsWith(u'0'))
          result = FormatFloat(pattern, Value.AsDouble());
        else if (pattern.contains(u'd') || pattern.contains(u'u'))
          result = Format(pattern, {FormatArg(Value.AsInt64())});
        else
          result = Format(pattern, {FormatArg(Value.AsDouble())});
        const TFormatSettings& settings = FormatSettings();
        qsizetype decimal = -1;
        const QString& dec = AFormat->DecimalSeparator();
        const QString& thousand = AFormat->ThousandSeparator();
        // The decimal position is taken before the thousands are replaced, or the two could no
        // longer be told apart. With a system point for decimals and comma for thousands, and the
        // format's the other way round, 1,234.50 has its decimal at index 5, becomes 1.234.50 and
        // then 1.234,50.
        if (dec.size() == 1 && dec.at(0) != settings.DecimalSeparator)
          decimal = result.lastIndexOf(settings.DecimalSeparator);
        if (thousand.size() == 1 && thousand.at(0) != settings.ThousandSeparator)
          result.replace(settings.ThousandSeparator, thousand.at(0));
        if (decimal >= 0) result[decimal] = dec.at(0);
        return result;
      }
      case fkDateTime:
        return FormatDateTime(pattern, Value.AsDouble());
      case fkBoolean: {
        // The pattern lists the false text first: "No,Yes" splits at 2 into No and Yes. Without a
        // comma the whole pattern stands for false, and true shows nothing.
        const int comma = int(pattern.indexOf(u','));
        const QString no = comma < 0 ? pattern : pattern.left(comma);
        const QString yes = comma < 0 ? QString() : pattern.mid(comma + 1, 255);
        bool isTrue = false;
        try {
          isTrue = Value == Variant(true);
        } catch (const Exception&) {
          isTrue = false;
        }
        return isTrue ? yes : no;
      }
    }
  } catch (const Exception&) {
    return plain();
  }
  return plain();
}

namespace {

// Text with every occurrence of Macro (in any case) replaced by Value, built
// in one pass: a text of many macros is not moved once per macro. Found in
// the text itself: a capitalized copy may be longer (a sharp s reads "SS")
// and would put the macro elsewhere. A value is not searched again.
QString ReplaceMacro(const QString& Text, const QString& Macro, const QString& Value, bool& Found)
{
  qsizetype at = Text.indexOf(Macro, 0, Qt::CaseInsensitive);
  if (at < 0) return Text;
  // Set here but not cleared when nothing is found, so ExtractMacros can pass one flag through
  // both replacements.
  Found = true;
  QString result;
  qsizetype from = 0;
  for (; at >= 0; at = Text.indexOf(Macro, from, Qt::CaseInsensitive)) {
    result += QStringView(Text).mid(from, at - from);
    result += Value;
    from = at + Macro.size();
  }
  result += QStringView(Text).mid(from);
  return result;
}

}  // namespace

void TvlxCustomMemoView::ExtractMacros()
{
  if (!FAllowExpressions) return;
  // Both macros end in "#]": most texts have neither, and their lines are
  // searched without joining them first (the joint adds no "#]").
  bool macro = false;
  for (int k = 0; k < FMemo.Count() && !macro; ++k)
    macro = FMemo.Strings(k).contains(QLatin1String("#]"));
  if (!macro) return;
  QString text = Text();
  bool found = false;
  text = ReplaceMacro(text, QStringLiteral("[TOTALPAGES#]"), QString::number(FTotalPages), found);
  // Looked for again, as the first replacement may have taken the last placeholder. Copy 2 reads
  // the global variable CopyName2, and a missing variable gives an empty text.
  if (text.contains(QLatin1String("#]"))) {
    const QString name = QStringLiteral("CopyName") + QString::number(FCopyNo);
    const TvlxVariables& variables = vlxGlobalVariables();
    const QString value = variables.IndexOf(name) >= 0 ? VarToStr(variables.Variables(name)) : QString();
    text = ReplaceMacro(text, QStringLiteral("[COPYNAME#]"), value, found);
  }
  if (found) SetText(text);
}

QString TvlxCustomMemoView::GetComponentText()
{
  // Works on a copy, so the memo's lines keep the macro; 12 is the length of [TOTALPAGES].
  QString text = Text();
  if (FAllowExpressions) {
    const qsizetype at = text.indexOf(QStringLiteral("[TOTALPAGES]"), 0, Qt::CaseInsensitive);
    if (at >= 0) text.replace(at, 12, QString::number(FTotalPages));
  }
  return text;
}

// ---- layout ------------------------------------------------------------------------------

void TvlxCustomMemoView::BeginDraw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                   Extended OffsetY)
{
  TvlxStretcheable::BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  // The text rectangle is the object's rectangle less the frame and the gaps. Left and top lose
  // (width - 1) / 2, right and bottom width / 2, so a left frame of width 3 at scale 1 takes 1
  // pixel.
  TRect r{FX, FY, FX1, FY1};
  const Extended W = Frame()->Width();
  const TvlxFrameTypes typ = Frame()->Typ();
  if (typ.Contains(ftLeft)) r.Left += vlxRound((ScaleX * W - 1) / 2);
  if (typ.Contains(ftRight)) r.Right -= vlxRound(ScaleX * W / 2);
  if (typ.Contains(ftTop)) r.Top += vlxRound((ScaleY * W - 1) / 2);
  if (typ.Contains(ftBottom)) r.Bottom -= vlxRound(ScaleY * W / 2);
  const int gx = vlxRound(ScaleX * FGapX), gy = vlxRound(ScaleY * FGapY);
  FTextRect = {r.Left + gx, r.Top + gy, r.Right - gx + 1, r.Bottom - gy + 1};
}

Extended TvlxCustomMemoView::VerticalInset() const
{
  // What the gaps, frame and shadow add to the text height at scale 1: a gap of 1, a top frame of
  // 3 and a shadow of 4 give 2 + 1 + 4 = 7.
  Extended result = 2 * FGapY;
  if (Frame()->Typ().Contains(ftTop)) result += (Frame()->Width() - 1) / 2;
  if (Frame()->Typ().Contains(ftBottom)) result += Frame()->Width() / 2;
  if (Frame()->DropShadow()) result += Frame()->ShadowWidth();
  return result;
}

Extended TvlxCustomMemoView::HorizontalInset() const
{
  Extended result = 2 * FGapX;
  if (Frame()->Typ().Contains(ftLeft)) result += (Frame()->Width() - 1) / 2;
  if (Frame()->Typ().Contains(ftRight)) result += Frame()->Width() / 2;
  if (Frame()->DropShadow()) result += Frame()->ShadowWidth();
  return result;
}

void TvlxCustomMemoView::SetupLayout(TvlxDrawText& Layout)
{
  Layout.SetUseDefaultCharset(FUseDefaultCharset);
  if (FHighlight.Active()) {
    Layout.SetFont(FHighlight.Font());
    // This changes the memo itself, so callers need a TLayoutScope to get the old colour back.
    SetColor(FHighlight.Color());
  } else {
    Layout.SetFont(Font());
  }
  Layout.SetOptions(FWordWrap, FAllowHTMLTags, FRTLReading, FWordBreak, FClipped, FWysiwyg, FRotation);
  Layout.SetGaps(FParagraphGap, FCharSpacing, FLineSpacing);
}

// Sets the engine up for this memo and gives it the text rectangle at both the asked scale and
// scale 1. The caller must already hold the lock, because this method does not take it, and finds
// FTextRect at scale 1 afterwards.
void TvlxCustomMemoView::PrepareLayout(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                       Extended OffsetY)
{
  TvlxDrawText& layout = DrawTextEngine();
  SetupLayout(layout);
  if (FAutoWidth && !IsDesigning()) {
    const TRect big{0, 0, 10000, 10000};
    layout.SetDimensions(1, 1, 1, big, big);
    layout.SetText(FMemo);
    const Extended oldWidth = Width();
    const Extended newWidth = HorizontalInset() + layout.CalcWidth();
    SetWidth(newWidth);
    // Keeps the aligned edge in place: with Left 20 and a width going from 100 to 60, right
    // alignment moves Left to 60, so the right edge stays at 120; centring moves it to 40, so the
    // middle stays at 70.
    if (FHAlign == haRight)
      SetLeft(Left() + (oldWidth - newWidth));
    else if (FHAlign == haCenter)
      SetLeft(Left() + (oldWidth - newWidth) / 2);
    if (Parent()) Parent()->AlignChildren();
  }
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  const TRect scaled = FTextRect;
  BeginDraw(Canvas, 1, 1, 0, 0);
  const TRect original = FTextRect;
  if (!IsPrinting()) FPrintScale = 1;
  layout.SetDimensions(ScaleX, ScaleY, FPrintScale, original, scaled);
  layout.SetText(FMemo);
  layout.SetParaBreaks(FFirstParaBreak, FLastParaBreak);
}

void TvlxCustomMemoView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                              Extended OffsetY)
{
  std::unique_ptr<TvlxWideStrings> designLines;
  // Outside the designer the placeholders are filled in before the layout, since their values
  // change the length of the text.
  if (!IsDesigning()) {
    ExtractMacros();
  } else if (IsDataField()) {
    // The designer shows the field reference instead of the lines.
    designLines = std::make_unique<TvlxWideStrings>();
    designLines->Assign(&FMemo);
    FMemo.Clear();
    FMemo.Add(QStringLiteral("[") + DataSetName() + QStringLiteral(".\"") + DataField() +
              QStringLiteral("\"]"));
  }
  {
    TLayoutScope scope(this);
    try {
      PrepareLayout(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
      // PrepareLayout ended with the rectangles at scale 1, so they are set to the drawing scale
      // again before the background and frame.
      BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
      DrawBackground();
      DrawFrame();
      TvlxDrawText& layout = DrawTextEngine();
      if (FUnderlines && FRotation == 0) {
        TPen* pen = Canvas->Pen();
        pen->SetColor(Frame()->Color());
        pen->SetWidth(std::max(1, FFrameWidth));
        pen->SetStyle(psSolid);
        pen->SetMode(pmCopy);
        const Extended step = layout.LineHeight() * ScaleY;
        // A step of 0 would divide by zero below and keep the loop from reaching its end.
        if (step > 0) {
          Extended y = FY + step + (FGapY - FLineSpacing + 1) * ScaleY;
          Extended end = FY1;
          // Only where the memo meets what the canvas shows: a memo far
          // taller than the page draws no more rules than the page holds.
          if (const std::optional<TRect> visible = Canvas->VisibleBounds()) {
            end = std::min<Extended>(end, visible->Bottom + step);
            // Skips whole steps, so the rules keep their places: with step 20, y 30 and a visible
            // top of 105, floor(75 / 20) = 3 steps bring y to 90, the last rule above the top.
            if (y < visible->Top) y += std::floor((visible->Top - y) / step) * step;
          }
          for (; y < end; y += step) {
            Canvas->MoveTo(FX, vlxRound(y));
            Canvas->LineTo(FX1, vlxRound(y));
          }
        }
        pen->SetWidth(1);
      }
      layout.DrawText(Canvas, FHAlign, FVAlign);
    } catch (...) {
      // The field reference stands in FMemo, so the real lines must come back on the error path as
      // well.
      if (designLines) FMemo.Assign(designLines.get());
      throw;
    }
  }
  if (designLines) FMemo.Assign(designLines.get());
}

Extended TvlxCustomMemoView::CalcHeight()
{
  TLayoutScope scope(this);
  TvlxDrawText& layout = DrawTextEngine();
  SetupLayout(layout);
  TRect r{0, 0, 10000, 10000};
  // A fixed-width memo is measured in its own text rectangle; with auto width the large rectangle
  // keeps the old width from wrapping the lines.
  if (!FAutoWidth) {
    BeginDraw(nullptr, 1, 1, 0, 0);
    r = FTextRect;
  }
  layout.SetDimensions(1, 1, 1, r, r);
  layout.SetText(FMemo);
  return vlxRound(VerticalInset() + layout.CalcHeight());
}

Extended TvlxCustomMemoView::CalcWidth()
{
  TLayoutScope scope(this);
  TvlxDrawText& layout = DrawTextEngine();
  SetupLayout(layout);
  const TRect r{0, 0, 10000, 10000};
  layout.SetDimensions(1, 1, 1, r, r);
  layout.SetText(FMemo);
  return vlxRound(HorizontalInset() + layout.CalcWidth());
}

void TvlxCustomMemoView::InitPart()
{
  // Must run before the first DrawPart of a text, which reads FPartMemo and hands both break flags
  // to the layout.
  FPartMemo = Text();
  FFirstParaBreak = false;
  FLastParaBreak = false;
}

// Lays out what is left in FPartMemo, keeps the part that fits as the memo's text and stores the
// remainder, so the next call goes on where this one stopped. An unused space of 0 is returned as
// the full height.
Extended TvlxCustomMemoView::DrawPart()
{
  TLayoutScope scope(this);
  TvlxDrawText& layout = DrawTextEngine();
  SetText(FPartMemo);
  PrepareLayout(nullptr, 1, 1, 0, 0);
  bool paraBreak = false;
  FPartMemo = layout.GetOutBoundsText(paraBreak);
  SetText(layout.GetInBoundsText());
  FLastParaBreak = paraBreak;
  const Extended unused = layout.UnusedSpace();
  return unused == 0 ? Height() : unused;
}

QString TvlxCustomMemoView::WrapText(bool WrapWords)
{
  TBitmap scratch;
  scratch.SetSize(1, 1);
  TLayoutScope scope(this);
  TvlxDrawText& layout = DrawTextEngine();
  PrepareLayout(scratch.Canvas(), 1, 1, 0, 0);
  return WrapWords ? layout.WrappedText() : layout.DeleteTags(Text());
}

// ---- difference text ------------------------------------------------------------------------

void TvlxCustomMemoView::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  TvlxStretcheable::WriteDiff(AComponent, Writer);
  // Told by the class registry, as TvlxView::WriteDiff does.
  auto* other = AComponent && AComponent->InheritsFrom(TvlxCustomMemoView::StaticClass())
                    ? static_cast<TvlxCustomMemoView*>(AComponent)
                    : nullptr;
  if (!other) return;
  auto floatAttr = [&](const char* name, Extended mine, Extended theirs) {
    if (vlxValuesDiffer(mine, theirs)) Writer.AddFloat(QLatin1String(name), mine);
  };
  auto boolAttr = [&](const char* name, bool mine, bool theirs) {
    if (mine != theirs) Writer.AddBool(QLatin1String(name), mine);
  };
  boolAttr("AutoWidth", FAutoWidth, other->FAutoWidth);
  floatAttr("CharSpacing", FCharSpacing, other->FCharSpacing);
  floatAttr("GapX", FGapX, other->FGapX);
  floatAttr("GapY", FGapY, other->FGapY);
  if (FHAlign != other->FHAlign) Writer.AddInt(QLatin1String("HAlign"), int(FHAlign));
  boolAttr("Highlight.Active", FHighlight.Active(), other->FHighlight.Active());
  floatAttr("LineSpacing", FLineSpacing, other->FLineSpacing);
  boolAttr("UseDefaultCharset", FUseDefaultCharset, other->FUseDefaultCharset);
  // The text is written without a comparison, unlike the attributes around it. Text() ends in CR
  // LF, so two lines a and b lose the last two characters and are stored as a, CR LF, b; a memo
  // without lines writes an empty attribute.
  if (FMemo.Count() == 1) {
    Writer.AddText(QLatin1String("u"), FMemo.Strings(0));
  } else if (FMemo.Count() > 1) {
    QString text = FMemo.Text();
    text.chop(2);
    Writer.AddText(QLatin1String("u"), text);
  } else {
    Writer.Add(QLatin1String("u"), QStringView());
  }
  floatAttr("ParagraphGap", FParagraphGap, other->FParagraphGap);
  if (FRotation != other->FRotation) Writer.AddInt(QLatin1String("Rotation"), FRotation);
  boolAttr("RTLReading", FRTLReading, other->FRTLReading);
  boolAttr("Underlines", FUnderlines, other->FUnderlines);
  if (FVAlign != other->FVAlign) Writer.AddInt(QLatin1String("VAlign"), int(FVAlign));
  boolAttr("WordWrap", FWordWrap, other->FWordWrap);
  const TvlxFormat* mine = &FDisplayFormat;
  const TvlxFormat* theirs = &other->FDisplayFormat;
  if (mine->Kind() != theirs->Kind()) Writer.AddInt(QLatin1String("DisplayFormat.Kind"), int(mine->Kind()));
  if (mine->DecimalSeparator() != theirs->DecimalSeparator())
    Writer.AddText(QLatin1String("DisplayFormat.DecimalSeparator"), mine->DecimalSeparator());
  if (mine->ThousandSeparator() != theirs->ThousandSeparator())
    Writer.AddText(QLatin1String("DisplayFormat.ThousandSeparator"), mine->ThousandSeparator());
  if (mine->FormatStr() != theirs->FormatStr())
    Writer.AddText(QLatin1String("DisplayFormat.FormatStr"), mine->FormatStr());
  if (FFirstParaBreak) Writer.AddBool(QLatin1String("FirstParaBreak"), true);
  if (FLastParaBreak) Writer.AddBool(QLatin1String("LastParaBreak"), true);
  // The next part of a split memo begins inside the paragraph this one ends in.
  FFirstParaBreak = FLastParaBreak;
  FLastParaBreak = false;
}

}  // namespace velmora
