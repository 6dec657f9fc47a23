// The sample template edited as a person edits it, on an X server of the
// test's own with real mouse and keyboard input: a band's bottom edge is
// dragged down, a footer band is inserted from the band menu and a memo
// drawn on it starting on its caption strip, typed into through the memo
// editor, made bold and saved with Ctrl+S. xmllint then finds every object
// of the sample under its own band and the new memo under the new band,
// and the sample host, preparing both templates through the C API, prints
// the same lines from each, the new text added. Screenshots in
// artefacts/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include "DesignerMenu.h"
#include "ModalWatch.h"
#include "StandInDesigner.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "designer/DesignerWindowFixture.h"
#include "designer/ScriptedReportSupport.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxFormatToolbars.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxObjectBar.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/base/Finally.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/QtUIServices.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const QString SampleTemplate = sourcePath(QStringLiteral("examples/customers/customers.vl3"));

class SampleEditWindow : public ::testing::Test {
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
    Template = Dir.filePath(QStringLiteral("customers.vl3"));
    ASSERT_TRUE(QFile::copy(SampleTemplate, Template));
    QFile::setPermissions(Template, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(Report.LoadFromFile(Template));
  }

  static QPoint OnScreen(TvlxDesignerForm* Form, Extended X, Extended Y)
  {
    const Extended s = Form->Scale();
    return ScreenPoint(Form->Workspace()->Widget(), QPoint(int(X * s), int(Y * s)));
  }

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
        if (action->text() == Text && action->isEnabled()) {
          Pump(200);
          RealInput::Click(ScreenPoint(menu, menu->actionGeometry(action).center()));
          return;
        }
      menu->close();
    });
    poll->start(100);
  }

  static QString XPath(const QString& File, const QString& Expr)
  {
    const ToolResult r = runTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), Expr, File});
    EXPECT_EQ(r.exitCode, 0) << Expr.toStdString() << ": " << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }

  // The lines the sample host's PDF of a template shows, blanks collapsed.
  QStringList PdfLines(const QString& File, const QString& Name)
  {
#ifdef VELMORA_SAMPLE_PROGRAM
    const QString pdf = Dir.filePath(Name + QStringLiteral(".pdf"));
    const ToolResult run =
        runTool(sampleProgram(),
                {pdf, File, sourcePath(QStringLiteral("examples/customers/customers.db"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const ToolResult text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.out).split(QLatin1Char('\n')))
      if (!line.simplified().isEmpty()) lines << line.simplified();
    return lines;
#else
    (void)File;
    (void)Name;
    return {};
#endif
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  QString Template;
  TvlxReport Report{nullptr};
};

TEST_F(SampleEditWindow, BandEdgeNewFooterAndBoldMemoKeepEveryObjectInItsBand)
{
  const QString added = QStringLiteral("Checked by the designer");
  Extended footerHeight = 0;
  DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
    form->SetScale(1);
    form->EditAfterInsert = false;
    Pump(300);
    TvlxObjectBar* bar = form->ObjectBar();
    auto* groupFooter = dynamic_cast<TvlxBand*>(Report.FindObject(QStringLiteral("GroupFooter1")));
    auto* pageFooter = dynamic_cast<TvlxBand*>(Report.FindObject(QStringLiteral("PageFooter1")));
    auto* pageNumber = Report.FindObject(QStringLiteral("PageNumber"));
    ASSERT_TRUE(groupFooter && pageFooter && pageNumber);
    const Extended footerTop = pageFooter->Top(), height = groupFooter->Height();

    // The group footer's bottom edge dragged down 40 pixels: the bands below
    // move, and their objects with them.
    const QPoint edge = OnScreen(form, 200, groupFooter->Top() + groupFooter->Height());
    ASSERT_TRUE(RealInput::MoveTo(edge));
    ASSERT_TRUE(WaitFor(
        [&] { return form->Workspace()->Controller()->Mode() == TvlxWorkspaceController::dmSizeBand; }));
    ASSERT_TRUE(RealInput::Drag(edge, edge + QPoint(0, 40)));
    ASSERT_TRUE(WaitFor([&] { return groupFooter->Height() > height + 30; })) << groupFooter->Height();
    footerHeight = groupFooter->Height();
    EXPECT_GT(pageFooter->Top(), footerTop + 30);
    EXPECT_EQ(pageNumber->Parent(), pageFooter);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 2);
    EXPECT_FALSE(Screenshot(QStringLiteral("sample-band-sized")).isEmpty());

    // A column footer from the band menu.
    ClickMenuEntryWhenShown(vlxTextById(2445));
    ASSERT_TRUE(RealInput::Click(ScreenCentre(bar->InsertBandButton()->Widget())));
    TvlxBand* band = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      band = dynamic_cast<TvlxColumnFooter*>(Report.FindObject(QStringLiteral("ColumnFooter1")));
      return band != nullptr;
    }));
    EXPECT_EQ(pageNumber->Parent(), pageFooter);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 3);

    // A memo drawn from the memo button, starting on the band's caption strip.
    int memoEntry = -1;
    for (int i = 0; i < vlxObjectRegistry()->Count(); ++i)
      if (vlxObjectRegistry()->GetItem(i)->ClassRef == TvlxMemoView::StaticClass()) memoEntry = i;
    ASSERT_GE(memoEntry, 0);
    ASSERT_TRUE(RealInput::Click(ScreenCentre(bar->EntryButton(memoEntry)->Widget())));
    ASSERT_TRUE(WaitFor([&] { return form->Workspace()->Controller()->Insertion().ComponentClass; }));
    const Extended strip = band->Top() - form->Workspace()->Controller()->BandHeader() / 2;
    const QPoint from = OnScreen(form, 20, strip);
    ASSERT_TRUE(RealInput::MoveTo(from));
    ASSERT_TRUE(RealInput::Drag(from, from + QPoint(250, 20)));
    ASSERT_TRUE(WaitFor([&] { return band->Objects().size() == 1; }));
    auto* memo = static_cast<TvlxMemoView*>(band->Objects()[0]);
    EXPECT_GE(memo->Top(), 0);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 4);

    // A double click opens the memo editor, which takes the typed text.
    QTimer watcher;
    bool ran = false;
    WhenShown<TvlxMemoEditorForm>(
        watcher,
        [&](TvlxMemoEditorForm& f) {
          RealInput::Click(ScreenCentre(f.Memo->Widget()));
          EXPECT_TRUE(WaitFor([&] { return f.Memo->Focused(); }));
          RealInput::Type(added);
          Screenshot(QStringLiteral("sample-memo-editor"));
          RealInput::Click(ScreenCentre(f.OkB->Widget()));
        },
        ran);
    ASSERT_TRUE(RealInput::DoubleClick(OnScreen(form, memo->AbsLeft() + 40, memo->AbsTop() + 8)));
    // The designer window itself stays modal.
    ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == form->Widget(); }, 15000));
    EXPECT_EQ(memo->Text().trimmed(), added);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 5);

    // Bold is one undo step, and Save follows it at once.
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form->FormatToolbars()->Button(2)->Widget())));
    ASSERT_TRUE(WaitFor([&] { return memo->Font()->HasStyle(fsBold); }));
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 6);
    EXPECT_TRUE(form->SaveEnabled());
    Pump(200);
    EXPECT_FALSE(Screenshot(QStringLiteral("sample-edited")).isEmpty());

    ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+s")));
    ASSERT_TRUE(WaitFor([&] { return !form->Modified(); }));
  });

  // Every object of the sample is saved under the band it was in.
  ASSERT_TRUE(haveTool(QStringLiteral("xmllint")));
  const QString bands = XPath(SampleTemplate, QStringLiteral("//TvlxReportPage/*/@Name"));
  int checked = 0;
  for (const QString& attr : bands.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString band = attr.section(QLatin1Char('"'), 1, 1);
    const QString children =
        XPath(SampleTemplate, QStringLiteral("//TvlxReportPage/*[@Name='%1']/*/@Name").arg(band));
    for (const QString& child : children.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QString name = child.section(QLatin1Char('"'), 1, 1);
      EXPECT_EQ(XPath(Template,
                      QStringLiteral("count(//TvlxReportPage/*[@Name='%1']/*[@Name='%2'])").arg(band, name)),
                QStringLiteral("1"))
          << name.toStdString() << " under " << band.toStdString();
      ++checked;
    }
  }
  EXPECT_EQ(checked, 15);
  EXPECT_EQ(XPath(Template, QStringLiteral("count(//TvlxReportPage/TvlxMemoView)")), QStringLiteral("0"));
  EXPECT_EQ(XPath(Template, QStringLiteral("count(//TvlxColumnFooter/TvlxMemoView[@Font.Style='1'])")),
            QStringLiteral("1"));
  EXPECT_EQ(XPath(Template, QStringLiteral("string(//TvlxGroupFooter/@Height)")).toDouble(), footerHeight);

#ifdef VELMORA_SAMPLE_PROGRAM
  // The same lines as the sample's, and the new text.
  const QStringList before = PdfLines(SampleTemplate, QStringLiteral("before"));
  const QStringList after = PdfLines(Template, QStringLiteral("after"));
  ASSERT_FALSE(before.isEmpty());
  EXPECT_TRUE(before.contains(QStringLiteral("Page 1 of 2"))) << before.join('\n').toStdString();
  for (const QString& line : before)
    EXPECT_TRUE(after.contains(line)) << line.toStdString() << "\n--- after:\n"
                                      << after.join('\n').toStdString();
  for (const QString& line : after)
    EXPECT_TRUE(before.contains(line) || line == added) << line.toStdString();
  EXPECT_TRUE(after.contains(added));
  EXPECT_TRUE(after.contains(QStringLiteral("Page 1 of 2")));
  EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                          [](const QString& l) { return l.startsWith(QStringLiteral("Grand total ")); }));
#endif
}

TEST_F(SampleEditWindow, OpenedAndSavedUnchangedTheSampleKeepsItsGeometry)
{
  const QString saved = Dir.filePath(QStringLiteral("unchanged.vl3"));
  // The file dialog a person sees.
  std::unique_ptr<UIServices> previous = SetUIServices(std::make_unique<QtUIServices>());
  const TFinally restore([&] { SetUIServices(std::move(previous)); });
  DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
    Pump(300);
    EXPECT_FALSE(Screenshot(QStringLiteral("sample-opened")).isEmpty());
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->SaveEnabled());
    // Save As from the File menu, the name typed into the file dialog.
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, watch, [watch, saved] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      watch->stop();
      watch->deleteLater();
      if (!WaitExposed(dialog)) return;
      Pump(200);
      RealInput::Key(QStringLiteral("ctrl+a"));
      RealInput::Type(saved);
      RealInput::Key(QStringLiteral("Return"));
    });
    watch->start(100);
    ASSERT_TRUE(ClickFileMenuEntry(form, vlxTextById(2424)));
    ASSERT_TRUE(WaitFor(
        [&] { return QFile::exists(saved) && QApplication::activeModalWidget() == form->Widget(); }, 15000));
    EXPECT_FALSE(form->Modified());
  });
  ASSERT_TRUE(QFile::exists(saved));

  // Every object's place and size as the sample gives them (an attribute
  // left out is 0).
  ASSERT_TRUE(haveTool(QStringLiteral("xmllint")));
  const QString names = XPath(SampleTemplate, QStringLiteral("//TvlxReportPage//*/@Name"));
  int checked = 0;
  for (const QString& attr : names.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString name = attr.section(QLatin1Char('"'), 1, 1);
    for (const char* key : {"Left", "Top", "Width", "Height"}) {
      const QString expr = QStringLiteral("string(//*[@Name='%1']/@%2)").arg(name, QLatin1String(key));
      EXPECT_EQ(XPath(saved, expr).toDouble(), XPath(SampleTemplate, expr).toDouble())
          << name.toStdString() << "." << key;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 22);
  EXPECT_FALSE(Report.Modified());
}

// The same with the script languages and the preview started (before the
// report exists, so that it has prepared pages), so that the sample previews.
class SampleScriptWindow : public SampleEditWindow {
 protected:
  static void SetUpTestSuite()
  {
    SampleEditWindow::SetUpTestSuite();
    ScriptedReportStartup();
  }
  static void TearDownTestSuite() { ScriptedReportShutdown(); }
};

// The sample previewed in the designer without its host's data (as the
// designer host opens it): before the pages show, a box names the band whose
// dataset is missing; the preview then shows the pages without rows.
TEST_F(SampleScriptWindow, APreviewWithoutTheHostsDataSaysWhichDatasetIsMissing)
{
  // The message box a person sees.
  std::unique_ptr<UIServices> previous = SetUIServices(std::make_unique<QtUIServices>());
  const TFinally restore([&] { SetUIServices(std::move(previous)); });
  QString boxText, boxShot;
  bool prepared = false;
  DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
    Pump(300);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* box = dynamic_cast<TForm*>(TControl::FromWidget(modal));
      auto* message = box ? dynamic_cast<TLabel*>(box->FindComponent(QStringLiteral("Message"))) : nullptr;
      if (!boxShot.isEmpty() || !message || !modal->isVisible()) return;
      boxText = message->Caption();
      if (!WaitExposed(modal)) return;
      Pump(200);
      boxShot = Screenshot(QStringLiteral("sample-preview-missing-dataset"));
      // OK, clicked: without a window manager the box need not have the keys.
      for (int i = 0; i < box->ControlCount(); ++i)
        if (auto* ok = dynamic_cast<TButton*>(box->Controls(i))) {
          RealInput::Click(ScreenCentre(ok->Widget()));
          break;
        }
    });
    poll.start(100);
    struct TEnd {
      TvlxReport* Report;
      bool* Prepared;
      void Done(TObject*)
      {
        *Prepared = true;
        QTimer::singleShot(400, [report = Report] {
          if (report->PreviewForm()) report->PreviewForm()->Close();
        });
      }
    } end{&Report, &prepared};
    Report.OnEndDoc = TNotifyEvent(&end, &TEnd::Done);
    ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+p")));
    EXPECT_TRUE(WaitFor([&] { return prepared && !Report.PreviewForm(); }, 30000));
    Report.OnEndDoc = {};
    poll.stop();
    form->SetModified(false);
  });
  EXPECT_TRUE(boxText.contains(QStringLiteral("MasterData1: Dataset \"CUSTOMERS\" does not exist")))
      << boxText.toStdString();
  EXPECT_FALSE(boxShot.isEmpty());
  EXPECT_TRUE(prepared);
}

}  // namespace
