/*
 * Checks what start-up leaves in two global registries: the classes GetClass can find by name, and
 * the picture formats listed by file extension. The first test clears the class names, runs
 * start-up, registration and shutdown in that order, and does so in a child process because it
 * tears down state other tests share. The second runs in the test process itself and follows the
 * extension from the registry through to loading a real file.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

#include "core/vlxStartup.h"
#include "platform/base/Object.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// Every class a template may name, as start-up must register them.
const QStringList kTemplateClasses = {
    "TvlxChild",         "TvlxColumnFooter",  "TvlxColumnHeader",   "TvlxCustomMemoView", "TvlxMasterData",
    "TvlxDetailData",    "TvlxSubdetailData", "TvlxDataBand4",      "TvlxDataBand5",      "TvlxDataBand6",
    "TvlxDialogPage",    "TvlxFooter",        "TvlxFrame",          "TvlxGroupFooter",    "TvlxGroupHeader",
    "TvlxHeader",        "TvlxHighlight",     "TvlxLineView",       "TvlxMemoView",       "TvlxOverlay",
    "TvlxPageFooter",    "TvlxPageHeader",    "TvlxPictureView",    "TvlxReport",         "TvlxReportPage",
    "TvlxReportSummary", "TvlxReportTitle",   "TvlxShapeView",      "TvlxSubreport",      "TvlxSysMemoView",
    "TvlxStyleItem",     "TvlxNullBand",      "TvlxCustomLineView", "TvlxDataPage"};

TEST(Startup, RegistersEveryTemplateClass)
{
  // The loop below can check just the names still listed, so the count catches an entry dropped by
  // accident.
  ASSERT_EQ(kTemplateClasses.size(), 34);
  // In a child process: other tests of this program register stand-ins of
  // some of these names.
  const bool ok = test::runInChildProcesses(1, [](int) {
    // Unregisters the ancestors along with the class, so a name found later must come from the two
    // calls that follow. An unknown name gives null and ends the inner loop at once.
    for (const QString& name : kTemplateClasses)
      for (TClass c = GetClass(name); c; c = c->ClassParent())
        UnRegisterClass(c);
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    QStringList missing;
    for (const QString& name : kTemplateClasses) {
      const TClass c = GetClass(name);
      if (!c || c->ClassName() != name) missing << name;
    }
    // A failure is thrown, not expected, because the child's outcome comes back to the test as a
    // single bool.
    if (!missing.isEmpty()) throw std::runtime_error(("not registered: " + missing.join(", ")).toStdString());
    vlxObjectModelShutdown();
    if (TPicture::GraphicClassForExtension(QStringLiteral("PNG_OLD")))
      throw std::runtime_error("PNG_OLD still registered after shutdown");
    // Shutdown may take back the PNG_OLD entry but must leave the plain png one in place.
    if (TPicture::GraphicClassForExtension(QStringLiteral("png")) != TPngImage::StaticClass())
      throw std::runtime_error("shutdown removed the built-in PNG format");
  });
  EXPECT_TRUE(ok);
}

TEST(Startup, RegistersThePngFormatUnderItsOldName)
{
  vlxObjectModelStartup();
  EXPECT_EQ(TPicture::GraphicClassForExtension(QStringLiteral("PNG_OLD")), TPngImage::StaticClass());
  // A leading dot and lower case must lead to the same entry.
  EXPECT_EQ(TPicture::GraphicClassForExtension(QStringLiteral(".png_old")), TPngImage::StaticClass());
  EXPECT_EQ(TPicture::FileFormatDescription(QStringLiteral("PNG_OLD")),
            QStringLiteral("Portable Network Graphics"));

  // A picture file with that extension loads as PNG.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("logo.png_old"));
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(Qt::red);
  // The format is named because Qt would otherwise choose it by the suffix, and png_old is not one
  // it knows.
  ASSERT_TRUE(image.save(path, "PNG"));
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->ClassType(), TPngImage::StaticClass());
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);
}

}  // namespace
}  // namespace velmora
