// The options dialog of the PDF export, driven offscreen while it runs
// modally, and the opening of the written file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "export/pdf/vlxExportPDF.h"
#include "export/pdf/vlxExportPDFDialog.h"
#include "platform/base/Streams.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace {

// Runs `work` on the export dialog once it shows modally, then presses the
// button with `result`. Returns whether a dialog showed.
bool whenDialogShows(const std::function<void(TvlxPDFExportDialog&)>& work, int result, bool& shown)
{
  shown = false;
  QTimer::singleShot(0, [&shown, work, result] {
    auto* dialog =
        dynamic_cast<TvlxPDFExportDialog*>(TControl::FromWidget(QApplication::activeModalWidget()));
    if (!dialog) return;
    shown = true;
    work(*dialog);
    (result == mrOk ? dialog->OkB : dialog->CancelB)->Click();
  });
  return true;
}

// Types text into a widget key by key, as the keyboard would.
void typeInto(QWidget* widget, const QString& text)
{
  for (QChar c : text) {
    int key = c.toUpper().unicode();
    if (c == u',') key = Qt::Key_Comma;
    if (c == u'-') key = Qt::Key_Minus;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// The options the dialog edits, as one text for comparisons.
QString optionsText(const TvlxPDFExport& f)
{
  return QStringList{QString::number(f.Compressed()),
                     QString::number(f.EmbeddedFonts()),
                     QString::number(f.PrintOptimized()),
                     QString::number(f.Outline()),
                     QString::number(f.Background()),
                     QString::number(f.OpenAfterExport()),
                     f.Title(),
                     f.Author(),
                     f.Subject(),
                     f.Keywords(),
                     f.Creator(),
                     f.Producer(),
                     f.OwnerPassword(),
                     f.UserPassword(),
                     QString::number(f.ProtectionFlags().ToInt()),
                     QString::number(f.HideToolbar()),
                     QString::number(f.HideMenubar()),
                     QString::number(f.HideWindowUI()),
                     QString::number(f.FitWindow()),
                     QString::number(f.CenterWindow()),
                     QString::number(f.PrintScaling()),
                     f.PageNumbers,
                     QString::number(f.CurPage)}
      .join(u'|');
}

}  // namespace

TEST(PDFDialog, CallersStreamNeedsNoDialog)
{
  ScriptedUI ui;
  TMemoryStream stream;
  TvlxPDFExport filter(nullptr);
  filter.Stream = &stream;
  bool shown = false;
  whenDialogShows([](TvlxPDFExportDialog&) {}, mrCancel, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  QApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_TRUE(ui->Requests().isEmpty());
}

// OK without touching anything keeps every option (the quality edit starts
// at 100) and the save dialog names the file.
TEST(PDFDialog, OkUntouchedKeepsTheOptions)
{
  ScriptedUI ui;
  QTemporaryDir dir;
  TvlxPDFExport filter(nullptr);
  filter.SetSubject(QStringLiteral("Sales"));
  filter.SetUserPassword(QStringLiteral("secret"));
  filter.SetProtectionFlags(TvlxPDFEncBits{ePrint, eCopy});
  filter.SetDefaultPath(dir.path());
  filter.SetOverwritePrompt(true);
  filter.SetOutline(true);  // ShowModal takes it from the report: true without one
  const QString before = optionsText(filter);
  ui->PushFiles({dir.filePath("chosen.pdf")});
  bool shown = false;
  whenDialogShows(
      [](TvlxPDFExportDialog& d) {
        // Four pages, password edits masked.
        EXPECT_EQ(d.PageControl1->PageCount(), 4);
        EXPECT_EQ(d.Caption(), "Export to PDF");
        EXPECT_EQ(d.SecurityPage->Caption(), "Security");
        for (TEdit* edit : {d.OwnPassE, d.UserPassE})
          EXPECT_EQ(qobject_cast<QLineEdit*>(edit->Widget())->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.UserPassE->Text(), "secret");
        EXPECT_TRUE(d.OutlineCB->Checked());
        EXPECT_TRUE(d.OutlineCB->Enabled());
        EXPECT_TRUE(d.AllRB->Checked());
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_EQ(optionsText(filter), before);
  EXPECT_EQ(filter.Quality(), 100);
  EXPECT_EQ(filter.FileName(), dir.filePath("chosen.pdf"));
  ASSERT_EQ(ui->Requests().size(), 1);
  const auto& params = ui->Requests()[0].FileParams;
  EXPECT_TRUE(params.Save);
  EXPECT_EQ(params.InitialDir, dir.path());
  EXPECT_TRUE(params.Has(ofOverwritePrompt));
  EXPECT_EQ(params.Filter, "Adobe PDF file (*.pdf)|*.pdf");
}

// The page edit drops letters and selects "Pages:"; cancelling the save
// dialog gives mrCancel with the options already taken from the dialog.
TEST(PDFDialog, PageRangeEditAndCancelledSaveDialog)
{
  ScriptedUI ui;
  TvlxPDFExport filter(nullptr);
  ui->PushCancel();
  bool shown = false;
  whenDialogShows(
      [](TvlxPDFExportDialog& d) {
        typeInto(d.PageNumbersE->Widget(), QStringLiteral("2a-3,x5"));
        EXPECT_EQ(d.PageNumbersE->Text(), "2-3,5");
        EXPECT_TRUE(d.PageNumbersRB->Checked());
        d.BackgrCB->SetChecked(true);
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  EXPECT_TRUE(shown);
  EXPECT_EQ(filter.PageNumbers, "2-3,5");
  EXPECT_TRUE(filter.Background());
}

// A cancelled dialog changes nothing and asks for no file.
TEST(PDFDialog, CancelKeepsTheOptions)
{
  ScriptedUI ui;
  TvlxPDFExport filter(nullptr);
  filter.SetOutline(true);
  const QString before = optionsText(filter);
  bool shown = false;
  whenDialogShows([](TvlxPDFExportDialog& d) { d.CompressedCB->SetChecked(false); }, mrCancel, shown);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  EXPECT_TRUE(shown);
  EXPECT_EQ(optionsText(filter), before);
  EXPECT_TRUE(ui->Requests().isEmpty());
}

// OpenAfterExport opens the file just written, and only a file.
TEST(PDFDialog, OpenAfterExportOpensTheWrittenFile)
{
  ScriptedUI ui;
  QTemporaryDir dir;
  for (const bool toStream : {false, true}) {
    TMemoryStream stream;
    TvlxPDFExport filter(nullptr);
    filter.SetOpenAfterExport(true);
    if (toStream)
      filter.Stream = &stream;
    else
      filter.SetFileName(dir.filePath("open.pdf"));
    ASSERT_TRUE(filter.Start());
    filter.Finish();
  }
  ASSERT_EQ(ui->Opened().size(), 1);
  EXPECT_EQ(ui->Opened()[0], dir.filePath("open.pdf"));
}
