/*
 * Turns barcodes into pictures and pictures back into text, so that a test can compare what was
 * asked for with what an outside decoder reads. The two renderers draw on a white bitmap and
 * return its image, SavePng puts such an image on disk, and the decode functions pass the
 * resulting path to external programs and trim their output. ModuleRow needs no picture: it
 * expands encoded data straight into a string of modules.
 */
#include "BarcodeTestSupport.h"

#include <QDir>

#include "core/vlxUtils.h"
#include "objects/barcode/vlxBarcod.h"
#include "objects/barcode/vlxBarcode.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

namespace velmora::test {

QImage RenderBarcode(TvlxBarcode& Barcode, int PixelsPerModule, int BarHeight, int Quiet)
{
  const int w = Barcode.GetWidth();
  const int s = PixelsPerModule;
  // A font height is negative when it gives the character height, so subtracting it adds: -12
  // makes a text band of 14 modules.
  const int textHeight = 2 - Barcode.Font()->Height();
  TBitmap bitmap;
  bitmap.SetSize((w + 2 * Quiet) * s, (BarHeight + textHeight + 2 * Quiet) * s);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  Barcode.DrawBarcode(bitmap.Canvas(),
                      TRect{Quiet * s, Quiet * s, (Quiet + w) * s, (Quiet + BarHeight + textHeight) * s},
                      true);
  return bitmap.Image();
}

QImage RenderView(TvlxBarCodeView& View, double Scale, int Margin)
{
  // Fitting can change the size and, with right or centre alignment, the left edge, so the bounds
  // are read only afterwards.
  View.FitToContent();
  const TvlxRect r = View.GetRealBounds();
  TBitmap bitmap;
  bitmap.SetSize(vlxRound((r.Right - r.Left) * Scale) + 2 * Margin,
                 vlxRound((r.Bottom - r.Top) * Scale) + 2 * Margin);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  // The offset cancels the scaled position: with Left 20, scale 2 and margin 40 it is 0, and the
  // left edge lands on pixel 40.
  View.Draw(bitmap.Canvas(), Scale, Scale, Margin - r.Left * Scale, Margin - r.Top * Scale);
  return bitmap.Image();
}

QString SavePng(const QImage& Image, const QString& Name)
{
  const QString folder = QDir::current().filePath(QStringLiteral("artefacts/barcodes"));
  QDir().mkpath(folder);
  const QString path = folder + u'/' + Name + QStringLiteral(".png");
  Image.save(path, "PNG");
  return path;
}

QString ZbarDecode(const QString& Path, const QStringList& ExtraArgs)
{
  const ToolResult r =
      runTool(QStringLiteral("zbarimg"), QStringList{"--raw", "-q"} + ExtraArgs + QStringList{Path});
  QString out = QString::fromUtf8(r.out);
  // zbarimg ends its output with a newline. Only those at the end go; the ones between several
  // symbols stay.
  while (out.endsWith(u'\n'))
    out.chop(1);
  return out;
}

QString ZxingDecode(const QString& Path, QString* Format)
{
  // Debian's module lives with Debian's interpreter; the python3 on the
  // path may be another one.
  static const char* const script = R"(
import sys, zxingcpp
from PIL import Image
r = zxingcpp.read_barcode(Image.open(sys.argv[1]))
if r is None or not r.valid:
    print("none")
else:
    sys.stdout.buffer.write((r.format.name + "\n").encode())
    sys.stdout.buffer.write(r.text.encode("utf-8"))
)";
  for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
    const ToolResult r = runTool(python, {QStringLiteral("-c"), QString::fromLatin1(script), Path});
    // A missing module makes the script exit with an error, which moves on to the next
    // interpreter.
    if (r.exitCode != 0) continue;
    const QString out = QString::fromUtf8(r.out);
    const qsizetype nl = out.indexOf(u'\n');
    if (nl < 0) {
      if (Format) *Format = QStringLiteral("none");
      return QString();
    }
    // The script's "none" also ends with a newline, so an unread picture comes through here:
    // Format becomes "none" and the text after the newline is empty.
    if (Format) *Format = out.left(nl);
    return out.mid(nl + 1);
  }
  if (Format) *Format = QStringLiteral("unavailable");
  return QString();
}

QString ModuleRow(TvlxBarcode& Barcode, const QString& Data)
{
  QString row;
  for (QChar c : Data) {
    int width;
    TvlxBarLineType type;
    Barcode.OneBarProps(c, width, type);
    row += QString(width, type == white ? u'0' : type == black ? u'1' : u'h');
  }
  return row;
}

}  // namespace velmora::test
