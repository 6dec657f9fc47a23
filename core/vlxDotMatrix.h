// Dot-matrix report objects: a page, a text, a line and a raw printer
// command that live on a character grid (cells vl1CharX wide and vl1CharY
// high) and carry a dot-matrix font style instead of a graphic font. The
// dot-matrix export turns such pages into lines of characters and printer
// commands; on screen the objects draw like their graphic relatives in a
// fixed-pitch font, snapped to the grid.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxView.h"

namespace velmora {

// The styles a dot-matrix printer can switch on and off. As an integer the
// set is the bit mask of its elements in this order (fsxBold = 1 ...
// fsx15cpi = 256).
VELMORA_ENUM(TvlxDMPFontStyle, fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed,
             fsxWide, fsx12cpi, fsx15cpi)
VELMORA_SET(TvlxDMPFontStyles, TvlxDMPFontStyle)

// Decodes a printer command text into its bytes: a text beginning with "#"
// is a list of decimal codes each introduced by "#" ("#27#64" gives 1B 40);
// any other text is a run of two-digit hexadecimal codes ("1B40"), a last
// single digit being ignored. A code that does not parse or lies above 255
// is left out and clears *Ok (when given); an empty text gives no bytes.
QByteArray vlxDecodeDMPCommand(const QString& Value, bool* Ok = nullptr);

// The screen font of a dot-matrix object: "Courier New", 12 points, bold,
// italic and underline from the style (the other elements do not show).
// The font no longer reports its changes to its owner.
void vlxDMPScreenFont(TFont* Font, TvlxDMPFontStyles Style);

class TvlxDMPPage : public TvlxReportPage {
  VELMORA_CLASS(TvlxDMPPage, TvlxReportPage)

 public:
  explicit TvlxDMPPage(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(FontStyle).Default(TvlxDMPFontStyles()); }

  // The report page's defaults, then one column of left and right margin,
  // one row of top and bottom margin, and the paper cut down to whole cells.
  void SetDefaults() override;
  // The report page's setters, then the dimension(s) rounded to whole cells.
  void SetPaperWidth(Extended Value) override;
  void SetPaperHeight(Extended Value) override;
  void SetPaperSize(int Value) override;
  void ResetFontOptions();

  TvlxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Also tells every object of the page that follows its parent's font to
  // follow it again, so that they take the page's style.
  void SetFontStyle(TvlxDMPFontStyles Value);

 private:
  TvlxDMPFontStyles FFontStyle;
};

class TvlxDMPMemoView : public TvlxCustomMemoView {
  VELMORA_CLASS(TvlxDMPMemoView, TvlxCustomMemoView)

 public:
  explicit TvlxDMPMemoView(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AutoWidth).Default(false);
    VELMORA_PROP(AllowExpressions).Default(true);
    VELMORA_PROP(DataField);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(DisplayFormat);
    VELMORA_PROP(ExpressionDelimiters).Stored(&TvlxDMPMemoView::IsExpressionDelimitersStored);
    VELMORA_PROP(FlowTo);
    VELMORA_PROP(FontStyle).Stored(&TvlxDMPMemoView::IsFontStored);
    VELMORA_PROP(Frame);
    VELMORA_PROP(HAlign).Default(haLeft);
    VELMORA_PROP(HideZeros).Default(false);
    VELMORA_PROP(Memo);
    VELMORA_PROP(ParentFont).Default(true);
    VELMORA_PROP(RTLReading).Default(false);
    VELMORA_PROP(SuppressRepeated).Default(false);
    VELMORA_PROP(WordWrap).Default(true);
    VELMORA_PROP(TruncOutboundText).Default(false);
    VELMORA_PROP(VAlign).Default(vaTop);
  }

  QString GetDescription() const override;
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;
  // The frame lies half a cell outside the text.
  void DrawFrame() override;
  // Rounded to whole rows / whole columns.
  Extended CalcHeight() override;
  Extended CalcWidth() override;

  // Left: whole columns, truncated with Align baRight, else rounded. Top,
  // Height: whole rows; Width: whole columns (rounded).
  void SetLeft(Extended Value) override;
  void SetTop(Extended Value) override;
  void SetWidth(Extended Value) override;
  void SetHeight(Extended Value) override;
  // Turned on for an object on a dot-matrix page, it takes the page's style.
  void SetParentFont(bool Value) override;
  // The four bounds as given, without snapping.
  void SetBoundsDirect(Extended ALeft, Extended ATop, Extended AWidth, Extended AHeight);
  // The font of the style, character spacing 0, line spacing 1, no gaps.
  void ResetFontOptions();
  // The first Height / vl1CharY lines of the text, each cut to Width /
  // vl1CharX characters and followed by CR LF.
  QString GetoutBoundText() const;

  TvlxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Also turns ParentFont off.
  void SetFontStyle(TvlxDMPFontStyles Value);
  bool TruncOutboundText() const { return FTruncOutboundText; }
  void SetTruncOutboundText(bool Value) { FTruncOutboundText = Value; }

 private:
  TvlxDMPFontStyles FFontStyle;
  bool FTruncOutboundText = false;
};

class TvlxDMPLineView : public TvlxCustomLineView {
  VELMORA_CLASS(TvlxDMPLineView, TvlxCustomLineView)

 public:
  explicit TvlxDMPLineView(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(FontStyle).Stored(&TvlxDMPLineView::IsFontStored);
    VELMORA_PROP(ParentFont).Default(true);
  }

  QString GetDescription() const override;
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;
  // Lines run through the middle of cells: Left and Top go to the middle of
  // their cell; Width is whole columns (truncated with Align baWidth).
  void SetLeft(Extended Value) override;
  void SetTop(Extended Value) override;
  void SetWidth(Extended Value) override;
  void SetParentFont(bool Value) override;

  TvlxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Also turns ParentFont off.
  void SetFontStyle(TvlxDMPFontStyles Value);

 private:
  TvlxDMPFontStyles FFontStyle;
};

// A raw printer command placed at a cell of the page.
class TvlxDMPCommand : public TvlxView {
  VELMORA_CLASS(TvlxDMPCommand, TvlxView)

 public:
  explicit TvlxDMPCommand(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Command); }

  QString GetDescription() const override;
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;
  // Whole columns and rows, rounded.
  void SetLeft(Extended Value) override;
  void SetTop(Extended Value) override;
  // The command decoded into characters, one per code (vlxDecodeDMPCommand).
  QString ToChr() const;

  const QString& Command() const { return FCommand; }
  void SetCommand(const QString& Value) { FCommand = Value; }

 private:
  QString FCommand;
};

// Registers the page class for streaming and the three object classes in
// the object registry (dot-matrix pages only); the shutdown removes them.
void vlxRegisterDotMatrixObjects();
void vlxUnregisterDotMatrixObjects();

}  // namespace velmora
