// Vertical bands: bands that run from left to right across the horizontal
// bands they cross, one column of cells per printed vertical band.
//
// A horizontal band crossed by vertical bands (the master band) first walks
// the page's vertical data bands; every vertical band printed meanwhile adds
// copies of its cells (the objects the band tree moved from the master band
// into it) to the master band, shifted to the current x position. Cells past
// the right edge of the page continue on the next page, after the vertical
// headers registered for reprinting; the cut points between pages are kept
// in FVPageList. When the master band is written its objects are handed to
// the store page by page, slice by slice.
#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "engine/vlxEngine.h"
#include "platform/base/Finally.h"

namespace velmora {

TvlxEngine::TvlxVLayout TvlxEngine::ShowVBands(TvlxBand* HBand)
{
  TvlxReport* report = Report();
  TvlxVLayout layout;
  layout.CurX = CurX;
  report->SetCurObject(HBand->Name());
  HBand->BeforePrint();
  report->DoBeforePrint(HBand);

  FVMasterBand = HBand;
  HBand->FOriginalObjectsCount = int(HBand->Objects().size());
  HBand->SetAllowSplit(false);
  const int savePage = PreviewPages ? PreviewPages->CurPage : 0;
  FVHeaderList.clear();
  FVPageList.assign(1, 0);
  CurVColumn = 0;
  {
    TFinally restore([&] {
      FVPageList.push_back(int(HBand->Objects().size()));
      if (PreviewPages) PreviewPages->CurPage = savePage;
    });
    ShowVDataBands(FPage->FVSubBands, 0);
  }

  CurX = 0;
  CurLine = HBand->FLineN;
  CurLineThrough = HBand->FLineThrough;
  if (PreviewPages) PreviewPages->AddPageAction = apAdd;
  layout.PageList = FVPageList;
  layout.Master = FVMasterBand;
  return layout;
}

void TvlxEngine::ShowVBand(TvlxBand* Band)
{
  TvlxReport* report = Report();
  auto* data = dynamic_cast<TvlxDataBand*>(Band);
  const bool footer = dynamic_cast<TvlxFooter*>(Band) || dynamic_cast<TvlxGroupFooter*>(Band);
  TvlxBand* master = FVMasterBand;
  if (data) ++CurVColumn;
  FCurBand = footer ? Band : master;
  report->SetCurObject(Band->Name());
  Band->BeforePrint();
  report->DoBeforePrint(Band);

  // Outside the layout of a master band (a script printing a vertical band
  // itself) there is no row to put cells into.
  if (Band->Visible() && master) {
    if (CurX + Band->Width() > PageWidth) {
      if (FPage->EndlessWidth()) {
        PageWidth += Band->Width();
      } else if (CurX > 0 && !FVReprinting) {
        // The row goes on at the left edge of the next page. A band wider
        // than the page, or headers that fill a page by themselves, stay
        // where they are instead of opening page after page.
        if (PreviewPages && PreviewPages->CurPage < PreviewPages->Count() - 1) ++PreviewPages->CurPage;
        CurX = 0;
        FVPageList.push_back(int(master->Objects().size()));
        FVReprinting = true;
        TFinally done([this] { FVReprinting = false; });
        for (TvlxBand* header : std::vector<TvlxBand*>(FVHeaderList))
          ShowBand(header);
      }
    }
    for (TvlxComponent* c : std::vector<TvlxComponent*>(Band->Objects())) {
      auto* obj = dynamic_cast<TvlxReportComponent*>(c);
      if (!obj || obj->FOriginalBand != master) continue;
      report->SetCurObject(obj->Name());
      obj->BeforePrint();
      report->DoBeforePrint(obj);
      obj->GetData();
      report->DoNotifyEvent(obj, obj->OnAfterData());
      // The cell: a copy owned by the master band, freed when it is released.
      auto* cell = static_cast<TvlxComponent*>(obj->ClassType()->Create(master));
      cell->SetParent(master);
      cell->Assign(obj);
      cell->SetAliasName(obj->AliasName());
      cell->FOriginalComponent = obj->FOriginalComponent;
      cell->FOriginalBand = obj->FOriginalBand;
      cell->SetLeft(obj->Left() + CurX);
      obj->AfterPrint();
    }
    CurX += Band->Width();
  }

  report->SetCurObject(Band->Name());
  report->DoAfterPrint(Band);
  Band->AfterPrint();
  if (data && master)
    AggAddValue(master, CurVColumn);
  else if (footer)
    AggReset(Band);
}

void TvlxEngine::DrawVBands(TvlxBand* HBand, const TvlxVLayout& Layout)
{
  FVPageList = Layout.PageList;
  FVMasterBand = Layout.Master;
  HBand->SetLeft(0);
  TvlxCustomPreviewPages* pages = PreviewPages;
  if (!pages || FVPageList.size() < 2) {
    CurX = Layout.CurX;
    return;
  }

  const std::vector<TvlxComponent*> all = HBand->Objects();
  const int savePage = pages->CurPage;
  const Extended saveY = CurY;
  pages->AddPageAction = apWriteOver;
  auto detach = [HBand] {
    while (!HBand->Objects().empty())
      HBand->Objects().back()->SetParent(nullptr);
  };
  detach();
  TFinally restore([&] {
    detach();
    for (TvlxComponent* c : all)
      c->SetParent(HBand);
    pages->CurPage = savePage;
    CurY = saveY;
    CurX = Layout.CurX;
    pages->AddPageAction = apAdd;
  });

  const std::vector<int> cuts = FVPageList;
  const size_t slices = cuts.size() - 1;
  for (size_t k = 0; k < slices; ++k) {
    const size_t from = std::min(all.size(), size_t(std::max(0, cuts[k])));
    const size_t to = std::min(all.size(), size_t(std::max(0, cuts[k + 1])));
    for (size_t i = from; i < to; ++i)
      all[i]->SetParent(HBand);
    pages->AddObject(HBand);
    detach();
    // The next slice goes on the page that continues this one, at the same
    // height. Pages are not ended here: the flow comes back to this page,
    // and the continuing pages get their footers when it ends.
    if (k + 1 < slices) StepToContinuedPage();
  }
}

void TvlxEngine::StepToContinuedPage()
{
  TvlxCustomPreviewPages* pages = PreviewPages;
  if (pages->CurPage < pages->Count() - 1) {
    ++pages->CurPage;
  } else {
    // A new page, below its page header but without data headers.
    const Extended y = CurY;
    FDontShowHeaders = true;
    TFinally clear([&] {
      FDontShowHeaders = false;
      CurY = y;
    });
    AddPageAndHeaders();
  }
  if (std::find(FVContinuedPages.begin(), FVContinuedPages.end(), pages->CurPage) == FVContinuedPages.end())
    FVContinuedPages.push_back(pages->CurPage);
}

void TvlxEngine::ShowVDataBands(const std::vector<TvlxBand*>& Bands, int Depth)
{
  TvlxReport* report = Report();
  if (report->Terminated() || NestedTooDeeply(Depth)) return;
  for (TvlxBand* b : Bands) {
    auto* band = dynamic_cast<TvlxDataBand*>(b);
    if (!band || !band->DataSet()) continue;
    TvlxDataSet* ds = band->DataSet();
    auto* group = dynamic_cast<TvlxGroupHeader*>(band->FGroup);
    TvlxBand* header = band->FHeader;
    ds->First();
    band->FLineN = 1;
    band->FLineThrough = 1;
    band->SetCurColumn(1);
    CurLine = CurLineThrough = 1;
    ClearMemoLastValues(band);

    bool printed = false;
    while (!ds->Eof()) {
      if (!printed) {
        ShowBand(header);
        if (auto* h = dynamic_cast<TvlxHeader*>(header); h && h->ReprintOnNewPage())
          FVHeaderList.push_back(h);
      }
      if (group) {
        if (!printed)
          InitGroups(band, group, 0, true);
        else
          CheckGroups(band, group, 0, 0);
      }
      CurLine = band->FLineN;
      CurLineThrough = band->FLineThrough;
      ShowBand(band);
      NotifyRow(band);
      ++band->FLineN;
      ++band->FLineThrough;
      ShowVDataBands(band->FSubBands, Depth + 1);
      if (band->FooterAfterEach()) ShowBand(band->FFooter);
      printed = true;
      ds->Next();
      if ((band->RowCount() != 0 && band->RowCount() < band->FLineN) || report->Terminated()) break;
    }

    if (printed) {
      if (group) FinishGroups(band, group, 0);
      FVHeaderList.erase(std::remove(FVHeaderList.begin(), FVHeaderList.end(), header), FVHeaderList.end());
      if (!band->FooterAfterEach()) ShowBand(band->FFooter);
    }
    if (report->Terminated()) return;
  }
}

}  // namespace velmora
