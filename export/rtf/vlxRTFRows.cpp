/*
 * Writes matrix rows as RTF table rows and collects the fonts and colours they use. For each
 * matrix part PrePass runs first: it resets each object's Counter and merges rich text into the
 * shared tables. WriteRow then builds a row's cell definitions and cell contents side by side,
 * taking text from TextCell and pictures from vlxRTFWritePicture. Font and colour numbers are
 * given out on first use and never change, so the table lines can be written after the rows that
 * refer to them.
 */
#include "export/rtf/vlxRTFRows.h"

#include <algorithm>
#include <cmath>

#include "core/vlxDrawText.h"
#include "core/vlxGML.h"
#include "core/vlxWideStrings.h"
#include "export/rtf/vlxRTFPictures.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Colors.h"

namespace velmora {

namespace {

QByteArray RowsNum(qint64 Value)
{
  return QByteArray::number(Value);
}

qint64 Round(double Value)
{
  return RoundHalfEven(Value);
}

// The text of a memo without one trailing CR LF.
QString MemoText(const TvlxIEMObject& Obj)
{
  QString text = Obj.Memo().Text();
  // Only one line end goes; further blank lines at the end belong to the text.
  if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  return text;
}

}  // namespace

// ---------------------------------------------------------------- escaping

QString vlxRTFEscapeSyntax(const QString& Text)
{
  // The result can be longer than the text, so positions in one do not fit the other; TagRuns
  // therefore parses and indexes the escaped text only.
  QString out;
  out.reserve(Text.size() + Text.size() / 8);
  const qsizetype n = Text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Text.at(i);
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += u'\\';
      // Takes effect only when something follows the line end: "a", CR LF, "b" becomes "a\line",
      // CR LF, "b", the LF being copied on the next turn. A line end that closes the text is
      // copied as it is.
      out += c;
    } else if (c == u'\r' && i + 1 < n && Text.at(i + 1) == u'\n' && i + 2 < n) {
      // The LF is left for the next turn of the loop, which copies it.
      out += QLatin1String("\\line\r");
    } else {
      out += c;
    }
  }
  return out;
}

QByteArray vlxRTFEscapeChars(const QString& Text)
{
  QByteArray out;
  out.reserve(Text.size());
  for (const QChar c : Text) {
    const int code = c.unicode();
    if (code < 128) {
      out += char(code);
      continue;
    }
    // RTF takes \u as a signed 16-bit value.
    out += "\\u" + RowsNum(code > 32767 ? code - 65536 : code) + "\\'3f";
  }
  return out;
}

QByteArray vlxRTFEscape(const QString& Text)
{
  return vlxRTFEscapeChars(vlxRTFEscapeSyntax(Text));
}

// ---------------------------------------------------------------- tables

int TvlxRTFTables::ColorNumber(TColor Color)
{
  // Colours are compared after conversion to RGB, so a system colour and a plain one with the same
  // channels share an entry.
  const TColor rgb = ColorToRGB(Color);
  const QByteArray entry = "\\red" + RowsNum(GetRValue(rgb)) + "\\green" + RowsNum(GetGValue(rgb)) +
                           "\\blue" + RowsNum(GetBValue(rgb)) + ";";
  const auto found = FColorIndex.constFind(entry);
  if (found != FColorIndex.constEnd()) return *found;
  FColors.append(entry);
  FColorIndex.insert(entry, int(FColors.size()));
  // Numbers start at 1, because ColorTableLines opens with an empty entry that takes number 0. The
  // first colour asked for gets 1.
  return int(FColors.size());
}

int TvlxRTFTables::FontNumber(const QString& Name, int Charset)
{
  // The name alone is the key, so a name keeps the number and the charset it was first given.
  const auto found = FFontIndex.constFind(Name);
  if (found != FFontIndex.constEnd()) return *found;
  FFonts.append(Name);
  FCharsets.append(Charset);
  FFontIndex.insert(Name, int(FFonts.size()) - 1);
  // Font numbers start at 0 and equal the position in FFonts, which FontTableLines writes as "\f".
  return int(FFonts.size()) - 1;
}

namespace {

QList<QByteArray> TableLines(const QByteArray& Start, const QList<QByteArray>& Entries)
{
  QList<QByteArray> lines;
  QByteArray line = Start;
  for (const QByteArray& entry : Entries) {
    // Breaks only between entries and keeps a line under 255 characters before the closing brace.
    // An entry longer than that still goes out whole, on a line of its own.
    if (line.size() + entry.size() >= 255) {
      lines.append(line);
      line.clear();
    }
    line += entry;
  }
  line += '}';
  lines.append(line);
  return lines;
}

// A font name as the font table holds it: the bytes of its code page, with
// what RTF reads as syntax (backslash, braces, the ";" that ends a name) and
// everything outside printable ASCII as hexadecimal characters, so that no
// name can close the table or write RTF of its own.
QByteArray RowsFontName(const QByteArray& Bytes)
{
  QByteArray out;
  out.reserve(Bytes.size());
  for (const char c : Bytes) {
    // The cast keeps bytes above 127 positive; E9 is then caught by the range test and written as
    // "\'e9".
    const auto code = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}' || c == ';' || code < 0x20 || code >= 0x7F)
      out += "\\'" + QByteArray::number(code, 16).rightJustified(2, '0');
    else
      out += c;
  }
  return out;
}

}  // namespace

QList<QByteArray> TvlxRTFTables::FontTableLines() const
{
  QList<QByteArray> entries;
  for (int i = 0; i < FFonts.size(); ++i)
    entries.append("{\\f" + RowsNum(i) + "\\fcharset" + RowsNum(FCharsets[i]) + " " +
                   RowsFontName(vlxWideToAnsiCP(FFonts[i], FCharsets[i])) + "}");
  return TableLines("{\\fonttbl", entries);
}

QList<QByteArray> TvlxRTFTables::ColorTableLines() const
{
  return TableLines("{\\colortbl;", FColors);
}

// ---------------------------------------------------------------- rich text

QByteArray vlxRTFMergeRichText(const QString& Source, TvlxRTFTables& Tables)
{
  // Keeps only the body of the memo's RTF and drops its own font and colour tables, whose entries
  // are added to the document's. The "\f" and "\cf" references in the body are renumbered to
  // match.
  TGmlRtf rtf(vlxWideToAnsiCP(Source, 0));
  TGmlRtfNode* first = rtf.Root()->Find("pard");
  // PrePass catches this and shows the message as the cell's text.
  if (!first) throw EGmlError(QStringLiteral("RTF text in a memo does not contain \\pard tags"));
  auto* parent = static_cast<TGmlRtfNode*>(first->Parent());
  // Parent and position have to be read before the loop below removes this node; afterwards the
  // nodes that followed it begin at start.
  const int start = first->SelfSubIndex();
  for (TGmlRtfNode* pard : rtf.Root()->FindAll("pard"))
    pard->Remove(true);
  // The body: the nodes of the first "\pard"'s parent from where it stood.
  std::vector<TGmlRtfNode*> body;
  for (int i = start; i < parent->NodesCount(); ++i)
    body.push_back(parent->Node(i));
  // Holds each channel to 0 to 255, so a value out of range cannot spill into its neighbour's
  // bits.
  const auto channel = [](const TGmlRtfControl* Control) { return std::clamp(Control->Value(), 0, 255); };

  // Old number to new, the first entry of a number winning; each reference
  // is renumbered once.
  QHash<std::int32_t, std::int32_t> fonts;
  for (int i = 0; i < rtf.FontsCount(); ++i) {
    const TGmlRtfFont* font = rtf.Font(i);
    int number = 0;
    try {
      number = Tables.FontNumber(vlxAnsiToWideCP(font->Name(), font->Charset()), font->Charset());
    } catch (const Exception&) {
      // A font that cannot be added falls back to number 0, the first in the table, and the rest
      // of the text is kept.
      number = 0;
    }
    if (!fonts.contains(font->Index())) fonts.insert(font->Index(), number);
  }
  QHash<std::int32_t, std::int32_t> colors;
  for (int i = 0; i < rtf.ColorsCount(); ++i) {
    const TGmlRtfColor* color = rtf.Color(i);
    int number = 1;
    try {
      number =
          Tables.ColorNumber(TColor(channel(color->R) | channel(color->G) << 8 | channel(color->B) << 16));
    } catch (const Exception&) {
      number = 1;
    }
    // The i-th colour is known to the text as i + 1. Number 0 gets no entry in the map, so "\cf0"
    // stays as it is.
    if (!colors.contains(i + 1)) colors.insert(i + 1, number);
  }
  for (TGmlRtfNode* node : body)
    for (TGmlRtfNode* found : node->FindAll(QByteArray())) {
      auto* control = dynamic_cast<TGmlRtfControl*>(found);
      if (!control || !control->HasValue()) continue;
      const QByteArray name = control->Header();
      const QHash<std::int32_t, std::int32_t>* map = name == "f" ? &fonts : name == "cf" ? &colors : nullptr;
      if (!map) continue;
      const auto to = map->constFind(control->Value());
      if (to != map->constEnd()) control->SetValue(*to);
    }

  TMemoryStream merged;
  // The braces make the text a group, so its formatting ends with it and does not reach the cell
  // mark.
  merged.WriteBuffer("{", 1);
  if (start < parent->NodesCount()) parent->SerializeSubNodes(merged, start, -1);
  merged.WriteBuffer("}", 1);
  return merged.Bytes();
}

// ---------------------------------------------------------------- the pre-pass

void TvlxRTFRowWriter::PrePass(TvlxIEMatrix& Matrix)
{
  // The map is keyed by object address, so entries of an earlier part must not remain.
  FMerged.clear();
  for (int i = 0; i < Matrix.ObjectsCount(); ++i) {
    TvlxIEMObject& obj = *Matrix.GetObjectById(i);
    // -1 means not written yet. WriteRow later stores the row number plus one here.
    obj.Counter = -1;
    const TvlxIEMStyle* style = obj.Style;
    if (style) {
      FTables.ColorNumber(style->Color);
      FTables.ColorNumber(style->FrameColor);
    }
    if (obj.IsRichText) {
      try {
        FMerged[&obj] = vlxRTFMergeRichText(obj.Memo().Text(), FTables);
      } catch (const Exception& e) {
        // One unreadable memo does not stop the export; its cell shows the escaped error message.
        FMerged[&obj] = "{" + vlxRTFEscape(e.Message()) + "}";
      }
    }
    if (obj.IsText && style) {
      FTables.ColorNumber(style->Font->Color());
      FTables.FontNumber(style->Font->Name(), style->Charset);
      if (obj.HTMLTags) {
        TvlxHTMLTagsList tags;
        tags.SetDefaults(style->Font->Color(), style->Font->Size(), style->Font->Style());
        // Same steps as in TagRuns, syntax escaped before the tags are expanded, so the colours
        // found here are those the runs will use.
        QString text = vlxRTFEscapeSyntax(MemoText(obj));
        tags.ExpandHTMLTags(text);
        for (int l = 0; l < tags.Count(); ++l)
          for (int k = 0; k < tags.GetItem(l)->Count(); ++k)
            FTables.ColorNumber(tags.GetItem(l)->GetItem(k)->Color);
      }
    }
  }
}

// ---------------------------------------------------------------- rows

bool TvlxRTFRowWriter::InPass(const TvlxIEMObject& Obj, TvlxRTFPass Pass) const
{
  switch (Pass) {
    case TvlxRTFPass::Header:
      return Obj.Header;
    case TvlxRTFPass::Footer:
      return Obj.Footer;
    case TvlxRTFPass::Body:
      // Without the option the body takes everything, headers and footers included; with it, only
      // objects that are neither.
      return !FOptions.BodyWithoutHeadersFooters || (!Obj.Header && !Obj.Footer);
  }
  return false;
}

QByteArray TvlxRTFRowWriter::BorderWords(const TvlxIEMStyle& Style)
{
  if (Style.FrameTyp.IsEmpty()) return QByteArray();
  // The line description is the same for each side: a width of 1.5 gives "\brdrw30". Styles other
  // than solid and double are all written as dashed.
  QByteArray border = "\\brdrs\\brdrw" + RowsNum(Round(Style.FrameWidth * 20.0)) + "\\brdrcf" +
                      RowsNum(FTables.ColorNumber(Style.FrameColor));
  if (Style.FrameStyle == fsDouble)
    border += "\\brdrdb";
  else if (Style.FrameStyle != fsSolid)
    border += "\\brdrdashsm";
  QByteArray words;
  const struct {
    TvlxFrameType Side;
    const char* Word;
  } sides[] = {{ftTop, "\\clbrdrt"}, {ftLeft, "\\clbrdrl"}, {ftBottom, "\\clbrdrb"}, {ftRight, "\\clbrdrr"}};
  for (const auto& side : sides)
    if (Style.FrameTyp.Contains(side.Side)) words += side.Word + border;
  return words;
}

void TvlxRTFRowWriter::WriteRow(TvlxIEMatrix& Matrix, int j, TvlxRTFPass Pass, double RowFactor,
                                Extended LeftMargin, QByteArray& Out)
{
  // A row from 100 to 118 is 18 units high, which at factor 15 gives 270.
  const qint64 height = Round((Matrix.GetYPosById(j + 1) - Matrix.GetYPosById(j)) * RowFactor);
  // A negative "\trrh" is an exact height and a positive one a minimum, so AutoSize lets a row
  // grow with its text.
  QByteArray row = (FOptions.AutoSize ? "\\trrh" : "\\trrh-") + RowsNum(height) + "\\trgaph15";
  // The position from which cell edges are measured. With the first edge at 0 and a margin of 10
  // it is 10 * 56.48 / 15.05 = 37.53, rounded to 38; a right edge at 138 then gives "\cellx1505".
  const qint64 left = Round(Matrix.GetXPosById(0)) + Round(LeftMargin * 56.48 / 15.05);
  QByteArray cells;
  // Column 0 lies left of the content unless the content starts at the
  // page's edge; an empty cell is not written either way.
  for (int x = 0; x + 1 < Matrix.Width(); ++x) {
    const int id = Matrix.GetCell(x, j);
    if (id < 0) continue;
    TvlxIEMObject& obj = *Matrix.GetObjectById(id);
    if (!InPass(obj, Pass)) continue;
    int ox = 0, oy = 0, dx = 1, dy = 1;
    Matrix.GetObjectPos(id, ox, oy, dx, dy);
    const QByteArray cellx =
        "\\cellx" +
        RowsNum(Round((Matrix.GetXPosById(std::min(ox + dx, Matrix.Width() - 1)) - left) * 15.05));
    const TvlxIEMStyle* style = obj.Style;
    // Counter decides what a cell becomes. An object first met in row 4 is written in full and
    // gets 5, so its other columns in that row are skipped. In row 5 the value 5 is not 6, so an
    // object of several rows adds a continuation cell and moves on to 6.
    if (obj.Counter == -1) {
      if (dy > 1) row += "\\clvmgf";
      if (style) {
        const TColor fill = style->Color;
        // A colour whose low 24 bits are all set, as white's are, gets no background word.
        if (fill % 16777216 != 16777215) row += "\\clcbpat" + RowsNum(FTables.ColorNumber(fill));
        row += style->VAlign == vaBottom   ? "\\clvertalb"
               : style->VAlign == vaCenter ? "\\clvertalc"
                                           : "\\clvertalt";
        row += BorderWords(*style);
      } else {
        row += "\\clvertalt";
      }
      row += "\\cltxlrtb" + cellx;
      // Each branch must add one "\cellx" to row and one "\cell" to cells, or the contents would
      // slide into the wrong columns.
      if (obj.IsText)
        cells += TextCell(obj, RowFactor);
      else
        vlxRTFWritePicture(obj, obj.Width, obj.Height, FOptions.ExportPictures, FOptions.PictureType, cells);
      obj.Counter = j + 1;
    } else if (dy > 1 && obj.Counter != j + 1) {
      row += "\\clvmrg";
      if (style) row += BorderWords(*style);
      row += "\\cltxlrtb" + cellx;
      // The cell is empty, but its mark still has a font height. "\fs" counts half points, so a
      // height of 270 gives "\fs18", 9 points, which fits the row; the limit is 20.
      cells += "{\\fs" + RowsNum(std::min<qint64>(qint64(height / 15), 20)) + "\\cell}";
      obj.Counter = j + 1;
    }
  }
  // Rows that hold nothing for this pass leave no trace, which is usual in the header and footer
  // passes.
  if (cells.isEmpty()) return;
  Out += "\\trowd" + row + "\\pard\\intbl\r\n";
  Out += cells;
  // The definition is repeated before "\row" and must be the same text as the one above.
  Out += "\\pard\\intbl{\\trowd" + row + "\\row}\r\n";
}

// ---------------------------------------------------------------- text cells

QByteArray TvlxRTFRowWriter::TextCell(const TvlxIEMObject& Obj, double RowFactor)
{
  const TvlxIEMStyle* style = Obj.Style;
  // Objects without a style share one default style, so the code below needs no null checks.
  static const TvlxIEMStyle plain;
  if (!style) style = &plain;
  const TFont& font = *style->Font;
  QByteArray fontPart = "\\f" + RowsNum(FTables.FontNumber(font.Name(), style->Charset)) + "\\fs" +
                        RowsNum(qint64(font.Size()) * 2);
  if (font.HasStyle(fsItalic)) fontPart += "\\i";
  if (font.HasStyle(fsBold)) fontPart += "\\b";
  if (font.HasStyle(fsUnderline)) fontPart += "\\ul";
  fontPart += "\\cf" + RowsNum(FTables.ColorNumber(font.Color()));

  const QString source = MemoText(Obj);
  QByteArray text;
  if (Obj.IsRichText) {
    const auto merged = FMerged.find(&Obj);
    // Rich text was merged in PrePass; an object missing from the map gives an empty cell.
    if (merged != FMerged.end()) text = merged->second;
  } else if (Obj.HTMLTags) {
    text = TagRuns(*style, source);
  } else {
    text = vlxRTFEscape(source);
  }

  QByteArray paragraph;
  // Rich text brings its own paragraph words, and blank text needs none.
  if (!Obj.IsRichText && !source.trimmed().isEmpty()) {
    // k is the spacing in twips. A CharSpacing of 2 gives 30, written as "\expndtw30" and, in
    // quarter points of 5 twips, as "\expnd6".
    const double k = style->CharSpacing * 15;
    const double spacing = style->GapY + style->LineSpacing - 1;
    // A GapY of 1 and a LineSpacing of 2 give a spacing of 2, so "\sb30" at factor 15. A spacing
    // of 1 or less gives 0, never a negative distance.
    const double before = spacing - 1 > 0 ? spacing * RowFactor : 0;
    paragraph = "\\sb" + RowsNum(Round(before)) + "\\li" + RowsNum(Round(style->GapX / 2 * 15.05)) + "\\fi" +
                RowsNum(Round(style->ParagraphGap * 15.05)) + "\\expnd" + RowsNum(qint64(std::trunc(k / 5))) +
                "\\expndtw" + RowsNum(Round(k)) + "\\sl-" +
                RowsNum(Round((font.Size() * 96.0 / 72 + style->LineSpacing) * RowFactor * 0.98)) +
                "\\slmult0";
    if (style->WordBreak) paragraph += "\\hyphauto1\\hyphcaps1";
  }

  const char* align = style->HAlign == haRight    ? "\\qr"
                      : style->HAlign == haCenter ? "\\qc"
                      : style->HAlign == haBlock  ? "\\qj"
                                                  : "\\ql";
  QByteArray cell = align + ("{" + fontPart + paragraph + " " + text + "\\cell}");
  cell.replace("\\par\r\n\\cell", "\\cell");
  return cell;
}

QByteArray TvlxRTFRowWriter::TagRuns(const TvlxIEMStyle& Style, const QString& Text)
{
  const TvlxIEMStyle* style = &Style;
  // Escaping comes before the tags are parsed, so tag positions refer to this string.
  const QString escaped = vlxRTFEscapeSyntax(Text);
  TvlxHTMLTagsList tags;
  tags.SetAllowTags(true);
  tags.SetDefaults(style->Font->Color(), style->Font->Size(), style->Font->Style());
  // ExpandHTMLTags changes its argument, so it works on a copy and escaped keeps the characters to
  // be written.
  QString plain = escaped;
  tags.ExpandHTMLTags(plain);
  QByteArray out;
  int bold = 0, italic = 0, underline = 0;
  TColor last = style->Color;
  // Writes a word only when the state changes. Apart from colour words, "a<b>b</b>c" becomes "a\b
  // b\b0 c". The blank ends the control word and is not shown.
  const auto toggle = [&out](bool On, int& Counter, const char* Word) {
    if (On && Counter == 0) {
      out += Word;
      out += ' ';
      Counter = 1;
    } else if (Counter > 0 && !On) {
      out += Word;
      out += "0 ";
      --Counter;
    }
  };
  for (int l = 0; l < tags.Count(); ++l) {
    const TvlxHTMLTags& line = *tags.GetItem(l);
    for (int k = 0; k < line.Count(); ++k) {
      const TvlxHTMLTag& tag = *line.GetItem(k);
      // Position counts from 1; one that falls outside the text is skipped.
      const int at = tag.Position - 1;
      if (at < 0 || at >= escaped.size()) continue;
      // A text of tags alone has no characters (the parser's stand-in
      // blank is not one of the text's).
      if (plain == QLatin1String(" ") && escaped.at(at) != u' ') continue;
      toggle(tag.Style.Contains(fsBold), bold, "\\b");
      toggle(tag.Style.Contains(fsItalic), italic, "\\i");
      toggle(tag.Style.Contains(fsUnderline), underline, "\\ul");
      if (tag.Color != last) {
        out += "\\cf" + RowsNum(FTables.ColorNumber(tag.Color)) + " ";
        last = tag.Color;
      }
      // Only the characters are escaped here. The syntax was escaped above, and a second round
      // would double each backslash.
      out += vlxRTFEscapeChars(QString(escaped.at(at)));
    }
  }
  // Resets the character formatting, so a style still on after the last run does not carry over to
  // the cell mark.
  out += "\\plain";
  return out;
}

}  // namespace velmora
