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

int RoundToInt(Extended Value)
{
  return int(std::clamp<int64_t>(RoundHalfEven(Value), -MaxGridSide, MaxGridSide));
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

void TvlxSimpleTextExport::DrawObject(const TvlxIEMObject& Obj, std::vector<QByteArray>& Grid, Extended pX,
                                      Extended pY)
{
  const int rows = int(Grid.size());
  const int columns = rows > 0 ? int(Grid[0].size()) : 0;
  auto put = [&](int x, int y, char c) {
    if (x >= 0 && x < columns && y >= 0 && y < rows) Grid[size_t(y)][x] = c;
  };
  const TvlxRect bounds = Matrix()->GetObjectBounds(&Obj);
  const int x0 = RoundToInt(bounds.Left / pX);
  const int y0 = RoundToInt(bounds.Top / pY);
  const int cw = RoundToInt((bounds.Right - bounds.Left) / pX);
  const int ch = RoundToInt((bounds.Bottom - bounds.Top) / pY);
  const int field = cw - 2;
  const TvlxHAlign align = Obj.Style ? Obj.Style->HAlign : haLeft;
  for (int i = 0; i < Obj.Memo().Count() && y0 + i < rows; ++i) {
    QByteArray line = vlxWideToAnsiCP(Obj.Memo().Strings(i), DEFAULT_CHARSET);
    if (FOEMCodepage) line = vlxAnsiToOEM(line);
    line = vlxAlignInField(vlxPrintableBytes(line), field, align);
    for (int k = 0; k < line.size() && x0 + k < columns; ++k)
      put(x0 + k, y0 + i, line[k]);
  }
  if (!FFrames) return;
  for (int y = y0; y <= y0 + ch - 1; ++y) {
    put(x0 - 1, y, '|');
    put(x0 + cw - 2, y, '|');
  }
  for (int x = x0 - 1; x <= x0 + cw - 2; ++x) {
    put(x, y0 - 1, '-');
    put(x, y0 + ch - 1, '-');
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
  std::vector<QByteArray> grid(size_t(rows), QByteArray(columns, ' '));

  // Each object once (it draws the same wherever its cells are).
  std::vector<bool> drawn(size_t(Matrix()->ObjectsCount()), false);
  for (int y = 0; y < Matrix()->Height() - 1; ++y)
    for (int x = 0; x < Matrix()->Width(); ++x) {
      const int k = Matrix()->GetCell(x, y);
      if (k < 0 || drawn[size_t(k)]) continue;
      drawn[size_t(k)] = true;
      DrawObject(*Matrix()->GetObjectById(k), grid, pX, pY);
    }

  int count = columns;
  if (FDeleteEmptyColumns) {
    int counter = 2;
    for (int i = 0; i < count - 1;) {
      bool blank = true;
      for (const QByteArray& row : grid)
        if (row[i] != ' ') {
          blank = false;
          break;
        }
      if (!blank) {
        counter = 2;
        ++i;
      } else if (counter != 0) {
        --counter;
        ++i;
      } else {
        for (QByteArray& row : grid) {
          row.remove(i, 1);
          row.append(' ');
        }
        --count;
      }
    }
  }

  QByteArray out;
  for (const QByteArray& row : grid) {
    int end = count;
    while (end > 0 && uint8_t(row[end - 1]) < 33)
      --end;
    if (end > 0 || FEmptyLines) {
      out.append(row.constData(), end);
      out.append("\r\n");
    }
  }
  if (FPageBreaks) out.append('\f');
  return out;
}

}  // namespace velmora
