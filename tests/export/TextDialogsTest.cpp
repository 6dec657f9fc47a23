// The option dialogs of the plain text and CSV exports, driven offscreen
// while they run modally, with the save dialog answered by the scripted
// user interface.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/vlxReport.h"
#include "export/vlxExportCSV.h"
#include "export/vlxExportStrings.h"
#include "export/vlxExportText.h"
#include "export/vlxExportTextDialog.h"
#include "platform/base/Streams.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::SaveAs;
using velmora::test::ScriptedUI;
using velmora::test::WhenDialogShows;

// ShowModal fills the dialog from the filter, the callback first records what it shows and then
// changes it, and after mrOk the filter must hold the changed options.
TEST(TextDialogs, TextExportOptionsRoundTrip)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxReport report;
  // Gives the proposed file name: the folder is dropped and the extension replaced, which makes it
  // monthly.txt.
  report.SetFileName(QStringLiteral("/reports/monthly.vl3"));
  TvlxSimpleTextExport filter(nullptr);
  filter.Report = &report;
  filter.SetFrames(true);
  filter.PageNumbers = QStringLiteral("2-4");
  // The answer must be queued before ShowModal, which asks for the file before it returns.
  ui->Push(SaveAs(QStringLiteral("/tmp/chosen.txt")));
  bool shown = false;
  QString seen;
  WhenDialogShows<TvlxSimpleTextExportDialog>(
      [&](TvlxSimpleTextExportDialog& d) {
        // Packs the state into one text for a single comparison. The four digits are page breaks,
        // frames, empty lines and OEM, so 1100 means the first two are checked.
        seen = QStringLiteral("%1|%2%3%4%5|%6|%7|%8")
                   .arg(d.Caption())
                   .arg(d.PageBreaksCB->Checked())
                   .arg(d.FramesCB->Checked())
                   .arg(d.EmptyLinesCB->Checked())
                   .arg(d.OEMCB->Checked())
                   .arg(d.PageNumbersRB->Checked())
                   .arg(d.PageNumbersE->Text())
                   .arg(d.SaveDialog1->FileName());
        d.PageBreaksCB->SetChecked(false);
        d.OEMCB->SetChecked(true);
        d.OpenCB->SetChecked(true);
        // The callback leaves "2-4" in the edit box, yet the filter's page list must end up empty,
        // because the current page is chosen instead.
        d.CurPageRB->SetChecked(true);
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen, QStringLiteral("Export to Text|1100|1|2-4|monthly.txt"));
  EXPECT_FALSE(filter.PageBreaks());
  EXPECT_TRUE(filter.OEMCodepage());
  EXPECT_TRUE(filter.Frames());
  EXPECT_TRUE(filter.OpenAfterExport());
  EXPECT_TRUE(filter.CurPage);
  EXPECT_TRUE(filter.PageNumbers.isEmpty());
  EXPECT_EQ(filter.FileName(), QStringLiteral("/tmp/chosen.txt"));
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].FileParams.Filter, QStringLiteral("Text file (*.txt)|*.txt"));

  // A cancelled save dialog cancels the export; a cancelled dialog keeps the options.
  ui->PushCancel();
  // The options dialog itself is accepted here; the mrCancel below comes from the save dialog.
  WhenDialogShows<TvlxSimpleTextExportDialog>([](TvlxSimpleTextExportDialog&) {}, mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  // Unchecks the frames and then cancels, so the filter must still have them on afterwards.
  WhenDialogShows<TvlxSimpleTextExportDialog>(
      [](TvlxSimpleTextExportDialog& d) { d.FramesCB->SetChecked(false); }, mrCancel, shown);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  EXPECT_TRUE(filter.Frames());
}

TEST(TextDialogs, CsvExportOptionsAndSlaveExports)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxCSVExport filter(nullptr);
  filter.SetSeparator(QStringLiteral(";"));
  // Switched on first, so that the check for false below shows that a slave export turns it off.
  filter.SetOpenAfterExport(true);
  filter.SlaveExport = true;
  bool shown = false;
  // Starts with the value opposite to the expected one, so the check cannot pass unless the
  // callback ran.
  bool openVisible = true;
  QString separator;
  WhenDialogShows<TvlxCSVExportDialog>(
      [&](TvlxCSVExportDialog& d) {
        openVisible = d.OpenCB->Visible();
        separator = d.SeparatorE->Text();
        d.SeparatorE->SetText(QStringLiteral("|"));
        d.OEMCB->SetChecked(true);
        d.PageNumbersE->SetText(QStringLiteral("1,3"));
      },
      mrOk, shown);
  // A slave export asks for no file.
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(openVisible);
  EXPECT_EQ(separator, QStringLiteral(";"));
  EXPECT_EQ(filter.Separator(), QStringLiteral("|"));
  EXPECT_TRUE(filter.OEMCodepage());
  EXPECT_FALSE(filter.OpenAfterExport());
  EXPECT_EQ(filter.PageNumbers, QStringLiteral("1,3"));  // typing selected "Pages:"
  EXPECT_TRUE(ui->Requests().isEmpty());

  // With a caller's stream there is no dialog.
  TMemoryStream out;
  filter.Stream = &out;
  // Would answer mrCancel if a dialog appeared, so mrOk from ShowModal already tells that none
  // did.
  WhenDialogShows<TvlxCSVExportDialog>([](TvlxCSVExportDialog&) {}, mrCancel, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  // Lets pending events run before the check, so that a late dialog would be noticed.
  QApplication::processEvents();
  EXPECT_FALSE(shown);
  // The stream is declared after the filter and destroyed before it, so the filter must not keep
  // the pointer.
  filter.Stream = nullptr;

  // Only digits, "," and "-" reach the page list.
  TvlxCSVExportDialog dialog(nullptr);
  for (QChar key : {QChar(u'7'), QChar(u','), QChar(u'-'), QChar(u'x'), QChar(u' ')}) {
    QChar k = key;
    // The handler takes the key by reference and sets it to null to reject it. It gets a copy,
    // because the check below needs the original key.
    dialog.PageNumbersEKeyPress(nullptr, k);
    EXPECT_EQ(k.isNull(), key == u'x' || key == u' ') << key.toLatin1();
  }
  EXPECT_EQ(dialog.Caption(), QStringLiteral("Export to CSV"));
  EXPECT_EQ(dialog.SaveDialog1->DefaultExt(), QStringLiteral(".csv"));
}
