// The memo: the text object of a report. Its lines hold bracketed
// expressions that are evaluated while the report is prepared; the text is
// formatted by a display format, highlighted by a condition, grown with its
// content and split across pages. All measuring and drawing goes through
// the text layout (vlxDrawText.h) under its lock.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxDrawText.h"
#include "core/vlxMemoExpressions.h"
#include "core/vlxView.h"
#include "core/vlxWideStrings.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxStyleItem;

class TvlxCustomMemoView : public TvlxStretcheable {
  VELMORA_CLASS(TvlxCustomMemoView, TvlxStretcheable)

 public:
  explicit TvlxCustomMemoView(TComponent* AOwner);
  ~TvlxCustomMemoView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(FirstParaBreak).Default(false);
    VELMORA_PROP(LastParaBreak).Default(false);
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(URL);
  }

  void Notification(TComponent* AComponent, TOperation Operation) override;
  QString GetDescription() const override;
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // Saves the text (not for memos bound to a data field); AfterPrint puts it back.
  void BeforePrint() override;
  // Fills the text for the current record: evaluates expressions, formats,
  // highlights, suppresses repeated values and moves what does not fit to FlowTo.
  void GetData() override;
  void AfterPrint() override;
  QString GetComponentText() override;
  // The view's geometry, then the text rectangle inside the frame and gaps.
  void BeginDraw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                 Extended OffsetY) override;
  Extended CalcHeight() override;
  virtual Extended CalcWidth();
  Extended DrawPart() override;
  void InitPart() override;

  // The value as text by AFormat (DisplayFormat when nullptr); any failure
  // of formatting gives the value's plain text.
  QString FormatData(const Variant& Value, TvlxFormat* AFormat = nullptr);
  // The text of one bracketed expression, with its optional inline format.
  QString EvaluateEmbedded(const QString& Inner);
  // Replaces the page-total and copy-name markers.
  void ExtractMacros();
  void ResetSuppress() { FLastValue = Variant(QString()); }
  // Forgets the last value, so that suppression of repeated values starts afresh.
  void ClearLastValue() { FLastValue = Variant::Null(); }
  // The laid-out lines (WrapWords) or the text without tags, at scale 1.
  QString WrapText(bool WrapWords);
  // The layout set up for drawing on Canvas (the caller holds the layout lock).
  void PrepareLayout(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY);
  Extended VerticalInset() const;
  Extended HorizontalInset() const;
  // The layout instance this memo measures with.
  TvlxDrawText& DrawTextEngine() const;

  // --- properties
  bool AllowExpressions() const { return FAllowExpressions; }
  void SetAllowExpressions(bool Value) { FAllowExpressions = Value; }
  bool AllowHTMLTags() const { return FAllowHTMLTags; }
  void SetAllowHTMLTags(bool Value) { FAllowHTMLTags = Value; }
  bool AutoWidth() const { return FAutoWidth; }
  void SetAutoWidth(bool Value) { FAutoWidth = Value; }
  Extended CharSpacing() const { return FCharSpacing; }
  void SetCharSpacing(Extended Value) { FCharSpacing = Value; }
  bool Clipped() const { return FClipped; }
  void SetClipped(bool Value) { FClipped = Value; }
  TvlxFormat* DisplayFormat() const { return &FDisplayFormat; }
  void SetDisplayFormat(TvlxFormat* Value) { FDisplayFormat.Assign(Value); }
  const QString& ExpressionDelimiters() const { return FExpressionDelimiters; }
  void SetExpressionDelimiters(const QString& Value) { FExpressionDelimiters = Value; }
  TvlxCustomMemoView* FlowTo() const { return FFlowTo; }
  void SetFlowTo(TvlxCustomMemoView* Value);
  bool FirstParaBreak() const { return FFirstParaBreak; }
  void SetFirstParaBreak(bool Value) { FFirstParaBreak = Value; }
  bool LastParaBreak() const { return FLastParaBreak; }
  void SetLastParaBreak(bool Value) { FLastParaBreak = Value; }
  Extended GapX() const { return FGapX; }
  void SetGapX(Extended Value) { FGapX = Value; }
  Extended GapY() const { return FGapY; }
  void SetGapY(Extended Value) { FGapY = Value; }
  TvlxHAlign HAlign() const { return FHAlign; }
  void SetHAlign(TvlxHAlign Value) { FHAlign = Value; }
  bool HideZeros() const { return FHideZeros; }
  void SetHideZeros(bool Value) { FHideZeros = Value; }
  TvlxHighlight* Highlight() const { return &FHighlight; }
  void SetHighlight(TvlxHighlight* Value) { FHighlight.Assign(Value); }
  Extended LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(Extended Value) { FLineSpacing = Value; }
  TvlxWideStrings* Memo() const { return &FMemo; }
  void SetMemo(TvlxWideStrings* Value) { FMemo.Assign(Value); }
  TvlxWideStrings* Lines() const { return &FMemo; }
  void SetLines(TStrings* Value) { FMemo.Assign(Value); }
  // All lines, each followed by CR LF.
  QString Text() const { return FMemo.Text(); }
  void SetText(const QString& Value) { FMemo.SetText(Value); }
  // The same text as bytes in the code page of the font's charset.
  QByteArray AnsiText() const { return vlxWideToAnsiCP(Text(), Font()->Charset()); }
  void SetAnsiText(const QByteArray& Value) { SetText(vlxAnsiToWideCP(Value, Font()->Charset())); }
  Extended ParagraphGap() const { return FParagraphGap; }
  void SetParagraphGap(Extended Value) { FParagraphGap = Value; }
  int Rotation() const { return FRotation; }
  // Stored modulo 360 with the sign of the value (450 -> 90, -90 -> -90).
  void SetRotation(int Value) { FRotation = Value % 360; }
  bool RTLReading() const { return FRTLReading; }
  void SetRTLReading(bool Value) { FRTLReading = Value; }
  const QString& Style() const { return FStyle; }
  // Stores the name and applies the report's style of that name.
  void SetStyle(const QString& Value);
  // Copies the style's Color, Font and Frame; nothing for nullptr.
  void ApplyStyle(TvlxStyleItem* Item);
  bool SuppressRepeated() const { return FSuppressRepeated; }
  void SetSuppressRepeated(bool Value) { FSuppressRepeated = Value; }
  bool Underlines() const { return FUnderlines; }
  void SetUnderlines(bool Value) { FUnderlines = Value; }
  TvlxVAlign VAlign() const { return FVAlign; }
  void SetVAlign(TvlxVAlign Value) { FVAlign = Value; }
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }
  bool WordBreak() const { return FWordBreak; }
  void SetWordBreak(bool Value) { FWordBreak = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  bool Wysiwyg() const { return FWysiwyg; }
  void SetWysiwyg(bool Value) { FWysiwyg = Value; }
  bool UseDefaultCharset() const { return FUseDefaultCharset; }
  void SetUseDefaultCharset(bool Value) { FUseDefaultCharset = Value; }
  int TotalPages() const { return FTotalPages; }
  void SetTotalPages(int Value) { FTotalPages = Value; }
  int CopyNo() const { return FCopyNo; }
  void SetCopyNo(int Value) { FCopyNo = Value; }
  Extended PrintScale() const { return FPrintScale; }
  void SetPrintScale(Extended Value) { FPrintScale = Value; }
  const TRect& TextRect() const { return FTextRect; }
  const QString& PartMemo() const { return FPartMemo; }

 protected:
  bool IsExpressionDelimitersStored() const { return FExpressionDelimiters != QStringLiteral("[,]"); }
  bool IsLineSpacingStored() const { return FLineSpacing != 2; }
  bool IsGapXStored() const { return FGapX != 2; }
  bool IsGapYStored() const { return FGapY != 1; }
  bool IsParagraphGapStored() const { return FParagraphGap != 0; }
  bool IsCharSpacingStored() const { return FCharSpacing != 0; }
  bool IsHighlightStored() const { return !FHighlight.Condition().trimmed().isEmpty(); }

 private:
  void ExpandExpressions();
  // The text of one parsed expression (EvaluateEmbedded's work).
  QString EvaluatePart(const TvlxMemoExpressions::TPart& Part);
  void SetupLayout(TvlxDrawText& Layout);

  bool FAllowExpressions = true;
  bool FAllowHTMLTags = false;
  bool FAutoWidth = false;
  Extended FCharSpacing = 0;
  bool FClipped = true;
  // Parts of the memo, not separate allocations (many memos are built
  // and freed for every page); mutable as the getters hand them out.
  mutable TvlxFormat FDisplayFormat;
  QString FExpressionDelimiters = QStringLiteral("[,]");
  TvlxCustomMemoView* FFlowTo = nullptr;
  bool FFirstParaBreak = false;
  Extended FGapX = 2;
  Extended FGapY = 1;
  TvlxHAlign FHAlign = haLeft;
  bool FHideZeros = false;
  mutable TvlxHighlight FHighlight;
  bool FLastParaBreak = false;
  Extended FLineSpacing = 2;
  mutable TvlxWideStrings FMemo;
  // The expressions of the text last expanded (made on first use).
  std::unique_ptr<TvlxMemoExpressions> FExpressions;
  Extended FParagraphGap = 0;
  QString FPartMemo;
  int FRotation = 0;
  bool FRTLReading = false;
  QString FStyle;
  bool FSuppressRepeated = false;
  // The lines before printing, put back after it.
  TvlxWideStrings FTempLines;
  bool FUnderlines = false;
  TvlxVAlign FVAlign = vaTop;
  Variant FValue;
  bool FWordBreak = false;
  bool FWordWrap = true;
  bool FWysiwyg = true;
  bool FUseDefaultCharset = false;
  Variant FLastValue = Variant::Null();
  int FTotalPages = 0;
  int FCopyNo = 0;
  TRect FTextRect;
  Extended FPrintScale = 1;
};

class TvlxMemoView : public TvlxCustomMemoView {
  VELMORA_CLASS(TvlxMemoView, TvlxCustomMemoView)

 public:
  using TvlxCustomMemoView::TvlxCustomMemoView;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AutoWidth).Default(false);
    VELMORA_PROP(AllowExpressions).Default(true);
    VELMORA_PROP(AllowHTMLTags).Default(false);
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(CharSpacing).Stored(&TvlxMemoView::IsCharSpacingStored);
    VELMORA_PROP(Clipped).Default(true);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(DataField);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(DisplayFormat);
    VELMORA_PROP(ExpressionDelimiters).Stored(&TvlxMemoView::IsExpressionDelimitersStored);
    VELMORA_PROP(FlowTo);
    VELMORA_PROP(Font).Stored(&TvlxMemoView::IsFontStored);
    VELMORA_PROP(Frame);
    VELMORA_PROP(GapX).Stored(&TvlxMemoView::IsGapXStored);
    VELMORA_PROP(GapY).Stored(&TvlxMemoView::IsGapYStored);
    VELMORA_PROP(HAlign).Default(haLeft);
    VELMORA_PROP(HideZeros).Default(false);
    VELMORA_PROP(Highlight).Stored(&TvlxMemoView::IsHighlightStored);
    VELMORA_PROP(LineSpacing).Stored(&TvlxMemoView::IsLineSpacingStored);
    VELMORA_PROP(Memo);
    VELMORA_PROP(ParagraphGap).Stored(&TvlxMemoView::IsParagraphGapStored);
    VELMORA_PROP(ParentFont).Default(true);
    VELMORA_PROP(Rotation).Default(0);
    VELMORA_PROP(RTLReading).Default(false);
    VELMORA_PROP(Style);
    VELMORA_PROP(SuppressRepeated).Default(false);
    VELMORA_PROP(Underlines).Default(false);
    VELMORA_PROP(UseDefaultCharset).Default(false);
    VELMORA_PROP(WordBreak).Default(false);
    VELMORA_PROP(WordWrap).Default(true);
    VELMORA_PROP(Wysiwyg).Default(true);
    VELMORA_PROP(VAlign).Default(vaTop);
  }
};

class TvlxSysMemoView : public TvlxCustomMemoView {
  VELMORA_CLASS(TvlxSysMemoView, TvlxCustomMemoView)

 public:
  using TvlxCustomMemoView::TvlxCustomMemoView;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AutoWidth).Default(false);
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(CharSpacing).Stored(&TvlxSysMemoView::IsCharSpacingStored);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(DisplayFormat);
    VELMORA_PROP(Font).Stored(&TvlxSysMemoView::IsFontStored);
    VELMORA_PROP(Frame);
    VELMORA_PROP(GapX).Stored(&TvlxSysMemoView::IsGapXStored);
    VELMORA_PROP(GapY).Stored(&TvlxSysMemoView::IsGapYStored);
    VELMORA_PROP(HAlign).Default(haLeft);
    VELMORA_PROP(HideZeros).Default(false);
    VELMORA_PROP(Highlight).Stored(&TvlxSysMemoView::IsHighlightStored);
    VELMORA_PROP(Memo);
    VELMORA_PROP(ParentFont).Default(true);
    VELMORA_PROP(Rotation).Default(0);
    VELMORA_PROP(RTLReading).Default(false);
    VELMORA_PROP(Style);
    VELMORA_PROP(SuppressRepeated).Default(false);
    VELMORA_PROP(VAlign).Default(vaTop);
    VELMORA_PROP(WordWrap).Default(true);
  }

  QString GetDescription() const override;
};

}  // namespace velmora
