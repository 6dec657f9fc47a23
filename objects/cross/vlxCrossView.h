// The cross-tab object: a view that collects (row, column, cell) values
// into its matrix, from a dataset (TvlxDBCrossView) or from script calls of
// AddValue (TvlxCrossView), lays the table out and writes it into the
// prepared pages as text objects copied from its template memos.
//
// Template memos: eight lists of small text objects, one per kind of cell,
// that the object owns and stores in its defined property "Memos" (an XML
// document) beside its published properties. Roles: cell memo at position
// CellLevels x (row total index + column total index x (RowLevels + 1)) +
// cell level; cell header memo at cell level + total index x CellLevels;
// column / row memo k prints level k; column / row total memo 0 the grand
// total, memo k > 0 the subtotals of level k; corner memo 0 the corner's
// top cell, 1 the title above the column header, 2 the caption above the
// row side's cell headers, 3 + k the caption of row level k.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "core/vlxView.h"
#include "objects/cross/vlxCrossMatrix.h"
#include "platform/base/Method.h"
#include "platform/base/StringList.h"

namespace velmora {

class TvlxCustomMemoView;
class TvlxCrossHeader;
class TvlxCrossColumnHeader;
class TvlxCrossRowHeader;
class TvlxCrossCorner;
class TStream;
class TvlxGridLines;
class TvlxStyles;

// Script events: names of script procedures.
VELMORA_TYPE(TvlxPrintCellEvent, QString)
VELMORA_TYPE(TvlxPrintHeaderEvent, QString)
VELMORA_TYPE(TvlxCalcWidthEvent, QString)
VELMORA_TYPE(TvlxCalcHeightEvent, QString)

// Events of the host program's code.
using TvlxOnPrintCellEvent =
    TMethodPtr<void(TvlxCustomMemoView* Memo, int RowIndex, int ColumnIndex, int CellIndex,
                    const Variant& RowValues, const Variant& ColumnValues, const Variant& Value)>;
using TvlxOnPrintHeaderEvent = TMethodPtr<void(TvlxCustomMemoView* Memo, const Variant& HeaderIndexes,
                                               const Variant& HeaderValues, const Variant& Value)>;
using TvlxOnCalcWidthEvent = TMethodPtr<void(int ColumnIndex, const Variant& ColumnValues, Extended& Width)>;
using TvlxOnCalcHeightEvent = TMethodPtr<void(int RowIndex, const Variant& RowValues, Extended& Height)>;

class TvlxCustomCrossView : public TvlxView {
  VELMORA_CLASS(TvlxCustomCrossView, TvlxView)

 public:
  using TvlxMemoList = std::vector<TvlxCustomMemoView*>;

  explicit TvlxCustomCrossView(TComponent* AOwner);
  ~TvlxCustomCrossView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AddHeight);
    VELMORA_PROP(AddWidth);
    VELMORA_PROP(AllowDuplicates).Default(true);
    VELMORA_PROP(AutoSize).Default(true);
    VELMORA_PROP(Border).Default(true);
    VELMORA_PROP(CellLevels).Default(1);
    VELMORA_PROP(ColumnLevels).Default(1);
    VELMORA_PROP(DefHeight).Default(0);
    VELMORA_PROP(DownThenAcross);
    VELMORA_PROP(GapX).Default(3);
    VELMORA_PROP(GapY).Default(3);
    VELMORA_PROP(JoinEqualCells).Default(false);
    VELMORA_PROP(KeepTogether).Default(false);
    VELMORA_PROP(KeepRowsTogether).Default(false);
    VELMORA_PROP(MaxWidth).Default(200);
    VELMORA_PROP(MinWidth).Default(0);
    VELMORA_PROP(NextCross);
    VELMORA_PROP(NextCrossGap);
    VELMORA_PROP(PlainCells).Default(false);
    VELMORA_PROP(RepeatHeaders).Default(true);
    VELMORA_PROP(RowLevels).Default(1);
    VELMORA_PROP(ShowColumnHeader).Default(true);
    VELMORA_PROP(ShowColumnTotal).Default(true);
    VELMORA_PROP(ShowCorner).Default(true);
    VELMORA_PROP(ShowRowHeader).Default(true);
    VELMORA_PROP(ShowRowTotal).Default(true);
    VELMORA_PROP(ShowTitle).Default(true);
    VELMORA_PROP(SuppressNullRecords).Default(true);
    VELMORA_PROP(OnCalcHeight).Type(TypeInfo_TvlxCalcHeightEvent());
    VELMORA_PROP(OnCalcWidth).Type(TypeInfo_TvlxCalcWidthEvent());
    VELMORA_PROP(OnPrintCell).Type(TypeInfo_TvlxPrintCellEvent());
    VELMORA_PROP(OnPrintColumnHeader).Type(TypeInfo_TvlxPrintHeaderEvent());
    VELMORA_PROP(OnPrintRowHeader).Type(TypeInfo_TvlxPrintHeaderEvent());
  }

  // The template memos as the defined property "Memos", always written.
  void DefineProperties(TFiler* Filer) override;
  // The removal of NextCross empties it.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Every template memo goes onto the prepared report's source page.
  void AddSourceObjects() override;
  // Names the template memos and adds them to the report's script.
  void BeforeStartReport() override;
  // A new matrix when ClearBeforePrint is set.
  void BeforePrint() override;
  // Fills (when valid), finishes and prints the matrix.
  void GetData() override;

  // ---- the matrix
  // A new, empty matrix; sets which parts of the table are shown.
  void BeginMatrix();
  // Raises "Cross-tab is not valid" on an invalid cross-tab; nothing
  // without a matrix or after the matrix was finished.
  void AddValue(std::span<const Variant> Rows, std::span<const Variant> Columns,
                std::span<const Variant> Cells);
  // Totals, then measuring and placing; once per matrix.
  void EndMatrix();
  Variant GetValue(int ARow, int AColumn, int ACell) const;
  int ColCount() const;
  int RowCount() const;
  bool IsGrandTotalColumn(int Index) const;
  bool IsGrandTotalRow(int Index) const;
  bool IsTotalColumn(int Index) const;
  bool IsTotalRow(int Index) const;
  Variant GetColumnIndexes(int AColumn) const;
  Variant GetRowIndexes(int ARow) const;
  TvlxCrossMatrix* Matrix() const { return FMatrix.get(); }
  bool NoRows() const;
  bool NoColumns() const;
  TvlxCrossColumnHeader* ColumnHeader() const;
  TvlxCrossRowHeader* RowHeader() const;
  TvlxCrossCorner* Corner() const;
  // The column header's height; the row header's width (0 without row fields).
  Extended ColumnHeaderHeight() const;
  Extended RowHeaderWidth() const;

  virtual void FillMatrix() {}
  virtual bool IsCrossValid() const { return true; }

  // Names every template memo after the object (and each object inside a
  // memo after its Tag); with Register, also adds them to the report's script.
  void NameMemos(bool Register);

  // ---- events (the script procedure first, then the code event)
  void DoCalcWidth(int ColumnIndex, Extended& Width);
  void DoCalcHeight(int RowIndex, Extended& Height);
  void DoPrintCell(TvlxCustomMemoView* Memo, int RowIndex, int ColumnIndex, int CellIndex,
                   const Variant& Value);
  void DoPrintColumnHeader(TvlxCustomMemoView* Memo, const TvlxCrossHeader& Node);
  void DoPrintRowHeader(TvlxCustomMemoView* Memo, const TvlxCrossHeader& Node);
  TvlxOnCalcHeightEvent OnBeforeCalcHeight;
  TvlxOnCalcWidthEvent OnBeforeCalcWidth;
  TvlxOnPrintCellEvent OnBeforePrintCell;
  TvlxOnPrintHeaderEvent OnBeforePrintColumnHeader;
  TvlxOnPrintHeaderEvent OnBeforePrintRowHeader;

  // ---- template memos
  const TvlxMemoList& CellMemos() const { return FCellMemos; }
  const TvlxMemoList& CellHeaderMemos() const { return FCellHeaderMemos; }
  const TvlxMemoList& ColumnMemos() const { return FColumnMemos; }
  const TvlxMemoList& ColumnTotalMemos() const { return FColumnTotalMemos; }
  const TvlxMemoList& CornerMemos() const { return FCornerMemos; }
  const TvlxMemoList& RowMemos() const { return FRowMemos; }
  const TvlxMemoList& RowTotalMemos() const { return FRowTotalMemos; }
  // The cell memo of a row node, a column node and a cell level.
  TvlxCustomMemoView* CellMemo(const TvlxCrossHeader& Row, const TvlxCrossHeader& Column, int Level) const;
  // The value of the cell of the row terminal Row at RowPosition and the
  // column terminal Column at ColumnPosition, and its cell level: with
  // several levels, the level of the cell-header node on the side that
  // shows them.
  Variant CellValue(const TvlxCrossHeader& Row, int RowPosition, const TvlxCrossHeader& Column,
                    int ColumnPosition, int& Level) const;

  // ---- design time (vlxCrossDesign.cpp)
  // Builds the sample of the field names, lays it out and draws it with its
  // top-left corner at (OffsetX, OffsetY) in report units; the size drawn.
  // A nil canvas only lays out.
  TvlxPoint DrawCross(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY);
  // The sample inside a white, dotted frame that fits it, with the icon.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // The memos of the last drawing, with the objects inside them.
  const std::vector<TvlxComponent*>& ContainerObjects() override { return FAllMemos; }
  // An object dropped onto a memo of the sample becomes its child named
  // after the cross-tab; cross-tabs and subreports are refused.
  bool ContainerAdd(TvlxComponent* Obj) override;
  // A press on the right or bottom edge of a memo starts dragging that
  // line of the sample; the moves widen or heighten every memo on it.
  bool ContainerMouseDown(TObject* Sender, int X, int Y) override;
  void ContainerMouseMove(TObject* Sender, int X, int Y) override;
  void ContainerMouseUp(TObject* Sender, int X, int Y) override;
  // Every template memo takes the style item of its kind ("cell",
  // "cellheader", "column", "colgrand", "coltotal", "row", "rowgrand",
  // "rowtotal", "corner"); GetStyle writes those items from the first memo
  // of each kind.
  void ApplyStyle(TvlxStyles* Style);
  void GetStyle(TvlxStyles* Style);
  TvlxGridLines* GridX() const { return FGridX.get(); }
  TvlxGridLines* GridY() const { return FGridY.get(); }

  // ---- properties
  Extended AddHeight() const { return FAddHeight; }
  void SetAddHeight(Extended Value) { FAddHeight = Value; }
  Extended AddWidth() const { return FAddWidth; }
  void SetAddWidth(Extended Value) { FAddWidth = Value; }
  bool AllowDuplicates() const { return FAllowDuplicates; }
  void SetAllowDuplicates(bool Value) { FAllowDuplicates = Value; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  bool Border() const { return FBorder; }
  void SetBorder(bool Value) { FBorder = Value; }
  // The level setters grow the memo lists (never shrink them); levels
  // beyond 32 raise EInvalidArgument.
  int CellLevels() const { return FCellLevels; }
  virtual void SetCellLevels(int Value);
  int ColumnLevels() const { return FColumnLevels; }
  virtual void SetColumnLevels(int Value);
  int RowLevels() const { return FRowLevels; }
  virtual void SetRowLevels(int Value);
  int DefHeight() const { return FDefHeight; }
  void SetDefHeight(int Value) { FDefHeight = Value; }
  bool DownThenAcross() const { return FDownThenAcross; }
  void SetDownThenAcross(bool Value) { FDownThenAcross = Value; }
  int GapX() const { return FGapX; }
  void SetGapX(int Value) { FGapX = Value; }
  int GapY() const { return FGapY; }
  void SetGapY(int Value) { FGapY = Value; }
  bool JoinEqualCells() const { return FJoinEqualCells; }
  void SetJoinEqualCells(bool Value) { FJoinEqualCells = Value; }
  bool KeepTogether() const { return FKeepTogether; }
  void SetKeepTogether(bool Value) { FKeepTogether = Value; }
  bool KeepRowsTogether() const { return FKeepRowsTogether; }
  void SetKeepRowsTogether(bool Value) { FKeepRowsTogether = Value; }
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int Value) { FMaxWidth = Value; }
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int Value) { FMinWidth = Value; }
  TvlxCustomCrossView* NextCross() const { return FNextCross; }
  void SetNextCross(TvlxCustomCrossView* Value);
  Extended NextCrossGap() const { return FNextCrossGap; }
  void SetNextCrossGap(Extended Value) { FNextCrossGap = Value; }
  bool PlainCells() const { return FPlainCells; }
  void SetPlainCells(bool Value) { FPlainCells = Value; }
  bool RepeatHeaders() const { return FRepeatHeaders; }
  void SetRepeatHeaders(bool Value) { FRepeatHeaders = Value; }
  bool ShowColumnHeader() const { return FShowColumnHeader; }
  void SetShowColumnHeader(bool Value) { FShowColumnHeader = Value; }
  bool ShowColumnTotal() const { return FShowColumnTotal; }
  void SetShowColumnTotal(bool Value) { FShowColumnTotal = Value; }
  bool ShowCorner() const { return FShowCorner; }
  void SetShowCorner(bool Value) { FShowCorner = Value; }
  bool ShowRowHeader() const { return FShowRowHeader; }
  void SetShowRowHeader(bool Value) { FShowRowHeader = Value; }
  bool ShowRowTotal() const { return FShowRowTotal; }
  void SetShowRowTotal(bool Value) { FShowRowTotal = Value; }
  bool ShowTitle() const { return FShowTitle; }
  void SetShowTitle(bool Value) { FShowTitle = Value; }
  bool SuppressNullRecords() const { return FSuppressNullRecords; }
  void SetSuppressNullRecords(bool Value) { FSuppressNullRecords = Value; }
  const TvlxCalcHeightEvent& OnCalcHeight() const { return FOnCalcHeight; }
  void SetOnCalcHeight(const TvlxCalcHeightEvent& Value) { FOnCalcHeight = Value; }
  const TvlxCalcWidthEvent& OnCalcWidth() const { return FOnCalcWidth; }
  void SetOnCalcWidth(const TvlxCalcWidthEvent& Value) { FOnCalcWidth = Value; }
  const TvlxPrintCellEvent& OnPrintCell() const { return FOnPrintCell; }
  void SetOnPrintCell(const TvlxPrintCellEvent& Value) { FOnPrintCell = Value; }
  const TvlxPrintHeaderEvent& OnPrintColumnHeader() const { return FOnPrintColumnHeader; }
  void SetOnPrintColumnHeader(const TvlxPrintHeaderEvent& Value) { FOnPrintColumnHeader = Value; }
  const TvlxPrintHeaderEvent& OnPrintRowHeader() const { return FOnPrintRowHeader; }
  void SetOnPrintRowHeader(const TvlxPrintHeaderEvent& Value) { FOnPrintRowHeader = Value; }

  // Public, not published.
  TStringList* CellFields() const { return FCellFields.get(); }
  void SetCellFields(TStringList* Value) { FCellFields->Assign(Value); }
  TStringList* ColumnFields() const { return FColumnFields.get(); }
  void SetColumnFields(TStringList* Value) { FColumnFields->Assign(Value); }
  TStringList* RowFields() const { return FRowFields.get(); }
  void SetRowFields(TStringList* Value) { FRowFields->Assign(Value); }
  bool ClearBeforePrint() const { return FClearBeforePrint; }
  void SetClearBeforePrint(bool Value) { FClearBeforePrint = Value; }
  // Set when the object was created on a dot-matrix page.
  bool DotMatrix() const { return FDotMatrix; }
  // Indexed by level 0 .. 31; an index outside raises EListError.
  TvlxCrossFunction CellFunctions(int Index) const;
  void SetCellFunctions(int Index, TvlxCrossFunction Value);
  TvlxCrossSortOrder ColumnSort(int Index) const;
  void SetColumnSort(int Index, TvlxCrossSortOrder Value);
  TvlxCrossSortOrder RowSort(int Index) const;
  void SetRowSort(int Index, TvlxCrossSortOrder Value);
  const TvlxSortArray& ColumnSortOrders() const { return FColumnSort; }
  const TvlxSortArray& RowSortOrders() const { return FRowSort; }

 protected:
  // Fills a field list with Word alone for one level, Word1 .. WordN for
  // N levels, nothing for none.
  static void FillLevelNames(TStringList& List, const QString& Word, int Levels);

 private:
  enum TMemoKind { mkCell, mkCellHeader, mkColumn, mkColumnTotal, mkRow, mkRowTotal, mkCorner };
  // Grows List to Count memos of that kind with their defaults.
  void GrowList(TvlxMemoList& List, int Count, TMemoKind Kind);
  void GrowCellLists();
  void SetVisibility();
  void WriteMemos(TStream& Stream);
  void ReadMemos(TStream& Stream);
  // The script procedure Name with Params (nothing for an empty name).
  void CallScriptEvent(const QString& Name, std::vector<Variant>& Params);
  void DoPrintHeader(const QString& Procedure, const TvlxOnPrintHeaderEvent& Event, TvlxCustomMemoView* Memo,
                     const TvlxCrossHeader& Node);
  // ---- design time (vlxCrossDesign.cpp)
  // The matrix of one row and one column named after the fields.
  void BuildSample();
  // The origin of the sample inside the object's frame.
  TvlxPoint SampleOrigin() const;
  void DrawHeader(TvlxCrossHeader& Root, TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended X,
                  Extended Y);
  void DrawCells(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended X, Extended Y);
  // Draws a memo placed at its bounds (a top-level one adds its edges to
  // the grid lines), then the objects inside it.
  void DrawMemo(TvlxComponent& Obj, TCanvas* Canvas, Extended ScaleX, Extended ScaleY, bool TopLevel);
  // Places and draws a template memo at Bounds with Text shown (dot-matrix
  // memos one character cell in), then puts the text back when Restore.
  void PlaceAndDraw(TvlxCustomMemoView& Memo, const TvlxRect& Bounds, const QString& Text, bool Restore,
                    TCanvas* Canvas, Extended ScaleX, Extended ScaleY);
  // The dragged line under the point X, Y (report units); false when none.
  bool FindLine(Extended X, Extended Y);

  // The stored groups of template memos with their element names, in order.
  std::array<std::pair<const char*, TvlxMemoList*>, 7> StoredGroups();

  TvlxMemoList FCellMemos;
  TvlxMemoList FCellHeaderMemos;
  TvlxMemoList FColumnMemos;
  TvlxMemoList FColumnTotalMemos;
  TvlxMemoList FCornerMemos;
  TvlxMemoList FRowMemos;
  TvlxMemoList FRowTotalMemos;
  std::unique_ptr<TvlxCrossMatrix> FMatrix;

  Extended FAddHeight = 0;
  Extended FAddWidth = 0;
  bool FAllowDuplicates = true;
  bool FAutoSize = true;
  bool FBorder = true;
  int FCellLevels = 1;
  int FColumnLevels = 1;
  int FRowLevels = 1;
  int FDefHeight = 0;
  bool FDownThenAcross = false;
  int FGapX = 3;
  int FGapY = 3;
  bool FJoinEqualCells = false;
  bool FKeepTogether = false;
  bool FKeepRowsTogether = false;
  int FMaxWidth = 200;
  int FMinWidth = 0;
  TvlxCustomCrossView* FNextCross = nullptr;
  Extended FNextCrossGap = 0;
  bool FPlainCells = false;
  bool FRepeatHeaders = true;
  bool FShowColumnHeader = true;
  bool FShowColumnTotal = true;
  bool FShowCorner = true;
  bool FShowRowHeader = true;
  bool FShowRowTotal = true;
  bool FShowTitle = true;
  bool FSuppressNullRecords = true;
  TvlxCalcHeightEvent FOnCalcHeight;
  TvlxCalcWidthEvent FOnCalcWidth;
  TvlxPrintCellEvent FOnPrintCell;
  TvlxPrintHeaderEvent FOnPrintColumnHeader;
  TvlxPrintHeaderEvent FOnPrintRowHeader;
  std::unique_ptr<TStringList> FCellFields;
  std::unique_ptr<TStringList> FColumnFields;
  std::unique_ptr<TStringList> FRowFields;
  bool FClearBeforePrint = true;
  bool FDotMatrix = false;
  TvlxFunctionArray FCellFunctions;
  TvlxSortArray FColumnSort;
  TvlxSortArray FRowSort;

  // Design time: the lines of the drawn sample, the line being dragged,
  // the pointer and the memos drawn.
  std::unique_ptr<TvlxGridLines> FGridX;
  std::unique_ptr<TvlxGridLines> FGridY;
  TvlxGridLines* FGridUsed = nullptr;
  int FMovingObjects = -1;
  bool FMouseDown = false;
  TPoint FFirstMousePos;
  TPoint FLastMousePos;
  std::vector<TvlxComponent*> FAllMemos;
  Extended FMaxRight = 0;
  Extended FMaxBottom = 0;
};

// Filled by the report's script, typically in its OnBeforePrint.
class TvlxCrossView : public TvlxCustomCrossView {
  VELMORA_CLASS(TvlxCrossView, TvlxCustomCrossView)

 public:
  // The field lists start as "Row", "Column" and "Cell".
  explicit TvlxCrossView(TComponent* AOwner);

  QString GetDescription() const override;
  // Each also names the levels in its field list ("Row", "Row1" .. "RowN").
  void SetCellLevels(int Value) override;
  void SetColumnLevels(int Value) override;
  void SetRowLevels(int Value) override;
  // At least one cell level; row and column levels not negative.
  bool IsCrossValid() const override;
};

// Filled from a dataset: each record adds the values of its row, column
// and cell fields (a name that is no field of the dataset is evaluated as
// an expression).
class TvlxDBCrossView : public TvlxCustomCrossView {
  VELMORA_CLASS(TvlxDBCrossView, TvlxCustomCrossView)

 public:
  using TvlxCustomCrossView::TvlxCustomCrossView;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(CellFields);
    VELMORA_PROP(ColumnFields);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(RowFields);
  }

  QString GetDescription() const override;
  void FillMatrix() override;
  // A dataset, at least one cell level, and as many field names as levels
  // on every side.
  bool IsCrossValid() const override;
};

// Start-up: registers both cross-tabs for templates and the designer's
// object bar (images 42 and 49, report and dot-matrix pages), their script
// binding and the event texts the designer offers; shutdown removes them.
void vlxCrossStartup();
void vlxCrossShutdown();

}  // namespace velmora
