// The page content of views: the dispatch by kind, memo text, pictures,
// check boxes and link annotations.
#include <QUrl>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "core/vlxXML.h"
#include "export/pdf/vlxExportPDF.h"
#include "export/pdf/vlxPDFCanvas.h"
#include "export/pdf/vlxPDFFont.h"
#include "objects/checkbox/vlxCheckBox.h"
#include "platform/base/StringList.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

QByteArray R(double v)
{
  return vlxPDFReal(v);
}

// Appends to a content stream without temporaries: reals in PDF syntax,
// texts as they are. Integers must be formatted by the caller. The pieces
// gather in a buffer of its own and go into the stream in one append when
// it fills, at Flush and at the end; Flush before writing to the stream
// directly.
class TContentOut {
 public:
  explicit TContentOut(QByteArray& Out) : FOut(Out) {}
  ~TContentOut() { Flush(); }
  TContentOut(const TContentOut&) = delete;
  TContentOut& operator=(const TContentOut&) = delete;

  TContentOut& operator<<(double Value)
  {
    char buffer[32];
    char* end = buffer + sizeof buffer;
    // The text ends at the buffer's end, so its length is end - p. A null result means the value
    // has to be written by vlxPDFAppendReal, and the gathered bytes go out first to keep the
    // order.
    if (const char* p = vlxPDFRealText(Value, end)) {
      Put(p, end - p);
    } else {
      Flush();
      vlxPDFAppendReal(FOut, Value);
    }
    return *this;
  }
  // An int would otherwise turn into a double without notice; this makes such a call fail to
  // compile and points the caller to Int.
  TContentOut& operator<<(int) = delete;
  // An integer in decimal, as QByteArray::number writes it.
  TContentOut& Int(int Value)
  {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room. It
    // writes no terminating zero, hence the explicit length.
    char buffer[16];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, Value).ptr;
    Put(buffer, end - buffer);
    return *this;
  }
  TContentOut& operator<<(const char* Text)
  {
    Put(Text, qsizetype(std::strlen(Text)));
    return *this;
  }
  TContentOut& operator<<(const QByteArray& Text)
  {
    Put(Text.constData(), Text.size());
    return *this;
  }
  // Glyph ids as a hexadecimal string operand.
  TContentOut& Glyphs(const QList<std::uint16_t>& Glyphs)
  {
    // Four hex digits for a glyph and the two angle brackets: 127 glyphs need 510 bytes and still
    // fit the buffer, 128 need 514 and go straight to the stream.
    const qsizetype size = Glyphs.size() * 4 + 2;
    if (FSize + size > qsizetype(sizeof FBuffer)) {
      Flush();
      if (size > qsizetype(sizeof FBuffer)) {
        TvlxPDFFont::AppendHexGlyphs(FOut, Glyphs);
        return *this;
      }
    }
    FSize = TvlxPDFFont::WriteHexGlyphs(FBuffer + FSize, Glyphs) - FBuffer;
    return *this;
  }
  void Flush()
  {
    if (FSize == 0) return;
    FOut.append(FBuffer, FSize);
    FSize = 0;
  }

 private:
  void Put(const char* Text, qsizetype Size)
  {
    // Bytes gathered earlier go out before a piece that does not fit, so the stream keeps the
    // order of the calls. A piece larger than the whole buffer skips it.
    if (FSize + Size > qsizetype(sizeof FBuffer)) {
      Flush();
      if (Size > qsizetype(sizeof FBuffer)) {
        FOut.append(Text, Size);
        return;
      }
    }
    std::memcpy(FBuffer + FSize, Text, size_t(Size));
    FSize += Size;
  }

  QByteArray& FOut;
  qsizetype FSize = 0;
  char FBuffer[512];
};

// Memo text takes the text-layout lock and then this one, and gives them
// back in the same order.
std::mutex& MemoTextLock()
{
  // One lock for the whole process, not one for each export, as the static is shared by all
  // callers.
  static std::mutex lock;
  return lock;
}

// RenderMemo holds both locks from before FMemoTexts.Get to its end, because it goes on reading
// and measuring the returned lines. The fixed order of taking them keeps two threads from each
// holding one and waiting for the other.
class TMemoTextLocks {
 public:
  TMemoTextLocks()
  {
    TvlxDrawText::Lock();
    MemoTextLock().lock();
  }
  ~TMemoTextLocks()
  {
    TvlxDrawText::Unlock();
    MemoTextLock().unlock();
  }
  TMemoTextLocks(const TMemoTextLocks&) = delete;
  TMemoTextLocks& operator=(const TMemoTextLocks&) = delete;
};

bool Exchanged(int Angle)
{
  // True when the text runs closer to vertical than to level, with 45 and 135 counted as vertical;
  // width and height then change places. Expects an angle from 0 to 359: 90 gives true, 200 false.
  return (Angle >= 45 && Angle <= 135) || (Angle >= 225 && Angle <= 315);
}

// A link target as the bytes of a PDF string: printable ASCII as it is;
// anything else percent-encoded as UTF-8, so the address stays a valid
// 7-bit URI. The writer escapes and encrypts the bytes.
QByteArray LinkBytes(const QString& Url)
{
  QByteArray out;
  const QByteArray utf8 = Url.toUtf8();
  for (char ch : utf8) {
    // Unsigned, so that bytes from 128 up do not turn negative: the two UTF-8 bytes of é become
    // %C3%A9. A percent sign is printable and stays, so an address that is already encoded is not
    // encoded twice.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c <= 126)
      out += ch;
    else
      out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
  }
  return out;
}

}  // namespace

QByteArray TvlxPDFExport::LinkRect(const TvlxView& View)
{
  const double L = View.AbsLeft(), T = View.AbsTop();
  // Lower left corner, then upper right: the view's bottom edge has the smaller PDF y and comes
  // first.
  return R(FPainter.X(L)) + " " + R(FPainter.Y(T + View.Height())) + " " + R(FPainter.X(L + View.Width())) +
         " " + R(FPainter.Y(T));
}

void TvlxPDFExport::AddLink(TvlxView& View)
{
  const QString url = View.URL();
  if (url.isEmpty()) return;
  TvlxPDFAnnot annot;
  annot.Rect = LinkRect(View);
  if (url.startsWith(u'#')) {
    TvlxCustomPreviewPages* pages = Report ? Report->PreviewPages() : nullptr;
    // The anchor's name is what follows the #. Without a report, its preview pages or the anchor
    // the view gets no link and is still drawn.
    TvlxXMLItem* anchor = pages ? pages->FindAnchor(url.mid(1)) : nullptr;
    if (!anchor) return;
    bool ok = false;
    const int page = anchor->GetProp(QStringLiteral("page")).toInt(&ok);
    if (!ok) return;
    // The number a page has in the report need not be its place in the PDF, as only some pages may
    // be exported; a negative position means it was not written.
    const int position = WrittenPosition(page);
    if (position < 0) return;  // the anchor's page is not exported
    annot.DestPage = position;
    annot.DestY = vlxRound(FPainter.Y(anchor->GetProp(QStringLiteral("top")).toDouble()));
  } else if (url.startsWith(u'@')) {
    bool ok = false;
    const int page = url.mid(1).trimmed().toInt(&ok);
    if (!ok || page < 1) return;  // not a page number
    // Page numbers after @ count from 1 and WrittenPosition from 0: "@5" looks up page 4.
    const int position = WrittenPosition(page - 1);
    if (position < 0) return;
    annot.DestPage = position;
    annot.DestY = vlxRound(FPainter.Y(0));
  } else if (UIServices::IsLinkUrlAllowed(url)) {
    annot.Hyperlink = LinkBytes(url);
  } else {
    return;  // the preview's rule: no other scheme (javascript:, file:) becomes a link
  }
  FWriter->AddAnnotation(std::move(annot));
}

void TvlxPDFExport::RenderView(TvlxView& View)
{
  // Links are added before the choice of drawing, so a view that draws nothing, such as one
  // without width, still gets its link.
  AddLink(View);
  QByteArray& content = FWriter->Content();
  // Kinds told by the class registry: dynamic_cast compares type names on
  // the way, and this runs for every object of every page.
  const auto is = [&View](TClass Class) { return View.InheritsFrom(Class); };
  if (is(TvlxCustomMemoView::StaticClass())) {
    auto* memo = static_cast<TvlxCustomMemoView*>(&View);
    // Only memos with a solid or clear brush and no HTML to interpret are written as text. The
    // others fall through the chain to RenderPicture. The search for "<" keeps memos that allow
    // tags but contain none as text.
    const bool plain = memo->BrushStyle() == bsSolid || memo->BrushStyle() == bsClear;
    const bool html = memo->AllowHTMLTags() && FHTMLTags && memo->Text().contains(u'<');
    if (plain && !html) {
      RenderMemo(*memo);
      return;
    }
  } else if (is(TvlxCustomLineView::StaticClass())) {
    content += FPainter.Line(static_cast<TvlxCustomLineView&>(View));
    return;
  } else if (is(TvlxShapeView::StaticClass())) {
    content += FPainter.Shape(static_cast<TvlxShapeView&>(View));
    return;
  } else if (is(TvlxCheckBoxView::StaticClass())) {
    content += FPainter.CheckBox(static_cast<TvlxCheckBoxView&>(View));
    return;
  }
  // Tested after the vector kinds, so it only holds back a background that would be drawn as a
  // picture.
  if (View.Name() == QStringLiteral("_pagebackground") && !FBackground) return;
  RenderPicture(View);
}

// Draws in a fixed order: clip, shadow, fill, frame, rotation, ruled lines, text. Everything lies
// between q and Q, so the clip, the matrix, the font and the character spacing end with the memo.
// Text goes through the buffered o and some parts straight to out; o must be flushed before each
// direct write, or the operators change places.
void TvlxPDFExport::RenderMemo(TvlxCustomMemoView& Memo)
{
  QByteArray& out = FWriter->Content();
  TContentOut o(out);
  TvlxPDFPainter& p = FPainter;
  const TvlxFrame& frame = *Memo.Frame();
  const double L = Memo.AbsLeft(), T = Memo.AbsTop(), W = Memo.Width(), H = Memo.Height();
  const double FW = frame.Width(), SW = frame.ShadowWidth();
  const double C = W - SW, D = H - SW;  // the text area leaves the shadow out

  // Clips to the memo widened by the frame width on all sides: the lower left corner first, then
  // width and height in points.
  o << "q\r\n"
    << p.X(L - FW) << " " << p.Y(T + H + FW) << " " << (2 * FW + W) * 0.75 << " " << (2 * FW + H) * 0.75
    << " re\r\nW\r\nn\r\n";

  double areaW = W, areaH = H;
  if (frame.DropShadow()) {
    // The shadow is two strips, one SW wide at the right and one SW high at the bottom, both
    // starting SW in from the top or left. The fill and the frame then shrink to the area they
    // leave.
    o.Flush();
    areaW = C;
    areaH = D;
    const QByteArray s = p.PdfColor(frame.ShadowColor());
    out += s + " rg\r\n" + s + " RG\r\n";
    out += R(p.X(L + C)) + " " + R(p.Y(T + D + SW)) + " " + R(SW * 0.75) + " " + R(D * 0.75) + " re\r\nB\r\n";
    out +=
        R(p.X(L + SW)) + " " + R(p.Y(T + D + SW)) + " " + R(C * 0.75) + " " + R(SW * 0.75) + " re\r\nB\r\n";
  }

  TMemoTextLocks locks;
  // The highlight's font and colour stand in for the memo's, for this
  // drawing only.
  TFont* font = Memo.Font();
  TColor color = Memo.Color();
  if (TvlxHighlight* highlight = Memo.Highlight(); highlight && highlight->Active() && highlight->Font()) {
    font = highlight->Font();
    color = highlight->Color();
  }

  // The layout works in whole pixels inside the frame: with a width of 3, a left side moves the
  // edge in by 1 and a right side by 2.
  TRect rect{vlxRound(L), vlxRound(T), vlxRound(L + W), vlxRound(T + H)};
  const TvlxFrameTypes sides = frame.Typ();
  if (sides.Contains(ftLeft)) rect.Left += vlxRound((FW - 1) / 2);
  if (sides.Contains(ftTop)) rect.Top += vlxRound((FW - 1) / 2);
  if (sides.Contains(ftRight)) rect.Right -= vlxRound(FW / 2);
  if (sides.Contains(ftBottom)) rect.Bottom -= vlxRound(FW / 2);
  const int gx = vlxRound(Memo.GapX()), gy = vlxRound(Memo.GapY());
  rect = TRect{rect.Left + gx, rect.Top + gy, rect.Right - gx + 1, rect.Bottom - gy + 1};
  // The reference is valid until the next Get, so a second text must not be fetched while this one
  // is being drawn.
  TvlxPDFMemoText& text = FMemoTexts.Get(Memo, *font, rect, *FWriter);
  const double lh = text.TextHeight + Memo.LineSpacing();

  if (color != clNone)
    o << p.PdfColor(color) << " rg\r\n"
      << p.X(L) << " " << p.Y(T + areaH) << " " << areaW * 0.75 << " " << areaH * 0.75 << " re\r\nf\r\n";
  // The frame and the fill are written before the rotation matrix, so they stay upright and only
  // what follows is turned.
  o << p.Frame(frame, L, T, areaW, areaH);

  // The remainder keeps the sign of a negative angle; adding 360 brings -90 to 270.
  const int angle = ((Memo.Rotation() % 360) + 360) % 360;
  if (angle > 0) {
    o.Flush();
    const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
    double cx, cy;
    if (angle == 90 || angle == 180 || angle == 270) {
      cx = p.X(L + W / 2);
      cy = p.Y(T + H / 2);
    } else {
      // For other angles the centre is half the extent of the turned text box from the memo's
      // corner. With W = 200, H = 100 and 30 degrees that is (173.2 + 50) / 2 = 111.6 across and
      // (100 + 86.6) / 2 = 93.3 down.
      const double v = Exchanged(angle) ? H : W, w = Exchanged(angle) ? W : H;
      cx = p.X(L + (v * c + w * s) / 2);
      cy = p.Y(T + (v * s + w * c) / 2);
    }
    // Moves the origin to the centre and turns the axes, so text positions below are measured from
    // the middle of the memo.
    out += R(c) + " " + R(s) + " " + R(-s) + " " + R(c) + " " + R(cx) + " " + R(cy) + " cm\r\n";
  }

  if (Memo.Underlines() && lh > 0) {
    o.Flush();
    // Only the rules that can meet the page: on it, or with a rotation
    // within the page's reach of the turning point.
    const double PW = FWriter->PageWidth(), PH = FWriter->PageHeight();
    // The line width alone without rotation, so that a rule half over the edge still counts.
    const double reach =
        FW * 0.75 + (angle == 0 ? 0 : std::hypot(PW, PH) + std::hypot(p.X(L + W / 2), p.Y(T + H / 2)));
    const double base = T + Memo.GapY() + 1;
    // p.Y falls as y grows: the page's bottom edge gives the first rule.
    const double first = std::max(1.0, std::ceil((p.Y(0) - reach - PH - base * 0.75) / (lh * 0.75)));
    // Rules from first to last have a PDF y between -reach and PH + reach. The memo's height
    // limits them too: 100 pixels at a line height of 16 give at most 6. A very tall memo thus
    // costs no more than the rules near the page.
    const double last =
        std::min(std::trunc(H / lh), std::floor((p.Y(0) + reach - base * 0.75) / (lh * 0.75)));
    for (double k = first; k <= last; ++k) {
      const QByteArray y = R(p.Y(base + k * lh));
      out += p.PdfColor(frame.Color()) + " RG\r\n" + R(FW * 0.75) + " w\r\n" + R(p.X(L)) + " " + y +
             " m\r\n" + R(p.X(L + areaW)) + " " + y + " l\r\nS\r\n";
    }
  }

  const int n = int(text.Lines.size());
  // With no lines text.Font is null, so it must not be used outside this block.
  if (n > 0) {
    const TFontStyles style = font->Style();
    const bool bold = style.Contains(fsBold), italic = style.Contains(fsItalic);
    TvlxPDFFont& pdfFont = *text.Font;
    const bool fakeBold = text.Simulated && bold, fakeItalic = text.Simulated && italic;
    const int size = font->Size();
    o << pdfFont.Name << " ";
    o.Int(size) << " Tf\r\n";
    // A font colour of clNone is written as black.
    const TColor textColor = font->Color() == clNone ? TColor(0) : font->Color();
    o << p.PdfColor(textColor) << " rg\r\n";
    const double cs = Memo.CharSpacing() * 0.75;
    if (cs != 0) o << cs << " Tc\r\n";

    const TvlxHAlign hAlign = Memo.HAlign();
    const TvlxVAlign vAlign = Memo.VAlign();
    const bool lined = style.Contains(fsUnderline) || style.Contains(fsStrikeOut);
    // The drawn width is needed only to align right or centre and to know how long an underline or
    // strikeout is, so plain left-aligned text is never measured.
    const bool measure = hAlign == haRight || hAlign == haCenter || lined;
    const double z = hAlign == haRight ? cs : 0;
    // The selected font outlasts ET, so it is tracked across runs and lines, and Tf is written
    // only when a run changes it.
    const TvlxPDFFont* selected = &pdfFont;
    for (int i = 0; i < n; ++i) {
      TvlxPDFMemoLine& line = text.Lines[size_t(i)];
      // An empty paragraph is skipped but still counts in i and n, so the lines after it keep
      // their places.
      if (!line.Drawn) continue;
      const double P = i == 0 ? Memo.ParagraphGap() : 0;
      const std::vector<TvlxPDFGlyphRun>& runs = line.Runs;
      const double lw = measure ? line.Width(size, cs) : 0;
      double x, y;
      if (angle == 0) {
        const double aw = C - 2 * Memo.GapX() - P;
        const double ax = L + Memo.GapX() + size * 0.01 + Memo.GapX() / 2 + P;
        const double left = hAlign == haRight ? ax + aw - lw : hAlign == haCenter ? ax + (aw - lw) / 2 : ax;
        x = p.X(left) + z;
        const double ah = D - 2 * Memo.GapY();
        const double ay = T + Memo.GapY() - size * 0.1;
        // Counts lines from the edge they are aligned to. Centred with ah = 100, two lines of 20
        // start 30 below ay and have their bases at 50 and 70; at the bottom the last line's base
        // is at ay + ah.
        const double base = vAlign == vaBottom   ? ay + ah - (n - i - 1) * lh
                            : vAlign == vaCenter ? ay + (ah - n * lh) / 2 + (i + 1) * lh
                                                 : ay + (i + 1) * lh;
        y = p.Y(base);
      } else {
        const double v = Exchanged(angle) ? D : C, w = Exchanged(angle) ? C : D;
        // Coordinates around the turned origin in points, with v the length along the text and w
        // across it; centred text starts half its width to the left of zero.
        x = (hAlign == haRight ? v / 2 - lw : hAlign == haCenter ? -lw / 2 : -v / 2) * 0.75 + z;
        y = size * 0.4 - 0.75 * (vAlign == vaBottom   ? w / 2 - (n - i - 1) * lh
                                 : vAlign == vaCenter ? -n * lh / 2 + (i + 1) * lh
                                                      : (i + 1) * lh - w / 2);
      }
      o << "BT\r\n" << x << " " << y << " Td\r\n";
      // Slants the glyphs by a third of their height, about 18 degrees. Tm replaces the position
      // set by Td, so x and y are given again.
      if (fakeItalic) o << "1 0 0.3333 1 " << x << " " << y << " Tm\r\n";
      // Simulated bold fills the glyphs and strokes their outlines too, with a pen of 1/35 of the
      // size: 0.4 points at size 14. The mode is put back after ET.
      if (fakeBold) o << "2 Tr " << size / 35.0 << " w " << p.PdfColor(textColor) << " RG\r\n";
      for (const TvlxPDFGlyphRun& run : runs) {
        if (run.Font != selected) {
          o << run.Font->Name << " ";
          o.Int(size) << " Tf\r\n";
          selected = run.Font;
        }
        o.Glyphs(run.Glyphs) << " Tj\r\n";
      }
      o << "ET\r\n";
      if (fakeBold) o << "0 Tr\r\n";
      // The rules below go straight to the stream and have to follow the text just gathered.
      if (lined) o.Flush();
      if (style.Contains(fsUnderline)) {
        // At size 10 the underline is 0.8 points thick and 1.2 below the base line. It starts at
        // the text's own x and y, so it turns with a rotated memo.
        const QByteArray ly = R(y - size * 0.12);
        out += p.PdfColor(font->Color()) + " RG\r\n" + R(size * 0.08) + " w\r\n" + R(x) + " " + ly +
               " m\r\n" + R(x + lw * 0.75) + " " + ly + " l\r\nS\r\n";
      }
      if (style.Contains(fsStrikeOut)) {
        const QByteArray ly = R(y + size * 0.28);
        out += p.PdfColor(font->Color()) + " RG\r\n" + R(size * 0.08) + " w\r\n" + R(x) + " " + ly +
               " m\r\n" + R(x + lw * 0.75) + " " + ly + " l\r\nS\r\n";
      }
    }
  }
  o << "Q\r\n";
  o.Flush();
}

bool TvlxPDFExport::DrawsAsVectors(const TvlxView& View)
{
  // Goes by the exact class name, so a view class with another name is drawn as a picture even if
  // it derives from one of these.
  const QString name = View.ClassName();
  return name == QStringLiteral("TvlxBarCodeView") || name == QStringLiteral("TvlxRichView");
}

void TvlxPDFExport::ListDrawingError(TvlxView& View, const std::exception& Error)
{
  const QString text = QStringLiteral("%1: %2").arg(View.Name(), QString::fromUtf8(Error.what()));
  // The view's own report is preferred to the export's. Errors of the export takes the text only
  // when the chosen report is missing or has no list; with neither, the text is dropped.
  TvlxReport* report = View.Report() ? View.Report() : Report;
  if (report && report->Errors())
    report->Errors()->Add(text);
  else if (Errors)
    Errors->Add(text);
}

void TvlxPDFExport::RenderVectors(TvlxView& View)
{
  if (View.Width() <= 0 || View.Height() <= 0) return;
  TvlxFrame& frame = *View.Frame();
  TvlxFrame saved;
  saved.Assign(&frame);
  // The view draws without its frame, which follows as vectors once its widths are back. The view
  // is shared with the report, so the saved frame has to be restored on the error path too.
  if (frame.Width() > 0) frame.SetWidth(0);
  // Device pixels of a quarter of a report pixel keep bars and glyphs
  // where the preview puts them at any zoom.
  constexpr double kScale = 4;
  QByteArray& out = FWriter->Content();
  out += "q\r\n";
  {
    // The canvas covers the page in quarter pixels: 595 points across are 595 / 0.75 * 4 = 3173.
    // Its block ends before Q is written, so the canvas is gone by then.
    TvlxPDFCanvas canvas(*FWriter, FPainter, kScale, vlxRound(FWriter->PageWidth() / 0.75 * kScale),
                         vlxRound(FWriter->PageHeight() / 0.75 * kScale));
    try {
      View.Draw(&canvas, kScale, kScale, 0, 0);
    } catch (const std::exception& e) {
      // Catching here lets Q and the frame's restoration run after a failed drawing, which keeps
      // the content stream balanced.
      ListDrawingError(View, e);
    }
  }
  out += "Q\r\n";
  frame.Assign(&saved);
  out += FPainter.Frame(frame, View.AbsLeft(), View.AbsTop(), View.Width(), View.Height());
}

void TvlxPDFExport::RenderPicture(TvlxView& View)
{
  if (DrawsAsVectors(View)) {
    RenderVectors(View);
    return;
  }
  const double L = View.AbsLeft(), T = View.AbsTop(), W = View.Width(), H = View.Height();
  // A view without area has no picture to encode and is left out.
  if (W <= 0 || H <= 0) return;
  TvlxFrame& frame = *View.Frame();
  // The frame is drawn as vectors over the picture, not into it; the whole
  // frame is put back afterwards (each side keeps its own width).
  TvlxFrame saved;
  saved.Assign(&frame);
  const bool framed = frame.Width() > 0;
  if (framed) frame.SetWidth(0);

  const TvlxRect bounds = View.GetRealBounds();
  const double rw = bounds.Right - bounds.Left, rh = bounds.Bottom - bounds.Top;
  // How far the real bounds reach out before the view's left or top edge. A view from 100 to 200
  // with bounds 80 to 200 gives 20; with bounds 90 to 210 the excess is split and gives 10; with
  // the same start it is 0.
  const auto excess = [](double real, double size, double start, double end, double viewStart,
                         double viewEnd) {
    if (real == size || start == viewStart) return 0.0;
    return end == viewEnd ? real - size : (real - size) / 2;
  };
  const double dx = excess(rw, W, bounds.Left, bounds.Right, L, L + W);
  const double dy = excess(rh, H, bounds.Top, bounds.Bottom, T, T + H);
  const bool plainBrush = View.BrushStyle() == bsSolid || View.BrushStyle() == bsClear;
  const bool isMemo = dynamic_cast<TvlxCustomMemoView*>(&View) != nullptr;
  const bool barcode = View.ClassName() == QStringLiteral("TvlxBarCodeView");
  // Memos, and other views when optimized for print, are drawn at three times the screen's 96
  // pixels per inch, 288, but only with a solid or clear brush.
  double s = (FPrintOptimized || isMemo) && plainBrush ? 3 : 1;
  double t = 0;
  if (barcode && !FPrintOptimized) {
    s = 2;
    t = 2;
  }

  QByteArray jpeg;
  int jw = 0, jh = 0;
  {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    // The bitmap is one report pixel larger each way: 100 pixels at scale 3 make 303.
    bitmap.SetSize(vlxRound(s * rw) + int(s), vlxRound(s * rh) + int(s));
    try {
      // The offsets bring the upper left corner of the real bounds, not of the view, to the
      // bitmap's origin.
      View.Draw(bitmap.Canvas(), s, s, t - vlxRound((L - dx) * s), -vlxRound((T - dy) * s));
    } catch (const std::exception& e) {
      // The picture keeps what was drawn; the error is listed, not lost.
      ListDrawingError(View, e);
    }
    TJPEGImage image;
    // The image dictionary declares three components, so every picture is
    // encoded in colour; line art gets the higher quality.
    const bool lineArt =
        barcode || dynamic_cast<TvlxCustomLineView*>(&View) || dynamic_cast<TvlxShapeView*>(&View);
    image.SetCompressionQuality(lineArt ? 95 : 90);
    image.Assign(&bitmap);
    jpeg = image.SaveToData();
    jw = image.Width();
    jh = image.Height();
  }
  const int index = FWriter->AddPicture(jpeg, jw, jh);

  QByteArray& out = FWriter->Content();
  // PDF draws an image into a unit square, so the matrix stretches it to the size in points and
  // puts its lower left corner at the bottom of the real bounds.
  out += "q\r\n" + R(rw * 0.75) + " 0 0 " + R(rh * 0.75) + " " + R(FPainter.X(L - dx)) + " " +
         R(FPainter.Y(T - dy + rh)) + " cm\r\n";
  out += "/Im" + QByteArray::number(index) + " Do\r\nQ\r\n";
  // The widths must be back before Frame reads them, or the sides would be drawn with the 0 set
  // above.
  frame.Assign(&saved);
  out += FPainter.Frame(frame, L, T, W, H);
}

}  // namespace velmora
