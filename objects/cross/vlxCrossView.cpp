/*
 * Holds the cross-tab object of a report: its level settings, its lists of template memos and the
 * matrix filled while the report runs. The level setters grow the lists, and a memo's position in
 * its list decides its role, so storage, naming and printing all rely on the same order. In a run,
 * BeforeStartReport names the memos, BeforePrint may start a matrix, and GetData fills, finishes,
 * lays out and prints it through TvlxCrossOutput. Values have to be added between BeginMatrix and
 * EndMatrix. The data set version fills the matrix itself, record by record.
 */
#include "objects/cross/vlxCrossView.h"

#include <algorithm>

#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "objects/cross/vlxCrossDesign.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossLayout.h"
#include "objects/cross/vlxCrossOutput.h"
#include "objects/cross/vlxCrossRTTI.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

namespace {

const TvlxFrameTypes AllSides({ftLeft, ftRight, ftTop, ftBottom});

void FreeMemos(std::vector<TvlxCustomMemoView*>& List)
{
  // GrowList creates the memos without an owner, so nothing else frees them.
  for (TvlxCustomMemoView* memo : List)
    memo->Free();
  List.clear();
}

// The position of level Index in the arrays of 32 levels.
size_t LevelIndex(int Index)
{
  // The function and sort arrays have a fixed size, so a bad index throws instead of reading past
  // their end. The limit itself is already out of range.
  if (Index < 0 || Index >= vlxCrossMaxLevels)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return size_t(Index);
}

void CheckLevels(int Value)
{
  // Only the upper limit is enforced here. Negative levels pass, but GrowCellLists counts them as
  // 0 and IsCrossValid refuses them.
  if (Value > vlxCrossMaxLevels)
    throw Exception(
        QStringLiteral("A cross-tab has at most %1 levels, not %2").arg(vlxCrossMaxLevels).arg(Value));
}

// The nearest class of the object that the script knows.
QString ScriptType(TzsScript& Script, TClass Cls)
{
  // Walks up the parent classes, so an object whose own class the script does not know is still
  // declared as its closest known ancestor. With none, the variable becomes a Variant.
  for (; Cls; Cls = Cls->ClassParent())
    if (Script.FindClass(Cls->ClassName())) return Cls->ClassName();
  return QStringLiteral("Variant");
}

// The ordinal stored as the text of item Index of Group; 0 when there is
// no such item or it holds no ordinal below Limit.
int StoredOrdinal(TvlxXMLItem* Group, int Index, int Limit)
{
  if (!Group || Index >= Group->Count()) return 0;
  bool ok = false;
  // With Limit 3, the text "2" gives 2, while "3", "-1" and "abc" give 0.
  const int value = Group->GetItem(Index)->Text().trimmed().toInt(&ok);
  return ok && value >= 0 && value < Limit ? value : 0;
}

// A memo as a memo of a stored group starts: what its element leaves out
// is the default of the memo class's own properties.
void ResetMemo(TvlxCustomMemoView& Memo)
{
  // GrowList has already given the memo a full frame, centring and, for totals, bold text. Without
  // this reset those would show through wherever the stored element is silent.
  Memo.SetColor(clTransparent);
  Memo.Frame()->SetColor(clBlack);
  Memo.Frame()->SetWidth(1);
  Memo.Frame()->SetTyp(TvlxFrameTypes());
  Memo.Font()->SetStyle(TFontStyles());
  Memo.SetHAlign(haLeft);
  Memo.SetVAlign(vaTop);
}

}  // namespace

TvlxCustomCrossView::TvlxCustomCrossView(TComponent* AOwner)
    : TvlxView(AOwner),
      FCellFields(std::make_unique<TStringList>()),
      FColumnFields(std::make_unique<TStringList>()),
      FRowFields(std::make_unique<TStringList>()),
      FGridX(std::make_unique<TvlxGridLines>()),
      FGridY(std::make_unique<TvlxGridLines>())
{
  FCellFunctions.fill(cfSum);
  FColumnSort.fill(soAscending);
  FRowSort.fill(soAscending);
  Frame()->SetTyp(AllSides);
  SetColor(clWhite);
  SetvlComponentStyle(vlComponentStyle() + TvlxComponentStyle{csContainer} -
                      TvlxComponentStyle{csPreviewVisible});
  // The owner chain decides the memo class: on a dot-matrix page the memos are dot-matrix memos
  // without gaps. This has to come before the first GrowList, which reads FDotMatrix as it creates
  // them.
  for (auto* c = dynamic_cast<TvlxComponent*>(AOwner); c; c = c->Parent())
    if (c->InheritsFrom(TvlxDMPPage::StaticClass())) {
      FDotMatrix = true;
      FGapX = 0;
      FGapY = 0;
      break;
    }
  // One memo per header list even at zero levels, and three corner memos, because SetVisibility
  // uses these positions without checking the list sizes.
  GrowList(FColumnMemos, 1, mkColumn);
  GrowList(FColumnTotalMemos, 1, mkColumnTotal);
  GrowList(FRowMemos, 1, mkRow);
  GrowList(FRowTotalMemos, 1, mkRowTotal);
  GrowList(FCornerMemos, 3, mkCorner);
  GrowCellLists();
}

TvlxCustomCrossView::~TvlxCustomCrossView()
{
  // The matrix goes first, since its header nodes point at the memos freed below.
  FMatrix.reset();
  for (TvlxMemoList* list : {&FCellMemos, &FCellHeaderMemos, &FColumnMemos, &FColumnTotalMemos, &FCornerMemos,
                             &FRowMemos, &FRowTotalMemos})
    FreeMemos(*list);
}

void TvlxCustomCrossView::GrowList(TvlxMemoList& List, int Count, TMemoKind Kind)
{
  // The list grows but does not shrink, so lowering a level count and raising it again finds the
  // same memos with their edited look.
  while (int(List.size()) < Count) {
    TvlxCustomMemoView* memo = FDotMatrix ? static_cast<TvlxCustomMemoView*>(new TvlxDMPMemoView(nullptr))
                                          : new TvlxMemoView(nullptr);
    TvlxRestrictions restrictions{rfDontDelete};
    memo->SetVAlign(vaCenter);
    memo->Frame()->SetTyp(AllSides);
    memo->SetAllowExpressions(false);
    switch (Kind) {
      case mkCell:
        memo->SetHAlign(haRight);
        break;
      case mkColumn:
      case mkRow:
        restrictions.Include(rfDontEdit);
        memo->SetHAlign(haCenter);
        break;
      case mkColumnTotal:
      case mkRowTotal:
        memo->SetAllowExpressions(true);
        // Position 0 becomes the grand total; later positions get the shorter text.
        memo->SetText(List.empty() ? QStringLiteral("Grand Total") : QStringLiteral("Total"));
        memo->Font()->SetStyle(TFontStyles{fsBold});
        memo->SetHAlign(haCenter);
        break;
      case mkCorner:
        memo->SetHAlign(haCenter);
        break;
      case mkCellHeader:
        break;
    }
    memo->SetRestrictions(restrictions);
    List.push_back(memo);
  }
}

void TvlxCustomCrossView::GrowCellLists()
{
  // There is one cell memo per cell level for each pair of row and column total index. Two cell,
  // one row and two column levels give 2 * 2 * 3 = 12 cell memos and (2 + 1) * 2 = 6 cell header
  // memos.
  const int cells = std::max(FCellLevels, 0);
  const int rows = std::max(FRowLevels, 0);
  const int columns = std::max(FColumnLevels, 0);
  GrowList(FCellMemos, cells * (rows + 1) * (columns + 1), mkCell);
  GrowList(FCellHeaderMemos, (std::max(rows, columns) + 1) * cells, mkCellHeader);
}

void TvlxCustomCrossView::SetCellLevels(int Value)
{
  CheckLevels(Value);
  FCellLevels = Value;
  GrowCellLists();
}

void TvlxCustomCrossView::SetColumnLevels(int Value)
{
  CheckLevels(Value);
  FColumnLevels = Value;
  GrowList(FColumnMemos, std::max(Value, 1), mkColumn);
  GrowList(FColumnTotalMemos, std::max(Value, 1), mkColumnTotal);
  GrowCellLists();
}

void TvlxCustomCrossView::SetRowLevels(int Value)
{
  CheckLevels(Value);
  FRowLevels = Value;
  GrowList(FRowMemos, std::max(Value, 1), mkRow);
  GrowList(FRowTotalMemos, std::max(Value, 1), mkRowTotal);
  // The first three corner memos have fixed roles in SetVisibility; the others add one per row
  // level.
  GrowList(FCornerMemos, Value + 3, mkCorner);
  GrowCellLists();
}

void TvlxCustomCrossView::SetNextCross(TvlxCustomCrossView* Value)
{
  if (FNextCross == Value) return;
  // The free notification follows the pointer: it is dropped for the old neighbour and requested
  // from the new one, so that Notification can clear FNextCross when that object is freed first.
  if (FNextCross) FNextCross->RemoveFreeNotification(this);
  FNextCross = Value;
  if (FNextCross) FNextCross->FreeNotification(this);
}

void TvlxCustomCrossView::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxView::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FNextCross) FNextCross = nullptr;
}

TvlxCrossFunction TvlxCustomCrossView::CellFunctions(int Index) const
{
  return FCellFunctions[LevelIndex(Index)];
}

void TvlxCustomCrossView::SetCellFunctions(int Index, TvlxCrossFunction Value)
{
  FCellFunctions[LevelIndex(Index)] = Value;
}

TvlxCrossSortOrder TvlxCustomCrossView::ColumnSort(int Index) const
{
  return FColumnSort[LevelIndex(Index)];
}

void TvlxCustomCrossView::SetColumnSort(int Index, TvlxCrossSortOrder Value)
{
  FColumnSort[LevelIndex(Index)] = Value;
}

TvlxCrossSortOrder TvlxCustomCrossView::RowSort(int Index) const
{
  return FRowSort[LevelIndex(Index)];
}

void TvlxCustomCrossView::SetRowSort(int Index, TvlxCrossSortOrder Value)
{
  FRowSort[LevelIndex(Index)] = Value;
}

void TvlxCustomCrossView::FillLevelNames(TStringList& List, const QString& Word, int Levels)
{
  List.Clear();
  // One level is named by the bare word, such as Row; three levels give Row1, Row2 and Row3, and
  // zero leaves the list empty.
  if (Levels == 1) {
    List.Add(Word);
    return;
  }
  for (int i = 1; i <= Levels; ++i)
    List.Add(Word + QString::number(i));
}

TvlxCustomMemoView* TvlxCustomCrossView::CellMemo(const TvlxCrossHeader& Row, const TvlxCrossHeader& Column,
                                                  int Level) const
{
  // The cell level varies fastest, then the row's total index, then the column's. With two cell
  // levels and one row level, level 1 at row index 1 and column index 2 is 2 * (1 + 2 * 2) + 1 =
  // 11, the last of the 12 memos for two column levels. The stride depends on FRowLevels, so
  // changing the row levels gives existing memos other roles. A position outside the list gives
  // null, and RowBand then skips the cell.
  const int position =
      FCellLevels * (Row.FTotalIndex + Column.FTotalIndex * (std::max(FRowLevels, 0) + 1)) + Level;
  return position >= 0 && size_t(position) < FCellMemos.size() ? FCellMemos[size_t(position)] : nullptr;
}

Variant TvlxCustomCrossView::CellValue(const TvlxCrossHeader& Row, int RowPosition,
                                       const TvlxCrossHeader& Column, int ColumnPosition, int& Level) const
{
  Level = 0;
  // With one cell level the terminal positions serve directly as matrix indexes. With several, the
  // axis that carries the cell levels has its own terminals for them, so the index and the level
  // come from its header node: the column for plain cells, the row for stacked ones.
  if (FCellLevels == 1) return GetValue(RowPosition, ColumnPosition, 0);
  if (FPlainCells) {
    Level = Column.FCellIndex;
    return GetValue(RowPosition, Column.FIndex, Level);
  }
  Level = Row.FCellIndex;
  return GetValue(Row.FIndex, ColumnPosition, Level);
}

// ---- template storage

void TvlxCustomCrossView::DefineProperties(TFiler* Filer)
{
  TvlxView::DefineProperties(Filer);
  // The final true tells the writer that there is data to store, whatever state the memos are in.
  Filer->DefineBinaryProperty(
      QStringLiteral("Memos"), [this](TStream& Stream) { ReadMemos(Stream); },
      [this](TStream& Stream) { WriteMemos(Stream); }, true);
}

std::array<std::pair<const char*, TvlxCustomCrossView::TvlxMemoList*>, 7> TvlxCustomCrossView::StoredGroups()
{
  // These are the element names of the stored template. Writing and reading share this table, and
  // reading finds groups by name, so a renamed entry would no longer find its memos in templates
  // stored before.
  return {{{"cellmemos", &FCellMemos},
           {"cellheadermemos", &FCellHeaderMemos},
           {"columnmemos", &FColumnMemos},
           {"columntotalmemos", &FColumnTotalMemos},
           {"cornermemos", &FCornerMemos},
           {"rowmemos", &FRowMemos},
           {"rowtotalmemos", &FRowTotalMemos}}};
}

void TvlxCustomCrossView::WriteMemos(TStream& Stream)
{
  TvlxXMLDocument document;
  TvlxXMLItem* root = document.Root();
  root->SetName(QStringLiteral("cross"));
  TMemoryStream scratch;
  TvlxXMLSerializer serializer(scratch);
  for (const auto& [name, list] : StoredGroups()) {
    TvlxXMLItem* group = root->Add(QString::fromLatin1(name));
    for (TvlxCustomMemoView* memo : *list)
      serializer.WriteRootComponent(memo, true, group->Add());
  }
  auto ordinals = [root](const char* Name, int Count, auto Value) {
    TvlxXMLItem* group = root->Add(QString::fromLatin1(Name));
    for (int i = 0; i < Count; ++i)
      group->Add(QStringLiteral("item"))->SetText(QString::number(int(Value(i))));
  };
  // Functions are stored per cell level, but sort orders per header memo, which can be more than
  // the current levels because the lists do not shrink.
  ordinals("cellfunctions", std::clamp(FCellLevels, 0, vlxCrossMaxLevels),
           [this](int i) { return FCellFunctions[size_t(i)]; });
  ordinals("columnsort", std::min(int(FColumnMemos.size()), vlxCrossMaxLevels),
           [this](int i) { return FColumnSort[size_t(i)]; });
  ordinals("rowsort", std::min(int(FRowMemos.size()), vlxCrossMaxLevels),
           [this](int i) { return FRowSort[size_t(i)]; });
  document.SaveToStream(Stream);
}

void TvlxCustomCrossView::ReadMemos(TStream& Stream)
{
  TvlxXMLDocument document;
  document.LoadFromStream(Stream);
  TvlxXMLItem* root = document.Root();
  auto group = [root](const char* Name) {
    const int index = root->Find(QString::fromLatin1(Name));
    return index >= 0 ? root->GetItem(index) : nullptr;
  };
  // A missing group sets ordinal 0 for each level, which replaces the value the constructor chose.
  TvlxXMLItem* functions = group("cellfunctions");
  for (int i = 0; i < std::clamp(FCellLevels, 0, vlxCrossMaxLevels); ++i)
    FCellFunctions[size_t(i)] = TvlxCrossFunction(StoredOrdinal(functions, i, cfCount + 1));

  TMemoryStream scratch;
  TvlxXMLSerializer serializer(scratch);
  serializer.SetOldFormat(document.OldVersion());
  for (const auto& [name, list] : StoredGroups()) {
    TvlxXMLItem* items = group(name);
    // The counts come from the current lists, so the level setters must have run before this block
    // is read; surplus stored items are ignored. A memo without a stored item is not reset and
    // keeps the look it already has.
    for (int i = 0; items && i < int(list->size()) && i < items->Count(); ++i) {
      TvlxCustomMemoView* memo = (*list)[size_t(i)];
      ResetMemo(*memo);
      serializer.ReadRootComponent(memo, items->GetItem(i));
    }
  }
  TvlxXMLItem* columnSort = group("columnsort");
  for (int i = 0; i < std::min(int(FColumnMemos.size()), vlxCrossMaxLevels); ++i)
    FColumnSort[size_t(i)] = TvlxCrossSortOrder(StoredOrdinal(columnSort, i, soGrouping + 1));
  TvlxXMLItem* rowSort = group("rowsort");
  for (int i = 0; i < std::min(int(FRowMemos.size()), vlxCrossMaxLevels); ++i)
    FRowSort[size_t(i)] = TvlxCrossSortOrder(StoredOrdinal(rowSort, i, soGrouping + 1));
  // The memos are read by a separate serializer, so its errors have to be handed to the report or
  // they would vanish with it.
  if (TvlxReport* report = Report())
    for (int i = 0; i < serializer.Errors()->Count(); ++i)
      report->Errors()->Add(serializer.Errors()->Strings(i));
}

// ---- the report run

void TvlxCustomCrossView::NameMemos(bool Register)
{
  TvlxReport* report = Report();
  // With Register false the memos are still named and prepared, but no script variables are added.
  TzsScript* script = Register && report ? report->Script() : nullptr;
  auto name = [&](TvlxComponent* Obj, const QString& Name) {
    Obj->SetName(Name);
    if (script)
      script->AddVariable(Name, ScriptType(*script, Obj->ClassType()), Variant(static_cast<TObject*>(Obj)));
  };
  struct Group {
    const TvlxMemoList& List;
    const char* Word;
    bool ShowAll;
    bool NoExpressions;
  };
  const Group groups[] = {{FCellHeaderMemos, "CellHeader", true, false},
                          {FCellMemos, "Cell", false, false},
                          {FColumnMemos, "Column", true, false},
                          {FColumnTotalMemos, "ColumnTotal", false, true},
                          {FRowMemos, "Row", true, false},
                          {FRowTotalMemos, "RowTotal", false, true},
                          {FCornerMemos, "Corner", false, false}};
  for (const Group& g : groups)
    for (size_t i = 0; i < g.List.size(); ++i) {
      TvlxCustomMemoView* memo = g.List[i];
      memo->SetGapX(FGapX);
      memo->SetGapY(FGapY);
      // Comparing addresses tells the corner list from the others. Corner memos 0 to 2 are left
      // alone, since SetVisibility decides on them when a matrix begins.
      if (g.ShowAll || (&g.List == &FCornerMemos && i > 2)) memo->SetVisible(true);
      // GrowList allowed expressions in the total memos; this turns them off again.
      if (g.NoExpressions) memo->SetAllowExpressions(false);
      // A view named Cross1 gives Cross1Cell0, Cross1ColumnTotal1 and, for a contained object with
      // Tag 3, Cross1Object3. The memo numbers are list positions, so scripts that use these names
      // depend on the order of the lists.
      name(memo, Name() + QString::fromLatin1(g.Word) + QString::number(i));
      for (TvlxComponent* obj : memo->Objects())
        name(obj, Name() + QStringLiteral("Object") + QString::number(obj->Tag()));
    }
}

void TvlxCustomCrossView::BeforeStartReport()
{
  TvlxView::BeforeStartReport();
  NameMemos(true);
}

void TvlxCustomCrossView::AddSourceObjects()
{
  TvlxReport* report = Report();
  TvlxCustomPreviewPages* pages = report ? report->PreviewPages() : nullptr;
  if (!pages) return;
  auto add = [pages](const TvlxMemoList& List) {
    for (TvlxCustomMemoView* memo : List)
      pages->AddToSourcePage(memo);
  };
  auto addPairs = [pages](const TvlxMemoList& Memos, const TvlxMemoList& Totals) {
    // Memos and totals alternate: two memos and one total go in as memo 0, total 0, memo 1.
    for (size_t i = 0; i < std::max(Memos.size(), Totals.size()); ++i) {
      if (i < Memos.size()) pages->AddToSourcePage(Memos[i]);
      if (i < Totals.size()) pages->AddToSourcePage(Totals[i]);
    }
  };
  add(FCellHeaderMemos);
  add(FCellMemos);
  addPairs(FColumnMemos, FColumnTotalMemos);
  add(FCornerMemos);
  addPairs(FRowMemos, FRowTotalMemos);
}

void TvlxCustomCrossView::BeforePrint()
{
  TvlxView::BeforePrint();
  // With ClearBeforePrint off an existing matrix is kept, so values added before this point
  // survive.
  if (FClearBeforePrint) BeginMatrix();
}

void TvlxCustomCrossView::GetData()
{
  TvlxView::GetData();
  TvlxReport* report = Report();
  if (report)
    report->SetProgressMessage(
        vlxResourceText(QStringLiteral("crFillMx"), QStringLiteral("Filling the cross-tab...")));
  // Without ClearBeforePrint the script may have filled no matrix at all:
  // an empty one prints then.
  if (!FMatrix) BeginMatrix();
  // An invalid cross-tab raises no error here; filling is skipped and the matrix prints with what
  // it holds.
  if (IsCrossValid()) FillMatrix();
  if (report)
    report->SetProgressMessage(
        vlxResourceText(QStringLiteral("crBuildMx"), QStringLiteral("Building the cross-tab...")));
  // This has to precede the output, which prints the bounds that the layout computes.
  EndMatrix();
  TvlxCrossOutput(*this).Run();
}

// ---- the matrix

void TvlxCustomCrossView::BeginMatrix()
{
  // The old matrix is destroyed before the new one is built. SetVisibility comes last because it
  // asks the new matrix whether it has rows and columns.
  FMatrix.reset();
  FMatrix = std::make_unique<TvlxCrossMatrix>(*this);
  SetVisibility();
}

void TvlxCustomCrossView::SetVisibility()
{
  const bool noRows = FMatrix->NoRows();
  const bool noColumns = FMatrix->NoColumns();
  // The corner sits where the two headers meet, so it needs both of them shown and at least one
  // row level in use.
  const bool corner = FShowCorner && !noRows && FShowColumnHeader && FShowRowHeader;
  FMatrix->Corner()->SetVisible(corner);
  FCornerMemos[0]->SetVisible(corner && !noColumns && FShowTitle);
  // This memo is shown only when several cell levels are stacked in rows.
  FCornerMemos[2]->SetVisible(corner && FCellLevels > 1 && !FPlainCells);
  FMatrix->ColumnHeader()->SetVisible(FShowColumnHeader);
  FColumnTotalMemos[0]->SetVisible(FShowColumnTotal && !noColumns);
  FCornerMemos[1]->SetVisible(FShowTitle && FShowColumnHeader);
  FColumnMemos[0]->SetVisible(FShowColumnHeader && !noColumns);
  FMatrix->RowHeader()->SetVisible(!noRows && FShowRowHeader);
  FRowTotalMemos[0]->SetVisible(FShowRowTotal && !noRows);
}

void TvlxCustomCrossView::AddValue(std::span<const Variant> Rows, std::span<const Variant> Columns,
                                   std::span<const Variant> Cells)
{
  // An invalid setup throws, whereas without a matrix the values are dropped, so BeginMatrix has
  // to come first.
  if (!IsCrossValid()) throw Exception(QStringLiteral("Cross-tab is not valid"));
  if (FMatrix) FMatrix->AddValue(Rows, Columns, Cells);
}

void TvlxCustomCrossView::EndMatrix()
{
  // Finishing and layout happen once per matrix; a second call returns here. The order matters
  // too, as the layout works on the finished matrix.
  if (!FMatrix || FMatrix->Finished()) return;
  FMatrix->Finish();
  TvlxCrossLayout(*this).Run();
}

Variant TvlxCustomCrossView::GetValue(int ARow, int AColumn, int ACell) const
{
  return FMatrix ? FMatrix->GetValue(ARow, AColumn, ACell) : Variant::Null();
}

int TvlxCustomCrossView::ColCount() const
{
  return FMatrix ? FMatrix->ColCount() : 0;
}

int TvlxCustomCrossView::RowCount() const
{
  return FMatrix ? FMatrix->RowCount() : 0;
}

bool TvlxCustomCrossView::IsGrandTotalColumn(int Index) const
{
  return FMatrix && FMatrix->IsGrandTotalColumn(Index);
}

bool TvlxCustomCrossView::IsGrandTotalRow(int Index) const
{
  return FMatrix && FMatrix->IsGrandTotalRow(Index);
}

bool TvlxCustomCrossView::IsTotalColumn(int Index) const
{
  return FMatrix && FMatrix->IsTotalColumn(Index);
}

bool TvlxCustomCrossView::IsTotalRow(int Index) const
{
  return FMatrix && FMatrix->IsTotalRow(Index);
}

Variant TvlxCustomCrossView::GetColumnIndexes(int AColumn) const
{
  return FMatrix ? FMatrix->GetColumnIndexes(AColumn) : Variant::Null();
}

Variant TvlxCustomCrossView::GetRowIndexes(int ARow) const
{
  return FMatrix ? FMatrix->GetRowIndexes(ARow) : Variant::Null();
}

bool TvlxCustomCrossView::NoRows() const
{
  // Before a matrix exists, the level count gives the answer.
  return FMatrix ? FMatrix->NoRows() : FRowLevels == 0;
}

bool TvlxCustomCrossView::NoColumns() const
{
  return FMatrix ? FMatrix->NoColumns() : FColumnLevels == 0;
}

TvlxCrossColumnHeader* TvlxCustomCrossView::ColumnHeader() const
{
  return FMatrix ? FMatrix->ColumnHeader() : nullptr;
}

TvlxCrossRowHeader* TvlxCustomCrossView::RowHeader() const
{
  return FMatrix ? FMatrix->RowHeader() : nullptr;
}

TvlxCrossCorner* TvlxCustomCrossView::Corner() const
{
  return FMatrix ? FMatrix->Corner() : nullptr;
}

Extended TvlxCustomCrossView::ColumnHeaderHeight() const
{
  return FMatrix ? FMatrix->ColumnHeader()->Height() : 0;
}

Extended TvlxCustomCrossView::RowHeaderWidth() const
{
  // Without rows the width is 0, so the output starts the columns right at the table's left edge.
  return FMatrix && !FMatrix->NoRows() ? FMatrix->RowHeader()->Width() : 0;
}

// ---- events

void TvlxCustomCrossView::CallScriptEvent(const QString& Name, std::vector<Variant>& Params)
{
  // Params is passed by reference so that changes made by the script come back; DoCalcWidth,
  // DoCalcHeight and DoPrintHeader read them again after this call.
  if (TvlxReport* report = Report(); report && !Name.isEmpty()) report->DoParamEvent(Name, Params);
}

void TvlxCustomCrossView::DoCalcWidth(int ColumnIndex, Extended& Width)
{
  const Variant key = GetColumnIndexes(ColumnIndex);
  // The script event runs before the C++ handler: if the script changes a width of 80 to 100, the
  // handler receives 100. The result is read from params[2], so its place in the list must not
  // move.
  std::vector<Variant> params{ColumnIndex, key, Width};
  CallScriptEvent(FOnCalcWidth, params);
  Width = params[2].AsDouble();
  if (OnBeforeCalcWidth) OnBeforeCalcWidth(ColumnIndex, key, Width);
}

void TvlxCustomCrossView::DoCalcHeight(int RowIndex, Extended& Height)
{
  const Variant key = GetRowIndexes(RowIndex);
  std::vector<Variant> params{RowIndex, key, Height};
  CallScriptEvent(FOnCalcHeight, params);
  Height = params[2].AsDouble();
  if (OnBeforeCalcHeight) OnBeforeCalcHeight(RowIndex, key, Height);
}

void TvlxCustomCrossView::DoPrintCell(TvlxCustomMemoView* Memo, int RowIndex, int ColumnIndex, int CellIndex,
                                      const Variant& Value)
{
  // Both indexes are matrix indexes, the FIndex of the header nodes, and not terminal positions;
  // the key lookups depend on that.
  const Variant rowKey = GetRowIndexes(RowIndex);
  const Variant columnKey = GetColumnIndexes(ColumnIndex);
  std::vector<Variant> params{
      Variant(static_cast<TObject*>(Memo)), RowIndex, ColumnIndex, CellIndex, rowKey, columnKey, Value};
  CallScriptEvent(FOnPrintCell, params);
  if (OnBeforePrintCell) OnBeforePrintCell(Memo, RowIndex, ColumnIndex, CellIndex, rowKey, columnKey, Value);
}

void TvlxCustomCrossView::DoPrintColumnHeader(TvlxCustomMemoView* Memo, const TvlxCrossHeader& Node)
{
  DoPrintHeader(FOnPrintColumnHeader, OnBeforePrintColumnHeader, Memo, Node);
}

void TvlxCustomCrossView::DoPrintRowHeader(TvlxCustomMemoView* Memo, const TvlxCrossHeader& Node)
{
  DoPrintHeader(FOnPrintRowHeader, OnBeforePrintRowHeader, Memo, Node);
}

void TvlxCustomCrossView::DoPrintHeader(const QString& Procedure, const TvlxOnPrintHeaderEvent& Event,
                                        TvlxCustomMemoView* Memo, const TvlxCrossHeader& Node)
{
  std::vector<Variant> params{Variant(static_cast<TObject*>(Memo)), Node.GetIndexes(), Node.GetValues(),
                              Node.FValue};
  CallScriptEvent(Procedure, params);
  // The handler gets the indexes, values and value as the script event left them in params.
  if (Event) Event(Memo, params[1], params[2], params[3]);
}

// ---- the two cross-tabs

TvlxCrossView::TvlxCrossView(TComponent* AOwner) : TvlxCustomCrossView(AOwner)
{
  // The field lists match the level counts from the start; the setters below refill them after a
  // change.
  FillLevelNames(*RowFields(), QStringLiteral("Row"), RowLevels());
  FillLevelNames(*ColumnFields(), QStringLiteral("Column"), ColumnLevels());
  FillLevelNames(*CellFields(), QStringLiteral("Cell"), CellLevels());
}

QString TvlxCrossView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obCross"), QStringLiteral("Cross-tab object"));
}

void TvlxCrossView::SetCellLevels(int Value)
{
  // The base setter goes first because it throws for too many levels, in which case the names stay
  // as they were.
  TvlxCustomCrossView::SetCellLevels(Value);
  FillLevelNames(*CellFields(), QStringLiteral("Cell"), Value);
}

void TvlxCrossView::SetColumnLevels(int Value)
{
  TvlxCustomCrossView::SetColumnLevels(Value);
  FillLevelNames(*ColumnFields(), QStringLiteral("Column"), Value);
}

void TvlxCrossView::SetRowLevels(int Value)
{
  TvlxCustomCrossView::SetRowLevels(Value);
  FillLevelNames(*RowFields(), QStringLiteral("Row"), Value);
}

bool TvlxCrossView::IsCrossValid() const
{
  // Row or column levels may be zero, but at least one cell level is needed.
  return CellLevels() >= 1 && RowLevels() >= 0 && ColumnLevels() >= 0;
}

QString TvlxDBCrossView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDBCross"), QStringLiteral("DB Cross-tab object"));
}

bool TvlxDBCrossView::IsCrossValid() const
{
  // Each level needs a field of its own, so the counts must match exactly: two row levels with one
  // row field make the object invalid, and GetData then skips FillMatrix.
  return DataSet() && CellLevels() > 0 && RowFields()->Count() == RowLevels() &&
         ColumnFields()->Count() == ColumnLevels() && CellFields()->Count() == CellLevels();
}

void TvlxDBCrossView::FillMatrix()
{
  TvlxDataSet* dataSet = DataSet();
  if (!dataSet) return;
  TvlxReport* report = Report();
  dataSet->Open();
  TStringList fields;
  // Case and sorting are set before the list is filled, so that IndexOf finds a field whatever the
  // case of its name.
  fields.SetCaseSensitive(false);
  fields.SetSorted(true);
  dataSet->GetFieldList(fields);
  dataSet->First();
  auto values = [&](const TStringList& Names) {
    std::vector<Variant> result;
    for (int i = 0; i < Names.Count(); ++i) {
      const QString& name = Names.Strings(i);
      // A name found among the fields is read from the data set. Any other name is calculated by
      // the report as an expression, again for each record, and is null when there is no report.
      if (fields.IndexOf(name) >= 0)
        result.push_back(dataSet->Value(name));
      else
        result.push_back(report ? report->Calc(name) : Variant::Null());
    }
    return result;
  };
  // A stopped report ends the loop early, and the matrix then holds the records read so far.
  while (!dataSet->Eof() && !(report && report->Terminated())) {
    const std::vector<Variant> rows = values(*RowFields());
    const std::vector<Variant> columns = values(*ColumnFields());
    const std::vector<Variant> cells = values(*CellFields());
    AddValue(rows, columns, cells);
    dataSet->Next();
  }
}

// ---- start-up

void vlxCrossStartup()
{
  const TvlxObjectCategories categories{ctReport, ctDMP};
  vlxObjectRegistry()->RegisterObject1(TvlxCrossView::StaticClass(), nullptr, QString(), QString(), 0, 42,
                                       categories);
  vlxObjectRegistry()->RegisterObject1(TvlxDBCrossView::StaticClass(), nullptr, QString(), QString(), 0, 49,
                                       categories);
  vlxRegisterCrossBindings();
  // Each text gives the parameter list of one event, one line per script language. The order has
  // to match the params built in DoPrintCell, DoPrintHeader, DoCalcWidth and DoCalcHeight, since
  // these are filled by position.
  TvlxResources& texts = vlxGlobalResources();
  texts.Add(QStringLiteral("TvlxPrintCellEvent"),
            QStringLiteral(
                "PascalScript=(Memo: TvlxMemoView; RowIndex, ColumnIndex, CellIndex: Integer; "
                "RowValues, ColumnValues, Value: Variant);\r\n"
                "C++Script=(TvlxMemoView Memo, int RowIndex, int ColumnIndex, int CellIndex, "
                "variant RowValues, variant ColumnValues, variant Value)\r\n"
                "BasicScript=(Memo, RowIndex, ColumnIndex, CellIndex, RowValues, ColumnValues, Value)\r\n"
                "JScript=(Memo, RowIndex, ColumnIndex, CellIndex, RowValues, ColumnValues, Value)"));
  texts.Add(
      QStringLiteral("TvlxPrintHeaderEvent"),
      QStringLiteral("PascalScript=(Memo: TvlxMemoView; HeaderIndexes, HeaderValues, Value: Variant);\r\n"
                     "C++Script=(TvlxMemoView Memo, variant HeaderIndexes, variant HeaderValues, "
                     "variant Value)\r\n"
                     "BasicScript=(Memo, HeaderIndexes, HeaderValues, Value)\r\n"
                     "JScript=(Memo, HeaderIndexes, HeaderValues, Value)"));
  // Width is declared by reference in all four languages, because DoCalcWidth reads the changed
  // value back.
  texts.Add(
      QStringLiteral("TvlxCalcWidthEvent"),
      QStringLiteral("PascalScript=(ColumnIndex: Integer; ColumnValues: Variant; var Width: Extended);\r\n"
                     "C++Script=(int ColumnIndex, variant ColumnValues, float &Width)\r\n"
                     "BasicScript=(ColumnIndex, ColumnValues, byref Width)\r\n"
                     "JScript=(ColumnIndex, ColumnValues, &Width)"));
  texts.Add(QStringLiteral("TvlxCalcHeightEvent"),
            QStringLiteral("PascalScript=(RowIndex: Integer; RowValues: Variant; var Height: Extended);\r\n"
                           "C++Script=(int RowIndex, variant RowValues, float &Height)\r\n"
                           "BasicScript=(RowIndex, RowValues, byref Height)\r\n"
                           "JScript=(RowIndex, RowValues, &Height)"));
}

void vlxCrossShutdown()
{
  // Undoes the registrations in the reverse order of vlxCrossStartup.
  vlxUnregisterCrossBindings();
  vlxObjectRegistry()->Unregister(TvlxDBCrossView::StaticClass());
  vlxObjectRegistry()->Unregister(TvlxCrossView::StaticClass());
}

}  // namespace velmora
