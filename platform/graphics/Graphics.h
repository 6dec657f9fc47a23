// Fonts, pens and brushes with the platform's semantics: persistent objects
// that tell their owner (a canvas, a view) when they change.
#pragma once

#include <QString>
#include <vector>

#include "platform/base/CodePages.h"
#include "platform/base/Method.h"
#include "platform/base/Object.h"
#include "platform/base/TypInfo.h"
#include "platform/graphics/Colors.h"

namespace velmora {

VELMORA_TYPE(TColor, qint32)
VELMORA_TYPE(TFontName, QString)
// Font charsets (the platform's numbering, kept because templates store it;
// the *_CHARSET constants are in platform/base/CodePages.h).
VELMORA_TYPE(TFontCharset, int)

VELMORA_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
// Bit k is member k: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8.
VELMORA_SET(TFontStyles, TFontStyle)
VELMORA_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)

VELMORA_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
VELMORA_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
             pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
// End caps of geometric pens (pens wider than one pixel, or user patterns).
enum TPenEndCap { pecRound, pecSquare, pecFlat };
VELMORA_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
             bsDiagCross)

// a * b / c rounded to the nearest integer, halves away from zero (-1 for
// c = 0): the platform's scaling of sizes and colour steps.
int MulDiv(int a, int b, int c);

// Base of fonts, pens and brushes: change notification to one listener.
class TGraphicsObject : public TPersistent {
  VELMORA_CLASS(TGraphicsObject, TPersistent)

 public:
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

class TFont : public TGraphicsObject {
  VELMORA_CLASS(TFont, TGraphicsObject)

 public:
  TFont();
  void Assign(TPersistent* Source) override;

  const QString& Name() const { return FName; }
  void SetName(const QString& value);
  // Points; derived from Height and PixelsPerInch.
  int Size() const;
  void SetSize(int value);
  // Pixels: negative = character (em) height, positive = cell height.
  int Height() const { return FHeight; }
  void SetHeight(int value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles value);
  bool HasStyle(TFontStyle s) const { return FStyle.Contains(s); }
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch value);
  // The resolution Size converts with (96 for screen fonts).
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int value) { FPixelsPerInch = value > 0 ? value : 96; }
  // Text angle in tenths of a degree, counter-clockwise (the escapement of
  // rotated text). Not published: layouts set it while drawing.
  int Orientation() const { return FOrientation; }
  void SetOrientation(int value);

  bool SameAs(const TFont& other) const;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Charset).Type(TypeInfo_TFontCharset());
    VELMORA_PROP(Color).Type(TypeInfo_TColor());
    VELMORA_PROP(Height);
    VELMORA_PROP(Name).Type(TypeInfo_TFontName());
    VELMORA_PROP(Pitch).Default(fpDefault);
    VELMORA_PROP(Size).Stored(false);
    VELMORA_PROP(Style);
  }

 private:
  QString FName = QStringLiteral("MS Sans Serif");
  int FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  int FPixelsPerInch = 96;
  int FOrientation = 0;
};

class TPen : public TGraphicsObject {
  VELMORA_CLASS(TPen, TGraphicsObject)

 public:
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  int Width() const { return FWidth; }
  void SetWidth(int value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode value);
  // Geometric pen extras: end caps, and a user dash pattern of on/off
  // lengths in pixels (empty = the style's own pattern).
  TPenEndCap EndCap() const { return FEndCap; }
  void SetEndCap(TPenEndCap value);
  const std::vector<int>& UserPattern() const { return FUserPattern; }
  void SetUserPattern(const std::vector<int>& value);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clBlack);
    VELMORA_PROP(Mode).Default(pmCopy);
    VELMORA_PROP(Style).Default(psSolid);
    VELMORA_PROP(Width).Default(1);
  }

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  TPenEndCap FEndCap = pecRound;
  std::vector<int> FUserPattern;
};

class TBrush : public TGraphicsObject {
  VELMORA_CLASS(TBrush, TGraphicsObject)

 public:
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle value);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clWhite);
    VELMORA_PROP(Style).Default(bsSolid);
  }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

}  // namespace velmora
