// The report wizard in the designer window, run as a person runs it on the
// sample's SQLite database: real clicks on a display of the test's own
// (with and without a window manager) open the gallery from the File menu,
// make a table through the connection wizard (ADO over the SQLite ODBC
// driver, dbExpress over QtSql; a wrong database first, whose error keeps
// the Connection page), choose the fields and a group and finish. The
// report, exported as PDF and read back with pdftotext, lists each city once
// with its customers, the balances right-aligned with two decimals and no
// 1899 date; Cancel leaves the open template as it was saved, byte for
// byte. Screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "adapter/vlxLibrary.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "data/WizardReportChecks.h"
#include "data/design/vlxConnWizard.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxNewItem.h"
#include "designer/vlxStdWizard.h"
#include "designer/vlxUndoBuffer.h"
#include "designer/window/DesignerMenu.h"
#include "designer/window/ModalWatch.h"
#include "designer/window/StandInDesigner.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/base/Streams.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

const QString SampleTemplate = sourcePath(QStringLiteral("examples/customers/customers.vl3"));
const QString SampleDatabase = sourcePath(QStringLiteral("examples/customers/customers.db"));

bool ClickControl(TControl* Control)
{
  return RealInput::Click(ScreenCentre(Control->Widget()));
}

QPoint ListItemPoint(TListBox* List, int Index)
{
  QListWidget* widget = List->ListWidget();
  widget->scrollToItem(widget->item(Index));
  Pump(100);
  return ScreenPoint(widget->viewport(), widget->visualItemRect(widget->item(Index)).center());
}

// A combo box's entry chosen with the mouse: the list opened by a click,
// then the entry clicked.
bool ChooseInCombo(TComboBox* Combo, const QString& Text)
{
  QComboBox* box = Combo->ComboWidget();
  const int index = box->findText(Text);
  // The arrow at the right end opens the list of an editable box too.
  if (index < 0 || !RealInput::Click(ScreenPoint(box, QPoint(box->width() - 8, box->height() / 2)))) {
    ADD_FAILURE() << "no entry " << Text.toStdString() << " in " << Combo->Items()->Text().toStdString();
    return false;
  }
  QAbstractItemView* view = box->view();
  if (!WaitFor([view] { return view->isVisible(); })) {
    ADD_FAILURE() << "the list of " << Text.toStdString() << " did not open";
    return false;
  }
  const QModelIndex item = view->model()->index(index, 0);
  view->scrollTo(item);
  Pump(200);
  return RealInput::Click(ScreenPoint(view->viewport(), view->visualRect(item).center())) &&
         WaitFor([box, index] { return box->currentIndex() == index && !box->view()->isVisible(); });
}

// An edit's text replaced by typing.
bool TypeInto(TControl* Edit, const QString& Text)
{
  return ClickControl(Edit) && WaitFor([Edit] { return Edit->Widget()->hasFocus(); }) &&
         RealInput::Key(QStringLiteral("ctrl+a")) && RealInput::Type(Text);
}

class ReportWizardWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxLibraryStartup(); }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("ODBCSYSINI"))
        << "no ODBC configuration: run the tests through scripts/test.sh";
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    Template = Dir.filePath(QStringLiteral("customers.vl3"));
    ASSERT_TRUE(QFile::copy(SampleTemplate, Template));
    QFile::setPermissions(Template, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(Report.LoadFromFile(Template));
  }

  // Runs Steps inside the report wizard, opened by real clicks: the File
  // menu's New entry, then a double click on the gallery's first item.
  static bool InWizard(TvlxDesignerForm* Form, const std::function<void(TvlxStdWizardForm&)>& Steps)
  {
    QTimer galleryWatch, wizardWatch;
    bool galleryRan = false, wizardRan = false;
    WhenShown<TvlxStdWizardForm>(wizardWatch, Steps, wizardRan);
    WhenShown<TvlxNewItemForm>(
        galleryWatch,
        [](TvlxNewItemForm& g) {
          EXPECT_EQ(g.ItemsLV->Items()->Strings(0), QStringLiteral("Standard Report Wizard"));
          RealInput::DoubleClick(ListItemPoint(g.ItemsLV, 0));
        },
        galleryRan);
    EXPECT_TRUE(ClickFileMenuEntry(Form, vlxTextById(2418)));
    EXPECT_TRUE(WaitFor(
        [&] { return galleryRan && wizardRan && QApplication::activeModalWidget() == Form->Widget(); },
        60000));
    return wizardRan;
  }

  // The template the report would be saved as.
  QByteArray Xml()
  {
    TMemoryStream stream;
    Report.SaveToStream(stream);
    return stream.Bytes();
  }

  // The text of a template's PDF, as pdftotext lays it out.
  QString PdfText(const QString& File)
  {
    TvlxReport report(nullptr);
    EXPECT_TRUE(report.LoadFromFile(File));
    report.EngineOptions()->SetNewSilentMode(simSilent);
    return WizardPdfText(report, Dir.filePath(QStringLiteral("wizard.pdf")));
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  QString Template;
  TvlxReport Report{nullptr};
};

TEST_F(ReportWizardWindow, CancelLeavesTheOpenTemplateAsItWas)
{
  DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
    const QByteArray before = Xml();
    const int states = form->UndoBuffer()->UndoCount();
    ASSERT_TRUE(InWizard(form, [](TvlxStdWizardForm& w) {
      ClickControl(w.NextB);
      ClickControl(w.AddAllFieldsB);
      WaitFor([&] { return w.SelectedFieldsLB->Count() > 0; });
      Screenshot(QStringLiteral("report-wizard-cancel"));
      ClickControl(w.CancelB);
    }));
    EXPECT_EQ(Xml(), before);
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->SaveEnabled());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), states);
  });
}

TEST_F(ReportWizardWindow, GroupedSampleReportThroughRealClicks)
{
  const struct {
    const char* Name;
    const char* Kind;
    QString Bad, Good;
  } families[] = {
      {"ado", "ADO Database", QStringLiteral("Driver=No Such Driver;Database=") + SampleDatabase,
       QStringLiteral("Driver=SQLite3;Database=") + SampleDatabase},
      {"dbx", "DBX Database", Dir.filePath(QStringLiteral("missing.db")), SampleDatabase},
  };
  for (const auto& family : families) {
    SCOPED_TRACE(family.Kind);
    const QString tag = QLatin1String(family.Name);
    const QString file = Dir.filePath(tag + QStringLiteral(".vl3"));
    ASSERT_TRUE(QFile::copy(SampleTemplate, file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(Report.LoadFromFile(file));
    // The wizard's report has no file yet: Save asks where, and the
    // answer is the copy's place.
    ScriptedUI ui;
    ui->PushFiles({file});
    DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
      ASSERT_TRUE(InWizard(form, [&](TvlxStdWizardForm& w) {
        // "New table": the connection wizard, on its Connection page.
        QTimer connectionWatch;
        bool connected = false;
        WhenShown<TvlxConnectionWizardForm>(
            connectionWatch,
            [&](TvlxConnectionWizardForm& c) {
              EXPECT_EQ(c.PageControl1->ActivePage(), c.ConnTS);
              ASSERT_TRUE(ChooseInCombo(c.ConnCB, QLatin1String(family.Kind)));
              ASSERT_TRUE(TypeInto(c.DatabaseE, family.Bad));
              ClickControl(c.OKB);
              ASSERT_TRUE(WaitFor([&] { return !c.ErrorL->Caption().isEmpty(); }));
              EXPECT_EQ(c.PageControl1->ActivePage(), c.ConnTS);
              // Every line of the reason on the page, nothing cut.
              const int lines = c.ErrorL->Height() / c.ErrorL->Canvas()->TextHeight(QStringLiteral("Wg"));
              EXPECT_GE(c.ErrorL->Width() * lines, c.ErrorL->Canvas()->TextWidth(c.ErrorL->Caption()));
              EXPECT_LE(c.ErrorL->Top() + c.ErrorL->Height(), c.ConnTS->ClientHeight());
              Pump(200);
              Screenshot(QStringLiteral("report-wizard-connection-error-") + tag);
              ASSERT_TRUE(TypeInto(c.DatabaseE, family.Good));
              ClickControl(c.OKB);
              ASSERT_TRUE(WaitFor([&] { return c.PageControl1->ActivePage() == c.TableTS; }))
                  << c.ErrorL->Caption().toStdString();
              ASSERT_TRUE(ChooseInCombo(c.TableCB, QStringLiteral("customers")));
              ClickControl(c.OKB);
            },
            connected);
        ClickControl(w.NewTableB);
        ASSERT_TRUE(
            WaitFor([&] { return connected && QApplication::activeModalWidget() == w.Widget(); }, 30000));
        ASSERT_TRUE(WaitFor([&] { return w.FieldsLB->Count() == 4; }));
        ClickControl(w.NextB);
        ClickControl(w.AddAllFieldsB);
        ASSERT_TRUE(WaitFor([&] { return w.SelectedFieldsLB->Count() == 4; }));
        ClickControl(w.NextB);
        const int city = w.AvailableFieldsLB->Items()->IndexOf(QStringLiteral("city"));
        ASSERT_GE(city, 0);
        RealInput::Click(ListItemPoint(w.AvailableFieldsLB, city));
        ClickControl(w.AddGroupB);
        ASSERT_TRUE(WaitFor([&] { return w.GroupsLB->Count() == 1; }));
        Screenshot(QStringLiteral("report-wizard-groups-") + tag);
        ClickControl(w.FinishB);
      }));
      EXPECT_TRUE(form->Modified());
      Pump(300);
      Screenshot(QStringLiteral("report-wizard-built-") + tag);
      ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+s")));
      ASSERT_TRUE(WaitFor([&] { return !form->Modified(); }));
    });

    // The saved template: each city heads its own customers once, the
    // balances end in one column with two decimals, and the footer's time
    // has no 1899 date.
    ExpectSampleGroupedByCity(PdfText(file), SampleDatabase);
  }
}

}  // namespace
}  // namespace velmora::test
