// The table writer of the RTF export: the escaping of text, the document's
// font and colour tables, the pre-pass over the objects of a matrix (colour
// and font numbers, the rich text of a memo merged into the document), and
// one RTF table row per matrix row with its cells: borders, shading,
// vertical merges, fonts, paragraph spacing, runs of simple tags and picture
// cells (vlxRTFPictures).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <unordered_map>

#include "export/vlxExportMatrix.h"
#include "export/vlxImageConverter.h"

namespace velmora {

// Step 1 of the escaping: backslashes and braces escaped, and "\line" in
// front of every CR LF but one that ends the text.
QString vlxRTFEscapeSyntax(const QString& Text);
// Step 2: every character from 128 on as "\u", its code as the signed 16-bit
// value RTF readers take (a code above 32767 less 65536), and "\'3f" (a
// question mark for readers without Unicode); the rest as it is.
QByteArray vlxRTFEscapeChars(const QString& Text);
// Both steps: texts, the title and the author.
QByteArray vlxRTFEscape(const QString& Text);

// The font and colour tables of one document, numbered in order of first
// use: a font's number is its 0-based position, a colour's its 1-based one
// (0 is the automatic colour).
class TvlxRTFTables {
 public:
  // The number of the colour's entry ("\red", R, "\green", G, "\blue", B,
  // ";"), system colours resolved; appended when new.
  int ColorNumber(TColor Color);
  // The number of the font with that name (looked up by name alone); a new
  // name is appended with the charset.
  int FontNumber(const QString& Name, int Charset);

  // The lines of "{\fonttbl" and "{\colortbl;": entries go on one line until
  // it would reach 255 characters; each line without its CR LF.
  QList<QByteArray> FontTableLines() const;
  QList<QByteArray> ColorTableLines() const;

  int FontsCount() const { return int(FFonts.size()); }
  int ColorsCount() const { return int(FColors.size()); }

 private:
  QStringList FFonts;
  QList<int> FCharsets;
  QHash<QString, int> FFontIndex;
  QList<QByteArray> FColors;
  QHash<QByteArray, int> FColorIndex;
};

// The rich text of a memo (RTF source) merged into the document: the body
// from its first "\pard" on, without any "\pard", as one group whose font
// and colour references are renumbered to the document's tables. Raises
// EGmlError (or another Exception) for text it cannot merge; the message of
// a text without "\pard" is "RTF text in a memo does not contain \\pard
// tags".
QByteArray vlxRTFMergeRichText(const QString& Source, TvlxRTFTables& Tables);

// Which objects a pass over the rows writes.
enum class TvlxRTFPass { Header, Footer, Body };

class TvlxRTFRowWriter {
 public:
  struct TOptions {
    bool AutoSize = false;
    bool ExportPictures = true;
    TvlxPictureType PictureType = gpPNG;
    // The body leaves out the objects of page headers and footers.
    bool BodyWithoutHeadersFooters = false;
  };

  TvlxRTFRowWriter(TvlxRTFTables& Tables, const TOptions& Options) : FTables(Tables), FOptions(Options) {}

  // Before the rows of a matrix are written: every object not yet written,
  // its colours and font in the tables, rich text merged (a text that cannot
  // be merged shows the error in its cell).
  void PrePass(TvlxIEMatrix& Matrix);
  // Appends row j of the matrix for the pass (nothing for a row without a
  // cell of the pass). RowFactor: twips per pixel of row height; LeftMargin:
  // the current page's left margin in millimetres.
  void WriteRow(TvlxIEMatrix& Matrix, int j, TvlxRTFPass Pass, double RowFactor, Extended LeftMargin,
                QByteArray& Out);
  // Drops what the pre-pass kept of the matrix's objects.
  void Forget() { FMerged.clear(); }

 private:
  bool InPass(const TvlxIEMObject& Obj, TvlxRTFPass Pass) const;
  QByteArray BorderWords(const TvlxIEMStyle& Style);
  QByteArray TextCell(const TvlxIEMObject& Obj, double RowFactor);
  QByteArray TagRuns(const TvlxIEMStyle& Style, const QString& Text);

  TvlxRTFTables& FTables;
  TOptions FOptions;
  // The merged rich text of the objects of the current matrix.
  std::unordered_map<const TvlxIEMObject*, QByteArray> FMerged;
};

}  // namespace velmora
