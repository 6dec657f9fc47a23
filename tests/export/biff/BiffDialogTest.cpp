// The options dialog of the workbook export, driven offscreen while it runs
// modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <vector>

#include "export/biff/vlxExportBIFF.h"
#include "export/biff/vlxExportBIFFDialog.h"
#include "platform/base/Streams.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace {

// Each time the export dialog shows modally, the next step edits it and the
// dialog is closed with OK; once the steps are used up, with Cancel.
class TDialogDriver {
 public:
  // ShowModal blocks the test, so the steps have to come from a timer, whose timeouts the dialog's
  // own event loop delivers. The driver must therefore exist before ShowModal is called.
  explicit TDialogDriver(std::vector<std::function<void(TvlxBIFFExportDialog&)>> Steps)
      : FSteps(std::move(Steps))
  {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(10);
  }
  // Counts the steps run, not the dialogs seen: a dialog closed with Cancel leaves it unchanged.
  int Shown = 0;

 private:
  void Poll()
  {
    // With no modal widget, or one that is not the export dialog, the cast gives null and the next
    // tick tries again.
    auto* dialog =
        dynamic_cast<TvlxBIFFExportDialog*>(TControl::FromWidget(QApplication::activeModalWidget()));
    if (!dialog) return;
    if (size_t(Shown) >= FSteps.size()) {
      dialog->CancelB->Click();
      return;
    }
    // The count goes up before the step runs, and OK is clicked only after it, so the dialog
    // closes with the step's edits in place.
    FSteps[size_t(Shown++)](*dialog);
    dialog->OkB->Click();
  }

  std::vector<std::function<void(TvlxBIFFExportDialog&)>> FSteps;
  // Declared after FSteps and so destroyed before it: no tick can reach steps that are already
  // gone.
  QTimer FTimer;
};

}  // namespace

// The dialog shows the options; mismatched passwords show the error and
// the dialog again; a password longer than the property takes is accepted
// there; chunks and the precise quality reach the options.
TEST(BiffDialog, OptionsPasswordConfirmationAndChunks)
{
  ScriptedUI ui;
  QTemporaryDir dir;
  TvlxBIFFExport filter(nullptr);
  filter.SetTitle(QStringLiteral("Sales"));
  filter.SetGridLines(false);
  // The answers are queued up front, since nothing in the test body runs again until ShowModal
  // returns.
  ui->PushResult(mrOk);  // the message box
  ui->PushFiles({dir.filePath("chosen.xls")});
  const QString longPassword(300, u'k');
  TDialogDriver driver({[](TvlxBIFFExportDialog& d) {
                          EXPECT_EQ(d.Caption(), QStringLiteral("Export to Excel 97/2000/XP"));
                          EXPECT_EQ(d.PageControl1->PageCount(), 4);
                          EXPECT_EQ(d.edTitle->Text(), QStringLiteral("Sales"));
                          EXPECT_FALSE(d.cbGridLines->Checked());
                          EXPECT_TRUE(d.rbOriginal->Checked());
                          EXPECT_EQ(d.edChunk->Text(), QStringLiteral("50"));
                          EXPECT_FALSE(d.cbPreciseQuality->Checked());
                          EXPECT_FALSE(d.cbFormulas->Checked());
                          for (TEdit* edit : {d.edPass1, d.edPass2})
                            EXPECT_EQ(qobject_cast<QLineEdit*>(edit->Widget())->echoMode(),
                                      QLineEdit::Password);
                          // OK with "one" against "two" brings the message box and then the dialog
                          // again, where the second step runs.
                          d.edPass1->SetText(QStringLiteral("one"));
                          d.edPass2->SetText(QStringLiteral("two"));
                        },
                        [longPassword](TvlxBIFFExportDialog& d) {
                          d.edPass1->SetText(longPassword);
                          d.edPass2->SetText(longPassword);
                          d.rbChunks->SetChecked(true);
                          d.edChunk->SetText(QStringLiteral("120"));
                          d.cbPreciseQuality->SetChecked(true);
                        }});
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_EQ(driver.Shown, 2);
  // Stops the test here if requests are lacking, as the checks below index the list: the message
  // box comes first, the file dialog last.
  ASSERT_GE(ui->Requests().size(), 2);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukMessageBox);
  EXPECT_EQ(ui->Requests()[0].Text,
            QStringLiteral("Password confirmation does not match the password. Type the password again."));
  EXPECT_EQ(filter.Password(), longPassword);
  EXPECT_EQ(filter.ChunkSize(), 120);
  EXPECT_FALSE(filter.SingleSheet());
  EXPECT_EQ(filter.Inaccuracy(), 2);
  EXPECT_EQ(filter.FileName(), dir.filePath("chosen.xls"));
  EXPECT_EQ(ui->Requests().back().FileParams.Filter,
            QStringLiteral("Microsoft Excel 97/2000/XP (*.xls)|*.xls|All files|*.*"));
}

TEST(BiffDialog, AStreamNeedsNoDialogAndCancelKeepsTheOptions)
{
  ScriptedUI ui;
  TvlxBIFFExport filter(nullptr);
  TMemoryStream stream;
  filter.Stream = &stream;
  // No driver exists yet, so nothing would close a dialog if one opened here.
  EXPECT_EQ(filter.ShowModal(), mrOk);
  // Without the stream the next ShowModal does open the dialog.
  filter.Stream = nullptr;
  // With no steps, the first tick that finds the dialog clicks Cancel.
  TDialogDriver driver({});
  filter.SetSingleSheet(true);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  EXPECT_TRUE(filter.SingleSheet());
  // Zero even though the dialog opened, as no step ran; mrCancel above is what shows that it did.
  EXPECT_EQ(driver.Shown, 0);
  EXPECT_TRUE(ui->Requests().isEmpty());
}
