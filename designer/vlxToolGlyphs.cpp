#include "designer/vlxToolGlyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

namespace velmora {

namespace {

const QColor GlyphInk(0, 0, 0);
const QColor GlyphGrey(128, 128, 128);

void GlyphLetters(QPainter& P, const QString& Text, bool Bold, bool Italic, bool Underline,
                  const QRect& Box = QRect(0, 0, 16, 14))
{
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  font.setBold(Bold);
  font.setItalic(Italic);
  font.setUnderline(Underline);
  P.setFont(font);
  P.setPen(GlyphInk);
  P.drawText(Box, Qt::AlignCenter, Text);
}

// Four text lines, each aligned as the button aligns text.
void GlyphHorizontalAlign(QPainter& P, int Tag)
{
  const int widths[] = {12, 8, 12, 6};
  for (int i = 0; i < 4; ++i) {
    const int width = Tag == 10 ? 12 : widths[i];
    const int left = Tag == 8 ? 2 + (12 - width) / 2 : Tag == 9 ? 14 - width : 2;
    P.fillRect(left, 3 + i * 3, width, 1, GlyphInk);
  }
}

// Two text lines at the top, middle or bottom of a box.
void GlyphVerticalAlign(QPainter& P, int Tag)
{
  P.setPen(GlyphGrey);
  P.drawRect(1, 1, 13, 13);
  const int top = Tag == 11 ? 3 : Tag == 12 ? 6 : 10;
  P.fillRect(4, top, 8, 1, GlyphInk);
  P.fillRect(4, top + 2, 8, 1, GlyphInk);
}

// A box of dotted lines with the button's lines drawn solid.
void GlyphFrameLines(QPainter& P, int Tag)
{
  QPen dotted(GlyphGrey, 1, Qt::DotLine);
  P.setPen(dotted);
  P.drawRect(2, 2, 11, 11);
  const bool all = Tag == 24;
  P.setPen(QPen(GlyphInk, 2, Qt::SolidLine, Qt::SquareCap));
  if (Tag == 20 || all) P.drawLine(2, 2, 13, 2);
  if (Tag == 21 || all) P.drawLine(2, 13, 13, 13);
  if (Tag == 22 || all) P.drawLine(2, 2, 2, 13);
  if (Tag == 23 || all) P.drawLine(13, 2, 13, 13);
}

// A sheet of paper with a folded corner.
void GlyphPage(QPainter& P, int Left = 3, int Top = 1, int Right = 12, int Bottom = 14)
{
  QPainterPath sheet;
  sheet.moveTo(Left, Top);
  sheet.lineTo(Right - 3, Top);
  sheet.lineTo(Right, Top + 3);
  sheet.lineTo(Right, Bottom);
  sheet.lineTo(Left, Bottom);
  sheet.closeSubpath();
  P.fillPath(sheet, Qt::white);
  P.setPen(GlyphInk);
  P.drawPath(sheet);
  P.drawLine(Right - 3, Top, Right - 3, Top + 3);
  P.drawLine(Right - 3, Top + 3, Right, Top + 3);
}

// A small green plus or red cross at the lower right, for "new" and "delete".
void GlyphSign(QPainter& P, bool Plus)
{
  P.setPen(QPen(Plus ? QColor(0, 128, 0) : QColor(192, 0, 0), 2));
  if (Plus) {
    P.drawLine(12, 8, 12, 15);
    P.drawLine(9, 11, 15, 11);
  } else {
    P.drawLine(9, 9, 15, 15);
    P.drawLine(15, 9, 9, 15);
  }
}

// A quarter-turn arrow pointing left (undo); Mirrored points right (redo).
void GlyphTurnArrow(QPainter& P, bool Mirrored)
{
  if (Mirrored) P.setTransform(QTransform(-1, 0, 0, 1, 16, 0));
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(QColor(0, 0, 160), 2));
  QPainterPath arc;
  arc.moveTo(4, 6);
  arc.cubicTo(10, 6, 14, 8, 12, 13);
  P.drawPath(arc);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0, 0, 160));
  P.drawPolygon(QPolygon({QPoint(1, 6), QPoint(6, 1), QPoint(6, 11)}));
}

// A pattern of grid dots.
void GlyphGridDots(QPainter& P)
{
  for (int y = 1; y < 16; y += 4)
    for (int x = 1; x < 16; x += 4)
      P.fillRect(x, y, 1, 1, GlyphGrey);
}

// Two boxes; Framed puts them in a dashed frame (group).
void GlyphTwoBoxes(QPainter& P, bool Framed)
{
  if (Framed) {
    P.setPen(QPen(GlyphGrey, 1, Qt::DashLine));
    P.drawRect(0, 0, 15, 15);
  }
  P.setPen(GlyphInk);
  P.setBrush(Framed ? QColor(255, 230, 0) : Qt::white);
  P.drawRect(2, 2, 6, 5);
  P.drawRect(7, 8, 6, 5);
}

// The alignment palette's pictures, drawn for the horizontal direction: the
// vertical commands draw the same picture turned over the diagonal.
void GlyphAlignment(QPainter& P, int Index)
{
  const QColor fill(0, 0, 160);
  switch (Index) {
    case 0:  // left edges
    case 1:  // horizontal centres
    case 2:  // right edges
    {
      const int line = Index == 0 ? 1 : Index == 1 ? 8 : 14;
      P.fillRect(line, 0, 1, 16, GlyphInk);
      const int widths[] = {10, 6};
      for (int i = 0; i < 2; ++i) {
        const int left = Index == 0 ? 2 : Index == 1 ? 8 - widths[i] / 2 : 14 - widths[i];
        P.fillRect(left, 3 + i * 6, widths[i], 4, fill);
      }
      break;
    }
    case 3:  // equal horizontal spacing
      for (int i = 0; i < 3; ++i)
        P.fillRect(1 + i * 5, 4, 4, 8, fill);
      P.fillRect(0, 14, 16, 1, GlyphInk);
      break;
    case 4:  // centred horizontally in the band
      P.setPen(GlyphGrey);
      P.drawRect(0, 2, 15, 11);
      P.fillRect(5, 5, 6, 6, fill);
      P.fillRect(8, 0, 1, 16, GlyphInk);
      break;
    case 5:  // same width
      P.fillRect(3, 2, 10, 4, fill);
      P.fillRect(3, 10, 10, 4, fill);
      P.fillRect(1, 7, 14, 1, GlyphInk);
      P.fillRect(1, 6, 1, 3, GlyphInk);
      P.fillRect(14, 6, 1, 3, GlyphInk);
      break;
  }
}

// Draws the text or frame bar's picture for Tag; false for a tag without one.
bool DrawFormatGlyph(QPainter& P, int Tag)
{
  switch (Tag) {
    case 2:
      GlyphLetters(P, QStringLiteral("B"), true, false, false);
      break;
    case 3:
      GlyphLetters(P, QStringLiteral("I"), false, true, false);
      break;
    case 4:
      GlyphLetters(P, QStringLiteral("U"), false, false, true);
      break;
    case 5:  // font colour: a letter over a bar of colour
      GlyphLetters(P, QStringLiteral("A"), true, false, false, QRect(0, 0, 16, 12));
      P.fillRect(2, 12, 12, 3, QColor(192, 0, 0));
      break;
    case 100:  // highlight: letters on a marked ground
      P.fillRect(1, 3, 14, 10, QColor(255, 230, 0));
      GlyphLetters(P, QStringLiteral("ab"), false, false, false, QRect(0, 1, 16, 14));
      break;
    case 30: {  // rotation: letters turned a quarter
      P.translate(8, 8);
      P.rotate(-90);
      GlyphLetters(P, QStringLiteral("ab"), false, false, false, QRect(-8, -8, 16, 16));
      break;
    }
    case 7:
    case 8:
    case 9:
    case 10:
      GlyphHorizontalAlign(P, Tag);
      break;
    case 11:
    case 12:
    case 13:
      GlyphVerticalAlign(P, Tag);
      break;
    case 43:  // the font dialog
      GlyphLetters(P, QStringLiteral("Aa"), false, false, false);
      break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
      GlyphFrameLines(P, Tag);
      break;
    case 32:  // shadow: a box with a darker box behind it
      P.fillRect(5, 5, 10, 10, GlyphGrey);
      P.fillRect(1, 1, 10, 10, Qt::white);
      P.setPen(GlyphInk);
      P.drawRect(1, 1, 10, 10);
      break;
    case 26:  // background colour: a filled box
      P.fillRect(2, 2, 12, 12, QColor(255, 230, 0));
      P.setPen(GlyphInk);
      P.drawRect(2, 2, 11, 11);
      break;
    case 27:  // frame colour: a box drawn in colour
      P.setPen(QPen(QColor(192, 0, 0), 2));
      P.drawRect(3, 3, 10, 10);
      break;
    case 28:  // frame style: solid, dashed and dotted lines
      P.fillRect(1, 3, 14, 2, GlyphInk);
      for (int x = 1; x < 15; x += 5)
        P.fillRect(x, 8, 3, 2, GlyphInk);
      for (int x = 1; x < 15; x += 3)
        P.fillRect(x, 13, 1, 1, GlyphInk);
      break;
    default:
      return false;
  }
  return true;
}

// Draws the standard or alignment bar's picture for HintId; false for a
// hint without one.
bool DrawCommandGlyph(QPainter& P, int HintId)
{
  // The alignment palette: horizontal commands, then the same six turned.
  static const int alignHorizontal[] = {2308, 2309, 2310, 2314, 2316, 2318};
  static const int alignVertical[] = {2311, 2312, 2313, 2315, 2317, 2319};
  for (int i = 0; i < 6; ++i) {
    if (HintId != alignHorizontal[i] && HintId != alignVertical[i]) continue;
    if (HintId == alignVertical[i]) P.setTransform(QTransform(0, 1, 1, 0, 0, 0));
    GlyphAlignment(P, i);
    return true;
  }
  switch (HintId) {
    case 2350:  // new report
      GlyphPage(P);
      break;
    case 2300:  // open script: a folder
    case 2351:  // open: a folder
      P.setPen(GlyphInk);
      P.setBrush(QColor(240, 200, 0));
      P.drawPolygon(
          QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
      P.setBrush(QColor(255, 230, 120));
      P.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
      break;
    case 2301:  // save script: a diskette
    case 2352:  // save: a diskette
      P.fillRect(1, 1, 14, 14, QColor(0, 64, 128));
      P.fillRect(4, 1, 8, 5, Qt::white);
      P.fillRect(9, 2, 2, 3, QColor(0, 64, 128));
      P.fillRect(3, 9, 10, 6, QColor(192, 192, 192));
      break;
    case 2302:  // run: a green triangle
      P.setRenderHint(QPainter::Antialiasing);
      P.setPen(QColor(0, 96, 0));
      P.setBrush(QColor(0, 176, 0));
      P.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
      break;
    case 2477:  // run to cursor: the triangle up to a text caret
      P.setRenderHint(QPainter::Antialiasing);
      P.setPen(QColor(0, 96, 0));
      P.setBrush(QColor(0, 176, 0));
      P.drawPolygon(QPolygon({QPoint(1, 3), QPoint(9, 8), QPoint(1, 13)}));
      P.fillRect(12, 2, 1, 13, GlyphInk);
      P.fillRect(10, 2, 5, 1, GlyphInk);
      P.fillRect(10, 14, 5, 1, GlyphInk);
      break;
    case 2303:  // step: an arrow bending down onto the next line
      P.fillRect(1, 3, 7, 2, GlyphGrey);
      P.fillRect(1, 12, 14, 2, GlyphGrey);
      P.setPen(QPen(QColor(0, 0, 160), 2));
      P.drawLine(10, 2, 10, 8);
      P.setBrush(QColor(0, 0, 160));
      P.drawPolygon(QPolygon({QPoint(7, 8), QPoint(13, 8), QPoint(10, 11)}));
      break;
    case 2304:  // stop: a red square
      P.fillRect(3, 3, 10, 10, QColor(192, 0, 0));
      P.setPen(QColor(96, 0, 0));
      P.drawRect(3, 3, 9, 9);
      break;
    case 2305:  // evaluate: a magnifying glass over "x"
      GlyphLetters(P, QStringLiteral("x"), false, true, false, QRect(0, 0, 8, 12));
      P.setPen(QPen(GlyphInk, 2));
      P.drawEllipse(6, 4, 6, 6);
      P.drawLine(11, 10, 15, 14);
      break;
    case 2476:  // toggle breakpoint: a red dot on a line
      P.fillRect(1, 7, 14, 2, GlyphGrey);
      P.setRenderHint(QPainter::Antialiasing);
      P.setPen(QColor(128, 0, 0));
      P.setBrush(QColor(220, 0, 0));
      P.drawEllipse(4, 4, 8, 8);
      break;
    case 2353:  // preview: a page under a magnifying glass
      GlyphPage(P, 1, 1, 10, 13);
      P.setPen(QPen(GlyphInk, 2));
      P.setBrush(QColor(200, 230, 255));
      P.drawEllipse(7, 6, 6, 6);
      P.drawLine(12, 11, 15, 14);
      break;
    case 2354:  // new report page
      GlyphPage(P, 1, 1, 10, 13);
      GlyphSign(P, true);
      break;
    case 2355:  // new dialog form: a small window
      P.fillRect(1, 2, 11, 10, QColor(192, 192, 192));
      P.fillRect(1, 2, 11, 3, QColor(0, 0, 160));
      P.setPen(GlyphInk);
      P.drawRect(1, 2, 10, 9);
      GlyphSign(P, true);
      break;
    case 2356:  // delete page
      GlyphPage(P, 1, 1, 10, 13);
      GlyphSign(P, false);
      break;
    case 2357:  // page settings: a page with its margins
      GlyphPage(P);
      P.setPen(QPen(GlyphGrey, 1, Qt::DotLine));
      P.drawRect(5, 5, 5, 7);
      break;
    case 2358:  // variables
      GlyphLetters(P, QStringLiteral("x="), false, true, false);
      break;
    case 2359:  // cut: scissors
      P.setRenderHint(QPainter::Antialiasing);
      P.setPen(QPen(GlyphInk, 1.5));
      P.drawLine(QPointF(4, 1), QPointF(10, 10));
      P.drawLine(QPointF(12, 1), QPointF(6, 10));
      P.setPen(QPen(QColor(192, 0, 0), 1.5));
      P.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
      P.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
      break;
    case 2360:  // copy: two pages
      GlyphPage(P, 1, 1, 9, 11);
      GlyphPage(P, 6, 4, 14, 14);
      break;
    case 2361:  // paste: a clipboard with a page
      P.fillRect(2, 2, 10, 13, QColor(128, 64, 0));
      P.fillRect(5, 1, 4, 3, QColor(192, 192, 192));
      GlyphPage(P, 7, 6, 15, 15);
      break;
    case 2363:  // undo
    case 2364:  // redo
      GlyphTurnArrow(P, HintId == 2364);
      break;
    case 2365:  // group
    case 2366:  // ungroup
      GlyphTwoBoxes(P, HintId == 2365);
      break;
    case 2367:  // show grid
      GlyphGridDots(P);
      break;
    case 2368:  // align to grid: a box whose corners sit on grid dots
      GlyphGridDots(P);
      P.setPen(QColor(0, 0, 160));
      P.drawRect(5, 5, 8, 8);
      break;
    case 2369:  // fit to grid: a box stretched out to the grid dots
      GlyphGridDots(P);
      P.fillRect(5, 5, 9, 9, QColor(0, 0, 160));
      P.fillRect(7, 7, 5, 5, Qt::white);
      break;
    default:
      return false;
  }
  return true;
}

// A 16 x 16 picture on a transparent ground drawn by Draw, or a null image
// when Draw has none for Id.
QImage GlyphImage(bool (*Draw)(QPainter&, int), int Id)
{
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const bool drawn = Draw(p, Id);
  p.end();
  return drawn ? image : QImage();
}

}  // namespace

QImage vlxFormatGlyph(int Tag)
{
  return GlyphImage(DrawFormatGlyph, Tag);
}

QImage vlxCommandGlyph(int HintId)
{
  return GlyphImage(DrawCommandGlyph, HintId);
}

}  // namespace velmora
