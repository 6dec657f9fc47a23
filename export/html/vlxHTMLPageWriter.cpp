/*
 * Turns a grid of export objects into an HTML document: a head with the style sheet, then a table
 * for each page. TvlxHTMLOutput gathers UTF-8 bytes and passes them to its sink in large blocks;
 * TvlxHTMLPageWriter decides what is written. WriteHead starts the first table, WriteRows closes
 * it at a page break and starts the next, and WriteEnd closes one still open, so the open-table
 * flag and the page counter carry over between these calls and between the parts of a paged
 * matrix.
 */
#include "export/html/vlxHTMLPageWriter.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "core/vlxDrawText.h"
#include "core/vlxUtils.h"
#include "export/html/vlxExportHTML.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxExportPagedMatrix.h"
#include "export/vlxImageConverter.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// 65536 bytes: the fill level at which the buffer goes to the sink, and the block size for
// CopyFrom.
constexpr qsizetype FlushSize = 1 << 16;

QString Number(Extended Value)
{
  return QString::number(RoundHalfEven(Value));
}

// A font name in a style sheet: as it is when it is a plain name, else as
// a CSS string whose every other character is escaped (so no name can end
// the declaration, the rule or the style element).
QString CSSFontFamily(const QString& Name)
{
  // An unquoted CSS name cannot start with a digit, so a name like 8514oem takes the quoted form,
  // as does an empty one. The empty test comes first because at(0) needs a character.
  bool plain = !Name.isEmpty() && Name.at(0).isLetter() && Name.at(0).unicode() < 128;
  for (QChar c : Name)
    plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_');
  if (plain) return Name;
  QString quoted = QStringLiteral("\"");
  for (QChar c : Name) {
    // The blank after an escape ends its hexadecimal digits. Without it, the 2 in "(2)" would be
    // read as part of the code; with it the text becomes \28 2\29 and a blank.
    if (c.unicode() < 128 && (c.isLetterOrNumber() || c == u' '))
      quoted += c;
    else
      quoted += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
  }
  return quoted + u'"';
}

const char* HAlignName(TvlxHAlign Align)
{
  switch (Align) {
    case haRight:
      return "Right";
    case haCenter:
      return "Center";
    case haBlock:
      return "Justify";
    case haLeft:
      break;
  }
  return "Left";
}

const char* VAlignName(TvlxVAlign Align)
{
  switch (Align) {
    case vaBottom:
      return "Bottom";
    case vaCenter:
      return "Middle";
    case vaTop:
      break;
  }
  return "Top";
}

// The CSS image of a gradient cell: from the style's colour at the
// object's start (its edges for the centred and round styles) to the end
// colour at its end (its middle).
QString GradientImage(const TvlxIEMStyle& S)
{
  const QString begin = vlxColorToHexRGB(S.Color), end = vlxColorToHexRGB(S.Gradient->End);
  switch (S.Gradient->Style) {
    case 1:  // vertical
      return QStringLiteral("linear-gradient(to bottom, %1, %2)").arg(begin, end);
    case 2:  // elliptic
      // CSS draws a radial gradient from the centre outwards, so the end colour has to come first
      // here and in the next case.
      return QStringLiteral("radial-gradient(ellipse farthest-side, %2, %1)").arg(begin, end);
    case 3:  // rectangle
      return QStringLiteral("radial-gradient(closest-side, %2, %1)").arg(begin, end);
    case 4:  // vertical centre
      return QStringLiteral("linear-gradient(to bottom, %1, %2, %1)").arg(begin, end);
    case 5:  // horizontal centre
      return QStringLiteral("linear-gradient(to right, %1, %2, %1)").arg(begin, end);
    default:  // horizontal
      return QStringLiteral("linear-gradient(to right, %1, %2)").arg(begin, end);
  }
}

// The object's text: its lines joined with CR LF, without the last CR LF.
QString ObjectText(const TvlxIEMObject& Obj)
{
  const TStringList& memo = Obj.Memo();
  // Most cells hold one line: that line, without joining.
  if (memo.Count() <= 1) return memo.Count() == 1 ? memo.Strings(0) : QString();
  QString text = memo.Text();
  if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  return text;
}

// Whether Text has a character beyond blanks and control characters.
bool HasVisible(QStringView Text)
{
  // A no-break space (U+00A0) is above the blank and so counts as visible.
  for (QChar c : Text)
    if (c > u' ') return true;
  return false;
}

// The character reference of '"', '&', '<' or '>'; empty for others.
QLatin1String Reference(QChar c)
{
  switch (c.unicode()) {
    case '"':
      return QLatin1String("&quot;");
    case '&':
      return QLatin1String("&amp;");
    case '<':
      return QLatin1String("&lt;");
    case '>':
      return QLatin1String("&gt;");
  }
  return QLatin1String();
}

// One run of characters of equal style: escaped, line breaks as <br>.
void WriteRun(QStringView Run, TvlxHTMLOutput& Out)
{
  // Text is copied in stretches between the replaced characters. A carriage return is replaced by
  // nothing and the line feed right after it by the line break, so the pair gives one break; a
  // line feed on its own stays in the stretch as it is.
  qsizetype plain = 0;  // start of the characters not written yet
  for (qsizetype i = 0; i < Run.size(); ++i) {
    const QChar c = Run.at(i);
    QLatin1String replacement;
    if (c == u'\n' && i > 0 && Run.at(i - 1) == u'\r')
      replacement = QLatin1String("<br>");
    else if (c != u'\r' && (replacement = Reference(c)).isEmpty())
      continue;
    Out.AppendText(Run.mid(plain, i - plain));
    Out.Append(replacement);
    plain = i + 1;
  }
  Out.AppendText(Run.mid(plain));
}

// The run conversion of TvlxHTMLPageWriter::TextToHTML, written to Out.
void WriteTextHTML(const QString& Text, TvlxHTMLOutput& Out)
{
  // Without '<' there is no tag: one run in the default style.
  if (!Text.contains(u'<')) {
    WriteRun(Text, Out);
    return;
  }
  TvlxHTMLTagsList tags;
  tags.SetDefaults(clBlack, 10, TFontStyles());
  QString plain = Text;
  // Takes the tags out of plain and fills the records, which are read below by the same index as
  // the characters of plain.
  tags.ExpandHTMLTags(plain);
  if (tags.Count() == 0) return;
  const TvlxHTMLTags& records = *tags.GetItem(0);
  // A text of tags alone leaves one blank that stands for no character.
  if (plain == QLatin1String(" ") && records.Count() > 0) {
    // Position is taken as 1-based in the original text. If a blank really stands there, as
    // between an opening and a closing bold tag, it is kept; otherwise nothing is written and
    // WriteCell puts in its filler.
    const int at = records.GetItem(0)->Position - 1;
    if (at < 0 || at >= Text.size() || Text.at(at) != u' ') return;
  }
  // The smaller length keeps both the text and the record lookups in range.
  const qsizetype count = std::min<qsizetype>(plain.size(), records.Count());
  for (qsizetype i = 0; i < count;) {
    const TvlxHTMLTag& first = *records.GetItem(int(i));
    // j moves on to the first character with another style or colour. If only the c of abcd is
    // bold, the runs are ab, c and d.
    qsizetype j = i + 1;
    while (j < count && records.GetItem(int(j))->Style == first.Style &&
           records.GetItem(int(j))->Color == first.Color)
      ++j;
    const TFontStyles style = first.Style;
    // A run of colour 0 gets no span and takes the colour of the cell around it.
    if (first.Color != 0) {
      Out.Append(QLatin1String("<span style=\"color:#"));
      // mid(1) drops the leading number sign, which the text before already has. The view points
      // into a temporary string that lives until the end of this statement, so it must not be
      // stored.
      Out.AppendText(QStringView(vlxColorToHexRGB(first.Color)).mid(1));
      Out.Append(QLatin1String("\">"));
    }
    if (style.Contains(fsStrikeOut)) Out.Append(QLatin1String("<s>"));
    if (style.Contains(fsUnderline)) Out.Append(QLatin1String("<u>"));
    if (style.Contains(fsItalic)) Out.Append(QLatin1String("<i>"));
    if (style.Contains(fsBold)) Out.Append(QLatin1String("<b>"));
    WriteRun(QStringView(plain).mid(i, j - i), Out);
    // Closed in the reverse of the opening order, so that the elements nest.
    if (style.Contains(fsBold)) Out.Append(QLatin1String("</b>"));
    if (style.Contains(fsItalic)) Out.Append(QLatin1String("</i>"));
    if (style.Contains(fsUnderline)) Out.Append(QLatin1String("</u>"));
    if (style.Contains(fsStrikeOut)) Out.Append(QLatin1String("</s>"));
    if (first.Color != 0) Out.Append(QLatin1String("</span>"));
    i = j;
  }
}

}  // namespace

// Fit for element text and for attributes in double quotes. An apostrophe passes unchanged, so the
// result must not go into a single-quoted attribute.
QString vlxHTMLEscape(const QString& Text)
{
  QString out;
  out.reserve(Text.size());
  for (QChar c : Text) {
    const QLatin1String reference = Reference(c);
    if (reference.isEmpty())
      out += c;
    else
      out += reference;
  }
  return out;
}

QString vlxCSSNumber(Extended Value)
{
  // A whole number is written without decimals, 12 as "12". The finite and size tests have to
  // guard the cast, since converting an infinite or too large value to qint64 is undefined. Other
  // values always get a point, whatever the locale.
  if (std::isfinite(Value) && std::trunc(Value) == Value && std::fabs(Value) < 1e15)
    return QString::number(qint64(Value));
  return vlxFloatToFixed(Value, 2, u'.');
}

// ---------------------------------------------------------------- TvlxHTMLOutput

TvlxHTMLOutput::TvlxHTMLOutput(TSink Sink) : FSink(std::move(Sink)) {}

// Nothing is flushed here: whoever creates an output has to call Flush at the end, or the bytes
// still in the buffer are lost.
TvlxHTMLOutput::~TvlxHTMLOutput() = default;

void TvlxHTMLOutput::FlushWhenFull()
{
  if (FBuffer.size() >= FlushSize) Flush();
}

void TvlxHTMLOutput::Raw(const QByteArray& Bytes)
{
  FBuffer += Bytes;
  FlushWhenFull();
}

void TvlxHTMLOutput::Line(const QString& Text)
{
  AppendText(Text);
  EndLine();
}

void TvlxHTMLOutput::Line(const char* Latin1)
{
  // The bytes go in without conversion, so the text has to be plain ASCII for the document to stay
  // valid UTF-8.
  FBuffer += Latin1;
  EndLine();
}

void TvlxHTMLOutput::EndLine()
{
  FBuffer += "\r\n";
  FlushWhenFull();
}

void TvlxHTMLOutput::AppendNumber(qint64 Value)
{
  // A qint64 needs at most 20 characters, 19 digits and a sign. to_chars writes no terminating
  // zero, so the length comes from the end pointer.
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), Value);
  AppendBytes(digits, end - digits);
}

void TvlxHTMLOutput::AppendText(QStringView Text)
{
  // ASCII straight into the buffer; the rest from the first other
  // character on through the UTF-8 conversion.
  const qsizetype at = FBuffer.size();
  const qsizetype n = Text.size();
  // Makes room for one byte per character, which is right as long as the text is ASCII. For
  // "Größe" the loop stores "Gr", cuts the buffer back behind it and converts "öße" in one go, so
  // a surrogate pair is not split. The return is needed because out may no longer point into the
  // buffer after that.
  FBuffer.resize(at + n);
  char* out = FBuffer.data() + at;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = Text.at(i).unicode();
    if (c >= 0x80) {
      FBuffer.truncate(at + i);
      FBuffer += Text.mid(i).toUtf8();
      return;
    }
    out[i] = char(c);
  }
}

// Removes blanks and control characters at both ends of what was appended since Mark. Mark is a
// position in the buffer, so no flush may come in between; that is why AppendText does not flush,
// while EndLine and Raw may. Blanks inside an element, such as a bold one, are not reached.
void TvlxHTMLOutput::TrimFrom(qsizetype Mark)
{
  // Every byte of a UTF-8 sequence beyond ASCII is above the blank.
  const auto control = [this](qsizetype i) { return uchar(FBuffer.at(i)) <= ' '; };
  qsizetype to = FBuffer.size();
  while (to > Mark && control(to - 1))
    --to;
  FBuffer.truncate(to);
  qsizetype from = Mark;
  while (from < to && control(from))
    ++from;
  if (from > Mark) FBuffer.remove(Mark, from - Mark);
}

void TvlxHTMLOutput::Strings(const TStrings& Lines)
{
  // Line adds a line end of its own, so even an empty list leaves a blank line.
  Line(Lines.Text());
}

void TvlxHTMLOutput::CopyFrom(TStream& Source)
{
  // The buffered bytes belong in front of the source's, and the blocks below bypass the buffer.
  // Reading starts at the source's current position, so the caller has to rewind it.
  Flush();
  while (true) {
    const QByteArray block = Source.ReadBytes(FlushSize);
    if (block.isEmpty()) break;
    FSink(block);
  }
}

void TvlxHTMLOutput::Flush()
{
  if (FBuffer.isEmpty()) return;
  FSink(FBuffer);
  // Cleared only once the sink has returned; if it throws, the bytes are still here.
  FBuffer.clear();
}

// ---------------------------------------------------------------- TvlxHTMLPageWriter

TvlxHTMLPageWriter::TvlxHTMLPageWriter(TvlxHTMLExport& Filter, TvlxHTMLOutput& Out)
    : FFilter(Filter), FOut(Out), FMultipage(Filter.Multipage())
{
}

void TvlxHTMLPageWriter::WriteDocument(TvlxIEMatrix& Matrix)
{
  WriteHead(Matrix);
  // This matrix is in memory as a whole, so it is both the grid and its only part.
  WriteRows(Matrix, Matrix, FOut);
  WriteEnd();
}

void TvlxHTMLPageWriter::WriteDocument(TvlxIEMPagedMatrix& Matrix, TStream& Body)
{
  // The rows go to Body first and the head follows them into the document, so the style list and
  // the table width are those in place after the last part. This output has its own buffer, which
  // must be flushed before Body is rewound.
  TvlxHTMLOutput rows([&Body](const QByteArray& Bytes) { Body.WriteBytes(Bytes); });
  Matrix.ForEachPart([&](TvlxIEMatrix& Part) {
    WriteRows(Matrix.Matrix(), Part, rows);
    // False ends the walk after a cancel. The head, the rows so far and the end are still written,
    // so the document is closed properly.
    return !FFilter.Cancelled();
  });
  rows.Flush();
  WriteHead(Matrix.Matrix());
  Body.SetPosition(0);
  FOut.CopyFrom(Body);
  WriteEnd();
}

void TvlxHTMLPageWriter::WriteHead(const TvlxIEMatrix& Grid)
{
  // These lines have to open the html and head elements, as only the closing head tag is written
  // below. In the same way HTMLDocumentEnd has to close the body.
  FOut.Strings(*FFilter.HTMLDocumentBegin());
  if (FFilter.Print())
    FOut.Line(
        "<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); parent.print();</script>");
  FOut.Line(QStringLiteral("<title>") + vlxHTMLEscape(FFilter.DocumentTitle()) + QStringLiteral("</title>"));
  if (FFilter.ExportStyles()) {
    FOut.Line("<style type=\"text/css\"><!-- ");
    FOut.Line(".page_break {page-break-before: always;}");
    // The index i becomes the class name, s0, s1 and so on, and WriteCell refers to it by the
    // object's StyleIndex. The numbering must therefore be that of the matrix.
    for (int i = 0; i < Grid.StylesCount(); ++i)
      WriteStyle(i, *Grid.GetStyleById(i));
    FOut.Line("--></style>");
  }
  FOut.Line("</head>");
  // The tag stays open here, so that the background attribute can be added once its picture has
  // been saved.
  FOut.Line("<body");
  if (TBitmap* background = FFilter.PageBackground(); background && FFilter.ExportPictures()) {
    const QString name = QStringLiteral("backgrnd.") + vlxGetPicFileExtension(FFilter.PictureType());
    const QString path = FFilter.PicturesFolder() + name;
    try {
      vlxSaveGraphicToFile(background, path, FFilter.PictureType());
      FFilter.AddFile(path);
      FOut.Line(QStringLiteral(" background=\"") +
                vlxHTMLEscape(vlxReplaceChar(FFilter.PageLinkPrefix() + name, u'\\', u'/')) +
                QStringLiteral("\""));
    } catch (const Exception& e) {
      // No attribute has been written when saving fails, so the body tag is still completed below,
      // unless ReportError raises the error again.
      FFilter.ReportError(e.Message());
    }
  }
  FOut.Line(" bgcolor=\"#FFFFFF\" text=\"#000000\">");
  FOut.Strings(*FFilter.HTMLDocumentBody());
  FOut.Line("<a name=\"PageN1\"></a>");
  WriteTableStart(Grid, false, FOut);
}

void TvlxHTMLPageWriter::WriteStyle(int Index, const TvlxIEMStyle& S)
{
  FOut.Line(QStringLiteral(".s%1 {").arg(Index));
  const TFont& font = *S.Font;
  const TFontStyles styles = font.Style();
  // Points to pixels at 96 per inch: size 10 gives 13.33 and so 13px, size 12 gives 16px.
  QString fontPart = QStringLiteral(" font-family: ") + CSSFontFamily(font.Name()) + QStringLiteral(";\r\n") +
                     QStringLiteral(" font-size: ") + Number(font.Size() * 96.0 / 72.0) +
                     QStringLiteral("px;\r\n") + QStringLiteral(" color: ") + vlxColorToHexRGB(font.Color()) +
                     u';';
  if (styles.Contains(fsBold)) fontPart += QLatin1String(" font-weight: bold;");
  fontPart += styles.Contains(fsItalic) ? QLatin1String(" font-style: italic;")
                                        : QLatin1String(" font-style: normal;");
  const bool underline = styles.Contains(fsUnderline);
  const bool strike = styles.Contains(fsStrikeOut);
  if (underline && strike)
    fontPart += QLatin1String(" text-decoration: underline line-through;");
  else if (underline)
    fontPart += QLatin1String(" text-decoration: underline;");
  else if (strike)
    fontPart += QLatin1String(" text-decoration: line-through;");
  FOut.Line(fontPart);
  if (S.Color == clNone)
    FOut.Line(" background-color: transparent;");
  else
    FOut.Line(QStringLiteral(" background-color: ") + vlxColorToHexRGB(S.Color) + u';');
  if (S.Gradient) FOut.Line(QStringLiteral(" background-image: ") + GradientImage(S) + u';');
  if (S.ParagraphGap > 0) FOut.Line(QStringLiteral("  text-indent: ") + vlxCSSNumber(S.ParagraphGap) + "px;");
  if (!S.FrameTyp.IsEmpty()) {
    FOut.Line(QStringLiteral(" border-color:") + vlxColorToHexRGB(S.FrameColor) +
              QStringLiteral("; border-style: solid;"));
    // The solid border style above applies to all four sides. A side without a frame needs an
    // explicit 0px, or the browser would draw it in its default width.
    const std::pair<TvlxFrameType, const char*> sides[] = {
        {ftLeft, "left"}, {ftRight, "right"}, {ftTop, "top"}, {ftBottom, "bottom"}};
    for (const auto& [side, name] : sides)
      FOut.Line(QStringLiteral(" border-%1-width: %2;")
                    .arg(QLatin1String(name),
                         S.FrameTyp.Contains(side) ? Number(S.FrameWidth) : QStringLiteral("0px")));
  }
  FOut.Line(QStringLiteral(" text-align: %1; vertical-align: %2;")
                .arg(QLatin1String(HAlignName(S.HAlign)), QLatin1String(VAlignName(S.VAlign))));
  FOut.Line("}");
}

void TvlxHTMLPageWriter::WriteTableStart(const TvlxIEMatrix& Grid, bool PageBreak, TvlxHTMLOutput& Out)
{
  Out.Append(QLatin1String("<table"));
  if (FFilter.FixedWidth()) {
    Out.Append(QLatin1String(" width=\""));
    Out.AppendNumber(RoundHalfEven(Grid.MaxWidth() - Grid.Left()));
    Out.Append('"');
  }
  if (FFilter.Centered()) Out.Append(QLatin1String(" align=\"center\""));
  Out.Append(QLatin1String(" border=\"0\" cellspacing=\"0\" cellpadding=\"0\""));
  Out.Append(PageBreak ? QLatin1String(" class=\"page_break\">") : QLatin1String(">"));
  Out.EndLine();

  // A first row, 1px high, with one cell per column. It sets the column widths, which cells with a
  // colspan further down could not settle by themselves.
  Out.Append(QLatin1String("<tr style=\"height: 1px\">"));
  const int width = Grid.XPosCount();
  for (int i = 0; i + 1 < width; ++i) {
    Out.Append(QLatin1String("<td width=\""));
    Out.AppendNumber(RoundHalfEven(Grid.GetXPosById(i + 1) - Grid.GetXPosById(i)));
    Out.Append(QLatin1String("\"/>"));
  }
  // Fewer than two positions make no column, and the row still needs a cell.
  if (width < 2) Out.Append(QLatin1String("<td/>"));
  Out.Append(QLatin1String("</tr>"));
  Out.EndLine();
}

void TvlxHTMLPageWriter::WriteRows(const TvlxIEMatrix& Grid, TvlxIEMatrix& Part, TvlxHTMLOutput& Out)
{
  // Columns, page breaks and table width come from the whole grid, rows and cells from the part.
  // Both have to use the same column numbers and vertical coordinates.
  const int width = Grid.XPosCount();
  for (int r = 0; r + 1 < Part.Height(); ++r) {
    if (FFilter.Cancelled()) return;
    // A page break closed the table: the next page's anchor and table.
    if (!FTableOpen) {
      // The first page's anchor and table come from WriteHead. Once that page has ended the
      // counter is 1, so this writes PageN2, the target of a link to page 2.
      Out.Append(QLatin1String("<a name=\"PageN"));
      Out.AppendNumber(FPageCounter + 1);
      Out.Append(QLatin1String("\"></a>"));
      Out.EndLine();
      WriteTableStart(Grid, true, Out);
      FTableOpen = true;
    }
    // The row whose lower edge reaches the next page break is the page's last. Both sides are
    // rounded, so a tiny difference does not matter: 1046.7 and 1046.9 both count as 1047. The
    // count test keeps the index valid after the last break.
    const bool pageEnds =
        FPageCounter < Grid.PagesCount() &&
        RoundHalfEven(Part.GetYPosById(r + 1)) >= RoundHalfEven(Grid.GetPageBreak(FPageCounter));
    if (pageEnds) {
      ++FPageCounter;
      FFilter.ProgressStep();
    }
    // A height of 20 gives 19.4 and so 19. A very low row would round to 0 and is kept at 1 pixel.
    qint64 height = RoundHalfEven((Part.GetYPosById(r + 1) - Part.GetYPosById(r)) / 1.03);
    if (height == 0) height = 1;
    Out.Append(QLatin1String("<tr style=\"height:"));
    Out.AppendNumber(height);
    Out.Append(QLatin1String("px\">"));
    Out.EndLine();
    for (int x = 0; x + 1 < width; ++x) {
      // Leaves the cells only, so that the row's closing tag is still written. A table left open
      // by a cancel is closed by WriteEnd.
      if (FFilter.Cancelled()) break;
      const int id = Part.GetCell(x, r);
      if (id < 0) {
        Out.Append(QLatin1String("<td/>"));
        continue;
      }
      TvlxIEMObject* obj = Part.GetObjectById(id);
      // An object covering several grid cells is written once, at the first one met; its colspan
      // and rowspan hold the other places, where a further cell would push the row to the right.
      // The mark stays set, so a second pass over the same objects would skip them unless it is
      // cleared.
      if (obj->Counter != 0) continue;  // spans from an earlier column or row
      WriteCell(Part, id, Out);
      obj->Counter = 1;
    }
    Out.EndLine();
    Out.Line("</tr>");
    if (pageEnds) {
      Out.Line("</table>");
      FTableOpen = false;
    }
  }
}

void TvlxHTMLPageWriter::WriteEnd()
{
  if (FTableOpen) FOut.Line("</table>");
  FOut.Strings(*FFilter.HTMLDocumentEnd());
}

void TvlxHTMLPageWriter::WriteCell(TvlxIEMatrix& Part, int Id, TvlxHTMLOutput& Out)
{
  const TvlxIEMObject& obj = *Part.GetObjectById(Id);
  int x = 0, y = 0, dx = 1, dy = 1;
  Part.GetObjectPos(Id, x, y, dx, dy);
  Out.Append(QLatin1String("<td"));
  if (dx > 1) {
    Out.Append(QLatin1String(" colspan=\""));
    Out.AppendNumber(dx);
    Out.Append('"');
  }
  if (dy > 1) {
    Out.Append(QLatin1String(" rowspan=\""));
    Out.AppendNumber(dy);
    Out.Append('"');
  }
  if (FFilter.ExportStyles() && obj.StyleIndex >= 0) {
    Out.Append(QLatin1String(" class=\"s"));
    Out.AppendNumber(obj.StyleIndex);
    Out.Append('"');
  }
  const QString text = ObjectText(obj);
  // Keeps the filler blank of an empty cell from stretching a low row to the line height of the
  // cell's font.
  if (!HasVisible(text)) Out.Append(QLatin1String(" style=\"font-size:1px\""));
  Out.Append('>');
  // Empty when the address is refused; the content is then written without a link, and no closing
  // tag follows.
  const QString link = obj.URL.isEmpty() ? QString() : LinkOpening(obj.URL);
  Out.AppendText(link);
  if (obj.IsText) {
    // The text is written straight to the output and trimmed there. If nothing remains after the
    // mark, a no-break space stands in for it.
    const qsizetype mark = Out.Mark();
    WriteTextHTML(text, Out);
    Out.TrimFrom(mark);
    if (Out.Mark() == mark) Out.Append(QLatin1String("&nbsp;"));
  } else if (obj.Image() || obj.Metafile()) {
    Out.AppendText(Picture(obj));
  }
  if (!link.isEmpty()) Out.Append(QLatin1String("</a>"));
  Out.Append(QLatin1String("</td>"));
}

QString TvlxHTMLPageWriter::Picture(const TvlxIEMObject& Obj)
{
  // The number is used up even if saving fails, so file names do not repeat but may have gaps.
  const QString name = QStringLiteral("img%1.").arg(FFilter.NextPictureNumber()) +
                       vlxGetPicFileExtension(FFilter.PictureType());
  const QString path = FFilter.PicturesFolder() + name;
  // When an object has both, the metafile is the one saved.
  TGraphic* graphic = Obj.Metafile() ? static_cast<TGraphic*>(Obj.Metafile()) : Obj.Image();
  try {
    vlxSaveGraphicToFile(graphic, path, FFilter.PictureType());
  } catch (const Exception& e) {
    FFilter.ReportError(QStringLiteral("%1: %2").arg(path, e.Message()));
    // The cell stays without a picture and the export goes on, if ReportError has not raised the
    // error again.
    return QString();
  }
  FFilter.AddFile(path);
  return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\">")
      .arg(vlxHTMLEscape(vlxReplaceChar(FFilter.PageLinkPrefix() + name, u'\\', u'/')))
      .arg(graphic->Width())
      .arg(graphic->Height());
}

QString TvlxHTMLPageWriter::LinkOpening(const QString& URL) const
{
  const QString url = URL.trimmed();
  if (url.isEmpty()) return QString();
  QString href;
  if (url.startsWith(u'@')) {
    // A page of the report: only a page number makes one.
    const QString page = url.mid(1).trimmed();
    // Only the digits 0 to 9 count: "@3" leads to a page, while "@", "@3a" and "@-1" give no link.
    bool number = !page.isEmpty();
    for (QChar c : page)
      number = number && c >= u'0' && c <= u'9';
    if (!number) return QString();
    // Page 3 is a file of its own, 3.html behind the prefix, or the anchor PageN3 that WriteRows
    // puts in front of that page's table.
    href = FMultipage ? vlxReplaceChar(FFilter.PageLinkPrefix() + page + QStringLiteral(".html"), u'\\', u'/')
                      : QStringLiteral("#PageN") + page;
  } else if (url.startsWith(u'#') || UIServices::IsLinkUrlAllowed(url)) {
    href = url;
  } else {
    // An address that is neither an anchor nor accepted by IsLinkUrlAllowed is dropped, and the
    // cell keeps its plain content.
    return QString();
  }
  QString opening = QStringLiteral("<a href=\"") + vlxHTMLEscape(href) + u'"';
  if (!FFilter.URLTarget().isEmpty())
    opening += QStringLiteral(" target=\"") + vlxHTMLEscape(FFilter.URLTarget()) + u'"';
  return opening + u'>';
}

QString TvlxHTMLPageWriter::TextToHTML(const QString& Text)
{
  QByteArray html;
  TvlxHTMLOutput out([&html](const QByteArray& Bytes) { html += Bytes; });
  WriteTextHTML(Text, out);
  // Without this, html would lack what is still in the buffer, for a short text all of it.
  out.Flush();
  return QString::fromUtf8(html);
}

}  // namespace velmora
