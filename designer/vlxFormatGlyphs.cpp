#include "designer/vlxFormatGlyphs.h"

#include <QFont>
#include <QPainter>
#include <QPen>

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

}  // namespace

QImage vlxFormatGlyph(int Tag)
{
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  switch (Tag) {
    case 2:
      GlyphLetters(p, QStringLiteral("B"), true, false, false);
      break;
    case 3:
      GlyphLetters(p, QStringLiteral("I"), false, true, false);
      break;
    case 4:
      GlyphLetters(p, QStringLiteral("U"), false, false, true);
      break;
    case 5:  // font colour: a letter over a bar of colour
      GlyphLetters(p, QStringLiteral("A"), true, false, false, QRect(0, 0, 16, 12));
      p.fillRect(2, 12, 12, 3, QColor(192, 0, 0));
      break;
    case 100:  // highlight: letters on a marked ground
      p.fillRect(1, 3, 14, 10, QColor(255, 230, 0));
      GlyphLetters(p, QStringLiteral("ab"), false, false, false, QRect(0, 1, 16, 14));
      break;
    case 30: {  // rotation: letters turned a quarter
      p.translate(8, 8);
      p.rotate(-90);
      GlyphLetters(p, QStringLiteral("ab"), false, false, false, QRect(-8, -8, 16, 16));
      break;
    }
    case 7:
    case 8:
    case 9:
    case 10:
      GlyphHorizontalAlign(p, Tag);
      break;
    case 11:
    case 12:
    case 13:
      GlyphVerticalAlign(p, Tag);
      break;
    case 43:  // the font dialog
      GlyphLetters(p, QStringLiteral("Aa"), false, false, false);
      break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
      GlyphFrameLines(p, Tag);
      break;
    case 32:  // shadow: a box with a darker box behind it
      p.fillRect(5, 5, 10, 10, GlyphGrey);
      p.fillRect(1, 1, 10, 10, Qt::white);
      p.setPen(GlyphInk);
      p.drawRect(1, 1, 10, 10);
      break;
    case 26:  // background colour: a filled box
      p.fillRect(2, 2, 12, 12, QColor(255, 230, 0));
      p.setPen(GlyphInk);
      p.drawRect(2, 2, 11, 11);
      break;
    case 27:  // frame colour: a box drawn in colour
      p.setPen(QPen(QColor(192, 0, 0), 2));
      p.drawRect(3, 3, 10, 10);
      break;
    case 28:  // frame style: solid, dashed and dotted lines
      p.fillRect(1, 3, 14, 2, GlyphInk);
      for (int x = 1; x < 15; x += 5)
        p.fillRect(x, 8, 3, 2, GlyphInk);
      for (int x = 1; x < 15; x += 3)
        p.fillRect(x, 13, 1, 1, GlyphInk);
      break;
    default:
      p.end();
      return QImage();
  }
  p.end();
  return image;
}

}  // namespace velmora
