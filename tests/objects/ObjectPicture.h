// Helpers of the tests of the check box, gradient, OLE object and dialog
// controls: a report with a page and a band, their units started, scripts
// run on it; a white bitmap that objects draw on and ImageMagick reads.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxView.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxReportRTTI.h"
#include "objects/checkbox/vlxCheckBox.h"
#include "objects/dialogs/vlxDialogControls.h"
#include "objects/gradient/vlxGradient.h"
#include "objects/ole/vlxOLE.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_bindings.h"
#include "script/zs_iformsrtti.h"
#include "script/zs_igraphicsrtti.h"
#include "support/TestSupport.h"

namespace velmora::test {

// "r,g,b" of a colour value ($00BBGGRR).
inline QString RgbText(TColor Color)
{
  return QStringLiteral("%1,%2,%3").arg(Color & 0xFF).arg((Color >> 8) & 0xFF).arg((Color >> 16) & 0xFF);
}

// A white bitmap that views draw on at scale 1, saved as a PNG file that
// ImageMagick reads back.
class ObjectPicture {
 public:
  ObjectPicture(int Width, int Height) : FPath(FDir.filePath(QStringLiteral("object.png")))
  {
    FBitmap.SetSize(Width, Height);
    FBitmap.Canvas()->Brush()->SetColor(clWhite);
    FBitmap.Canvas()->FillRect({0, 0, Width, Height});
  }
  void Draw(TvlxView& View) { View.Draw(FBitmap.Canvas(), 1, 1, 0, 0); }
  // Saves the picture (after the drawing) for ImageMagick.
  void Save()
  {
    FBitmap.Canvas()->ReleaseHandle();
    ASSERT_TRUE(FBitmap.Image().save(FPath, "PNG"));
  }
  const QString& Path() const { return FPath; }
  // "r,g,b" of each point as ImageMagick reads it from the saved file.
  QStringList Pixels(const std::vector<QPoint>& Points) const
  {
    QStringList formats;
    for (const QPoint& p : Points)
      formats << QStringLiteral(
                     "%[fx:int(255*p{%1,%2}.r+0.5)],%[fx:int(255*p{%1,%2}.g+0.5)],"
                     "%[fx:int(255*p{%1,%2}.b+0.5)]")
                     .arg(p.x())
                     .arg(p.y());
    const ToolResult result =
        runTool(QStringLiteral("convert"),
                {FPath, QStringLiteral("-format"), formats.join(u';'), QStringLiteral("info:")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QString::fromUtf8(result.out).trimmed().split(u';');
  }
  // The points of a row (Horizontal) or a column from First to Last.
  static std::vector<QPoint> Line(QPoint First, int Count, bool Horizontal)
  {
    std::vector<QPoint> points;
    for (int i = 0; i < Count; ++i)
      points.push_back(Horizontal ? QPoint(First.x() + i, First.y()) : QPoint(First.x(), First.y() + i));
    return points;
  }
  // The picture itself, for counts over many pixels.
  const QImage& Image() { return FBitmap.Image(); }

 private:
  QTemporaryDir FDir;
  QString FPath;
  TBitmap FBitmap;
};

// A report with a page and a band, the script engine and the object model
// started, and the units of the check box, the gradient, the OLE object and
// the dialog controls.
class ObjectFixture : public ::testing::Test {
 protected:
  void SetUp() override
  {
    zsStartScriptEngine();
    zsRegisterLibraryBindings();
    zsRegisterGraphicsBindings();
    zsRegisterFormsBindings();
    vlxRegisterReportBindings();
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxPreparedPagesStartup();
    vlxCheckBoxStartup();
    vlxGradientStartup();
    vlxOLEStartup();
    vlxDialogControlsStartup();
    StartUnits();
    report = std::make_unique<TvlxReport>(nullptr);
    report->SetScriptLanguage(QStringLiteral("PascalScript"));
    page = new TvlxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 700, 200);
  }
  void TearDown() override
  {
    report.reset();
    StopUnits();
    vlxDialogControlsShutdown();
    vlxOLEShutdown();
    vlxGradientShutdown();
    vlxCheckBoxShutdown();
    vlxUnregisterReportBindings();
    zsUnregisterFormsBindings();
    zsUnregisterGraphicsBindings();
    zsUnregisterLibraryBindings();
  }

  // Further object units of a fixture, started before the report exists
  // (its script takes the binding modules there are) and stopped after it.
  virtual void StartUnits() {}
  virtual void StopUnits() {}

  // A new object of the class on the band at (Left, Top), Width x Height.
  template <class T>
  T* Add(Extended Left, Extended Top, Extended Width, Extended Height)
  {
    auto* view = new T(band);
    view->CreateUniqueName();
    view->SetBounds(Left, Top, Width, Height);
    return view;
  }

  // The object-bar image of a registered class; -1 when not registered.
  static int RegisteredImage(TClass Class)
  {
    const TvlxObjectItem* item = vlxObjectRegistry()->FindExact(Class);
    return item ? item->ButtonImageIndex : -1;
  }

  // Compiles the report's script (PascalScript) and runs its main block.
  void RunScript(const QString& Body)
  {
    report->ScriptText()->SetText(Body);
    ASSERT_TRUE(report->PrepareScript()) << report->Errors()->Text().toStdString();
    report->Script()->Execute();
  }

  std::unique_ptr<TvlxReport> report;
  TvlxReportPage* page = nullptr;
  TvlxMasterData* band = nullptr;
};

}  // namespace velmora::test
