// A drawing surface with the platform's semantics, drawn through QPainter.
//
// Geometry follows the platform: rectangles and ellipses cover their left and
// top edges but not their right and bottom ones, LineTo leaves the last pixel
// of a thin line out and moves the pen position, pens wider than one pixel
// have round caps unless told otherwise. Brushes of style bsSolid make the
// background opaque (text cells and the gaps of dashed pens take the brush
// colour); every other style leaves it transparent.
//
// Text is measured character by character at integer advances taken from
// the font's design metrics, so that what TextWidth measures is exactly what
// TextOut covers, on every device and at every resolution. It is drawn
// shaped (HarfBuzz: joined letters, marks, right-to-left runs in their
// order) unless a character spacing asks for glyph-by-glyph drawing.
//
// A canvas draws on whatever its subclass provides: a bitmap (TBitmap), a
// recording (TMetafileCanvas), a printer or a widget. The subclass opens the
// painter on first use (CreateHandle) and can close it (ReleaseHandle) when
// its device must be read.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Types.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TGraphic;

// Metrics of the canvas font in device pixels.
struct TTextMetric {
  int Height = 0;  // ascent + descent (the cell height)
  int Ascent = 0;
  int Descent = 0;
  int InternalLeading = 0;  // cell height - em height
  int ExternalLeading = 0;
  int AveCharWidth = 0;
  int MaxCharWidth = 0;
};

class TCanvas : public TPersistent {
  VELMORA_CLASS(TCanvas, TPersistent)

 public:
  TCanvas();
  ~TCanvas() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Brush);
    VELMORA_PROP(Font);
    VELMORA_PROP(Pen);
  }

  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(TPen* value) { FPen->Assign(value); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TBrush* value) { FBrush->Assign(value); }
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint value) { FPenPos = value; }

  // Device resolution in dots per inch.
  virtual int PixelsPerInchX() const { return 96; }
  virtual int PixelsPerInchY() const { return 96; }
  // True for printer canvases (text layout picks printer font heights).
  virtual bool IsPrinter() const { return false; }
  // True while a painter is open on the device.
  bool HandleAllocated() const { return FPainter != nullptr; }

  // Lines and shapes.
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Polyline(const std::vector<TPoint>& Points);
  void Polygon(const std::vector<TPoint>& Points);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  // Fills with the brush, no outline.
  void FillRect(const TRect& R);
  // A one-pixel border in the brush colour.
  void FrameRect(const TRect& R);

  // Pictures.
  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);
  // Draws an image stretched into Dest; Smooth selects half-tone (bilinear)
  // stretching instead of dropping pixels.
  void DrawImage(const TRect& Dest, const QImage& Image, const QRect& SourceRect, bool Smooth);
  // The colour of a pixel; clNone where the device cannot be read.
  virtual TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Color);

  // Text. (X, Y) is the top left corner of the text cell. TextOut reads
  // the text left to right, its right-to-left runs reordered and shaped.
  void TextOut(int X, int Y, const QString& Text);
  // Text clipped to R; an opaque brush fills R first.
  void TextRect(const TRect& R, int X, int Y, const QString& Text);
  // Text with character i placed Advances[0] + ... + Advances[i-1] pixels
  // after X (missing entries use the font's own advances). With Clip the
  // output is clipped to it; with Opaque the brush fills Clip first.
  void TextOutAdvances(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                       const TRect* Clip = nullptr, bool Opaque = false);
  // Text of one reading direction in logical order, shaped, in the span
  // from X that its advances (one per UTF-16 unit, logical order) add up
  // to. Clip and Opaque as for TextOutAdvances.
  void TextOutRun(int X, int Y, const QString& Text, bool RightToLeft, const std::vector<int>& Advances,
                  const TRect* Clip = nullptr, bool Opaque = false);
  int TextWidth(const QString& Text);
  int TextHeight(const QString& Text);
  TSize TextExtent(const QString& Text);
  // The integer advance of each UTF-16 code unit of Text (the second unit
  // of a surrogate pair advances 0).
  std::vector<int> CharAdvances(const QString& Text);
  // The platform's partial extents: entry i is the width of the first i + 1
  // characters; the last entry equals TextWidth.
  std::vector<int> TextExtents(const QString& Text);
  TTextMetric TextMetrics();

  // Clipping and state. SaveState/RestoreState nest and keep the clip region.
  void SaveState();
  void RestoreState();
  void IntersectClipRect(const TRect& R);
  void SetClipRect(const TRect& R);
  void ResetClip();
  // The part of the device that drawing reaches: the clip rectangle within
  // the device's extent; nothing when neither is known (a recording).
  std::optional<TRect> VisibleBounds();

  // Ends drawing so that the device may be read; the next call opens it again.
  void ReleaseHandle();

 protected:
  // Opens a painter on the device; nullptr when the canvas has none.
  virtual std::unique_ptr<QPainter> CreateHandle() { return nullptr; }
  // The open painter; raises EInvalidOperation "Canvas does not allow
  // drawing" when there is no device.
  QPainter& Painter();
  // The device's extent; nothing when it has no edges. By default the extent
  // of the painter's device.
  virtual std::optional<TRect> DeviceBounds();
  // Hook for devices that keep their own state (the bitmap records changes).
  virtual void Changing() {}
  // Every text output, with the cell it covers (unrotated); recording
  // canvases keep it (the preview's text search).
  virtual void TextDrawn(const QString& Text, const TRect& Bounds) { (void)Text, (void)Bounds; }
  // Devices that keep text as text (a vector recording) take each text run
  // here: (X, Y) is the top left corner of its cell, Advances one entry per
  // UTF-16 unit. A run with RightToLeft is in logical order and reads right
  // to left; any other is in the order it is drawn. True when the device
  // kept it; its glyphs are then not painted (underline and strike-out
  // lines still are).
  virtual bool DrawTextAsText(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                              bool RightToLeft)
  {
    (void)X, (void)Y, (void)Text, (void)Advances, (void)RightToLeft;
    return false;
  }

 private:
  struct TFontRun;
  TFontRun ResolveFont() const;
  // Opens the painter when the canvas has a device; false when it has none.
  bool OpenHandle();
  void ApplyPen(QPainter& p, bool forFill) const;
  void ApplyBrush(QPainter& p) const;
  void ApplyMode(QPainter& p) const;
  void ApplyClip();
  bool BackgroundOpaque() const;
  // Text in logical order; with Shaped, text that needs it is shaped and
  // its right-to-left runs reordered, otherwise it is drawn glyph by glyph
  // in the order given.
  void DrawTextRun(int X, int Y, const QString& Text, const std::vector<int>& Advances, bool RightToLeft,
                   bool Shaped);
  // DrawTextRun clipped to Clip (when given), which an opaque brush fills first.
  void DrawClippedTextRun(int X, int Y, const QString& Text, const std::vector<int>& Advances, bool RightToLeft,
                          bool Shaped, const TRect* Clip, bool Opaque);
  void DrawShapedRun(const QString& Text, bool RightToLeft, const std::vector<int>& Used, double EmPixels,
                     int Ascent, QPainter& Painter);
  // The advance of each UTF-16 unit as shaping places the glyphs (a
  // cluster's width on its first unit), in whole pixels.
  std::vector<int> ShapedAdvances(const QString& Text, bool RightToLeft, double EmPixels);

  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TPoint FPenPos;
  std::unique_ptr<QPainter> FPainter;
  // The clip rectangle (none = unclipped) and the saved ones; kept here so
  // that they survive a ReleaseHandle.
  std::optional<QRect> FClip;
  std::vector<std::optional<QRect>> FSavedClips;
};

}  // namespace velmora
