// The rich-text object: formatted text (RTF) on a report page. A hidden
// rich-edit control keeps, measures and renders the content; the content
// comes from the template, from a data field (taken as it is: never
// evaluated as expressions) and from expressions written between the
// delimiters in the text. The object grows with its content, splits across
// pages by format ranges and can flow what does not fit into a second
// rich-text object.
#pragma once

#include <memory>

#include "core/vlxView.h"
#include "objects/rich/RxRichEd.h"
#include "platform/base/Streams.h"

namespace velmora {

class TvlxRichView : public TvlxStretcheable {
  VELMORA_CLASS(TvlxRichView, TvlxStretcheable)

 public:
  // Delimiters "[,]", gaps 2 and 1 pixels, expressions and Wysiwyg on.
  explicit TvlxRichView(TComponent* AOwner);
  ~TvlxRichView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowExpressions).Default(true);
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clNone);
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(DataField);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(ExpressionDelimiters).Stored(&TvlxRichView::IsExpressionDelimitersStored);
    VELMORA_PROP(FlowTo);
    VELMORA_PROP(Frame);
    VELMORA_PROP(GapX);
    VELMORA_PROP(GapY);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(URL);
    VELMORA_PROP(Wysiwyg).Default(true);
  }

  // The binary value "RichEdit": the content as RTF.
  void DefineProperties(TFiler* Filer) override;
  // The removal of the FlowTo object clears FlowTo.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  QString GetDescription() const override;
  // Background, the content rendered into the gaps, the frame.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // Keeps the template content for AfterPrint.
  void BeforePrint() override;
  // The data field's content (as it is), then the expressions, then the
  // flow into FlowTo.
  void GetData() override;
  // Back to the template content (and, for a FlowTo target, its
  // AllowExpressions).
  void AfterPrint() override;
  // The RTF source, or with PlainText the plain text.
  QString GetComponentText() override;

  // The height the whole content needs, in pixels (0 when empty).
  Extended CalcHeight() override;
  // Keeps the lines that fit in Height and returns the unused height.
  Extended DrawPart() override;
  void InitPart() override;
  bool HasNextDataPart() override;

  TRxRichEdit* RichEdit() const { return FRichEdit; }
  bool AllowExpressions() const { return FAllowExpressions; }
  void SetAllowExpressions(bool Value) { FAllowExpressions = Value; }
  const QString& ExpressionDelimiters() const { return FExpressionDelimiters; }
  void SetExpressionDelimiters(const QString& Value) { FExpressionDelimiters = Value; }
  TvlxRichView* FlowTo() const { return FFlowTo; }
  void SetFlowTo(TvlxRichView* Value);
  Extended GapX() const { return FGapX; }
  void SetGapX(Extended Value) { FGapX = Value; }
  Extended GapY() const { return FGapY; }
  void SetGapY(Extended Value) { FGapY = Value; }
  // Kept and stored; the layout is always at 96 pixels per inch (see
  // TRxFormatRange).
  bool Wysiwyg() const { return FWysiwyg; }
  void SetWysiwyg(bool Value) { FWysiwyg = Value; }
  bool IsExpressionDelimitersStored() const { return FExpressionDelimiters != QStringLiteral("[,]"); }

 private:
  void SaveContent(TMemoryStream& Stream);
  void LoadContent(TMemoryStream& Stream);
  void ExpandExpressions();
  // Text flowed in from another object: the template content and the
  // AllowExpressions it had are kept until this object's AfterPrint.
  void ReceiveFlow(TMemoryStream& Stream);

  bool FAllowExpressions = true;
  QString FExpressionDelimiters;
  TvlxRichView* FFlowTo = nullptr;
  Extended FGapX = 2;
  Extended FGapY = 1;
  bool FParaBreak = false;
  TRxRichEdit* FRichEdit;
  TMemoryStream FTempStream;
  TMemoryStream FTempStream1;
  bool FWysiwyg = true;
  bool FHasNextDataPart = false;
  bool FFlowActive = false;
  bool FFlowAllowExpressions = true;
  TMemoryStream FFlowTemplate;
};

// Start-up: registers the rich-text object (image 26) and its script
// binding; shutdown removes both.
void vlxRichStartup();
void vlxRichShutdown();

}  // namespace velmora
