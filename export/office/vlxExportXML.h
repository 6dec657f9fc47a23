// The Excel XML export: the prepared report as one spreadsheet file in the
// XML spreadsheet format of Excel 2003 (extension "xls"). Every page's
// objects go to one export matrix (kept page by page, so that only one page
// of objects is in memory while the file is written); the workbook is one
// style per matrix style, then worksheets whose rows and cells follow the
// grid, with merged cells, number cells, page set-up and row breaks.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/vlxContracts.h"
#include "core/vlxPrinter.h"
#include "platform/base/TypInfo.h"

namespace velmora {

class TStream;
class TvlxCustomProgress;
class TvlxIEMatrix;
class TvlxIEMObject;
class TvlxIEMPagedMatrix;
class TvlxIEMStyle;
struct TvlxCellValue;
class TvlxValueFormats;

// How rows are divided into worksheets: one worksheet; a new one whenever
// the report page's name changes; the same, but a page printed on the
// previous page stays on its worksheet; a new one every RowsCount rows.
VELMORA_ENUM(TvlxSplitToSheet, ssNotSplit, ssRPages, ssPrintOnPrev, ssRowsCount)

// The site named in the workbook's "vl-application" processing instruction.
inline constexpr char vlxXMLHomeSite[] = "https://velmora.org/";

class TvlxXMLExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxXMLExport, TvlxCustomExportFilter)

 public:
  explicit TvlxXMLExport(TComponent* AOwner);
  ~TvlxXMLExport() override;
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() override;
  // OK at once with a Stream; otherwise the options dialog and (not for a
  // slave export) the save dialog, whose cancel makes the result mrCancel.
  TModalResult ShowModal() override;
  // False without a file name and a stream; creates the matrix.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  // Writes the workbook (replacing the file only once it is complete) and
  // frees the matrix; errors go where the report's NewSilentMode says.
  void Finish() override;

  VLX_EXPORT_OPTION(bool, ExportStyles, true)
  VLX_EXPORT_OPTION(bool, ExportPageBreaks, true)
  VLX_EXPORT_OPTION(bool, Wysiwyg, true)
  VLX_EXPORT_OPTION(bool, Background, true)
  VLX_EXPORT_OPTION(QString, Creator, QStringLiteral("Velmora"))
  VLX_EXPORT_OPTION(bool, EmptyLines, true)
  VLX_EXPORT_OPTION(bool, OpenExcelAfterExport, false)
  VLX_EXPORT_OPTION(TvlxSplitToSheet, Split, ssNotSplit)

 public:
  int RowsCount() const { return FRowsCount; }
  // 0 or less: 0 and ssNotSplit; more: ssRowsCount.
  void SetRowsCount(const int& Value);

  // The text of a number format for a display format string ("%2.2n"...);
  // empty when the workbook needs none.
  static QString NumberFormat(const QString& FormatStr);
  // Text as element content: CR dropped, tab and line feed as character
  // references (other controls left out), the four markup characters as
  // entities.
  static QString EscapeText(const QString& Text);

 private:
  void WriteWorkbook(TStream& Target);
  void WriteHead(TStream& Out);
  void WriteStyles(TStream& Out);
  // Style Id: matrix style S, its values shown by the number format Format;
  // a value cell's style shrinks its one line to fit.
  void WriteStyle(TStream& Out, const QString& Id, const TvlxIEMStyle& S, const QString& Format, bool Value);
  // The style of matrix style Index for cells that show Value.
  QString ValueStyle(int Index, const TvlxCellValue& Value);
  void WriteBody(TStream& Out);
  void OpenWorksheet(TStream& Out, const QString& Name);
  void CloseWorksheet(TStream& Out);
  void WriteCell(TStream& Out, TvlxIEMatrix& Part, int Id, int Column);
  static QString DataLine(const TvlxIEMObject& Obj, const std::optional<TvlxCellValue>& Value);
  bool Cancelled() const;
  void ProgressStep();

  int FRowsCount = 0;
  std::unique_ptr<TvlxIEMPagedMatrix> FMatrix;
  bool FFirstPage = true;
  Extended FMarginLeft = 0, FMarginTop = 0, FMarginRight = 0, FMarginBottom = 0;
  TPrinterOrientation FOrientation = poPortrait;
  std::unique_ptr<TvlxCustomProgress, TObjectFree> FProgress;
  // While the workbook is written.
  std::vector<int> FRowBreaks;
  int FPageIndex = 0;
  int FSheetStart = 0;
  QString FSheetName;
  bool FSheetOpen = false;
  // The number formats of value cells and the styles made for them.
  std::unique_ptr<TvlxValueFormats> FValueFormats;
};

}  // namespace velmora
