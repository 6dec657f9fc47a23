// The object bar of the designer window with every object of the library
// registered, in a real window on an X server of the test's own: each of
// its buttons shows a picture of its own on the screen. Screenshot in
// artefacts/screens/.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxObjectBar.h"
#include "designer/window/StandInDesigner.h"
#include "objects/barcode/vlxBarcode.h"
#include "objects/chart/vlxChart.h"
#include "objects/checkbox/vlxCheckBox.h"
#include "objects/cross/vlxCrossView.h"
#include "objects/dialogs/vlxDialogControls.h"
#include "objects/gradient/vlxGradient.h"
#include "objects/ole/vlxOLE.h"
#include "objects/rich/vlxRich.h"
#include "platform/widgets/ComCtrls.h"
#include "support/RealWindow.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr std::pair<void (*)(), void (*)()> kObjectPackages[] = {
    {vlxBarcodeStartup, vlxBarcodeShutdown},
    {vlxChartStartup, vlxChartShutdown},
    {vlxCheckBoxStartup, vlxCheckBoxShutdown},
    {vlxCrossStartup, vlxCrossShutdown},
    {vlxDialogControlsStartup, vlxDialogControlsShutdown},
    {vlxGradientStartup, vlxGradientShutdown},
    {vlxOLEStartup, vlxOLEShutdown},
    {vlxRichStartup, vlxRichShutdown}};

class ObjectBarPicturesWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    StartDesignerWindowSuite();
    for (const auto& package : kObjectPackages)
      package.first();
  }
  static void TearDownTestSuite()
  {
    for (const auto& package : kObjectPackages)
      package.second();
  }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    auto* data = new TvlxDataPage(&Report);
    data->SetName(QStringLiteral("Data"));
    auto* page = new TvlxReportPage(&Report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  TvlxReport Report{nullptr};
};

// The share of a picture's opaque pixels that the screen shows in place, at
// the offset where most of them match.
double ObjectBarPictureShare(const QImage& Shot, const QImage& Picture)
{
  const QImage picture = Picture.convertToFormat(QImage::Format_ARGB32);
  int opaque = 0, best = 0;
  for (int dy = 0; dy + picture.height() <= Shot.height(); ++dy)
    for (int dx = 0; dx + picture.width() <= Shot.width(); ++dx) {
      int found = 0;
      opaque = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const QRgb p = picture.pixel(x, y);
          if (qAlpha(p) < 255) continue;
          ++opaque;
          if ((Shot.pixel(dx + x, dy + y) & 0xFFFFFF) == (p & 0xFFFFFF)) ++found;
        }
      best = std::max(best, found);
    }
  return opaque == 0 ? 0 : double(best) / opaque;
}

// Every button of the object bar, on a report page, the data page and a
// dialog page, shows a picture of its own on the screen: not a blank, not
// its number, not the picture of another button.
TEST_F(ObjectBarPicturesWindow, EveryObjectButtonShowsAPictureOfItsOwn)
{
  int checked = 0;
  QStringList classes;
  DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
    form->NewDialogCmd();
    const int dialog = Report.PagesCount() - 1;
    for (const int page : {1, 0, dialog}) {
      SCOPED_TRACE(page);
      form->ReloadPages(page);
      Pump(300);
      std::vector<std::pair<QString, QImage>> shown;
      for (int i = 0; i < vlxObjectRegistry()->Count(); ++i) {
        TToolButton* b = form->ObjectBar()->EntryButton(i);
        if (!b || !b->Widget()->isVisible()) continue;
        SCOPED_TRACE(b->Hint().toStdString());
        const QImage picture = b->Image();
        EXPECT_FALSE(b->ShowCaption());
        ASSERT_FALSE(picture.isNull());
        int opaque = 0;
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
          for (int x = 0; x < argb.width(); ++x)
            opaque += qAlpha(argb.pixel(x, y)) == 255 ? 1 : 0;
        EXPECT_GE(opaque, 20);
        for (const auto& [hint, other] : shown)
          EXPECT_NE(argb, other) << "the same picture as " << hint.toStdString();
        shown.emplace_back(b->Hint(), argb);
        const QPoint at = b->Widget()->mapToGlobal(QPoint(0, 0));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, at.x(), at.y(), b->Widget()->width(), b->Widget()->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        EXPECT_GE(ObjectBarPictureShare(shot, argb), 0.9);
        ++checked;
        if (TvlxComponentClass cls = vlxObjectRegistry()->GetItem(i)->ClassRef) classes << cls->ClassName();
      }
    }
    EXPECT_FALSE(Screenshot(QStringLiteral("objectbar-dialog-page")).isEmpty());
    form->SetModified(false);
  });
  EXPECT_GT(checked, 20);
  // The classes whose buttons once showed their numbers are among them.
  for (const char* name : {"TvlxOLEView", "TvlxRichView", "TvlxGradientView"})
    EXPECT_TRUE(classes.contains(QString::fromLatin1(name))) << name;
}

}  // namespace
