/*
 * Writes content.xml of an OpenDocument spreadsheet or text document from the export matrix. The
 * body is produced before the head, because writing rows, values and tagged text registers the
 * styles that the head has to declare; the two are then joined in document order. Each part of the
 * matrix becomes table rows, and each object a cell holding a value, paragraphs or a picture. Body
 * and head meet through style names built from a style index, a length or a running number, so
 * both sides must form them alike. Picture files and header and footer texts are gathered on the
 * way.
 */
#include "export/office/vlxODFContent.h"

#include <QMap>
#include <algorithm>
#include <optional>

#include "core/vlxDrawText.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/office/vlxExportODF.h"
#include "export/office/vlxODFWriter.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxExportPagedMatrix.h"
#include "export/vlxImageConverter.h"
#include "export/vlxNumberText.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/base/XmlText.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

}  // namespace

// Adds the declarations as attributes of the element just started, so it has to be called before
// that element gets a child or text.
void TvlxODFContentWriter::Namespaces(TvlxODFXMLWriter& W)
{
  static const char* const names[][2] = {
      {"xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
      {"xmlns:style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
      {"xmlns:text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
      {"xmlns:table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
      {"xmlns:draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
      {"xmlns:fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
      {"xmlns:xlink", "http://www.w3.org/1999/xlink"},
      {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
      {"xmlns:meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
      {"xmlns:number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
      {"xmlns:svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
      {"xmlns:chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
      {"xmlns:dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
      {"xmlns:math", "http://www.w3.org/1998/Math/MathML"},
      {"xmlns:form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
      {"xmlns:script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
      {"xmlns:dom", "http://www.w3.org/2001/xml-events"},
      {"xmlns:xforms", "http://www.w3.org/2002/xforms"},
      {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
      {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"}};
  for (const auto& name : names)
    W.Attr(name[0], QLatin1String(name[1]));
}

namespace {

// The breaks go between lines, so three lines give two breaks. EscapeCellText later relies on this
// CR LF form.
QString OdfObjectText(const TvlxIEMObject& Obj)
{
  QString text;
  const TStringList& memo = Obj.Memo();
  for (int i = 0; i < memo.Count(); ++i) {
    if (i > 0) text += QLatin1String("\r\n");
    text += memo.Strings(i);
  }
  return text;
}

bool IsNumeric(const TvlxIEMStyle* Style)
{
  // An object without a style, or a style without a display format, counts as not numeric, so
  // callers need no check of their own.
  return Style && Style->DisplayFormat && Style->DisplayFormat->Kind() == fkNumeric;
}

QString Cm(Extended Pixels)
{
  return TvlxODFContentWriter::Length(Pixels) + QLatin1String("cm");
}

// The escaped, processed text of a plain text's lines.
QStringList ProcessedLines(const QString& Escaped)
{
  // Expects text from EscapeCellText, where a carriage return alone separates lines. The split
  // comes before the control symbols are handled, while the carriage returns are still there to
  // split at. It yields at least one item, so an empty text still gets a paragraph.
  const QString text = TvlxODFExport::ProcessTabs(TvlxODFExport::ProcessSpaces(Escaped));
  QStringList lines = text.split(u'\r');
  for (QString& line : lines)
    line = TvlxODFExport::ProcessControlSymbols(line);
  return lines;
}

}  // namespace

// File names are appended to Folder directly, so it must end with a path separator.
TvlxODFContentWriter::TvlxODFContentWriter(TvlxODFExport& Filter, TvlxIEMPagedMatrix& Matrix,
                                           const QString& Folder, const QString& TempDir)
    : FFilter(Filter), FMatrix(Matrix), FFolder(Folder), FTempDir(TempDir)
{
}

TvlxODFContentWriter::~TvlxODFContentWriter() = default;

// Gives centimetres without the unit, with three decimals and a point in every locale: 96 pixels
// are 2.54 cm. The result is also part of column and row style names, so a change of precision
// changes which sizes share a style.
QString TvlxODFContentWriter::Length(Extended Pixels)
{
  // 96 pixels to the inch, as the report measures: columns as wide as the
  // objects in them, so what fits on the report's page fits in the cell.
  return vlxFloatToFixed(Pixels / (96 / 2.54), 3, u'.');
}

QString TvlxODFContentWriter::EscapeCellText(const QString& Text)
{
  QString text = Text;
  // One final line break is dropped, as it would add an empty paragraph; a second one is content
  // and stays. Without the line feeds the carriage return is the sole separator: "a", CR LF, "b",
  // CR LF becomes "a", CR, "b".
  if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  return XmlEscapeText(text.remove(u'\n'));
}

bool TvlxODFContentWriter::IsText() const
{
  // Any other export type is written as a spreadsheet.
  return FFilter.ExportType == QLatin1String("text");
}

void TvlxODFContentWriter::Write()
{
  // The body first, into a scratch file: it decides the row and span
  // styles the head declares.
  TTempFile scratch(FTempDir);
  {
    // The inner block closes the stream before the scratch file is opened again for reading, and
    // the flush hands over what the writer still holds.
    TFileStream body(scratch.FileName(), fmOpenReadWrite);
    TvlxODFXMLWriter w(body, false);
    WriteBody(w);
    w.Flush();
  }
  TFileStream file(FFolder + QStringLiteral("content.xml"), fmCreate);
  {
    TvlxODFXMLWriter w(file, false);
    WriteHead(w);
    w.Flush();
  }
  TFileStream body(scratch.FileName(), fmOpenRead);
  if (body.Size() > 0) file.CopyFrom(body, body.Size());
  // WriteHead leaves the root and office:body open, and the body was written by another writer
  // that knows nothing of them, so their end tags are added by hand.
  file.WriteBytes(QByteArrayLiteral("</office:body></office:document-content>"));
}

void TvlxODFContentWriter::WriteHead(TvlxODFXMLWriter& W)
{
  TvlxIEMatrix& grid = FMatrix.Matrix();
  W.Declaration();
  // The root stays open: the body (written before) follows the head.
  W.Start("office:document-content");
  Namespaces(W);
  W.Start("office:scripts");
  W.End();
  W.Start("office:font-face-decls");
  // The lower-case key merges names that differ only in case, so each font is declared once, in
  // the spelling met last.
  QMap<QString, QString> fonts;
  for (int i = 0; i < grid.StylesCount(); ++i) {
    const QString name = grid.GetStyleById(i)->Font->Name();
    fonts.insert(name.toLower(), name);
  }
  for (const QString& name : std::as_const(fonts)) {
    W.Start("style:font-face");
    W.Attr("style:name", name);
    // The quotes keep a family name with spaces together as one name.
    W.Attr("svg:font-family", u'\'' + name + u'\'');
    W.Attr("style:font-pitch", QStringLiteral("variable"));
    W.End();
  }
  W.End();
  WriteAutomaticStyles(W);
  W.Start("office:body");
  // The empty markup completes the start tag of office:body. The scratch file's bytes are appended
  // right behind it, so the tag must not be left waiting for attributes.
  W.Markup(QString());
}

// Serves cell styles of a spreadsheet and paragraph styles of a text document; only the latter ask
// for letter spacing, which is turned from pixels into inches at 96 to the inch.
void TvlxODFContentWriter::WriteTextProperties(TvlxODFXMLWriter& W, const TvlxIEMStyle& S, bool LetterSpacing)
{
  const TFontStyles styles = S.Font->Style();
  W.Start("style:text-properties");
  if (LetterSpacing)
    W.Attr("fo:letter-spacing", vlxFloatToFixed(S.CharSpacing / 96, 4, u'.') + QStringLiteral("in"));
  W.Attr("style:font-name", S.Font->Name());
  W.Attr("fo:font-size", QString::number(S.Font->Size()) + QStringLiteral("pt"));
  if (styles.Contains(fsUnderline)) {
    W.Attr("style:text-underline-style", QStringLiteral("solid"));
    W.Attr("style:text-underline-width", QStringLiteral("auto"));
    W.Attr("style:text-underline-color", QStringLiteral("font-color"));
  }
  if (styles.Contains(fsItalic)) W.Attr("fo:font-style", QStringLiteral("italic"));
  if (styles.Contains(fsBold)) W.Attr("fo:font-weight", QStringLiteral("bold"));
  W.Attr("fo:color", vlxColorToHexRGB(S.Font->Color()));
  // A word processor ignores the cell's rotation; it turns the text itself.
  if (const int turn = QuarterTurn(S)) W.Attr("style:text-rotation-angle", QString::number(turn));
  W.End();
}

// Rounds a rotation to the quarter turns used in a text document: 90, 270, or 0 for text left
// upright. A spreadsheet gets 0, since there the cell's own rotation angle does the work.
int TvlxODFContentWriter::QuarterTurn(const TvlxIEMStyle& S) const
{
  if (!IsText()) return 0;
  // The remainder of a negative angle is negative in C++, so 360 is added before the second
  // remainder: -90 becomes 270. From there 45 to 134 count as 90 and 225 to 314 as 270; 30 or 180
  // give 0.
  const int angle = ((S.Rotation % 360) + 360) % 360;
  return angle >= 45 && angle < 135 ? 90 : angle >= 225 && angle < 315 ? 270 : 0;
}

void TvlxODFContentWriter::WriteParagraphProperties(TvlxODFXMLWriter& W, const TvlxIEMStyle& S)
{
  W.Start("style:paragraph-properties");
  // Turned text runs across the line: the object's vertical alignment
  // places it there (its top is at the left after a turn to the left).
  const int turn = QuarterTurn(S);
  if (turn != 0) {
    const bool start = S.VAlign == (turn == 90 ? vaTop : vaBottom);
    W.Attr("fo:text-align", S.VAlign == vaCenter ? QStringLiteral("center")
                            : start              ? QStringLiteral("start")
                                                 : QStringLiteral("end"));
  }
  // For turned text the alignment is already written above, and a second fo:text-align would make
  // the XML invalid. Passing haBlock leads to the default branch, which writes nothing;
  // block-aligned text itself takes the same way.
  switch (turn != 0 ? haBlock : S.HAlign) {
    case haLeft:
      W.Attr("fo:text-align", QStringLiteral("start"));
      break;
    case haCenter:
      W.Attr("fo:text-align", QStringLiteral("center"));
      break;
    case haRight:
      W.Attr("fo:text-align", QStringLiteral("end"));
      break;
    default:
      break;
  }
  if (S.GapX != 0) {
    // A word processor draws a cell's border inside the cell: the text
    // keeps the width the report gives it when the border takes its part
    // of the gap.
    const auto gap = [&](TvlxFrameType Side) {
      // With a gap of 2 and a frame 1 wide, a framed side gets a margin of 1 and an unframed side
      // 2. A frame wider than the gap gives 0, not a negative margin.
      return IsText() && S.FrameTyp.Contains(Side) ? std::max<Extended>(0, S.GapX - S.FrameWidth) : S.GapX;
    };
    W.Attr("fo:margin-left", Cm(gap(ftLeft)));
    W.Attr("fo:margin-right", Cm(gap(ftRight)));
  }
  W.End();
}

// Writes one table-cell style. DataStyle names a number or date style declared in the same
// section, or is empty for none; Value marks the styles of cells that hold a typed value.
void TvlxODFContentWriter::WriteCellStyle(TvlxODFXMLWriter& W, const QString& Name, const QString& DataStyle,
                                          const TvlxIEMStyle& S, bool Value)
{
  W.Start("style:style");
  W.Attr("style:name", Name);
  W.Attr("style:family", QStringLiteral("table-cell"));
  W.Attr("style:parent-style-name", QStringLiteral("Default"));
  if (!DataStyle.isEmpty()) W.Attr("style:data-style-name", DataStyle);
  // In a text document the font, alignment and margins belong to the paragraph styles that
  // WriteAutomaticStyles writes separately, so the cell style carries just the cell's own
  // properties.
  if (!IsText()) {
    WriteTextProperties(W, S, false);
    WriteParagraphProperties(W, S);
  }
  W.Start("style:table-cell-properties");
  W.Attr("fo:background-color",
         S.Color == clNone ? QStringLiteral("transparent") : vlxColorToHexRGB(S.Color));
  W.Attr("style:repeat-content", QStringLiteral("false"));
  // The text sits in the cell as in the object (its own gaps are the
  // paragraph's margins): no padding takes width from it.
  W.Attr("fo:padding", QStringLiteral("0cm"));
  if (S.Rotation > 0) {
    W.Attr("style:rotation-angle", QString::number(S.Rotation));
    W.Attr("style:rotation-align", QStringLiteral("none"));
  }
  // Text turned a quarter starts at the bottom (to the left) or the top
  // (to the right): its horizontal alignment places it in the cell.
  const int turn = QuarterTurn(S);
  // Text turned by 90 runs upwards, so its line starts at the bottom: left and block alignment go
  // to the bottom, right to the top. At 270 it runs downwards and right alignment is the one at
  // the bottom. Upright text follows the vertical alignment.
  const bool low = turn == 90    ? S.HAlign != haRight && S.HAlign != haCenter
                   : turn == 270 ? S.HAlign == haRight
                                 : S.VAlign == vaBottom;
  const bool middle = turn != 0 ? S.HAlign == haCenter : S.VAlign == vaCenter;
  // The middle is tested first, so the bottom flag matters only for text that is not centred.
  W.Attr("style:vertical-align", middle ? QStringLiteral("middle")
                                 : low  ? QStringLiteral("bottom")
                                        : QStringLiteral("top"));
  static const struct {
    TvlxFrameType Side;
    const char* Name;
  } sides[] = {{ftLeft, "fo:border-left"},
               {ftRight, "fo:border-right"},
               {ftTop, "fo:border-top"},
               {ftBottom, "fo:border-bottom"}};
  // Each framed side gets width, line kind and colour in one attribute; a frame of one pixel is
  // 0.026cm wide. Sides without a frame are left out.
  for (const auto& side : sides)
    if (S.FrameTyp.Contains(side.Side))
      W.Attr(side.Name,
             Cm(S.FrameWidth) +
                 (S.FrameStyle == fsDouble ? QStringLiteral(" double ") : QStringLiteral(" solid ")) +
                 vlxColorToHexRGB(S.FrameColor));
  // Spreadsheets show hash marks for a number too wide for its column, so a value shrinks to fit
  // there and word wrap is not considered. In a text document value cells wrap like the others.
  if (Value && !IsText())
    W.Attr("style:shrink-to-fit", QStringLiteral("true"));
  else if (S.WordWrap)
    W.Attr("fo:wrap-option", QStringLiteral("wrap"));
  W.End();
  W.End();
}

// Declares the styles that the body's cells, rows and spans refer to. The value formats, row
// styles and span styles are filled while the body is written; called earlier, this would declare
// none of them and the references would lead nowhere.
void TvlxODFContentWriter::WriteAutomaticStyles(TvlxODFXMLWriter& W)
{
  TvlxIEMatrix& grid = FMatrix.Matrix();
  W.Start("office:automatic-styles");

  // For the empty paragraph that WriteBody puts between the tables of two pages.
  W.Start("style:style");
  W.Attr("style:name", QStringLiteral("pagebreak"));
  W.Attr("style:family", QStringLiteral("paragraph"));
  W.Attr("style:parent-style-name", QStringLiteral("Default"));
  W.Start("style:paragraph-properties");
  W.Attr("fo:break-after", QStringLiteral("page"));
  W.End();
  W.End();

  // Columns are the gaps between x positions, so there is one fewer than Width. The set holds the
  // rounded text, so columns of equal width share a style, and OpenTable finds it again by
  // computing the same text.
  std::set<QString> widths;
  for (int x = 0; x + 1 < FMatrix.Width(); ++x)
    widths.insert(Length(grid.GetXPosById(x + 1) - grid.GetXPosById(x)));
  for (const QString& width : widths) {
    W.Start("style:style");
    W.Attr("style:name", QStringLiteral("co") + width);
    W.Attr("style:family", QStringLiteral("table-column"));
    W.Start("style:table-column-properties");
    W.Attr("fo:break-before", QStringLiteral("auto"));
    W.Attr("style:column-width", width + QStringLiteral("cm"));
    W.End();
    W.End();
  }

  W.Start("style:style");
  W.Attr("style:name", QStringLiteral("ta1"));
  W.Attr("style:family", QStringLiteral("table"));
  W.Attr("style:master-page-name", QStringLiteral("PageDef"));
  W.Start("style:table-properties");
  W.Attr("table:display", QStringLiteral("true"));
  W.Attr("style:writing-mode", QStringLiteral("lr-tb"));
  // A word processor stretches a table of no width over the page: the
  // table is as wide as its columns, where the report puts them.
  if (IsText() && FMatrix.Width() > 1) {
    // Positions 10, 110 and 250 give a table 240 pixels wide. With fewer than two positions there
    // is no column to measure, hence the check.
    W.Attr("style:width", Cm(grid.GetXPosById(FMatrix.Width() - 1) - grid.GetXPosById(0)));
    W.Attr("table:align", QStringLiteral("left"));
  }
  W.End();
  W.End();

  // For the cells hidden under a merged one; WriteRow refers to it.
  W.Start("style:style");
  W.Attr("style:name", QStringLiteral("ceb"));
  W.Attr("style:family", QStringLiteral("table-cell"));
  W.Attr("style:display", QStringLiteral("false"));
  W.End();

  // A number style is named after the index of its matrix style, so the cell style ce3 points to
  // N3. The cell style loop below uses the same IsNumeric test, so it refers to no number style
  // that was skipped here.
  for (int i = 0; i < grid.StylesCount(); ++i) {
    const TvlxIEMStyle& s = *grid.GetStyleById(i);
    if (!IsNumeric(&s)) continue;
    int decimals = 0;
    bool grouping = false;
    vlxFormatStrDigits(s.DisplayFormat->FormatStr(), decimals, grouping);
    W.Start("number:number-style");
    W.Attr("style:name", QStringLiteral("N%1").arg(i));
    W.Start("number:number");
    W.Attr("number:decimal-places", QString::number(decimals));
    W.Attr("number:min-integer-digits", QStringLiteral("1"));
    if (grouping) W.Attr("number:grouping", QStringLiteral("true"));
    W.End();
    W.End();
  }
  // The position in the list is the number that ValueCellStyle puts into its names, so the list
  // must keep its order between body and head.
  for (size_t n = 0; n < FValueFormats.Formats().size(); ++n)
    WriteValueStyle(W, QStringLiteral("V%1").arg(n), FValueFormats.Formats()[n]);
  for (int i = 0; i < grid.StylesCount(); ++i) {
    const TvlxIEMStyle& s = *grid.GetStyleById(i);
    WriteCellStyle(W, QStringLiteral("ce%1").arg(i), IsNumeric(&s) ? QStringLiteral("N%1").arg(i) : QString(),
                   s, false);
  }
  // Pairs of matrix style and value format met in the body: style 3 with format 1 gives ce3v1,
  // which looks like ce3 but takes its data style from V1.
  for (const auto& [style, format] : FValueFormats.Uses())
    WriteCellStyle(W, QStringLiteral("ce%1v%2").arg(style).arg(format), QStringLiteral("V%1").arg(format),
                   *grid.GetStyleById(style), true);

  if (IsText()) {
    W.Start("style:style");
    W.Attr("style:name", QStringLiteral("pb"));
    W.Attr("style:family", QStringLiteral("paragraph"));
    W.Attr("style:display", QStringLiteral("false"));
    W.End();
    // One paragraph style per matrix style, under the index WriteTextCell uses: an object with
    // style index 5 has paragraphs of style p5.
    for (int i = 0; i < grid.StylesCount(); ++i) {
      const TvlxIEMStyle& s = *grid.GetStyleById(i);
      W.Start("style:style");
      W.Attr("style:name", QStringLiteral("p%1").arg(i));
      W.Attr("style:family", QStringLiteral("paragraph"));
      W.Attr("style:parent-style-name", QStringLiteral("Default"));
      WriteTextProperties(W, s, true);
      WriteParagraphProperties(W, s);
      W.End();
    }
  }

  // One graphic style serves the pictures: no outline, fill, clipping or colour change, so they
  // appear as saved.
  W.Start("style:style");
  W.Attr("style:name", QStringLiteral("gr1"));
  W.Attr("style:family", QStringLiteral("graphic"));
  W.Start("style:graphic-properties");
  static const char* const graphic[][2] = {{"draw:stroke", "none"},
                                           {"draw:fill", "none"},
                                           {"draw:textarea-horizontal-align", "left"},
                                           {"draw:textarea-vertical-align", "top"},
                                           {"draw:color-mode", "standard"},
                                           {"draw:luminance", "0%"},
                                           {"draw:contrast", "0%"},
                                           {"draw:gamma", "100%"},
                                           {"draw:red", "0%"},
                                           {"draw:green", "0%"},
                                           {"draw:blue", "0%"},
                                           {"fo:clip", "rect(0cm 0cm 0cm 0cm)"},
                                           {"draw:image-opacity", "100%"},
                                           {"style:mirror", "none"}};
  for (const auto& attr : graphic)
    W.Attr(attr[0], QLatin1String(attr[1]));
  W.End();
  W.End();

  // Filled by RowStyle in order of first use: the first member is the height without its unit, the
  // second tells whether the row starts a page.
  for (const auto& [name, row] : FRowStyles) {
    W.Start("style:style");
    W.Attr("style:name", name);
    W.Attr("style:family", QStringLiteral("table-row"));
    W.Start("style:table-row-properties");
    W.Attr("fo:break-before", row.second ? QStringLiteral("page") : QStringLiteral("auto"));
    W.Attr("style:row-height", row.first + QStringLiteral("cm"));
    W.End();
    W.End();
  }
  for (const TSpanStyle& span : FSpanStyles) {
    // One set of properties: readers take the first of several.
    W.Start("style:style");
    W.Attr("style:name", span.Name);
    W.Attr("style:family", QStringLiteral("text"));
    W.Start("style:text-properties");
    W.Attr("fo:color", vlxColorToHexRGB(span.Color));
    // The plain attributes cover Western script only; Asian and complex scripts take italic and
    // bold from attributes of their own.
    if (span.Style.Contains(fsItalic))
      for (const char* name : {"fo:font-style", "style:font-style-asian", "style:font-style-complex"})
        W.Attr(name, QStringLiteral("italic"));
    if (span.Style.Contains(fsBold))
      for (const char* name : {"fo:font-weight", "style:font-weight-asian", "style:font-weight-complex"})
        W.Attr(name, QStringLiteral("bold"));
    if (span.Style.Contains(fsUnderline)) {
      W.Attr("style:text-underline-style", QStringLiteral("solid"));
      W.Attr("style:text-underline-width", QStringLiteral("auto"));
      W.Attr("style:text-underline-color", QStringLiteral("font-color"));
    }
    W.End();
    W.End();
  }
  W.End();
}

// Writes the data style of one value format. Dates and times are built part by part and return
// early; numbers and percentages need one style, or two when negative values look different.
void TvlxODFContentWriter::WriteValueStyle(TvlxODFXMLWriter& W, const QString& Name,
                                           const TvlxCellValue& Value)
{
  const auto text = [&W](const QString& Text) {
    // Empty literals are skipped, so a format without prefix or suffix gets no empty text
    // elements.
    if (!Text.isEmpty()) W.TextElement("number:text", TvlxODFXMLWriter::Escape(Text));
  };
  if (Value.IsDate()) {
    W.Start(Value.Kind == TvlxValueKind::Time ? "number:time-style" : "number:date-style");
    W.Attr("style:name", Name);
    for (const TvlxDatePart& part : Value.DateParts) {
      // Indexed by the part's kind, so the order must follow the TvlxDatePart enumeration. Literal
      // text is handled before the lookup and must stay so, as the null entry cannot be started as
      // an element. Both month kinds share an element; the textual attribute below tells them
      // apart.
      static const char* const elements[] = {
          nullptr,       "number:day",   "number:day-of-week", "number:month",   "number:month",
          "number:year", "number:hours", "number:minutes",     "number:seconds", "number:am-pm"};
      if (part.Kind == TvlxDatePart::Text) {
        text(part.Literal);
        continue;
      }
      W.Start(elements[part.Kind]);
      // Long means four digits for a year and two for other numbers, so 5 is shown as 05; for the
      // name of a month or weekday it means the full name.
      const bool long_ = part.Kind == TvlxDatePart::Year ? part.Width == 4 : part.Width == 2;
      if (part.Kind != TvlxDatePart::AmPm && long_) W.Attr("number:style", QStringLiteral("long"));
      if (part.Kind == TvlxDatePart::MonthName) W.Attr("number:textual", QStringLiteral("true"));
      W.End();
    }
    W.End();
    return;
  }
  const char* element =
      Value.Kind == TvlxValueKind::Percent ? "number:percentage-style" : "number:number-style";
  // A negative value shown otherwise than with a minus sign has a style of
  // its own; the style for the others applies from 0 up.
  const auto section = [&](const QString& SectionName, const QString& Before, const QString& After,
                           bool Negative) {
    W.Start(element);
    W.Attr("style:name", SectionName);
    text(Before);
    W.Start("number:number");
    W.Attr("number:decimal-places", QString::number(Value.Decimals));
    W.Attr("number:min-integer-digits", QString::number(Value.MinIntegerDigits));
    if (Value.Grouping) W.Attr("number:grouping", QStringLiteral("true"));
    W.End();
    text(After);
    // With V0 as the name, 5 meets the condition and is shown through V0P, while -5 stays with V0
    // and its negative prefix and suffix. Cells refer to V0 in both cases.
    if (Negative) {
      W.Start("style:map");
      W.Attr("style:condition", QStringLiteral("value()>=0"));
      W.Attr("style:apply-style-name", Name + QStringLiteral("P"));
      W.End();
    }
    W.End();
  };
  if (!Value.NegativeSection()) {
    section(Name, Value.Prefix, Value.Suffix, false);
    return;
  }
  // The style for values from 0 up is written first, so the one that maps to it refers back to a
  // declared name.
  section(Name + QStringLiteral("P"), Value.Prefix, Value.Suffix, false);
  section(Name, Value.NegativePrefix, Value.NegativeSuffix, true);
}

// Besides building the name it registers the pair of style and format, from which the head later
// writes the cell style. It is therefore of use only while the body is being written.
QString TvlxODFContentWriter::ValueCellStyle(int Index, const TvlxCellValue& Value)
{
  return QStringLiteral("ce%1v%2").arg(Index).arg(FValueFormats.Add(Index, Value));
}

// Returns the name of a row style and records it on first use. The name holds the rounded height
// and a "b" for a page start, so rows that agree in both share a style, while an equally high row
// that starts a page gets its own.
QString TvlxODFContentWriter::RowStyle(Extended Height, bool PageStart)
{
  const QString height = Length(Height);
  const QString name = QStringLiteral("ro") + height + (PageStart ? QStringLiteral("b") : QString());
  if (FRowStyleNames.insert(name).second) FRowStyles.push_back({name, {height, PageStart}});
  return name;
}

// Looks for a span style of the same colour and font style before adding one. The size is read
// after the new entry is in the list, so numbering starts at ss-1.
const TSpanStyle& TvlxODFContentWriter::SpanStyle(TColor Color, TFontStyles Style)
{
  for (const TSpanStyle& span : FSpanStyles)
    if (span.Color == Color && span.Style == Style) return span;
  TSpanStyle& span = FSpanStyles.emplace_back();
  span.Color = Color;
  span.Style = Style;
  span.Name = QStringLiteral("ss-%1").arg(FSpanStyles.size());
  return span;
}

// Called for each part, so the texts add up over the parts, escaped and ready for markup. The
// objects stay in the matrix and are written as cells too.
void TvlxODFContentWriter::CollectHeaderFooter(TvlxIEMatrix& Part)
{
  for (int i = 0; i < Part.ObjectsCount(); ++i) {
    const TvlxIEMObject* obj = Part.GetObjectById(i);
    if (obj->Header) FHeaderText += EscapeCellText(OdfObjectText(*obj));
    if (obj->Footer) FFooterText += EscapeCellText(OdfObjectText(*obj));
  }
}

void TvlxODFContentWriter::WriteBody(TvlxODFXMLWriter& W)
{
  const bool single = FFilter.SingleSheet();
  const bool breaks = FFilter.ExportPageBreaks();
  const int pages = FMatrix.Matrix().PagesCount();
  if (IsText()) {
    W.Start("office:text");
    W.Attr("text:use-soft-page-breaks", QStringLiteral("true"));
  } else {
    W.Start("office:spreadsheet");
  }
  int part = 0;
  FMatrix.ForEachPart([&](TvlxIEMatrix& Part) {
    CollectHeaderFooter(Part);
    // A single sheet is opened at the first part and stays open for the rest; otherwise each part
    // has a table of its own, numbered by the part.
    if (!single || !FTableOpen) OpenTable(W, single ? 0 : part);
    for (int r = 0; r + 1 < Part.Height(); ++r) {
      // The scan ends at the first occupied cell. A row without any is passed on as -1 but keeps
      // its height, so a gap between filled rows stays as high as in the report.
      bool empty = true;
      for (int x = 0; empty && x + 1 < Part.Width(); ++x)
        empty = Part.GetCell(x, r) < 0;
      // Within one table for all pages, the first row of each later page
      // starts a printed page.
      AddRow(W, Part,
             TRow{empty ? -1 : r, Part.GetYPosById(r + 1) - Part.GetYPosById(r),
                  single && breaks && part > 0 && r == 0});
    }
    if (!single) {
      CloseTable(W);
      // Between tables only: with three pages the break follows the first and the second.
      if (breaks && part + 1 < pages) {
        W.Start("text:p");
        W.Attr("text:style-name", QStringLiteral("pagebreak"));
        W.End();
      }
    }
    ++part;
    FFilter.ProgressStep();
    // Returning false ends the walk on cancelling; the steps below still close the open elements,
    // so the XML remains well formed.
    return !FFilter.Cancelled();
  });
  // Without any part an empty table is opened, so the document still has one; CloseTable gives it
  // its row.
  if (part == 0) OpenTable(W, 0);
  if (FTableOpen) CloseTable(W);
  FFilter.ProgressStep();
  W.End();
}

// Starts a table and resets the row state kept for it. Page counts from 0 and is shown from 1. The
// columns come from the whole matrix rather than the current part, so all tables share the same
// column layout.
void TvlxODFContentWriter::OpenTable(TvlxODFXMLWriter& W, int Page)
{
  TvlxIEMatrix& grid = FMatrix.Matrix();
  W.Start("table:table");
  W.Attr("table:name",
         vlxResourceText(QStringLiteral("8322"), QStringLiteral("Page")) + u' ' + QString::number(Page + 1));
  W.Attr("table:style-name", QStringLiteral("ta1"));
  W.Attr("table:print", QStringLiteral("false"));
  for (int x = 0; x + 1 < FMatrix.Width(); ++x) {
    W.Start("table:table-column");
    W.Attr("table:style-name", QStringLiteral("co") + Length(grid.GetXPosById(x + 1) - grid.GetXPosById(x)));
    W.End();
  }
  FTableOpen = true;
  FAnyRow = false;
  FWaiting.clear();
}

// For the rows empty, A, empty, empty, B, empty the table gets A, empty, empty, B.
void TvlxODFContentWriter::AddRow(TvlxODFXMLWriter& W, TvlxIEMatrix& Part, const TRow& Row)
{
  // Empty rows before a table's first row with cells go; later ones wait
  // for the next row with cells, so those at the table's end go too.
  if (Row.PartRow < 0) {
    if (FAnyRow) FWaiting.push_back(Row);
    return;
  }
  // On a single sheet these may come from an earlier part than Part. That does no harm, since
  // WriteRow does not look into the matrix for a row of -1.
  for (const TRow& empty : FWaiting)
    WriteRow(W, Part, empty);
  FWaiting.clear();
  WriteRow(W, Part, Row);
  FAnyRow = true;
}

void TvlxODFContentWriter::CloseTable(TvlxODFXMLWriter& W)
{
  // A table has at least one row.
  if (!FAnyRow) {
    // The empty matrix only fills the parameter; with row -1 no cell is read from it.
    TvlxIEMatrix none;
    WriteRow(W, none, TRow{-1, 0, false});
  }
  W.End();
  FTableOpen = false;
  FWaiting.clear();
}

// Walks the columns and writes each object once, at the first cell where it is met; the other
// cells it occupies become covered cells. An object of three columns and two rows gives a cell and
// two covered cells in the first row, then three covered cells in the second.
void TvlxODFContentWriter::WriteRow(TvlxODFXMLWriter& W, TvlxIEMatrix& Part, const TRow& Row)
{
  W.Start("table:table-row");
  W.Attr("table:style-name", RowStyle(Row.Height, Row.PageStart));
  int covered = 0;
  // Adjacent covered cells are counted and written as one element with a repeat count. The count
  // has to be flushed before any other cell and at the row's end, or the cells after it would
  // shift to the left.
  const auto flushCovered = [&] {
    if (covered == 0) return;
    W.Start("table:covered-table-cell");
    W.Attr("table:style-name", QStringLiteral("ceb"));
    if (covered > 1) W.Attr("table:number-columns-repeated", QString::number(covered));
    W.End();
    covered = 0;
  };
  const int width = FMatrix.Width();
  for (int x = 0; x + 1 < width; ++x) {
    const int id = Row.PartRow < 0 ? -1 : Part.GetCell(x, Row.PartRow);
    if (id < 0) {
      flushCovered();
      W.Start("table:table-cell");
      W.End();
      continue;
    }
    TvlxIEMObject* obj = Part.GetObjectById(id);
    // Counter marks an object as written. It must be 0 when the body starts and is not reset here,
    // so a second pass over the same objects would produce covered cells alone.
    if (obj->Counter != 0) {
      ++covered;
      continue;
    }
    flushCovered();
    obj->Counter = 1;
    WriteCell(W, Part, id);
  }
  flushCovered();
  W.End();
}

void TvlxODFContentWriter::WriteCell(TvlxODFXMLWriter& W, TvlxIEMatrix& Part, int Id)
{
  const TvlxIEMObject& obj = *Part.GetObjectById(Id);
  int x = 0, y = 0, dx = 1, dy = 1;
  Part.GetObjectPos(Id, x, y, dx, dy);
  // Plain texts that are values become value cells.
  std::optional<TvlxCellValue> value;
  // Text with tags stays text, because its runs may differ in colour and style while a value cell
  // has one look.
  if (obj.IsText && !obj.HTMLTags && obj.Style)
    value = vlxCellValue(OdfObjectText(obj), obj.Style->DisplayFormat.get());
  W.Start("table:table-cell");
  W.Attr("table:style-name",
         value ? ValueCellStyle(obj.StyleIndex, *value) : QStringLiteral("ce%1").arg(obj.StyleIndex));
  // Both spans are written as soon as one exceeds 1, so a cell two columns wide also states a row
  // span of 1.
  if (dx > 1 || dy > 1) {
    W.Attr("table:number-columns-spanned", QString::number(dx));
    W.Attr("table:number-rows-spanned", QString::number(dy));
  }
  if (!obj.IsText) {
    // An object with neither an image nor a metafile of some width leaves its cell empty.
    const bool picture =
        (obj.Image() && obj.Image()->Width() > 0) || (obj.Metafile() && obj.Metafile()->Width() > 0);
    if (picture) {
      // A text document needs a paragraph around the frame; a spreadsheet cell takes it directly.
      if (IsText()) {
        W.Start("text:p");
        WritePicture(W, obj);
        W.End();
      } else {
        WritePicture(W, obj);
      }
    }
  } else {
    WriteTextCell(W, obj, value);
  }
  W.End();
}

// Must be called right after the cell is started, as it still adds the value attributes to it. A
// value is stored twice: in the attributes for calculating and as the report's text in the
// paragraph.
void TvlxODFContentWriter::WriteTextCell(TvlxODFXMLWriter& W, const TvlxIEMObject& Obj,
                                         const std::optional<TvlxCellValue>& Value)
{
  const QString raw = OdfObjectText(Obj);
  const QString paragraphStyle = QStringLiteral("p%1").arg(Obj.StyleIndex);
  if (Value) {
    switch (Value->Kind) {
      case TvlxValueKind::Number:
      case TvlxValueKind::Percent:
        W.Attr("office:value-type", Value->Kind == TvlxValueKind::Percent ? QStringLiteral("percentage")
                                                                          : QStringLiteral("float"));
        W.Attr("office:value", Value->ValueText);
        break;
      case TvlxValueKind::Time: {
        // A time of day as a duration from midnight.
        const QString clock = vlxISODateTime(Value->Value).mid(11);
        W.Attr("office:value-type", QStringLiteral("time"));
        W.Attr("office:time-value",
               QStringLiteral("PT%1H%2M%3S").arg(clock.left(2), clock.mid(3, 2), clock.mid(6, 2)));
        break;
      }
      default:
        // Dates with and without a time end up here; a pure date keeps the first ten characters,
        // such as 2024-03-05.
        W.Attr("office:value-type", QStringLiteral("date"));
        W.Attr("office:date-value", Value->Kind == TvlxValueKind::Date ? vlxISODateTime(Value->Value).left(10)
                                                                       : vlxISODateTime(Value->Value));
        break;
    }
    W.Start("text:p");
    if (IsText()) W.Attr("text:style-name", paragraphStyle);
    // A value has one paragraph, so its lines are joined without a break.
    W.Markup(ProcessedLines(EscapeCellText(raw)).join(QString()));
    W.End();
    return;
  }
  W.Attr("office:value-type", QStringLiteral("string"));
  QStringList lines;
  // Tags must reach WriteLine unescaped, or they could not be recognised there. Only the line
  // breaks are treated as in EscapeCellText; escaping follows run by run.
  if (Obj.HTMLTags) {
    QString text = raw;
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    text.remove(u'\n');
    lines = text.split(u'\r');
  } else {
    lines = ProcessedLines(EscapeCellText(raw));
  }
  for (const QString& line : std::as_const(lines)) {
    W.Start("text:p");
    if (IsText()) W.Attr("text:style-name", paragraphStyle);
    WriteLine(W, Obj, line);
    W.End();
  }
}

// Writes the content of one paragraph. Line is escaped markup for plain text but raw text for an
// object with tags, so the two must not be mixed up.
void TvlxODFContentWriter::WriteLine(TvlxODFXMLWriter& W, const TvlxIEMObject& Obj, const QString& Line)
{
  // Links the preview would follow; others stay plain text.
  const bool link = !Obj.URL.isEmpty() && !Obj.URL.startsWith(u'#') && !Obj.URL.startsWith(u'@') &&
                    UIServices::IsLinkUrlAllowed(Obj.URL);
  // Each line is a paragraph of its own, so every line of a linked object gets its own link
  // element.
  if (link) {
    W.Start("text:a");
    W.Attr("xlink:type", QStringLiteral("simple"));
    W.Attr("xlink:href", Obj.URL);
  }
  if (!Obj.HTMLTags) {
    W.Markup(Line);
  } else {
    // Runs of one colour and style become spans; their characters are
    // escaped like any other text.
    TvlxHTMLTagsList tags;
    tags.SetAllowTags(true);
    // The object's own font is the starting point for characters outside any tag; without a style
    // it is black, size 10, with no font style.
    tags.SetDefaults(Obj.Style ? Obj.Style->Font->Color() : clBlack, Obj.Style ? Obj.Style->Font->Size() : 10,
                     Obj.Style ? Obj.Style->Font->Style() : TFontStyles());
    QString plain = Line;
    // Removes the tags from the text in place and leaves one record per remaining character, so
    // from here on an index fits both the text and the records.
    tags.ExpandHTMLTags(plain);
    if (tags.Count() > 0) {
      const TvlxHTMLTags& records = *tags.GetItem(0);
      // The smaller count keeps both lookups within range should text and records differ in
      // length.
      const qsizetype count = std::min<qsizetype>(plain.size(), records.Count());
      for (qsizetype i = 0; i < count;) {
        const TvlxHTMLTag& head = *records.GetItem(int(i));
        // Starting one past the head makes each round advance. For "aab" with a bold "b" the first
        // run covers 0 to 1 and the second 2, giving two spans.
        qsizetype j = i + 1;
        while (j < count && records.GetItem(int(j))->Style == head.Style &&
               records.GetItem(int(j))->Color == head.Color)
          ++j;
        const QString run = ProcessedLines(EscapeCellText(plain.mid(i, j - i))).join(QString());
        W.Start("text:span");
        W.Attr("text:style-name", SpanStyle(head.Color, head.Style).Name);
        W.Markup(run);
        W.End();
        i = j;
      }
    }
  }
  if (link) W.End();
}

// Saves the object's graphic below the Pictures folder and writes a frame that refers to it. The
// caller makes sure that an image or a metafile with some width is there.
void TvlxODFContentWriter::WritePicture(TvlxODFXMLWriter& W, const TvlxIEMObject& Obj)
{
  // The count of pictures saved so far is the number, so the first is Pic0; each file must be
  // appended to the list, or the next picture would overwrite it.
  const int number = int(FPictures.size());
  const QString name = QStringLiteral("Pic%1.").arg(number) + vlxGetPicFileExtension(FFilter.PictureType());
  // A metafile with a real size goes before the image; one without width or height falls back to
  // it.
  TGraphic* graphic = Obj.Metafile() && Obj.Metafile()->Width() > 0 && Obj.Metafile()->Height() > 0
                          ? static_cast<TGraphic*>(Obj.Metafile())
                          : static_cast<TGraphic*>(Obj.Image());
  vlxSaveGraphicToFile(graphic, FFolder + QStringLiteral("Pictures/") + name, FFilter.PictureType());
  FPictures.append(QStringLiteral("Pictures/") + name);
  W.Start("draw:frame");
  W.Attr("draw:z-index", QStringLiteral("0"));
  W.Attr("draw:name", QStringLiteral("Picture%1").arg(number));
  W.Attr("draw:style-name", QStringLiteral("gr1"));
  W.Attr("draw:text-style-name", QStringLiteral("P1"));
  // The size is the object's, not the graphic's, so the picture is scaled to the place it has in
  // the report.
  W.Attr("svg:width", Cm(Obj.Width));
  W.Attr("svg:height", Cm(Obj.Height));
  W.Attr("svg:x", QStringLiteral("0cm"));
  W.Attr("svg:y", QStringLiteral("0cm"));
  W.Start("draw:image");
  W.Attr("xlink:href", QStringLiteral("Pictures/") + name);
  W.Attr("xlink:type", QStringLiteral("simple"));
  W.Attr("xlink:show", QStringLiteral("embed"));
  W.Attr("text:anchor-type", QStringLiteral("frame"));
  W.Attr("xlink:actuate", QStringLiteral("onLoad"));
  W.End();
  W.End();
}

}  // namespace velmora
