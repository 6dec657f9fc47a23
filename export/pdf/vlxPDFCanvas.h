// A canvas whose drawing becomes content operators of the current PDF page:
// fills and outlines as paths, text as text in the document's fonts (shaped
// like memo text, so it can be searched and copied), pictures as lossless
// image objects, and an enlarged two-colour picture drawn without smoothing
// (a QR symbol) as filled cells. Views that draw lines and text (barcodes,
// rich text) stay sharp at any zoom this way.
//
// The canvas works in device pixels: report pixels times a scale that the
// caller draws the view with, so positions keep a fraction of a pixel.
#pragma once

#include <QPaintDevice>
#include <memory>

#include "platform/graphics/Canvas.h"

namespace velmora {

class TvlxPDFWriter;
class TvlxPDFPainter;
class TvlxPDFPaintEngine;

// The paint device of TvlxPDFCanvas: Width x Height device pixels, at 96
// logical dots per inch.
class TvlxPDFDrawing : public QPaintDevice {
 public:
  TvlxPDFDrawing(TvlxPDFWriter& Writer, TvlxPDFPainter& Painter, double Scale, int Width, int Height);
  ~TvlxPDFDrawing() override;
  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric Metric) const override;

 private:
  friend class TvlxPDFCanvas;
  int FWidth, FHeight;
  std::unique_ptr<TvlxPDFPaintEngine> FEngine;
};

class TvlxPDFCanvas : public TCanvas {
  VELMORA_CLASS(TvlxPDFCanvas, TCanvas)

 public:
  // Draws on the current page of Writer, positions mapped by Painter from
  // report pixels, which are Scale device pixels each. Width and Height
  // (device pixels) are the extent of the page.
  TvlxPDFCanvas(TvlxPDFWriter& Writer, TvlxPDFPainter& Painter, double Scale, int Width, int Height);
  ~TvlxPDFCanvas() override;

 protected:
  std::unique_ptr<QPainter> CreateHandle() override;
  std::optional<TRect> DeviceBounds() override;
  bool DrawTextAsText(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                      bool RightToLeft) override;

 private:
  TvlxPDFDrawing FDrawing;
};

}  // namespace velmora
