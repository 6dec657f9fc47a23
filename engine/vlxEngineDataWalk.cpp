// The walk over the data bands of a page (and, recursively, of their detail
// levels): row by row with headers and footers, keep-together rules, groups
// with their breaks, drill-down state and multi-column data bands.
#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "engine/vlxEngine.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"

namespace velmora {

namespace {

// Whether a group condition's value changed: a value of another kind that
// cannot be compared counts as a change.
bool ValuesDiffer(const Variant& A, const Variant& B)
{
  // Two nulls count as the same value, and a null against anything else is a change, so a run of
  // records without a value stays one group.
  if (A.IsNull() || B.IsNull()) return A.IsNull() != B.IsNull();
  try {
    return A != B;
  } catch (const Exception&) {
    return true;
  }
}

}  // namespace

void TvlxEngine::ClearMemoLastValues(TvlxBand* Band)
{
  for (TvlxComponent* c : Band->Objects())
    if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(c)) memo->ClearLastValue();
}

// More than a test: at the limit it also logs the error and terminates the report, which is what
// makes the row loops above it stop while the recursion unwinds.
bool TvlxEngine::NestedTooDeeply(int Depth)
{
  if (Depth < vlxMaxEngineNesting) return false;
  AddError(QStringLiteral("Detail bands are nested too deeply"));
  Report()->SetTerminated(true);
  return true;
}

void TvlxEngine::NotifyRow(TvlxDataBand* Band)
{
  if (TList* notify = NotifyList())
    for (int i = 0; i < notify->Count(); ++i)
      static_cast<TvlxComponent*>(notify->Items(i))->OnNotify(Band);
}

// Recurses through ShowDataBand, which calls back with Depth + 1 for the sub-bands of each printed
// row. The static_cast below requires Bands to hold data bands only.
void TvlxEngine::ShowDataBands(const std::vector<TvlxBand*>& Bands, int Depth)
{
  TvlxReport* report = Report();
  PumpMessages();
  if (report->Terminated() || NestedTooDeeply(Depth)) return;
  for (TvlxBand* b : Bands) {
    auto* band = static_cast<TvlxDataBand*>(b);
    if (!band->DataSet()) continue;
    ShowDataBand(band, Depth);
    if (report->Terminated()) return;
    FIsFirstBand = false;
  }
}

void TvlxEngine::ShowDataBand(TvlxDataBand* Band, int Depth)
{
  TvlxReport* report = Report();
  TvlxDataSet* ds = Band->DataSet();
  auto* group = static_cast<TvlxGroupHeader*>(Band->FGroup);
  auto* header = Band->FHeader;

  ds->First();
  Band->FLineN = 1;
  Band->FLineThrough = 1;
  Band->SetCurColumn(1);
  ClearMemoLastValues(Band);

  bool first = true;
  bool printed = false;
  int columnPosition = 0;
  int footerPosition = 0;
  Extended rowStart = CurY;
  while (!ds->Eof()) {
    // A row that fails this test is passed over without touching FLineN or FLineThrough, so both
    // number printed rows, not records.
    if (HasData(Band, Band->PrintIfDetailEmpty(), Depth)) {
      if (first) {
        if (Band->KeepHeader() && header) {
          // A band that comes first but follows a printed title no longer counts as first, so
          // FKeepHeader becomes true for it.
          if (FIsFirstBand) FIsFirstBand = !FTitlePrinted;
          FKeepHeader = !FIsFirstBand;
          StartKeep(Band);
        }
        if (auto* h = dynamic_cast<TvlxHeader*>(header); h && h->ReprintOnNewPage())
          FHeaderList.AddItem(h, FPageCurX, false);
        ShowBand(header);
        // With groups the block opens once, here, and closes after the footer at the end of the
        // walk. Without groups each row has its own block, closed before ds->Next().
        if (Band->KeepTogether()) StartKeep(Band);
      } else if (!group && Band->KeepTogether()) {
        StartKeep(Band);
      }
      if (group) {
        if (first)
          InitGroups(Band, group, 0, true);
        else
          CheckGroups(Band, group, columnPosition, rowStart);
      }
      // Overwritten before every printed row, so after the loop it marks where the last one
      // begins. StartKeep takes it there to hold the footer together with that row.
      if (Band->KeepFooter() && PreviewPages) footerPosition = PreviewPages->GetCurPosition();
      // Taken in the first column only, because CheckBandColumns cuts from this position and has
      // to move the whole row of columns, not just its last cell.
      if (Band->Columns() > 1 && Band->CurColumn() == 1 && PreviewPages)
        columnPosition = PreviewPages->GetCurPosition();

      rowStart = CurY;
      CurLine = Band->FLineN;
      CurLineThrough = Band->FLineThrough;
      ShowBand(Band);
      FKeepHeader = false;
      NotifyRow(Band);
      if (first && Band->KeepHeader() && header) EndKeep(Band);

      // Pushed before the counters advance, so the trail carries this row's own number. CheckDrill
      // builds the drill names of groups in nested bands from it.
      FHBandNamesTree.emplace_back(Band->Name(), Band->FLineThrough);
      ++Band->FLineN;
      ++Band->FLineThrough;
      CheckBandColumns(Band, columnPosition, rowStart);
      AddBandOutline(Band);
      {
        TFinally leave([this, Band] {
          FHBandNamesTree.pop_back();
          OutlineUp(Band);
        });
        ShowDataBands(Band->FSubBands, Depth + 1);
      }
      FIsFirstBand = false;
      if (Band->FooterAfterEach()) ShowBand(Band->FFooter);
      first = false;
      printed = true;
    }
    if (!group && Band->KeepTogether()) EndKeep(Band);
    ds->Next();
    // FLineN already holds the number of the next row: with a RowCount of 5 it is 6 after the
    // fifth row, and the walk stops.
    if ((Band->RowCount() != 0 && Band->RowCount() < Band->FLineN) || report->Terminated()) break;
  }

  // The data may end in the middle of a row of columns. Posing as the last column makes
  // CheckBandColumns move below the tallest cell instead of returning to the top of the row.
  if (Band->Columns() > 1) {
    Band->SetCurColumn(Band->Columns());
    CheckBandColumns(Band, columnPosition, rowStart);
  }

  if (printed) {
    if (group) FinishGroups(Band, group, 0);
    if (FKeeping) FHeaderList.RemoveItem(header);
    if (!Band->FooterAfterEach()) {
      if (Band->KeepFooter()) StartKeep(Band, footerPosition);
      FKeepFooter = true;
      TFinally clear([this] { FKeepFooter = false; });
      ShowBand(Band->FFooter);
      if (Band->KeepFooter()) EndKeep(Band);
    }
    FHeaderList.RemoveItem(header);
    if (group && Band->KeepTogether()) EndKeep(Band);
  }
}

// Opens the groups from level Index inwards. All counters are set before CheckDrill, which puts
// them into the drill names, and CheckDrill runs before printing because it decides which headers
// are visible.
void TvlxEngine::InitGroups(TvlxDataBand* Band, TvlxGroupHeader* Group, int Index, bool NewRun)
{
  TvlxReport* report = Report();
  const std::vector<TvlxBand*>& chain = Group->FSubBands;
  for (size_t k = size_t(Index); k < chain.size(); ++k) {
    TvlxBand* h = chain[k];
    if (NewRun) {
      h->FLineN = 1;
      h->FLineThrough = 1;
      ClearMemoLastValues(h);
    } else {
      ++h->FLineN;
      // The inner level restarts: its 0 becomes 1 on the next pass. A break at level 0 of three
      // takes FLineN from 3, 2, 4 to 4, 1, 1, while FLineThrough goes on counting at each of these
      // levels.
      if (k + 1 < chain.size()) chain[k + 1]->FLineN = 0;
      ++h->FLineThrough;
    }
  }
  CheckDrill(Band, Group);
  for (size_t k = size_t(Index); k < chain.size(); ++k) {
    auto* h = static_cast<TvlxGroupHeader*>(chain[k]);
    CurLine = h->FLineN;
    CurLineThrough = h->FLineThrough;
    report->SetCurObject(h->Name());
    // CheckGroups compares later records with this value, so the data set must stand on the
    // group's first record here.
    h->FLastValue = report->Calc(h->Condition());
    // Vertical group headers open no keep-together block and add no outline item.
    const bool vertical = h->Vertical();
    if (h->KeepTogether() && !vertical) StartKeep(h);
    ShowBand(h);
    if (!vertical) AddBandOutline(h);
    if (h->ReprintOnNewPage()) {
      if (h->Vertical())
        FVHeaderList.push_back(h);
      else
        FHeaderList.AddItem(h, FPageCurX, FKeeping);
    }
  }
}

void TvlxEngine::CheckGroups(TvlxDataBand* Band, TvlxGroupHeader* Group, int ColumnPosition,
                             Extended SaveCurY)
{
  TvlxReport* report = Report();
  CheckDrill(Band, Group);
  const std::vector<TvlxBand*>& chain = Group->FSubBands;
  // The outermost changed level wins, and every level inside it ends too, even if its own value
  // stayed the same.
  int changed = -1;
  for (size_t k = 0; k < chain.size(); ++k) {
    auto* h = static_cast<TvlxGroupHeader*>(chain[k]);
    report->SetCurObject(h->Name());
    if (ValuesDiffer(report->Calc(h->Condition()), h->FLastValue)) {
      changed = int(k);
      break;
    }
  }
  if (changed < 0) return;
  if (Band->Columns() > 1) {
    Band->SetCurColumn(Band->Columns());
    CheckBandColumns(Band, ColumnPosition, SaveCurY);
  }
  // The footers of the ending groups see the group's last record.
  TvlxDataSet* ds = Band->DataSet();
  bool back = true;
  try {
    ds->Prior();
  } catch (const Exception&) {
    back = false;
  }
  FinishGroups(Band, Group, changed);
  // Undoes the step back before InitGroups evaluates the conditions of the new group. If Prior
  // threw, there is no completed step to undo.
  if (back) ds->Next();
  InitGroups(Band, Group, changed, false);
  Band->FLineN = 1;
  ClearMemoLastValues(Band);
}

void TvlxEngine::FinishGroups(TvlxDataBand* Band, TvlxGroupHeader* Group, int Index)
{
  const std::vector<TvlxBand*>& chain = Group->FSubBands;
  // Innermost first, so inner footers print before outer ones. With three levels and Index 1,
  // levels 2 and 1 end and level 0 stays open.
  for (int k = int(chain.size()) - 1; k >= Index; --k) {
    auto* h = static_cast<TvlxGroupHeader*>(chain[size_t(k)]);
    if (auto* footer = dynamic_cast<TvlxGroupFooter*>(h->FFooter)) {
      // FLineN is one ahead of the rows printed: a single row leaves 2, two rows leave 3.
      if (footer->HideIfSingleDataRecord() && Band->FLineN < 3)
        AggReset(footer);
      else
        ShowBand(footer);
    }
    OutlineUp(h);
    if (h->Vertical())
      FVHeaderList.erase(std::remove(FVHeaderList.begin(), FVHeaderList.end(), h), FVHeaderList.end());
    else
      FHeaderList.RemoveItem(h);
    if (h->KeepTogether()) EndKeep(h);
  }
}

void TvlxEngine::CheckDrill(TvlxDataBand* Band, TvlxGroupHeader* Group)
{
  TStringList* state = Report()->DrillState();
  const std::vector<TvlxBand*>& chain = Group->FSubBands;
  for (size_t k = 0; k < chain.size(); ++k) {
    auto* h = static_cast<TvlxGroupHeader*>(chain[k]);
    if (!h->DrillDown()) continue;
    QString name;
    for (const auto& entry : FHBandNamesTree)
      name += entry.first + u'.' + QString::number(entry.second) + u'.';
    // For a group G at FLineThrough 2 inside row 3 of a band Master, the name is "Master.3.G.2".
    name += h->Name() + u'.' + QString::number(h->FLineThrough);
    h->SetDrillName(name);
    // A listed name reverses the default: a group that starts collapsed is expanded when listed,
    // and one with ExpandDrillDown is collapsed when listed. Without a state list the default
    // holds.
    const bool expanded = (state && state->IndexOf(name) >= 0) != h->ExpandDrillDown();
    if (h->Child() && !Group->ShowChildIfDrillDown()) h->Child()->SetVisible(expanded);
    for (size_t j = k + 1; j < chain.size(); ++j) {
      chain[j]->SetVisible(expanded);
      if (chain[j]->FFooter) chain[j]->FFooter->SetVisible(expanded);
    }
    Band->SetVisible(expanded);
    if (h->FFooter && !h->ShowFooterIfDrillDown()) h->FFooter->SetVisible(expanded);
    // The inner levels must not be looked at below a collapsed one, since an expanded inner group
    // would make the data band visible again.
    if (!expanded) break;
  }
}

// Called after each printed cell. Before the last column it returns to the top of the row; after
// it, the flow continues below the row, or in a new column if no height is left above the footer.
void TvlxEngine::CheckBandColumns(TvlxDataBand* Band, int ColumnPosition, Extended SaveCurY)
{
  if (Band->Columns() <= 1 || !Band->Visible()) return;
  // Cells of one row may differ in height, so the row is as tall as its lowest end.
  if (CurY > Band->FMaxY) Band->FMaxY = CurY;
  if (Band->CurColumn() < Band->Columns()) {
    CurY = SaveCurY;
  } else if (PageHeight() - FooterHeight() - Band->FMaxY > 0.0001 || (FPage && FPage->EndlessHeight())) {
    CurY = Band->FMaxY;
  } else if (FKeeping) {
    NewColumn();
  } else {
    // The overflowing row is cut, pasted at the new position and passed over by its own height: a
    // row from 900 to 1000 pasted at 50 leaves CurY at 150.
    const Extended rowHeight = Band->FMaxY - SaveCurY;
    if (PreviewPages) PreviewPages->CutObjects(ColumnPosition);
    NewColumn();
    if (PreviewPages) PreviewPages->PasteObjects(CurX, CurY);
    CurY += rowHeight;
  }
  Band->SetCurColumn(Band->CurColumn() + 1);
}

}  // namespace velmora
