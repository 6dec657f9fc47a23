// The plain text export: each page is laid out on a grid of characters that
// approximates the positions of its text objects, optionally with frame
// characters, and written line by line as text in the ANSI or the OEM code
// page, pages separated by form feeds. The grid's columns are display
// columns: a character takes one however many bytes its code page needs
// (two for an East Asian wide character), so fields stay aligned.
#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

#include "export/vlxMatrixExport.h"
#include "export/vlxTextBytes.h"

namespace velmora {

class TvlxSimpleTextExport : public TvlxMatrixLinesExport {
  VELMORA_CLASS(TvlxSimpleTextExport, TvlxMatrixLinesExport)

 public:
  explicit TvlxSimpleTextExport(TComponent* AOwner);
  ~TvlxSimpleTextExport() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(PageBreaks).Default(true);
    VELMORA_PROP(Frames).Default(false);
    VELMORA_PROP(EmptyLines).Default(false);
    VELMORA_PROP(OEMCodepage).Default(false);
    VELMORA_PROP(DeleteEmptyColumns).Default(true);
    VELMORA_PROP(OpenAfterExport).Default(false);
  }

  QString GetDescription() override;
  void FinishPage(TvlxComponent* Page, int Index) override;

  bool PageBreaks() const { return FPageBreaks; }
  void SetPageBreaks(bool Value) { FPageBreaks = Value; }
  bool Frames() const { return FFrames; }
  void SetFrames(bool Value) { FFrames = Value; }
  bool EmptyLines() const { return FEmptyLines; }
  void SetEmptyLines(bool Value) { FEmptyLines = Value; }
  bool OEMCodepage() const { return FOEMCodepage; }
  void SetOEMCodepage(bool Value) { FOEMCodepage = Value; }
  bool DeleteEmptyColumns() const { return FDeleteEmptyColumns; }
  void SetDeleteEmptyColumns(bool Value) { FDeleteEmptyColumns = Value; }

  // The page laid out as text (what FinishPage writes), for the matrix as
  // it was filled; page width and height in report pixels.
  QByteArray PageText(Extended PageWidth, Extended PageHeight);

 protected:
  std::unique_ptr<TvlxMatrixExportDialog> CreateDialog() override;
  void OptionsToDialog(TvlxMatrixExportDialog& Dialog) override;
  void DialogToOptions(TvlxMatrixExportDialog& Dialog) override;

 private:
  void DrawObject(const TvlxIEMObject& Obj, std::vector<TvlxTextCells>& Grid, Extended pX, Extended pY);
  // Writes the characters of a text line into the row from column x0 on;
  // its blanks erase nothing, and it never writes over the text of another
  // object: where it would, it starts a blank after that text, and a row
  // grows where a line reaches past it.
  static void PlaceLine(const TvlxTextCells& Line, int x0, TvlxTextCells& Row);
  // A line as the characters the output holds (those the code page lacks
  // as it writes them), and the bytes of text in the output's code page.
  QString OutputCharacters(const QString& Line) const;
  QByteArray OutputBytes(const QString& Text) const;

  bool FPageBreaks = true;
  bool FFrames = false;
  bool FEmptyLines = false;
  bool FOEMCodepage = false;
  bool FDeleteEmptyColumns = true;
  std::vector<QString> FClusters;  // the current page's multi-code-point characters
};

}  // namespace velmora
