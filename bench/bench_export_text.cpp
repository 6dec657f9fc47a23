// The plain text and CSV exports over reports of 250, 500 and 1,000 pages
// of 40 memos each, in pages per second. Both take time linear in the
// number of pages.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/vlxMemo.h"
#include "export/vlxExportCSV.h"
#include "export/vlxExportText.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

// One page: 20 rows of a label and a value.
std::vector<std::unique_ptr<TvlxMemoView>> makePage(int page)
{
  // The memos have no parent, so this vector owns them and must outlive each export that receives
  // their raw pointers.
  std::vector<std::unique_ptr<TvlxMemoView>> views;
  for (int row = 0; row < 20; ++row)
    for (int column = 0; column < 2; ++column) {
      auto memo = std::make_unique<TvlxMemoView>(nullptr);
      memo->SetBounds(40 + column * 300, 40 + row * 25, column == 0 ? 300 : 200, 20);
      // Values rise by a quarter per row: page 1 runs from 1000 in row 0 through 1000.25 in row 1
      // to 1004.75 in row 19.
      memo->SetText(column == 0 ? QStringLiteral("Item %1.%2").arg(page).arg(row)
                                : QStringLiteral("%1").arg(page * 1000.0 + row / 4.0));
      memo->Font()->SetSize(10);
      views.push_back(std::move(memo));
    }
  return views;
}

// Exports the same views as each page and returns the elapsed seconds, or 0 if the filter refuses
// to start.
double run(TvlxMatrixLinesExport& filter, int pages, TvlxComponent& pageSize,
           const std::vector<std::unique_ptr<TvlxMemoView>>& views)
{
  TMemoryStream out;
  filter.Stream = &out;
  // Start and Finish fall inside the measured time, so work a filter puts off until the end is
  // counted too.
  const auto start = std::chrono::steady_clock::now();
  if (!filter.Start()) return 0;
  for (int i = 0; i < pages; ++i) {
    filter.StartPage(&pageSize, i);
    for (const auto& view : views)
      filter.ExportObject(view.get());
    filter.FinishPage(&pageSize, i);
  }
  filter.Finish();
  // The stream is local to this call, so the filter must let go of its address before returning.
  filter.Stream = nullptr;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
  // Must precede the QApplication, which picks its platform plugin on construction; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    // Built once outside the timing, so creating memos does not count towards either export.
    const auto views = makePage(1);
    TvlxMemoView pageSize(nullptr);  // the page's size in report pixels
    pageSize.SetBounds(0, 0, 794, 1123);
    // Linear time shows as a steady pages/s figure down the rows; quadratic time would roughly
    // halve it at each doubling.
    for (const int pages : {250, 500, 1000}) {
      TvlxSimpleTextExport text(nullptr);
      TvlxCSVExport csv(nullptr);
      const double textSeconds = run(text, pages, pageSize, views);
      const double csvSeconds = run(csv, pages, pageSize, views);
      std::printf("%5d pages   text: %8.1f pages/s   csv: %8.1f pages/s\n", pages, pages / textSeconds,
                  pages / csvSeconds);
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "error: %s\n", qPrintable(e.Message()));
    return 1;
  }
  return 0;
}
