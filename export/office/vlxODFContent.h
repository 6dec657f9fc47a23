// The content part ("content.xml") of an OpenDocument package, written from
// the prepared export matrix: font declarations, automatic styles (columns,
// rows, cells, number formats, paragraphs, text spans, graphics) and the
// body with one table per report page (or one in all) whose cells hold the
// objects' texts, numbers, links and pictures. The rows go to a scratch
// file first, so the row and span styles they need are declared ahead of
// them and only one page of the report is in memory at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "export/vlxNumberText.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TStream;
class TvlxIEMatrix;
class TvlxIEMObject;
class TvlxIEMPagedMatrix;
class TvlxIEMStyle;
class TvlxODFExport;
class TvlxODFXMLWriter;

// A style of text spans: colour and font style.
struct TSpanStyle {
  TColor Color = clBlack;
  TFontStyles Style;
  QString Name;
};

class TvlxODFContentWriter {
 public:
  // Pictures go to Folder + "Pictures/".
  TvlxODFContentWriter(TvlxODFExport& Filter, TvlxIEMPagedMatrix& Matrix, const QString& Folder,
                       const QString& TempDir);
  ~TvlxODFContentWriter();

  // Writes Folder + "content.xml" and the picture files.
  void Write();

  // The picture files written, as package paths ("Pictures/Pic0.png"...).
  const QStringList& Pictures() const { return FPictures; }
  // The texts of the objects marked as page header and page footer.
  const QString& HeaderText() const { return FHeaderText; }
  const QString& FooterText() const { return FFooterText; }

  // The 20 namespace declarations of the styles and content parts' roots.
  static void Namespaces(TvlxODFXMLWriter& W);
  // A pixel distance as an OpenDocument length without its unit ("2.597": centimetres).
  static QString Length(Extended Pixels);
  // Cell text: one trailing line break removed, "&", the quotation mark,
  // "<" and ">" as entities, line feeds dropped.
  static QString EscapeCellText(const QString& Text);

 private:
  bool IsText() const;
  // The quarter turn (90, 270, else 0) a word processor gives the text of
  // a style: only the text type turns text itself.
  int QuarterTurn(const TvlxIEMStyle& S) const;
  void WriteBody(TvlxODFXMLWriter& W);
  void WriteHead(TvlxODFXMLWriter& W);
  void WriteAutomaticStyles(TvlxODFXMLWriter& W);
  // Cell style Name of matrix style S, its values shown by DataStyle; a
  // value cell's style shrinks its one line to fit.
  void WriteCellStyle(TvlxODFXMLWriter& W, const QString& Name, const QString& DataStyle,
                      const TvlxIEMStyle& S, bool Value);
  // The number, percentage, date or time style Name that shows Value as
  // the report does.
  static void WriteValueStyle(TvlxODFXMLWriter& W, const QString& Name, const TvlxCellValue& Value);
  // The cell style of matrix style Index for cells that show Value.
  QString ValueCellStyle(int Index, const TvlxCellValue& Value);
  void WriteTextProperties(TvlxODFXMLWriter& W, const TvlxIEMStyle& S, bool LetterSpacing);
  void WriteParagraphProperties(TvlxODFXMLWriter& W, const TvlxIEMStyle& S);
  // A grid row of the current part (PartRow -1 for a row without cells).
  struct TRow {
    int PartRow = -1;
    Extended Height = 0;
    bool PageStart = false;
  };
  void OpenTable(TvlxODFXMLWriter& W, int Page);
  void AddRow(TvlxODFXMLWriter& W, TvlxIEMatrix& Part, const TRow& Row);
  void CloseTable(TvlxODFXMLWriter& W);
  void WriteRow(TvlxODFXMLWriter& W, TvlxIEMatrix& Part, const TRow& Row);
  void WriteCell(TvlxODFXMLWriter& W, TvlxIEMatrix& Part, int Id);
  void WriteTextCell(TvlxODFXMLWriter& W, const TvlxIEMObject& Obj,
                     const std::optional<TvlxCellValue>& Value);
  void WriteLine(TvlxODFXMLWriter& W, const TvlxIEMObject& Obj, const QString& Line);
  void WritePicture(TvlxODFXMLWriter& W, const TvlxIEMObject& Obj);
  QString RowStyle(Extended Height, bool PageStart);
  const TSpanStyle& SpanStyle(TColor Color, TFontStyles Style);
  void CollectHeaderFooter(TvlxIEMatrix& Part);

  TvlxODFExport& FFilter;
  TvlxIEMPagedMatrix& FMatrix;
  QString FFolder;
  QString FTempDir;
  QStringList FPictures;
  QString FHeaderText, FFooterText;
  // Styles the body needs, in the order first needed.
  std::set<QString> FRowStyleNames;
  std::vector<std::pair<QString, std::pair<QString, bool>>> FRowStyles;
  std::vector<TSpanStyle> FSpanStyles;
  // The data styles of value cells ("V" + position) and the cell styles
  // made for them.
  TvlxValueFormats FValueFormats;
  // The table being written.
  bool FTableOpen = false;
  bool FAnyRow = false;
  std::vector<TRow> FWaiting;
};

}  // namespace velmora
