// Loading and freeing a template of many components, in seconds: up to
// 100,000 sibling bands, each the child band of the one before, and as many
// data bands (each with the dataset of its row count, which joins and
// leaves the process-wide dataset list). Both take time linear in the
// number of components.
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "core/vlxBands.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

using namespace velmora;

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  for (const bool data : {false, true})
    for (const int bands : {10000, 20000, 40000, 100000}) {
      QByteArray text =
          "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TvlxReport>"
          "<TvlxReportPage Name=\"Page1\">";
      for (int i = 0; i < bands; ++i)
        text += data ? "<TvlxMasterData Name=\"Band" + QByteArray::number(i) + "\" Top=\"" +
                           QByteArray::number(i * 20) + "\" Height=\"20\" RowCount=\"1\"/>"
                     : "<TvlxChild Name=\"Band" + QByteArray::number(i) + "\" Child=\"Band" +
                           QByteArray::number(i + 1) + "\" Height=\"20\"/>";
      text += "</TvlxReportPage></TvlxReport>";
      auto* report = new TvlxReport;
      const auto start = std::chrono::steady_clock::now();
      try {
        TBytesStream stream(text);
        report->LoadFromStream(stream);
      } catch (const Exception& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.Message()));
        return 1;
      }
      const auto loaded = std::chrono::steady_clock::now();
      report->Free();
      const auto freed = std::chrono::steady_clock::now();
      std::printf("%7d %s bands   load: %.3f s   free: %.3f s\n", bands, data ? "data " : "child",
                  std::chrono::duration<double>(loaded - start).count(),
                  std::chrono::duration<double>(freed - loaded).count());
    }
  return 0;
}
