// The page writer of the HTML export: one prepared export matrix as one
// HTML 4.01 document. The head carries a CSS class per matrix style; the
// body is one table per page whose columns and rows are the matrix's grid,
// with spanning cells, text runs in simple formatting tags, pictures as
// files, links, page anchors and page breaks.
//
// Everything that comes from the report (texts, titles, URLs, font names,
// the link target) is escaped for where it stands; only http, https and
// mailto addresses, anchors and pages of the report become links.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>
#include <functional>

#include "platform/base/TypInfo.h"

namespace velmora {

class TStream;
class TStrings;
class TvlxHTMLExport;
class TvlxIEMatrix;
class TvlxIEMObject;
class TvlxIEMPagedMatrix;
class TvlxIEMStyle;

// Text and attribute values with '"', '&', '<' and '>' as character
// references.
QString vlxHTMLEscape(const QString& Text);
// A number in CSS: whole values without decimals, others with two, always
// with "." (whatever the format settings say).
QString vlxCSSNumber(Extended Value);

// The output of the HTML export: UTF-8 lines ending in CR LF, gathered in a
// buffer and handed to the sink in large pieces. A line can be written
// whole (Line) or piece by piece straight into the buffer (Append..., then
// EndLine); the buffer goes to the sink only at a line's end.
class TvlxHTMLOutput {
 public:
  using TSink = std::function<void(const QByteArray& Bytes)>;
  explicit TvlxHTMLOutput(TSink Sink);
  ~TvlxHTMLOutput();
  TvlxHTMLOutput(const TvlxHTMLOutput&) = delete;
  TvlxHTMLOutput& operator=(const TvlxHTMLOutput&) = delete;

  // The text, then CR LF.
  void Line(const QString& Text);
  void Line(const char* Latin1);
  // Every item followed by CR LF, then one more CR LF.
  void Strings(const TStrings& Lines);
  // Pieces of the current line.
  void Append(QLatin1StringView Ascii) { AppendBytes(Ascii.data(), Ascii.size()); }
  void Append(char Ascii) { AppendBytes(&Ascii, 1); }
  void AppendNumber(qint64 Value);
  void AppendText(QStringView Text);
  // CR LF after the pieces.
  void EndLine();
  // Bytes of the current line so far, counted from the start of the
  // buffer; TrimFrom removes blanks and control characters at either end
  // of what was appended since Mark.
  qsizetype Mark() const { return FBuffer.size(); }
  void TrimFrom(qsizetype Mark);
  // Bytes as they are.
  void Raw(const QByteArray& Bytes);
  // Copies the rest of a stream from its position.
  void CopyFrom(TStream& Source);
  // Hands what is buffered to the sink.
  void Flush();

 private:
  void FlushWhenFull();
  // Through resize, which grows the buffer in steps, and a plain copy
  // (cheaper than QByteArray::append for the many short pieces).
  void AppendBytes(const char* Data, qsizetype Size)
  {
    if (Size <= 0) return;
    const qsizetype at = FBuffer.size();
    FBuffer.resize(at + Size);
    std::memcpy(FBuffer.data() + at, Data, size_t(Size));
  }

  TSink FSink;
  QByteArray FBuffer;
};

class TvlxHTMLPageWriter {
 public:
  TvlxHTMLPageWriter(TvlxHTMLExport& Filter, TvlxHTMLOutput& Out);

  // The document of one prepared matrix (a page of a multipage export).
  void WriteDocument(TvlxIEMatrix& Matrix);
  // The single document of a paged matrix whose lines are prepared: the
  // rows are written to Body (a scratch stream) first, because the style
  // sheet in the head lists the styles the parts add.
  void WriteDocument(TvlxIEMPagedMatrix& Matrix, TStream& Body);

  // The run conversion of a text cell: the simple tags become <b>, <i>,
  // <u>, <s> and coloured spans around escaped runs of text.
  static QString TextToHTML(const QString& Text);

 private:
  // Everything up to the first table's column row. Grid holds the lines,
  // pages, styles and extents of the whole grid.
  void WriteHead(const TvlxIEMatrix& Grid);
  void WriteStyle(int Index, const TvlxIEMStyle& Style);
  // A table's opening line and its row of column widths.
  void WriteTableStart(const TvlxIEMatrix& Grid, bool PageBreak, TvlxHTMLOutput& Out);
  // The rows of Part (all of Grid, or the part of one page). A page's last
  // row closes the table; the next row opens the next page's.
  void WriteRows(const TvlxIEMatrix& Grid, TvlxIEMatrix& Part, TvlxHTMLOutput& Out);
  // Closes a table still open; the document's end.
  void WriteEnd();
  void WriteCell(TvlxIEMatrix& Part, int Id, TvlxHTMLOutput& Out);
  QString Picture(const TvlxIEMObject& Obj);
  // The opening <a> of a URL, or empty when the URL is no link we write.
  QString LinkOpening(const QString& URL) const;

  TvlxHTMLExport& FFilter;
  TvlxHTMLOutput& FOut;
  // The pages ended so far; whether a table is open.
  int FPageCounter = 0;
  bool FTableOpen = true;
  bool FMultipage = false;
};

}  // namespace velmora
