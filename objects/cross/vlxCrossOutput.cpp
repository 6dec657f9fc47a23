/*
 * Prints a laid-out cross-tab onto the prepared pages. Run copies the column and row header trees
 * into work bands and cuts those bands where a page ends. Each resulting piece carries a range of
 * terminal positions, and AcrossThenDown or DownThenAcross walks the grid of row and column
 * pieces, calling PrintPiece for the headers and RowBand for the table rows. FS holds the top of
 * the piece being printed and FRightEdge its right edge. The pieces must be complete before
 * printing starts, because building the row pieces may itself open a new page.
 */
#include "objects/cross/vlxCrossOutput.h"

#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxVariables.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

bool IsDotMatrix(const TvlxComponent& Obj)
{
  return Obj.InheritsFrom(TvlxDMPMemoView::StaticClass());
}

// Dot-matrix memos keep one character cell clear at their left and top.
void AdjustForDotMatrix(TvlxCustomMemoView& Memo)
{
  if (!IsDotMatrix(Memo)) return;
  Memo.SetBounds(Memo.Left() + vl1CharX, Memo.Top() + vl1CharY, Memo.Width() - vl1CharX,
                 Memo.Height() - vl1CharY);
}

void ShowIfSized(TvlxCustomMemoView& Memo)
{
  // Both callers run this after AdjustForDotMatrix, so a dot-matrix memo exactly one character
  // cell wide has shrunk to 0 by now and is hidden.
  Memo.SetVisible(Memo.Width() != 0 && Memo.Height() != 0);
}

void RemoveFrameLine(TvlxComponent& Obj, TvlxFrameType Side)
{
  if (auto* view = dynamic_cast<TvlxView*>(&Obj)) {
    TvlxFrameTypes sides = view->Frame()->Typ();
    sides.Exclude(Side);
    view->Frame()->SetTyp(sides);
  }
}

void AddFrameLine(TvlxCustomMemoView& Memo, TvlxFrameType Side)
{
  TvlxFrameTypes sides = Memo.Frame()->Typ();
  sides.Include(Side);
  Memo.Frame()->SetTyp(sides);
}

}  // namespace

// ---- pieces

TvlxCutBands::TvlxCutBands() = default;

TvlxCutBands::~TvlxCutBands() = default;

void TvlxCutBands::Add(std::unique_ptr<TvlxBand> ABand, int AFromIndex, int AToIndex)
{
  FItems.push_back({std::move(ABand), AFromIndex, AToIndex});
}

void TvlxCutBands::Clear()
{
  FItems.clear();
}

// ---- the output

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
  FReport->SetLocalValue(Value);
  FReport->SetCurObject(Memo.Name());
  FReport->DoBeforePrint(&Memo);
}

bool TvlxCrossOutput::GoOn()
{
  // Processing messages here lets a stop request arrive during a long print. The callers ask once
  // per row or column of pieces, not once per page.
  if (Application()) Application()->ProcessMessages();
  return !FReport->Terminated();
}

std::unique_ptr<TvlxBand> TvlxCrossOutput::HeaderBand(TvlxCrossHeader& Root, bool Column, bool SkipRoot)
{
  auto band = std::make_unique<TvlxNullBand>(nullptr);
  for (TvlxCrossHeader* node : Root.AllItems()) {
    if (SkipRoot && node == &Root) continue;
    TvlxCustomMemoView* memo = CopyMemo(*node->FMemo, *band, true);
    memo->SetText(memo->FormatData(node->FValue));
    memo->Highlight()->SetCondition(QString());
    const TvlxRect& b = node->FBounds;
    // FBounds holds a width in Right and a height in Bottom, which is why this code adds Left +
    // Right to get a right edge.
    memo->SetBounds(b.Left, b.Top, b.Right, b.Bottom);
    AdjustForDotMatrix(*memo);
    ShowIfSized(*memo);
    if (Column)
      FCross.DoPrintColumnHeader(memo, *node);
    else
      FCross.DoPrintRowHeader(memo, *node);
    BeforePrintProcessing(*memo, node->FValue);
    for (TvlxComponent* obj : memo->Objects())
      if (auto* view = dynamic_cast<TvlxReportComponent*>(obj)) {
        FReport->SetCurObject(obj->Name());
        FReport->DoBeforePrint(view);
      }
  }
  return band;
}

void TvlxCrossOutput::BuildColumnPieces()
{
  std::unique_ptr<TvlxBand> work = HeaderBand(*FCross.ColumnHeader(), true, !FCross.ShowTitle());
  const Extended rowHeaderWidth = FCross.RowHeaderWidth();
  Extended x0 = rowHeaderWidth;
  Extended a = FEngine->PageWidth - x0;
  // Header coordinates start at 0 while the table starts at Left, so the first piece has a
  // negative origin. With PageWidth 700, a row header of 100 and Left 20, a is 600, d is -20 and l
  // is 580: a column ending at 580 fits, one ending at 581 opens a new piece.
  Extended d = -FCross.Left();
  Extended l = d + a;
  int first = 0;
  int last = int(FColumnTerms.size()) - 1;
  auto* page = dynamic_cast<TvlxReportPage*>(FCross.Page());
  // An endless page grows instead of being cut: columns 500 wide with Left 20 and a row header of
  // 100 need 620. The page is widened if it is narrower than that, and the large limit keeps the
  // table in one piece.
  if (page && page->EndlessWidth()) {
    const TvlxCrossHeader* end = FColumnTerms.empty() ? nullptr : FColumnTerms.back();
    a = (end ? end->FBounds.Left + end->FBounds.Right : 0) - d + x0;
    if (FEngine->PageWidth < a) FEngine->PageWidth = a;
    l = 1000000;
  } else {
    for (int k = 0; k < int(FColumnTerms.size()); ++k) {
      const TvlxRect& t = FColumnTerms[size_t(k)]->FBounds;
      // A column wider than the page keeps a piece of its own.
      if (t.Left + t.Right - d <= a || k == first) continue;
      // The cut falls on the left edge of the first column that no longer fits, so it runs between
      // two terminal columns. The origin d moves there too, and x0 becomes 0 when later pieces
      // carry no row header.
      l = t.Left;
      last = k - 1;
      CutColumnPiece(*work, x0, l, d, first, last);
      d = l;
      x0 = FCross.RepeatHeaders() ? rowHeaderWidth : 0;
      a = FEngine->PageWidth - x0;
      l = d + a;
      first = k;
      last = int(FColumnTerms.size()) - 1;
    }
  }
  CutColumnPiece(*work, x0, l, d, first, last);
}

void TvlxCrossOutput::CutColumnPiece(TvlxBand& Work, Extended X0, Extended L, Extended D, int First, int Last)
{
  auto band = std::make_unique<TvlxNullBand>(nullptr);
  band->SetLeft(X0);
  // SetParent takes an object out of Work, so the loop runs over a copy of its list.
  for (TvlxComponent* obj : std::vector<TvlxComponent*>(Work.Objects())) {
    if (obj->Left() >= L) continue;
    auto& o = static_cast<TvlxCustomMemoView&>(*obj);
    TvlxComponent* moved = &o;
    // An object at 50 with width 100 and L at 120 ends at 150, beyond 120 + 5, so it is split: the
    // copy gets 50 to 120, the original shrinks to 120 to 150 and stays in Work for the next
    // piece. Had it ended at 124, it would have moved whole. Both halves lose the frame line at
    // the cut.
    if (L + CutTolerance >= o.Left() + o.Width()) {
      o.SetParent(band.get());
      o.SetVisible(o.Width() > 0);
    } else {
      TvlxCustomMemoView* copy = CopyMemo(o, *band, true);
      const Extended part = L - o.Left();
      copy->SetWidth(part);
      RemoveFrameLine(*copy, ftRight);
      o.SetWidth(o.Width() - part);
      o.SetLeft(L);
      if (IsDotMatrix(o)) o.SetBounds(o.Left() + vl1CharX, o.Top(), o.Width() - vl1CharX, o.Height());
      RemoveFrameLine(o, ftLeft);
      moved = copy;
    }
    moved->SetLeft(moved->Left() - D);
  }
  band->SetHeight(FCross.ColumnHeaderHeight());
  FColumnPieces.Add(std::move(band), First, Last);
}

Extended TvlxCrossOutput::NextPageSpace()
{
  auto* data = dynamic_cast<TvlxDataBand*>(FCross.Parent());
  auto* header = data ? dynamic_cast<TvlxHeader*>(data->FHeader) : nullptr;
  // The caller still has to take off the footer and a repeated column header.
  if (header && header->ReprintOnNewPage()) return FEngine->PageHeight() - FEngine->CurY;
  return FEngine->PageHeight() - FEngine->HeaderHeight();
}

void TvlxCrossOutput::BuildRowPieces()
{
  std::unique_ptr<TvlxBand> work = HeaderBand(*FCross.RowHeader(), false, false);
  Extended lowest = 0;
  for (TvlxComponent* obj : work->Objects())
    lowest = std::max(lowest, obj->Top() + obj->Height());
  const Extended columnHeaderHeight = FCross.ColumnHeaderHeight();
  Extended y0 = columnHeaderHeight;
  Extended h = FEngine->FreeSpace() - y0;
  // The new page is taken once, even for a table longer than a full page, which is then cut as
  // usual.
  if (h < lowest && FCross.KeepTogether()) {
    FEngine->NewPage();
    h = FEngine->FreeSpace() - y0;
  }
  Extended d = 0;
  Extended l = h;
  int first = 0;
  int last = int(FRowTerms.size()) - 1;
  for (int k = 0; k < int(FRowTerms.size()); ++k) {
    TvlxCrossHeader* t = FRowTerms[size_t(k)];
    // The top-level group of the row, kept on one page when it fits one.
    const TvlxCrossHeader* g = nullptr;
    if (FCross.KeepRowsTogether()) {
      g = t;
      while (g->Parent() && g->Parent()->Parent())
        g = g->Parent();
    }
    // A group breaks early when it fits a page but not the rest of this one: with h 100 and d 0, a
    // group at Top 70 and height 40 gives 100 > 40 and 40 > 30, so the cut comes before it. A
    // group as high as h or higher is split between its rows.
    const bool groupBreaks = g && h > g->FBounds.Bottom && g->FBounds.Bottom > h - (g->FBounds.Top - d);
    const bool rowBreaks = t->FBounds.Top + t->FBounds.Bottom - d > h;
    // A row higher than the page keeps a piece of its own.
    if (!(groupBreaks || rowBreaks) || k == first) continue;
    l = t->FBounds.Top;
    last = k - 1;
    CutRowPiece(*work, y0, l, d, first, last);
    d = l;
    y0 = FCross.RepeatHeaders() ? columnHeaderHeight : 0;
    h = NextPageSpace() - FEngine->FooterHeight() - y0;
    l = d + h;
    first = k;
    last = int(FRowTerms.size()) - 1;
  }
  // The last piece takes every object left.
  CutRowPiece(*work, y0, std::max(l, lowest + 1), d, first, last);
}

void TvlxCrossOutput::CutRowPiece(TvlxBand& Work, Extended Y0, Extended L, Extended D, int First, int Last)
{
  auto band = std::make_unique<TvlxNullBand>(nullptr);
  band->SetTop(Y0);
  for (TvlxComponent* obj : std::vector<TvlxComponent*>(Work.Objects())) {
    if (obj->Top() >= L) continue;
    auto& o = static_cast<TvlxCustomMemoView&>(*obj);
    TvlxComponent* moved = &o;
    if (L + CutTolerance >= o.Top() + o.Height()) {
      o.SetParent(band.get());
    } else {
      TvlxCustomMemoView* copy = CopyMemo(o, *band, true);
      const Extended part = L - o.Top();
      copy->SetHeight(part);
      RemoveFrameLine(*copy, ftBottom);
      o.SetHeight(o.Height() - part);
      o.SetTop(L);
      if (IsDotMatrix(o)) o.SetBounds(o.Left(), o.Top() + vl1CharY, o.Width(), o.Height() - vl1CharY);
      RemoveFrameLine(o, ftTop);
      moved = copy;
    }
    moved->SetTop(moved->Top() - D);
  }
  FRowPieces.Add(std::move(band), First, Last);
}

// ---- printing

std::unique_ptr<TvlxBand> TvlxCrossOutput::RowBand(TvlxCrossHeader& Row, int RowPosition,
                                                   TvlxCutBandItem& Piece, Extended X)
{
  auto band = std::make_unique<TvlxNullBand>(nullptr);
  band->SetHeight(Row.FBounds.Bottom);
  const int levels = FCross.CellLevels();
  if (levels <= 0 || FColumnTerms.empty()) return band;
  const bool plain = FCross.PlainCells();
  // Cells are placed relative to the first column of the piece: with e 300 and X 100, a column at
  // 380 lands at 180.
  const Extended e = FColumnTerms[size_t(Piece.FromIndex)]->FBounds.Left;
  const int lastRow = int(FRowTerms.size()) - 1;
  const int lastColumn = int(FColumnTerms.size()) - 1;
  // Per cell level, the memo that equal neighbours join.
  std::vector<TvlxCustomMemoView*> kept(size_t(levels), nullptr);
  for (int p = Piece.FromIndex; p <= Piece.ToIndex; ++p) {
    TvlxCrossHeader& h = *FColumnTerms[size_t(p)];
    int k = 0;
    const Variant value = FCross.CellValue(Row, RowPosition, h, p, k);
    TvlxCustomMemoView* cellTemplate = FCross.CellMemo(Row, h, k);
    if (!cellTemplate || k < 0 || k >= levels) continue;
    TvlxCustomMemoView* memo = CopyMemo(*cellTemplate, *band, false);
    // A null is stored as 0, yet the text is formatted from the null itself, and HideZeros blanks
    // a real 0 but not a null. The display format comes from the first memos of the list, one per
    // cell level, so total cells share the format of their level.
    memo->SetValue(value.IsNull() ? Variant(0) : value);
    const bool zero = !value.IsString() && !value.IsNull() && value == Variant(0);
    if (memo->HideZeros() && zero)
      memo->SetText(QString());
    else
      memo->SetText(memo->FormatData(value, FCross.CellMemos()[size_t(k)]->DisplayFormat()));
    memo->SetRotation(0);
    memo->SetBounds(h.FBounds.Left - e + X, 0, h.FBounds.Right, Row.FBounds.Bottom);
    AdjustForDotMatrix(*memo);
    FRightEdge = std::max(FRightEdge, memo->AbsLeft() + memo->Width());
    ShowIfSized(*memo);
    // The event runs after text and bounds are set and before borders and joining, so a value that
    // a handler changes in the memo counts in the comparison below.
    FCross.DoPrintCell(memo, Row.FIndex, h.FIndex, k, value);
    if (FCross.Border()) {
      const bool firstLevel = k == 0;
      const bool lastLevel = k == levels - 1;
      // Plain cells put the cell levels side by side, so the left and right border depend on the
      // level. Otherwise the levels are stacked, and the top and bottom border do.
      if (plain) {
        if (RowPosition == 0) AddFrameLine(*memo, ftTop);
        if (p == 0 && firstLevel) AddFrameLine(*memo, ftLeft);
        if (p == lastColumn && lastLevel) AddFrameLine(*memo, ftRight);
        if (RowPosition == lastRow) AddFrameLine(*memo, ftBottom);
      } else {
        if (RowPosition == 0 && firstLevel) AddFrameLine(*memo, ftTop);
        if (p == 0) AddFrameLine(*memo, ftLeft);
        if (p == lastColumn) AddFrameLine(*memo, ftRight);
        if (RowPosition == lastRow && lastLevel) AddFrameLine(*memo, ftBottom);
      }
    }
    bool joined = false;
    if (FCross.JoinEqualCells()) {
      TvlxCustomMemoView*& last = kept[size_t(k)];
      // A total ends the run and is not joined itself. Neighbours 5, 5 and 7 of width 80 become
      // one centred memo of 160 and one of 80: the second memo is freed and the first stands in
      // for it. The run starts afresh with each call, so it does not cross rows or column pieces.
      if (Row.FIsTotal || h.FIsTotal) {
        last = nullptr;
      } else if (last && last->Value() == memo->Value()) {
        last->SetWidth(last->Width() + memo->Width());
        last->SetHAlign(haCenter);
        memo->Free();
        memo = last;
        joined = true;
      } else {
        last = memo;
      }
    }
    // These variables carry terminal positions, while DoPrintCell above receives FIndex; with
    // several cell levels the two can differ.
    SetPosition(QStringLiteral("RowIndex"), RowPosition);
    SetPosition(QStringLiteral("ColumnIndex"), p);
    BeforePrintProcessing(*memo, memo->Value());
    // A joined memo already holds the objects of its template.
    if (joined) continue;
    for (TvlxComponent* obj : cellTemplate->Objects()) {
      auto* copy = static_cast<TvlxComponent*>(obj->ClassType()->Create(band.get()));
      copy->Assign(obj);
      // The objects become siblings of the memo in the band, so their offsets need the memo's
      // position added: 5 in a memo at 180 gives 185.
      copy->SetBounds(obj->Left() + memo->Left(), obj->Top() + memo->Top(), obj->Width(), obj->Height());
      if (auto* view = dynamic_cast<TvlxReportComponent*>(copy)) {
        FReport->SetCurObject(obj->Name());
        FReport->DoBeforePrint(view);
      }
    }
  }
  return band;
}

void TvlxCrossOutput::PrintCorner(Extended X, Extended Y)
{
  for (TvlxCrossHeader* node : FCross.Corner()->AllItems()) {
    // The node's own memo is printed, not a copy. Its bounds are worked out afresh from FBounds
    // each time, so a repeated corner does not drift.
    TvlxCustomMemoView& memo = *node->FMemo;
    memo.BeforePrint();
    memo.SetText(VarToStr(node->FValue));
    const TvlxRect& b = node->FBounds;
    memo.SetBounds(b.Left + X, b.Top + Y, b.Right, b.Bottom);
    AdjustForDotMatrix(memo);
    FPages->AddObject(&memo);
    memo.AfterPrint();
  }
}

void TvlxCrossOutput::PrintPiece(int Row, int Column)
{
  TvlxCutBandItem& rowPiece = FRowPieces.Items(Row);
  TvlxCutBandItem& columnPiece = FColumnPieces.Items(Column);
  const bool repeat = FCross.RepeatHeaders();
  const bool columnHeader = FCross.ShowColumnHeader() && (repeat || Row == 0);
  if (columnHeader) {
    columnPiece.Band->SetTop(FS);
    FEngine->ShowBand(columnPiece.Band.get());
  }
  if (FCross.ShowRowHeader() && (repeat || Column == 0) && !FCross.NoRows()) {
    TvlxBand& band = *rowPiece.Band;
    band.SetLeft(Column == 0 ? FCross.Left() : 0);
    band.SetTop(band.Top() + FS);
    FEngine->ShowBand(&band);
    // With repeated headers the same row piece is printed again for the next column piece, so the
    // shift by FS has to be undone.
    band.SetTop(band.Top() - FS);
    if (columnHeader && FCross.ShowCorner() && FCross.Corner()->Visible())
      PrintCorner(band.Left(), band.Top() + FS - FCross.ColumnHeaderHeight());
  }
  FEngine->CurY = FS + (columnHeader ? FCross.ColumnHeaderHeight() : 0);
  const Extended rowHeaderWidth = FCross.RowHeaderWidth();
  // This matches the x0 that BuildColumnPieces gave the same piece; Left is added for the first
  // one, whose header memos already carry that shift.
  const Extended x = Column == 0 ? rowHeaderWidth + FCross.Left() : repeat ? rowHeaderWidth : 0;
  for (int r = rowPiece.FromIndex; r <= rowPiece.ToIndex; ++r) {
    std::unique_ptr<TvlxBand> band = RowBand(*FRowTerms[size_t(r)], r, columnPiece, x);
    band->SetTop(FEngine->CurY);
    FEngine->ShowBand(band.get());
  }
}

void TvlxCrossOutput::AcrossThenDown()
{
  const int rows = FRowPieces.Count();
  const int columns = FColumnPieces.Count();
  // q is the page of the first piece in the current row of pieces. Two rows by three columns from
  // page 4 fill pages 4 to 6 and, if the next new page is 7, pages 7 to 9; q ends at 10 and
  // CurPage goes back to 7.
  int q = FPages->CurPage;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      FPages->CurPage = q + j;
      FRightEdge = 0;
      PrintPiece(i, j);
      if (j == columns - 1) {
        if (TvlxCustomCrossView* next = FCross.NextCross()) next->SetLeft(FRightEdge + FCross.NextCrossGap());
      } else {
        FPages->AddPageAction = apWriteOver;
        FEngine->NewPage();
      }
    }
    if (i == rows - 1) {
      q += columns;
    } else {
      FPages->AddPageAction = apAdd;
      FEngine->BreakAllKeep();
      FEngine->NewPage();
      q = FPages->CurPage;
    }
    FS = FEngine->CurY;
    if (!GoOn()) break;
  }
  FPages->CurPage = q - columns;
}

void TvlxCrossOutput::DownThenAcross()
{
  const int rows = FRowPieces.Count();
  const int columns = FColumnPieces.Count();
  const int first = FPages->CurPage;
  // Each column of pieces starts at y1 on its first page, while later row pieces start where the
  // new page left CurY. Three row pieces and two column pieces from page 4 fill pages 4 to 6, then
  // 7 to 9.
  const Extended y1 = FS;
  int q = first;
  Extended end = FS;
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      FPages->CurPage = q + j;
      FRightEdge = 0;
      PrintPiece(j, i);
      if (j < rows - 1) {
        FEngine->BreakAllKeep();
        FEngine->NewPage();
        FS = FEngine->CurY;
      }
    }
    end = FEngine->CurY;
    if (i < columns - 1) FEngine->NewPage();
    FS = y1;
    q += rows;
    if (!GoOn()) break;
  }
  // The report goes on below the end of the table on the page of its last
  // row piece in the first column of pieces, as across then down goes on
  // below the first piece of the last row of pieces.
  FPages->CurPage = first + rows - 1;
  FS = end;
}

void TvlxCrossOutput::Run()
{
  if (!FReport || !FReport->Engine() || !FReport->PreviewPages() || !FCross.Matrix()) return;
  FEngine = FReport->Engine();
  FPages = FReport->PreviewPages();
  if (FCross.ColumnHeaderHeight() >= FEngine->FreeSpace()) FEngine->NewPage();
  FColumnTerms = FCross.ColumnHeader()->TerminalItems();
  FRowTerms = FCross.RowHeader()->TerminalItems();
  BuildColumnPieces();
  BuildRowPieces();

  // Page and height are taken after the pieces are built, since the check above and KeepTogether
  // may both have opened a new page.
  const int p0 = FPages->CurPage;
  const Extended y0 = FEngine->CurY;
  FS = y0;
  SetPosition(QStringLiteral("RowIndex"), 0);
  SetPosition(QStringLiteral("ColumnIndex"), 0);
  if (FCross.DownThenAcross())
    DownThenAcross();
  else
    AcrossThenDown();
  // The band that holds the cross-tab adds its own height once its objects
  // are printed, so the report goes on right below the table.
  if (dynamic_cast<TvlxBand*>(FCross.Parent())) FS -= FCross.Height();
  if (FColumnPieces.Count() > 1) FEngine->EndPage();
  FPages->AddPageAction = apAdd;
  // A following cross-tab prints beside this one, so the position goes back to the last column
  // piece in the first row of pieces, at the height where this table began. From page 4 with three
  // column pieces that is page 6.
  if (FCross.NextCross()) {
    FPages->CurPage = p0 + FColumnPieces.Count() - 1;
    FEngine->CurY = y0;
  } else {
    FEngine->CurY = FS;
  }
  FColumnTerms.clear();
  FRowTerms.clear();
  FColumnPieces.Clear();
  FRowPieces.Clear();
}

}  // namespace velmora
