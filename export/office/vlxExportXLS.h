// The spreadsheet automation export: the export matrix of all pages written
// into the first worksheet of a new workbook of a running spreadsheet
// application, driven member by member through late-bound automation
// (TvlxExcel), and saved by the application. The standard path sends cell
// after cell; the fast path groups rows, styles, frames, merges and number
// formats into multi-area ranges and writes numbers as numbers.
//
// This system has no automation server: the library's factory raises a
// clear error, which the export driver reports (the report's errors in
// silent mode). A host or a test may give a factory of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxContracts.h"
#include "core/vlxPrinter.h"
#include "platform/base/Automation.h"
#include "platform/base/SysUtils.h"

namespace velmora {

class TvlxCustomProgress;
class TvlxIEMatrix;
class TvlxIEMObject;
class TvlxIEMStyle;

// A range name with the number it is grouped by (a height index, a style,
// frame sides as bits, or 0 for merging).
struct TvlxExcelRange {
  QString Name;
  int Value = 0;
};
using TvlxExcelRanges = std::vector<TvlxExcelRange>;

// Inserts Item into List kept sorted by Value: before the first entry of
// an equal value.
void vlxInsertSortedRange(TvlxExcelRanges& List, TvlxExcelRange Item);

// The session with the spreadsheet application: the application, the new
// workbook, its first worksheet and the current range.
class TvlxExcel {
 public:
  // Objects come from Factory; an empty one is the library's, which has
  // no server to start.
  explicit TvlxExcel(TAutomationFactory Factory = {});

  // Starts the application invisible, without screen updating and alerts,
  // and adds a workbook; a failure goes on to the caller.
  void OpenExcel();
  bool IsOpened() const { return FIsOpened; }
  void SetVisible(bool Value);

  // Column letters of a column counted from 1 (1 A, 27 AA, 256 IV).
  static QString ColumnName(int Column);
  static QString CellName(int Column, int Row);

  // Columns x .. x + dx - 1 and rows y .. y + dy - 1, cut to the sheet's
  // 255 columns; nothing (the current range stays) when empty or refused.
  void SetRange(int x, int y, int dx, int dy);
  void SetColSize(int Column, Extended Size);
  // At most 409 points; a refusal goes on to the caller.
  void SetRowSize(int Row, Extended Size);
  void MergeCells();
  void SetCellFrame(TvlxFrameTypes Frame);
  void SetPageMargin(Extended Left, Extended Right, Extended Top, Extended Bottom,
                     TPrinterOrientation Orientation);

  // The fast path's batches; every range text is at most 255 characters.
  // Runs: names of runs of rows, Value the index of their height.
  void SetRowHeights(const TvlxExcelRanges& Runs, const std::vector<Currency>& Heights,
                     TvlxCustomProgress* Progress, int RowCount, int MostCommon);
  // Kind 0 styles, 1 frames, 2 merging.
  void ApplyToRanges(const TvlxExcelRanges& Names, int Kind, TvlxCustomProgress* Progress);
  void SetRangeStyle(const QString& Names, int Style);
  void SetRangeFrame(const QString& Names, TvlxFrameTypes Frame);
  // Entries "<format>=<cell name>" in the order the cells were met.
  void SetNumberFormats(const QStringList& Formats, TvlxCustomProgress* Progress);
  void SetRangeNumberFormat(const QString& Names, const QString& Format);

  std::shared_ptr<IAutomationObject> Excel, WorkBook, WorkSheet, Range;

 private:
  // The worksheet's range of the names (multi-area texts allowed).
  std::shared_ptr<IAutomationObject> SheetRange(const QString& Names);

  TAutomationFactory FFactory;
  bool FIsOpened = false;
};

class TvlxXLSExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxXLSExport, TvlxCustomExportFilter)

 public:
  explicit TvlxXLSExport(TComponent* AOwner);
  ~TvlxXLSExport() override;
  static void DeclareProperties(TPublisher& P);

  QString GetDescription() override;
  // OK at once with a Stream; otherwise the options dialog and (not for a
  // slave export) the save dialog, whose cancel makes the result mrCancel.
  TModalResult ShowModal() override;
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  // Writes the grid through the application and saves the workbook. A
  // failure to start the application, to write or to save reaches the
  // driver, which reports it as the report's NewSilentMode says.
  void Finish() override;

  // Where the automation objects come from (empty: the library's).
  TAutomationFactory AutomationFactory;

  VLX_EXPORT_OPTION(bool, ExportStyles, true)
  VLX_EXPORT_OPTION(bool, ExportPictures, true)
  VLX_EXPORT_OPTION(bool, MergeCells, true)
  VLX_EXPORT_OPTION(bool, Wysiwyg, true)
  VLX_EXPORT_OPTION(bool, AsText, false)
  VLX_EXPORT_OPTION(bool, Background, true)
  VLX_EXPORT_OPTION(bool, FastExport, true)
  VLX_EXPORT_OPTION(bool, PageBreaks, true)
  VLX_EXPORT_OPTION(bool, EmptyLines, true)
  VLX_EXPORT_OPTION(bool, ExportEMF, true)
  VLX_EXPORT_OPTION(bool, TruncateLongTexts, true)
  VLX_EXPORT_OPTION(bool, GridLines, true)
  VLX_EXPORT_OPTION(bool, OpenExcelAfterExport, false)

 private:
  void ExportMatrix();
  void ExportMatrixFast();
  // Shared by both paths.
  void StartProgress(int Max, const QString& Message);
  bool Cancelled() const;
  void Tick();
  void WriteColumns();
  // All styles, each as the workbook style "S" and its number.
  void WriteStyles(bool Fast);
  void WriteStyle(int Index, bool Fast);
  // Each object of the grid once, at its top-left cell (column, row from
  // 1) with its span; marks it as written.
  using TObjectVisit = std::function<void(TvlxIEMObject& Obj, int Column, int Row, int dx, int dy)>;
  void ForEachObject(const TObjectVisit& Visit);
  void PageBreakTest(int Row, int& Page);
  void PastePicture(TvlxIEMObject& Obj, int& PictureCount, bool Fast);
  QString Save();
  Extended RowHeight(int Row) const;
  Extended ColumnWidth(int Column) const;

  std::unique_ptr<TvlxExcel> FExcel;
  std::unique_ptr<TvlxIEMatrix> FMatrix;
  std::unique_ptr<TvlxCustomProgress, TObjectFree> FProgress;
  bool FFirstPage = true;
  Extended FMarginLeft = 0, FMarginRight = 0, FMarginTop = 0, FMarginBottom = 0;
  TPrinterOrientation FOrientation = poPortrait;
};

// The spreadsheet number format of a display format string ("%2.2n") with
// the given separators; empty for a conversion it does not know.
QString vlxExcelNumberFormat(const QString& FormatStr, const QString& DecimalSeparator,
                             const QString& ThousandSeparator);
// The number in a numeric cell text: digits and "-" kept, "," and "." as
// the decimal separator, anything else dropped; EConvertError when no
// number is left.
Extended vlxNumberTextToFloat(const QString& Text);

}  // namespace velmora
