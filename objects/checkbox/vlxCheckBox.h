// The check box object: a Boolean shown as a mark in a box. The state comes
// from a data field, an expression or Checked; the mark is a cross or check
// symbol, two diagonals, a plus or a minus. The symbols are outlines of our
// own (no symbol font is needed), and the mark's geometry is described once
// (TvlxCheckMark) for every writer: the canvas of the preview and printers,
// and the PDF writer, which draws it as vectors.
#pragma once

#include <QString>
#include <vector>

#include "core/vlxView.h"

namespace velmora {

VELMORA_ENUM(TvlxCheckStyle, csCross, csCheck, csLineCross, csPlus)
VELMORA_ENUM(TvlxUncheckStyle, usEmpty, usCross, usLineCross, usMinus)

// The symbol marks: a ballot cross and a check mark.
enum class TvlxCheckSymbol { None, Cross, Check };

// The mark of one state in a pixel rectangle R (left and top inclusive).
struct TvlxCheckMark {
  // Lines, each drawn LineWidth pixels wide (TvlxView::DrawLine).
  std::vector<TvlxSegment> Lines;
  int LineWidth = 1;
  // A symbol: its character cell, as high as R, centred across it and
  // starting at its top edge; drawn clipped to R.
  TvlxCheckSymbol Symbol = TvlxCheckSymbol::None;
  TRect SymbolCell;
  TRect Clip;

  // The mark of the state: CheckStyle when checked, else UncheckStyle;
  // LineWidth is at least 1.
  static TvlxCheckMark Of(bool Checked, TvlxCheckStyle CheckStyle, TvlxUncheckStyle UncheckStyle,
                          const TRect& R, int LineWidth);
  // The symbol's filled outlines in pixels of the target, their corners on
  // whole pixels as the canvas fills them: closed polygons within
  // SymbolCell (none without a symbol).
  std::vector<std::vector<TvlxPoint>> SymbolPolygons() const;
};

// The width of a symbol's character cell for a cell height.
int vlxCheckSymbolWidth(TvlxCheckSymbol Symbol, int Height);

class TvlxCheckBoxView : public TvlxView {
  VELMORA_CLASS(TvlxCheckBoxView, TvlxView)

 public:
  // Checked, 5 mm square.
  explicit TvlxCheckBoxView(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(CheckColor).Type(TypeInfo_TColor());
    VELMORA_PROP(Checked).Default(true);
    VELMORA_PROP(CheckStyle);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(DataField);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(Expression);
    VELMORA_PROP(Frame);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(URL);
    VELMORA_PROP(UncheckStyle).Default(usEmpty);
  }

  QString GetDescription() const override;
  // Geometry, background, the mark, the frame.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // The view's step, then the state: the bound field's value (Null is
  // false), else the value of Expression when there is one.
  void GetData() override;

  // The mark of the current state in the rectangle of the last BeginDraw.
  TvlxCheckMark Mark() const;

  TColor CheckColor() const { return FCheckColor; }
  void SetCheckColor(TColor Value) { FCheckColor = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  TvlxCheckStyle CheckStyle() const { return FCheckStyle; }
  void SetCheckStyle(TvlxCheckStyle Value) { FCheckStyle = Value; }
  TvlxUncheckStyle UncheckStyle() const { return FUncheckStyle; }
  void SetUncheckStyle(TvlxUncheckStyle Value) { FUncheckStyle = Value; }
  const QString& Expression() const { return FExpression; }
  void SetExpression(const QString& Value) { FExpression = Value; }

 private:
  void DrawMark();

  TColor FCheckColor = clBlack;
  bool FChecked = true;
  TvlxCheckStyle FCheckStyle = csCross;
  TvlxUncheckStyle FUncheckStyle = usEmpty;
  QString FExpression;
};

// Start-up: registers the check box for templates and the designer's object
// bar (image 24) and its script binding; shutdown removes both.
void vlxCheckBoxStartup();
void vlxCheckBoxShutdown();

}  // namespace velmora
