// The outline and the link annotations, read back with pypdf.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxUtils.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/base/Files.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// Four prepared pages. Each holds a memo whose URL is given per page; the
// outline has "Page 1" .. "Page 3" (items on the first three pages), the
// first with a child "Detail" on page 2; the anchor "Total" is on page 3.
struct Prepared {
  explicit Prepared(const QStringList& urls)
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    pagesBefore = vlxPreviewPagesFactory();
    outlineBefore = vlxOutlineFactory();
    vlxPreparedPagesStartup();
    report = std::make_unique<TvlxReport>(nullptr);
    page = new TvlxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 20, 700, 60);
    memo = new TvlxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 0, 200, 20);
    auto* pages = dynamic_cast<TvlxPreviewPages*>(report->PreviewPages());
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    TvlxCustomOutline* outline = pages->Outline();
    for (int i = 0; i < urls.size(); ++i) {
      pages->AddPage(page);
      memo->SetText(QStringLiteral("Text %1").arg(i + 1));
      memo->SetURL(urls[i]);
      pages->AddObject(band);
      if (i < 3) {
        outline->LevelRoot();
        if (i == 1) {
          outline->LevelDown(0);  // under "Page 1"
          outline->AddItem(QStringLiteral("Detail"), 100);
        } else {
          outline->AddItem(QStringLiteral("Page %1").arg(i + 1), 0);
        }
      }
      if (i == 2) pages->AddAnchor(QStringLiteral("Total"));
    }
    pages->Finish();
  }
  ~Prepared()
  {
    report.reset();
    vlxSetPreviewPagesFactory(pagesBefore);
    vlxSetOutlineFactory(outlineBefore);
  }

  // Exports the pages the filter's PageNumbers select (all when empty).
  void exportTo(TvlxPDFExport& filter, const QList<int>& only = {})
  {
    filter.Report = report.get();
    TvlxCustomPreviewPages* pages = report->PreviewPages();
    ASSERT_TRUE(filter.Start());
    for (int i = 0; i < pages->Count(); ++i) {
      if (!only.isEmpty() && !only.contains(i + 1)) continue;
      TvlxComponent* p = pages->GetPage(i);
      filter.StartPage(p, i);
      for (TvlxComponent* obj : p->AllObjects())
        filter.ExportObject(obj);
      filter.FinishPage(p, i);
    }
    filter.Finish();
  }

  std::unique_ptr<TvlxReport> report;
  TvlxPreviewPagesFactory pagesBefore;
  TvlxOutlineFactory outlineBefore;
  TvlxReportPage* page;
  TvlxMasterData* band;
  TvlxMemoView* memo;
};

// Prints "title -> page" for every outline item (indented by depth) and
// "link page: target" for every link annotation.
const char* kReader = R"(
import sys
from pypdf import PdfReader
r = PdfReader(sys.argv[1])
pages = [p.indirect_reference.idnum for p in r.pages]
def walk(items, depth):
    for it in items:
        if isinstance(it, list):
            walk(it, depth + 1)
        else:
            print("  " * depth + it.title + " -> " + str(r.get_destination_page_number(it) + 1) + " top " + str(it.top))
walk(r.outline, 0)
for n, p in enumerate(r.pages):
    for a in p.get("/Annots", []) or []:
        a = a.get_object()
        if "/A" in a:
            print("link %d: uri %s" % (n + 1, a["/A"]["/URI"]))
        elif "/Dest" in a:
            print("link %d: page %d" % (n + 1, pages.index(a["/Dest"][0].idnum) + 1))
        else:
            print("link %d: none" % (n + 1))
)";

// The python3 on the path may be a private one without Debian's modules.
QString pypdfPython()
{
  for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")})
    if (runTool(candidate, {QStringLiteral("-c"), QStringLiteral("import pypdf")}).exitCode == 0)
      return candidate;
  return QStringLiteral("python3");
}

QByteArray readBack(const QString& path)
{
  static const QString python = pypdfPython();
  const auto r = runTool(python, {"-c", QString::fromLatin1(kReader), path});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return r.out;
}

}  // namespace

TEST(PDFNavigation, OutlineAndLinks)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("nav.pdf");
  Prepared p({QStringLiteral("@3"), QStringLiteral("#Total"),
              QStringLiteral("https://example.org/a(b)?q=\u00e9"), QStringLiteral("#nowhere")});
  TvlxPDFExport filter(nullptr);
  filter.SetFileName(path);
  filter.SetOutline(true);
  p.exportTo(filter);
  ASSERT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
  const QByteArray out = readBack(path);
  const double pageHeight = p.page->Height() * 0.75;
  const QByteArray expected = "Page 1 -> 1 top " + QByteArray::number(vlxRound(pageHeight)) +
                              "\n"
                              "  Detail -> 2 top " +
                              QByteArray::number(vlxRound(pageHeight - 75)) +
                              "\n"
                              "Page 3 -> 3 top " +
                              QByteArray::number(vlxRound(pageHeight)) +
                              "\n"
                              "link 1: page 3\n"
                              "link 2: page 3\n"
                              "link 3: uri https://example.org/a(b)?q=%C3%A9\n";
  EXPECT_EQ(out, expected);
}

// Links that came with the data follow the preview's rule: only http, https,
// mailto and in-report targets become links.
TEST(PDFNavigation, OnlyWebMailAndReportLinks)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("links.pdf");
  Prepared p({QStringLiteral("javascript:app.alert(1)"), QStringLiteral("file:///etc/passwd"),
              QStringLiteral("mailto:someone@example.org"), QStringLiteral("http://example.org/")});
  TvlxPDFExport filter(nullptr);
  filter.SetFileName(path);
  p.exportTo(filter);
  ASSERT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
  EXPECT_EQ(readBack(path),
            "link 3: uri mailto:someone@example.org\n"
            "link 4: uri http://example.org/\n");
  EXPECT_FALSE(LoadFileBytes(path).contains("javascript"));
}

// Items only on pages that are not exported give no outline at all.
TEST(PDFNavigation, OutlineOfPagesNotExported)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("part.pdf");
  Prepared p({QString(), QString(), QString(), QStringLiteral("@1")});
  TvlxPDFExport filter(nullptr);
  filter.SetFileName(path);
  filter.SetOutline(true);
  filter.PageNumbers = QStringLiteral("4");
  p.exportTo(filter, {4});
  ASSERT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
  const QByteArray pdf = LoadFileBytes(path);
  EXPECT_FALSE(pdf.contains("/Outlines"));
  EXPECT_TRUE(pdf.contains("/PageMode /UseOutlines"));
  EXPECT_FALSE(pdf.contains("/Annots"));  // "@1" is not among the written pages
  EXPECT_EQ(readBack(path), "");
}
