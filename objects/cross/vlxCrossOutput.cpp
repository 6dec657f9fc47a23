#include "objects/cross/vlxCrossOutput.h"

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxVariables.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"

namespace velmora {

namespace {

// Dot-matrix memos keep one character cell clear at their left and top.
void AdjustForDotMatrix(TvlxCustomMemoView& Memo)
{
  if (!Memo.InheritsFrom(TvlxDMPMemoView::StaticClass())) return;
  Memo.SetBounds(Memo.Left() + vl1CharX, Memo.Top() + vl1CharY, Memo.Width() - vl1CharX,
                 Memo.Height() - vl1CharY);
}

void ShowIfSized(TvlxCustomMemoView& Memo)
{
  Memo.SetVisible(Memo.Width() != 0 && Memo.Height() != 0);
}

}  // namespace

TvlxCrossOutput::TvlxCrossOutput(TvlxCustomCrossView& Cross) : FCross(Cross), FReport(Cross.Report()) {}

TvlxCrossOutput::~TvlxCrossOutput() = default;

void TvlxCrossOutput::SetPosition(const QString& Name, int Value)
{
  vlxGlobalVariables().SetVariables(Name, Value);
}

TvlxCustomMemoView* TvlxCrossOutput::CopyMemo(TvlxCustomMemoView& Template, TvlxBand& Band, bool All)
{
  auto* memo = static_cast<TvlxCustomMemoView*>(Template.ClassType()->Create(&Band));
  if (All)
    memo->AssignAll(&Template);
  else
    memo->Assign(&Template);
  memo->FOriginalComponent = Template.FOriginalComponent;
  memo->SetAliasName(Template.AliasName());
  return memo;
}

void TvlxCrossOutput::BeforePrintProcessing(TvlxCustomMemoView& Memo, const Variant& Value)
{
  if (!FReport) return;
  FReport->SetLocalValue(Value);
  FReport->SetCurObject(Memo.Name());
  FReport->DoBeforePrint(&Memo);
}

std::unique_ptr<TvlxBand> TvlxCrossOutput::HeaderBand(TvlxCrossHeader& Root, bool Column, bool SkipRoot,
                                                      Extended DX, Extended DY)
{
  auto band = std::make_unique<TvlxNullBand>(nullptr);
  for (TvlxCrossHeader* node : Root.AllItems()) {
    if (SkipRoot && node == &Root) continue;
    TvlxCustomMemoView* memo = CopyMemo(*node->FMemo, *band, true);
    memo->SetText(memo->FormatData(node->FValue));
    memo->Highlight()->SetCondition(QString());
    const TvlxRect& b = node->FBounds;
    memo->SetBounds(b.Left + DX, b.Top + DY, b.Right, b.Bottom);
    AdjustForDotMatrix(*memo);
    ShowIfSized(*memo);
    if (Column)
      FCross.DoPrintColumnHeader(memo, *node);
    else
      FCross.DoPrintRowHeader(memo, *node);
    BeforePrintProcessing(*memo, node->FValue);
    for (TvlxComponent* obj : memo->Objects())
      if (auto* view = dynamic_cast<TvlxReportComponent*>(obj); view && FReport) {
        FReport->SetCurObject(obj->Name());
        FReport->DoBeforePrint(view);
      }
  }
  band->SetHeight(Root.Height() + DY);
  return band;
}

std::unique_ptr<TvlxBand> TvlxCrossOutput::RowBand(TvlxCrossHeader& Row, Extended X)
{
  auto band = std::make_unique<TvlxNullBand>(nullptr);
  band->SetHeight(Row.FBounds.Bottom);
  const std::vector<TvlxCrossHeader*> columns = FCross.ColumnHeader()->TerminalItems();
  const std::vector<TvlxCrossHeader*> rows = FCross.RowHeader()->TerminalItems();
  const int levels = FCross.CellLevels();
  const bool plain = FCross.PlainCells();
  const bool firstRow = !rows.empty() && rows.front() == &Row;
  const bool lastRow = !rows.empty() && rows.back() == &Row;
  if (levels <= 0) return band;
  for (size_t p = 0; p < columns.size(); ++p) {
    TvlxCrossHeader& h = *columns[p];
    int k = 0;
    Variant value;
    if (levels == 1) {
      value = FCross.GetValue(Row.FIndex, int(p), 0);
    } else if (plain) {
      k = h.FCellIndex;
      value = FCross.GetValue(Row.FIndex, h.FIndex, k);
    } else {
      k = Row.FCellIndex;
      value = FCross.GetValue(Row.FIndex, int(p), k);
    }
    TvlxCustomMemoView* cellTemplate = FCross.CellMemo(Row, h, k);
    if (!cellTemplate) continue;
    TvlxCustomMemoView* memo = CopyMemo(*cellTemplate, *band, false);
    memo->SetValue(value.IsNull() ? Variant(0) : value);
    const bool zero = !value.IsString() && !value.IsNull() && value == Variant(0);
    if (memo->HideZeros() && zero)
      memo->SetText(QString());
    else
      memo->SetText(memo->FormatData(value, FCross.CellMemos()[size_t(k)]->DisplayFormat()));
    memo->SetRotation(0);
    memo->SetBounds(h.FBounds.Left + X, 0, h.FBounds.Right, Row.FBounds.Bottom);
    AdjustForDotMatrix(*memo);
    ShowIfSized(*memo);
    FCross.DoPrintCell(memo, Row.FIndex, h.FIndex, k, value);
    if (FCross.Border()) {
      TvlxFrameTypes sides = memo->Frame()->Typ();
      if (firstRow) sides.Include(ftTop);
      if (lastRow) sides.Include(ftBottom);
      if (p == 0) sides.Include(ftLeft);
      if (p + 1 == columns.size()) sides.Include(ftRight);
      memo->Frame()->SetTyp(sides);
    }
    SetPosition(QStringLiteral("RowIndex"), Row.FIndex);
    SetPosition(QStringLiteral("ColumnIndex"), int(p));
    BeforePrintProcessing(*memo, memo->Value());
    for (TvlxComponent* obj : cellTemplate->Objects()) {
      auto* copy = static_cast<TvlxComponent*>(obj->ClassType()->Create(band.get()));
      copy->Assign(obj);
      copy->SetBounds(obj->Left() + memo->Left(), obj->Top() + memo->Top(), obj->Width(), obj->Height());
      if (auto* view = dynamic_cast<TvlxReportComponent*>(copy); view && FReport) {
        FReport->SetCurObject(obj->Name());
        FReport->DoBeforePrint(view);
      }
    }
  }
  return band;
}

void TvlxCrossOutput::PrintCorner(Extended X, Extended Y)
{
  TvlxCustomPreviewPages* pages = FReport->PreviewPages();
  for (TvlxCrossHeader* node : FCross.Corner()->AllItems()) {
    TvlxCustomMemoView& memo = *node->FMemo;
    memo.BeforePrint();
    memo.SetText(VarToStr(node->FValue));
    const TvlxRect& b = node->FBounds;
    memo.SetBounds(b.Left + X, b.Top + Y, b.Right, b.Bottom);
    AdjustForDotMatrix(memo);
    pages->AddObject(&memo);
    memo.AfterPrint();
  }
}

void TvlxCrossOutput::Run()
{
  if (!FReport || !FReport->Engine() || !FReport->PreviewPages() || !FCross.Matrix()) return;
  TvlxCustomEngine& engine = *FReport->Engine();
  const Extended headerHeight = FCross.ColumnHeaderHeight();
  const Extended headerWidth = FCross.RowHeaderWidth();
  if (headerHeight >= engine.FreeSpace()) engine.NewPage();
  SetPosition(QStringLiteral("RowIndex"), 0);
  SetPosition(QStringLiteral("ColumnIndex"), 0);
  const Extended s = engine.CurY;
  const Extended left = FCross.Left();

  const bool columnHeader = FCross.ShowColumnHeader();
  if (columnHeader) {
    std::unique_ptr<TvlxBand> band =
        HeaderBand(*FCross.ColumnHeader(), true, !FCross.ShowTitle(), headerWidth + left, 0);
    band->SetTop(s);
    engine.ShowBand(band.get());
  }
  if (FCross.ShowRowHeader() && !FCross.NoRows()) {
    std::unique_ptr<TvlxBand> band = HeaderBand(*FCross.RowHeader(), false, false, left, headerHeight);
    band->SetTop(s);
    engine.ShowBand(band.get());
    if (columnHeader && FCross.ShowCorner() && FCross.Corner()->Visible()) PrintCorner(left, s);
  }
  engine.CurY = s + (columnHeader ? headerHeight : 0);
  for (TvlxCrossHeader* row : FCross.RowHeader()->TerminalItems()) {
    std::unique_ptr<TvlxBand> band = RowBand(*row, headerWidth + left);
    band->SetTop(engine.CurY);
    engine.ShowBand(band.get());
  }
  // The band that holds the cross-tab adds its own height once its objects
  // are printed, so the report goes on right below the table.
  Extended next = engine.CurY;
  if (dynamic_cast<TvlxBand*>(FCross.Parent())) next -= FCross.Height();
  engine.CurY = next;
  FReport->PreviewPages()->AddPageAction = apAdd;
}

}  // namespace velmora
