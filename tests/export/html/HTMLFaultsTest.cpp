// Pictures that cannot be written, pictures beyond what a bitmap or the GIF
// format holds, tiny and single-coloured pictures, and where a slave export
// puts its files: each failure is an entry in the report's errors and the
// rest of the export goes on.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

#include "core/vlxUtils.h"
#include "engine/vlxPreviewPages.h"
#include "export/html/vlxExportHTML.h"
#include "platform/base/Files.h"
#include "tests/export/html/HTMLTestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

TvlxPictureView* Picture(TComponent* Owner, const QString& Name, Extended Width, Extended Height, QColor Fill,
                         int Pixels = 4)
{
  auto* view = new TvlxPictureView(Owner);
  view->SetName(Name);
  view->SetBounds(0, 0, Width, Height);
  QImage image(Pixels, Pixels, QImage::Format_RGB32);
  image.fill(Fill);
  TBitmap bitmap;
  bitmap.SetImage(image);
  view->Picture()->Assign(&bitmap);
  view->SetStretched(true);
  view->SetKeepAspectRatio(false);
  return view;
}

}  // namespace

// The pictures folder is a file: no picture can be written. Each is an error
// entry; the document is written without them.
TEST(HTMLFaults, PictureThatCannotBeWrittenIsAnError)
{
  LibraryRun library;
  QTemporaryDir dir;
  ListReport list(12);
  ASSERT_TRUE(list.Prepare());
  const int pages = list.Pages();
  QFile blocker(dir.filePath("list.files"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TvlxHTMLExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetFileName(dir.filePath("list.html"));
  list.Report.Export(&filter);
  EXPECT_EQ(list.Report.Errors()->Count(), pages) << list.Report.Errors()->Text().toStdString();
  EXPECT_TRUE(list.Report.Errors()->Strings(0).contains(QStringLiteral("img0.png")));
  EXPECT_EQ(filter.Files->Count(), 1);
  const QString html = QString::fromUtf8(ReadAll(dir.filePath("list.html")));
  EXPECT_FALSE(html.contains(QStringLiteral("<img")));
  EXPECT_EQ(TidyErrors(dir.filePath("list.html")), QString());
}

// Beyond the largest bitmap, beyond the 65535 pixels a GIF side holds: an
// error entry each. One pixel and one colour: written and readable.
TEST(HTMLFaults, HugeTinyAndSingleColourPictures)
{
  LibraryRun library;
  QTemporaryDir dir;
  TvlxReport report;
  report.EngineOptions()->SetNewSilentMode(simSilent);
  TvlxReportPage page(nullptr);
  std::vector<std::unique_ptr<TvlxView>> views;
  views.emplace_back(Picture(nullptr, QStringLiteral("Huge"), 20000, 20000, Qt::red));
  views.emplace_back(Picture(nullptr, QStringLiteral("Wide"), 70000, 2, Qt::green));
  views.emplace_back(Picture(nullptr, QStringLiteral("Tiny"), 1, 1, Qt::blue, 1));
  views.emplace_back(Picture(nullptr, QStringLiteral("Flat"), 200, 100, Qt::yellow));
  auto* memo = new TvlxMemoView(nullptr);
  memo->SetName(QStringLiteral("Text"));
  memo->SetBounds(0, 0, 200, 20);
  memo->SetText(QStringLiteral("still here"));
  views.emplace_back(memo);
  Extended top = 0;
  for (auto& view : views) {
    view->SetTop(top);
    top += std::min<Extended>(view->Height(), 200) + 10;
  }

  TvlxHTMLExport filter(nullptr);
  filter.Report = &report;
  filter.SetPictureType(gpGIF);
  filter.SetFileName(dir.filePath("pictures.html"));
  ASSERT_TRUE(filter.Start());
  filter.StartPage(&page, 0);
  for (auto& view : views)
    filter.ExportObject(view.get());
  filter.FinishPage(&page, 0);
  filter.Finish();

  QStringList errors;
  for (int i = 0; i < report.Errors()->Count(); ++i)
    errors << report.Errors()->Strings(i);
  ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
  EXPECT_EQ(errors.filter(QRegularExpression(QStringLiteral("^Huge: "))).size(), 1)
      << errors.join(u'\n').toStdString();
  EXPECT_EQ(errors.filter(QRegularExpression(QStringLiteral("img0\\.gif: .*65535"))).size(), 1)
      << errors.join(u'\n').toStdString();
  const QString html = QString::fromUtf8(ReadAll(dir.filePath("pictures.html")));
  EXPECT_TRUE(html.contains(QStringLiteral("still here")));
  EXPECT_EQ(html.count(QStringLiteral("<img ")), 2) << html.toStdString();
  for (int i = 0; i < filter.Files->Count(); ++i) {
    const QString file = filter.Files->Strings(i);
    if (!file.endsWith(QStringLiteral(".gif"))) continue;
    const ToolResult identify = runTool("identify", {file});
    EXPECT_EQ(identify.exitCode, 0) << file.toStdString() << identify.err.constData();
    EXPECT_EQ(runTool("giftext", {file}).exitCode, 0) << file.toStdString();
  }
  EXPECT_EQ(TidyErrors(dir.filePath("pictures.html")), QString());
}

// A slave export writes into the temporary folder under the name of the
// report's file, whatever folders that name claims.
TEST(HTMLFaults, SlaveExportStaysInTheTemporaryFolder)
{
  LibraryRun library;
  ListReport list(6);
  ASSERT_TRUE(list.Prepare());
  list.Report.SetFileName(QStringLiteral("../../elsewhere/x/../evil name.vl3"));
  TvlxHTMLExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SlaveExport = true;
  filter.SetNavigator(true);
  filter.SetMultipage(true);
  ASSERT_TRUE(list.Report.Export(&filter));
  const QString temp = vlxSystemTempFolder();
  EXPECT_EQ(filter.FileName(), temp + QStringLiteral("evil name.html"));
  EXPECT_FALSE(filter.Multipage());
  EXPECT_TRUE(filter.PicsInSameFolder());
  ASSERT_GT(filter.Files->Count(), 1);
  for (int i = 0; i < filter.Files->Count(); ++i) {
    const QString file = filter.Files->Strings(i);
    EXPECT_EQ(ExtractFilePath(ExpandFileName(file)), temp) << file.toStdString();
    QFile::remove(file);
  }
}

// The names the export derives from its file's name (the pictures folder,
// pictures, pages, "main.html", "nav.html") stay in the folder of that
// file, whatever dots the name holds: nothing lands beside the folder.
TEST(HTMLFaults, DerivedNamesStayInTheTargetFolder)
{
  LibraryRun library;
  ListReport list(6);
  ASSERT_TRUE(list.Prepare());
  list.Report.EngineOptions()->SetNewSilentMode(simSilent);
  for (const char* name : {"..", ".", "...html", "a..b", "..html"}) {
    for (bool sameFolder : {false, true}) {
      SCOPED_TRACE(std::string(name) + (sameFolder ? " beside" : " in a folder"));
      QTemporaryDir root;
      ASSERT_TRUE(QDir(root.path()).mkpath("target/inner"));
      const QString target = root.filePath("target/inner/");
      TvlxHTMLExport filter(nullptr);
      filter.SetShowDialog(false);
      filter.SetNavigator(true);
      filter.SetPicsInSameFolder(sameFolder);
      filter.SetFileName(target + QString::fromLatin1(name));
      list.Report.Errors()->Clear();
      list.Report.Export(&filter);
      // The folder part of the name, as written ("target/inner/" for "..").
      const QString folder = QDir::cleanPath(ExtractFilePath(filter.FileName())) + u'/';
      for (int i = 0; i < filter.Files->Count(); ++i) {
        const QString file = QDir::cleanPath(filter.Files->Strings(i));
        ASSERT_TRUE(file.startsWith(folder)) << file.toStdString();
        EXPECT_LE(file.mid(folder.size()).count(u'/'), sameFolder ? 0 : 1) << file.toStdString();
      }
      // Nothing outside that folder holds a file.
      QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString file = QDir::cleanPath(it.next());
        EXPECT_TRUE(file.startsWith(folder)) << file.toStdString() << " outside " << folder.toStdString();
      }
    }
  }
}
