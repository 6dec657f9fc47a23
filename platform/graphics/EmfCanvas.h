// Drawing recorded as a vector enhanced metafile (EMF).
//
// TEmfRecording is a paint device whose engine turns what a painter draws
// into EMF records of our own writer (MetafileWriter.h): lines, polygons,
// rectangles and paths as line and polygon records, pictures as
// EMR_STRETCHDIBITS, fills and outlines with pens and brushes created as
// objects, the painter's clip as a clip rectangle. TEmfCanvas draws into a
// recording; its text runs become EMR_EXTTEXTOUTW records that keep the
// characters, the font by name and the place of every character, so a
// reader shows (and finds) the text as text. Units are pixels at 96 per
// inch.
#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <memory>

#include "platform/graphics/Canvas.h"

namespace velmora {

class TEmfPaintEngine;

class TEmfRecording : public QPaintDevice {
 public:
  // A picture of Width x Height units.
  TEmfRecording(int Width, int Height);
  ~TEmfRecording() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetSize(int Width, int Height);
  // Drawing units a picture unit (1 unless set): the canvas draws in units
  // this much finer, which a world transform of the records maps back, so
  // bars and glyphs keep positions of a fraction of a picture unit.
  int Fineness() const { return FFineness; }
  void SetFineness(int Value);
  // The point of the drawing that shows at the picture's top left corner
  // (the whole recording moves, what was drawn already too).
  void SetOrigin(int X, int Y);
  // Records so far (the header and the end record not counted).
  int RecordCount() const;
  // The metafile file: header, the records and EMR_EOF. Raises
  // EInvalidGraphicOperation for a picture without area.
  QByteArray SaveToData() const;

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric Metric) const override;

 private:
  friend class TEmfCanvas;
  int FWidth;
  int FHeight;
  int FFineness = 1;
  std::unique_ptr<TEmfPaintEngine> FEngine;
};

// A canvas that records into a TEmfRecording; the recording is complete
// once the canvas is freed (or its handle released).
class TEmfCanvas : public TCanvas {
  VELMORA_CLASS(TEmfCanvas, TCanvas)

 public:
  explicit TEmfCanvas(TEmfRecording* Recording = nullptr);
  ~TEmfCanvas() override;

 protected:
  std::unique_ptr<QPainter> CreateHandle() override;
  std::optional<TRect> DeviceBounds() override;
  bool DrawTextAsText(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                      bool RightToLeft) override;

 private:
  TEmfRecording* FRecording;
};

}  // namespace velmora
