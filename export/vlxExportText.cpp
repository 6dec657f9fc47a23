#include "export/vlxExportText.h"

#include <algorithm>

#include "core/vlxResources.h"
#include "core/vlxView.h"
#include "core/vlxWideStrings.h"
#include "export/vlxExportTextDialog.h"
#include "export/vlxTextBytes.h"
#include "platform/base/CodePages.h"
#include "platform/base/Rounding.h"

namespace velmora {

namespace {

// No page grid has more cells than this in either direction (a report
// pixel per character at most, and a bound for absurd page sizes).
constexpr int64_t MaxGridSide = 100000;

// No page grid holds more character cells than this (64 MB at four bytes a
// cell): a page that would need more is refused with an error instead of
// taking the memory.
constexpr int64_t MaxGridCells = int64_t(1) << 24;

int RoundToInt(Extended Value)
{
  return int(std::clamp<int64_t>(RoundHalfEven(Value), -MaxGridSide, MaxGridSide));
}

// Where an object stands on the grid: first column and row, width and
// height in characters.
struct TGridCells {
  int x0, y0, cw, ch;
};

TGridCells GridCells(const TvlxRect& Bounds, Extended pX, Extended pY)
{
  return {RoundToInt(Bounds.Left / pX), RoundToInt(Bounds.Top / pY),
          RoundToInt((Bounds.Right - Bounds.Left) / pX), RoundToInt((Bounds.Bottom - Bounds.Top) / pY)};
}

// With a counter that starts at 2, a column blank in every row stays while
// the counter is not 0 (which it decreases) and goes once it is; a column
// with a character resets the counter. So every run of blank columns
// shrinks to two; the last column always stays. One pass over the columns.
std::vector<bool> KeptColumns(const std::vector<bool>& Used)
{
  std::vector<bool> keep(Used.size(), true);
  int counter = 2;
  for (size_t i = 0; i + 1 < Used.size(); ++i) {
    if (Used[i])
      counter = 2;
    else if (counter != 0)
      --counter;
    else
      keep[i] = false;
  }
  return keep;
}

}  // namespace

TvlxSimpleTextExport::TvlxSimpleTextExport(TComponent* AOwner) : TvlxMatrixLinesExport(AOwner)
{
  FilterDesc = vlxTextById(8801);
  DefaultExt = vlxTextById(8802);
}

TvlxSimpleTextExport::~TvlxSimpleTextExport() = default;

QString TvlxSimpleTextExport::GetDescription()
{
  return vlxGlobalResources().Get(QStringLiteral("SimpleTextExport"));
}

std::unique_ptr<TvlxMatrixExportDialog> TvlxSimpleTextExport::CreateDialog()
{
  return std::make_unique<TvlxSimpleTextExportDialog>(nullptr);
}

void TvlxSimpleTextExport::OptionsToDialog(TvlxMatrixExportDialog& Dialog)
{
  auto& d = static_cast<TvlxSimpleTextExportDialog&>(Dialog);
  d.PageBreaksCB->SetChecked(FPageBreaks);
  d.FramesCB->SetChecked(FFrames);
  d.EmptyLinesCB->SetChecked(FEmptyLines);
  d.OEMCB->SetChecked(FOEMCodepage);
}

void TvlxSimpleTextExport::DialogToOptions(TvlxMatrixExportDialog& Dialog)
{
  auto& d = static_cast<TvlxSimpleTextExportDialog&>(Dialog);
  FPageBreaks = d.PageBreaksCB->Checked();
  FFrames = d.FramesCB->Checked();
  FEmptyLines = d.EmptyLinesCB->Checked();
  FOEMCodepage = d.OEMCB->Checked();
}

void TvlxSimpleTextExport::FinishPage(TvlxComponent* Page, int)
{
  Output(PageText(Page ? Page->Width() : 0, Page ? Page->Height() : 0));
}

QString TvlxSimpleTextExport::OutputCharacters(const QString& Line) const
{
  return FOEMCodepage ? vlxAnsiToWideCP(OutputBytes(Line), OEM_CHARSET)
                      : vlxAnsiToWideCP(OutputBytes(Line), DEFAULT_CHARSET);
}

QByteArray TvlxSimpleTextExport::OutputBytes(const QString& Text) const
{
  const QByteArray ansi = vlxWideToAnsiCP(Text, DEFAULT_CHARSET);
  return FOEMCodepage ? vlxAnsiToOEM(ansi) : ansi;
}

void TvlxSimpleTextExport::PlaceLine(const TvlxTextCells& Line, int x0, TvlxTextCells& Row)
{
  const size_t first = Line.find_first_not_of(U' ');
  if (first == TvlxTextCells::npos) return;
  // Where the line would cover characters already in the row, it starts a
  // blank after them instead: each start is further right, so this ends.
  int from = x0;
  for (size_t k = first; k < Line.size(); ++k) {
    const int64_t x = int64_t(from) + int64_t(k);
    if (Line[k] == U' ' || x < 0 || x >= int64_t(Row.size()) || Row[size_t(x)] == U' ') continue;
    size_t end = size_t(x);
    while (end < Row.size() && Row[end] != U' ')
      ++end;
    from = int(end + 1 - first);
    k = first - 1;
  }
  for (size_t k = first; k < Line.size(); ++k) {
    const int64_t x = int64_t(from) + int64_t(k);
    if (Line[k] == U' ' || x < 0) continue;
    if (x >= int64_t(Row.size())) Row.resize(size_t(x) + 1, U' ');
    Row[size_t(x)] = Line[k];
  }
}

void TvlxSimpleTextExport::DrawObject(const TvlxIEMObject& Obj, std::vector<TvlxTextCells>& Grid, Extended pX,
                                      Extended pY)
{
  const int rows = int(Grid.size());
  const int columns = rows > 0 ? int(Grid[0].size()) : 0;
  auto put = [&](int x, int y, char32_t c) {
    if (x >= 0 && x < columns && y >= 0 && y < rows) Grid[size_t(y)][size_t(x)] = c;
  };
  const auto [x0, y0, cw, ch] = GridCells(Matrix()->GetObjectBounds(&Obj), pX, pY);
  const int field = cw - 2;
  const TvlxHAlign align = Obj.Style ? Obj.Style->HAlign : haLeft;
  for (int i = 0; i < Obj.Memo().Count() && y0 + i < rows; ++i) {
    if (y0 + i < 0) continue;
    const TvlxTextCells line =
        vlxAlignInField(vlxDisplayCells(OutputCharacters(Obj.Memo().Strings(i)), FClusters), field, align);
    PlaceLine(line, x0, Grid[size_t(y0 + i)]);
  }
  if (!FFrames) return;
  for (int y = y0; y <= y0 + ch - 1; ++y) {
    put(x0 - 1, y, U'|');
    put(x0 + cw - 2, y, U'|');
  }
  for (int x = x0 - 1; x <= x0 + cw - 2; ++x) {
    put(x, y0 - 1, U'-');
    put(x, y0 + ch - 1, U'-');
  }
}

QByteArray TvlxSimpleTextExport::PageText(Extended PageWidth, Extended PageHeight)
{
  Matrix()->Prepare();
  Extended pX = 65535;
  Extended pY = 65535;
  for (int i = 0; i < Matrix()->ObjectsCount(); ++i) {
    const TvlxIEMObject& obj = *Matrix()->GetObjectById(i);
    const int fontSize = obj.Style ? obj.Style->Font->Size() : 0;
    const TStringList& memo = obj.Memo();
    int longest = 0;
    for (int k = 0; k < memo.Count(); ++k)
      longest = std::max(longest, int(memo.Strings(k).size()));
    Extended xEstimate = 1;
    if (longest > 0 && fontSize > 0)
      xEstimate = std::max<Extended>(1, obj.Width * 6 / (Extended(fontSize) * longest));
    if (xEstimate < pX && xEstimate != 0) pX = xEstimate;
    // At most one grid row per report pixel, however many lines a small
    // memo holds; a font size of 0 gives no estimate.
    Extended yEstimate = 0;
    if (memo.Count() > 0 && fontSize > 0)
      yEstimate = std::max<Extended>(1, obj.Height * 5 / (Extended(memo.Count()) * fontSize));
    if (yEstimate < pY && yEstimate != 0) pY = yEstimate;
  }
  const int columns = std::max(0, RoundToInt(PageWidth / pX));
  const int rows = std::max(0, RoundToInt(PageHeight / pY));

  // The grid reaches only as far as the objects write (a character takes
  // at most two cells); the rows below them are blank.
  int64_t usedColumns = 0, usedRows = 0;
  for (int i = 0; i < Matrix()->ObjectsCount(); ++i) {
    const TvlxIEMObject& obj = *Matrix()->GetObjectById(i);
    const auto [x0, y0, cw, ch] = GridCells(Matrix()->GetObjectBounds(&obj), pX, pY);
    int64_t longest = 0;
    for (int k = 0; k < obj.Memo().Count(); ++k)
      longest = std::max<int64_t>(longest, obj.Memo().Strings(k).size());
    usedColumns = std::max<int64_t>(usedColumns, int64_t(x0) + std::max<int64_t>(cw, 2 * longest));
    usedRows = std::max<int64_t>(usedRows, int64_t(y0) + std::max<int64_t>(ch, obj.Memo().Count()));
  }
  usedColumns = std::clamp<int64_t>(usedColumns, 0, columns);
  usedRows = std::clamp<int64_t>(usedRows, 0, rows);
  if (usedColumns * usedRows > MaxGridCells)
    throw Exception(QStringLiteral("The page is too large for text: %1 x %2 characters, at most %3")
                        .arg(usedColumns)
                        .arg(usedRows)
                        .arg(MaxGridCells));
  std::vector<TvlxTextCells> grid(size_t(usedRows), TvlxTextCells(size_t(usedColumns), U' '));
  FClusters.clear();

  // Each object once (it draws the same wherever its cells are).
  std::vector<bool> drawn(size_t(Matrix()->ObjectsCount()), false);
  for (int y = 0; y < Matrix()->Height() - 1; ++y)
    for (int x = 0; x < Matrix()->Width(); ++x) {
      const int k = Matrix()->GetCell(x, y);
      if (k < 0 || drawn[size_t(k)]) continue;
      drawn[size_t(k)] = true;
      DrawObject(*Matrix()->GetObjectById(k), grid, pX, pY);
    }

  // Columns past the grid are blank and would be trimmed from every row, so
  // squeezing the grid's columns writes what squeezing the page's would
  // (a row a line reached past the grid is longer).
  size_t width = size_t(usedColumns);
  for (const TvlxTextCells& row : grid)
    width = std::max(width, row.size());
  std::vector<bool> used(width, false);
  for (const TvlxTextCells& row : grid)
    for (size_t x = 0; x < row.size(); ++x)
      if (row[x] != U' ') used[x] = true;
  const std::vector<bool> keep =
      FDeleteEmptyColumns ? KeptColumns(used) : std::vector<bool>(used.size(), true);

  QByteArray out;
  TvlxTextCells line;
  for (const TvlxTextCells& row : grid) {
    line.clear();
    for (size_t x = 0; x < row.size(); ++x)
      if (keep[x]) line.push_back(row[x]);
    size_t end = line.size();
    while (end > 0 && line[end - 1] < 33)
      --end;
    if (end > 0 || FEmptyLines) {
      out.append(OutputBytes(vlxCellsText(line, end, FClusters)));
      out.append("\r\n");
    }
  }
  if (FEmptyLines)
    for (int64_t y = usedRows; y < rows; ++y)
      out.append("\r\n");
  if (FPageBreaks) out.append('\f');
  return out;
}

}  // namespace velmora
