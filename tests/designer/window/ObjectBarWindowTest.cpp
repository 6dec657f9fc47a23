// The designer window's object bar and formatting tool bars in a real
// window on an X server of the test's own: a data band inserted through
// the band menu and three memos drawn from the object bar with real clicks
// and drags, lined up with the alignment palette, made bold with the text
// tool bar and saved with Ctrl+S; xmllint reads the result from the saved
// template. Screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include "StandInDesigner.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "designer/DesignerWindowFixture.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxFormatToolbars.h"
#include "designer/vlxObjectBar.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/widgets/ComCtrls.h"
#include "support/RealWindow.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class ObjectBarWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    StartDesignerWindowSuite();
    vlxRegisterDesignerComponentEditors();
  }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    // An empty report page under a file name, so that Ctrl+S saves there.
    Template = Dir.filePath(QStringLiteral("objects.vl3"));
    auto* data = new TvlxDataPage(&Report);
    data->SetName(QStringLiteral("Data"));
    auto* page = new TvlxReportPage(&Report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    Report.SaveToFile(Template);
    ASSERT_TRUE(Report.LoadFromFile(Template));
  }

  // Runs Steps inside the designer's own modal loop, then closes it.
  void Design(const std::function<void(TvlxDesignerForm*)>& Steps) { DesignInRealWindow(Report, Steps); }

  // Clicks the entry of the pop-up menu that opens next, once it shows.
  static void ClickMenuEntryWhenShown(const QString& Text)
  {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Text] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      for (QAction* action : menu->actions())
        if (action->text() == Text) {
          Pump(200);
          RealInput::Click(ScreenPoint(menu, menu->actionGeometry(action).center()));
          return;
        }
      menu->close();
    });
    poll->start(100);
  }

  static QPoint OnScreen(TvlxDesignerForm* Form, Extended X, Extended Y)
  {
    const Extended s = Form->Scale();
    return ScreenPoint(Form->Workspace()->Widget(), QPoint(int(X * s), int(Y * s)));
  }

  static QString XPath(const QString& File, const QString& Expr)
  {
    const ToolResult r = runTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), Expr, File});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  QString Template;
  TvlxReport Report{nullptr};
};

TEST_F(ObjectBarWindow, BandAndThreeMemosFromTheObjectBarAlignedBoldAndSaved)
{
  Design([&](TvlxDesignerForm* form) {
    form->SetScale(1);
    // Insertion alone: the default layout opens each new object's editor
    // (a modal dialog) after insertion.
    form->EditAfterInsert = false;
    // The alignment palette shown on a third row of the top control bar.
    TToolBar* palette = form->AlignTB();
    palette->SetBounds(0, palette->Parent()->Height(), 12 * 23, 27);
    palette->Parent()->SetHeight(palette->Top() + 27);
    palette->SetVisible(true);
    Pump(300);
    TvlxObjectBar* bar = form->ObjectBar();

    // Insert Band, then Master Data in its menu.
    ClickMenuEntryWhenShown(vlxTextById(2435));
    ASSERT_TRUE(RealInput::Click(ScreenCentre(bar->InsertBandButton()->Widget())));
    TvlxBand* band = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      band = dynamic_cast<TvlxMasterData*>(Report.FindObject(QStringLiteral("MasterData1")));
      return band != nullptr;
    }));
    Pump(200);
    EXPECT_FALSE(Screenshot(QStringLiteral("objectbar-band")).isEmpty());

    // Three memos drawn from the memo button, each a little lower.
    int memoEntry = -1;
    for (int i = 0; i < vlxObjectRegistry()->Count(); ++i)
      if (vlxObjectRegistry()->GetItem(i)->ClassRef == TvlxMemoView::StaticClass()) memoEntry = i;
    ASSERT_GE(memoEntry, 0);
    TToolButton* memoButton = bar->EntryButton(memoEntry);
    ASSERT_NE(memoButton, nullptr);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(RealInput::Click(ScreenCentre(memoButton->Widget())));
      ASSERT_TRUE(WaitFor([&] { return form->Workspace()->Controller()->Insertion().ComponentClass; }));
      const Extended top = band->AbsTop() + 2 + 4 * i;
      const QPoint from = OnScreen(form, 40 + 150 * i, top);
      ASSERT_TRUE(RealInput::MoveTo(from));
      ASSERT_TRUE(RealInput::Drag(from, from + QPoint(110, 14)));
      ASSERT_TRUE(WaitFor([&] { return band->Objects().size() == size_t(i + 1); })) << i;
    }
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 5);
    EXPECT_FALSE(Screenshot(QStringLiteral("objectbar-memos")).isEmpty());

    // The first memo clicked, Ctrl+A selects the band's three memos.
    auto* first = static_cast<TvlxMemoView*>(band->Objects()[0]);
    ASSERT_TRUE(RealInput::Click(OnScreen(form, first->AbsLeft() + 20, first->AbsTop() + 5)));
    ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(WaitFor([&] { return form->SelectedObjects()->Count() == 3; }));
    // Align Tops, then Bold.
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form->AlignTB()->Buttons(3)->Widget())));
    ASSERT_TRUE(WaitFor([&] {
      for (TvlxComponent* c : band->Objects())
        if (c->Top() != first->Top()) return false;
      return true;
    }));
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form->FormatToolbars()->Button(2)->Widget())));
    ASSERT_TRUE(WaitFor([&] {
      for (TvlxComponent* c : band->Objects())
        if (!c->Font()->HasStyle(fsBold)) return false;
      return true;
    }));
    EXPECT_TRUE(form->FormatToolbars()->Button(2)->Down());
    Pump(200);
    EXPECT_FALSE(Screenshot(QStringLiteral("objectbar-aligned-bold")).isEmpty());

    ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+s")));
    ASSERT_TRUE(WaitFor([&] { return !form->Modified(); }));
  });

  // The saved template: one data band holding three bold memos on one top.
  ASSERT_TRUE(haveTool(QStringLiteral("xmllint")));
  const QString page = QStringLiteral("//TvlxReportPage[@Name='Page1']");
  EXPECT_EQ(XPath(Template, "count(" + page + "/TvlxMasterData)"), QStringLiteral("1"));
  EXPECT_EQ(XPath(Template, "count(" + page + "/TvlxMemoView)"), QStringLiteral("0"));
  const QString band = page + "/TvlxMasterData";
  EXPECT_EQ(XPath(Template, "count(" + band + "/TvlxMemoView)"), QStringLiteral("3"));
  const QString tops = XPath(Template, "string(" + band + "/TvlxMemoView[1]/@Top)");
  EXPECT_EQ(XPath(Template, "count(" + band + "/TvlxMemoView[@Top='" + tops + "'])"), QStringLiteral("3"));
  TvlxReport saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(Template));
  int bold = 0;
  for (TvlxComponent* c : saved.FindObject(QStringLiteral("Page1"))->AllObjects())
    if (dynamic_cast<TvlxMemoView*>(c) && c->Font()->HasStyle(fsBold)) ++bold;
  EXPECT_EQ(bold, 3);
}

}  // namespace
