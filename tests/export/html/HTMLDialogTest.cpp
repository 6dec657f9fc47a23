// The HTML export's options dialog, driven offscreen while it runs modally;
// the save dialog is answered by the scripted user interface.
#include <gtest/gtest.h>

#include "core/vlxReport.h"
#include "export/html/vlxExportHTML.h"
#include "export/html/vlxExportHTMLDialog.h"
#include "export/vlxExportStrings.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::SaveAs;
using velmora::test::ScriptedUI;
using velmora::test::WhenDialogShows;

// The filter's settings must reach the dialog's controls, and the changes made there must come
// back after OK. ShowModal blocks until the dialog closes, so the save dialog's answer and the
// callback are both set up before it; the callback gathers what it saw in a string that is
// compared afterwards.
TEST(HTMLDialog, OptionsRoundTrip)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxReport report;
  report.SetFileName(QStringLiteral("/reports/monthly.vl3"));
  TvlxHTMLExport filter(nullptr);
  filter.Report = &report;
  filter.SetPictureType(gpGIF);
  filter.SetNavigator(true);
  filter.PageNumbers = QStringLiteral("2-4");
  ui->Push(SaveAs(QStringLiteral("/tmp/chosen.html")));
  bool shown = false;
  QString seen;
  WhenDialogShows<TvlxHTMLExportDialog>(
      [&](TvlxHTMLExportDialog& d) {
        // The seven digits are the check boxes in this order, 1 for checked. The expected 1011000
        // means styles, fixed width and navigator are on, while pictures in the same folder,
        // multipage, background and open after export are off.
        seen = QStringLiteral("%1|%2%3%4%5%6%7%8|%9")
                   .arg(d.Caption())
                   .arg(d.StylesCB->Checked())
                   .arg(d.PicsSameCB->Checked())
                   .arg(d.FixWidthCB->Checked())
                   .arg(d.NavigatorCB->Checked())
                   .arg(d.MultipageCB->Checked())
                   .arg(d.BackgrCB->Checked())
                   .arg(d.OpenCB->Checked())
                   .arg(d.PFormatCB->Text());
        // The suggested name monthly.html comes from the report's monthly.vl3, with the folder
        // dropped and the extension replaced.
        seen += QStringLiteral("|%1|%2|%3|%4")
                    .arg(d.PageNumbersE->Text(), d.SaveDialog1->FileName(), d.OpenCB->Name(),
                         d.OpenCB->Caption());
        // Each change here differs from the state just recorded, so a control that is not read
        // back leaves an old value for the checks below to find.
        d.StylesCB->SetChecked(false);
        d.MultipageCB->SetChecked(true);
        d.PFormatCB->SetItemIndex(TvlxHTMLExportDialog::PictureBMP);
        d.CurPageRB->SetChecked(true);
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen,
            QStringLiteral("Export to HTML table|1011000|GIF|2-4|monthly.html|OpenAfterCB|Open after export"))
      << seen.toStdString();
  EXPECT_FALSE(filter.ExportStyles());
  EXPECT_TRUE(filter.Multipage());
  EXPECT_TRUE(filter.ExportPictures());
  EXPECT_EQ(filter.PictureType(), gpBMP);
  EXPECT_TRUE(filter.CurPage);
  // Choosing the current page drops the range "2-4" that the filter came with.
  EXPECT_TRUE(filter.PageNumbers.isEmpty());
  EXPECT_EQ(filter.FileName(), QStringLiteral("/tmp/chosen.html"));
}

// "None" turns pictures off (the type falls back to PNG); a cancelled save
// dialog cancels the export.
TEST(HTMLDialog, NoPicturesAndCancelledSaveDialog)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxHTMLExport filter(nullptr);
  filter.SetPictureType(gpJPG);
  // The options dialog itself is closed with OK; this answer is for the save dialog that follows
  // it.
  ui->PushCancel();
  bool shown = false;
  WhenDialogShows<TvlxHTMLExportDialog>(
      [&](TvlxHTMLExportDialog& d) {
        EXPECT_EQ(d.PFormatCB->ItemIndex(), TvlxHTMLExportDialog::PictureJPEG);
        d.PFormatCB->SetItemIndex(TvlxHTMLExportDialog::PictureNone);
        // The handler refuses a key by setting it to null, as it does for this letter.
        QChar key(u'x');
        d.PageNumbersEKeyPress(nullptr, key);
        EXPECT_TRUE(key.isNull());
        // Entering a range also selects the page numbers button, so the range takes effect without
        // a click on it.
        d.PageNumbersE->SetText(QStringLiteral("3"));
        EXPECT_TRUE(d.PageNumbersRB->Checked());
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  EXPECT_TRUE(shown);
  // The chosen options are stored although the result is mrCancel.
  EXPECT_FALSE(filter.ExportPictures());
  EXPECT_EQ(filter.PictureType(), gpPNG);
  EXPECT_EQ(filter.PageNumbers, QStringLiteral("3"));
}

// A slave export: its settings apply before the dialog shows, the boxes
// that would change them are disabled, "open after" is hidden, and no save
// dialog follows.
TEST(HTMLDialog, SlaveExport)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxHTMLExport filter(nullptr);
  filter.SlaveExport = true;
  // Both settings go against a slave export: multipage must be off by the time the dialog shows,
  // and open after export must be off once it has closed.
  filter.SetMultipage(true);
  filter.SetOpenAfterExport(true);
  bool shown = false;
  WhenDialogShows<TvlxHTMLExportDialog>(
      [&](TvlxHTMLExportDialog& d) {
        EXPECT_FALSE(d.MultipageCB->Checked());
        EXPECT_TRUE(d.PicsSameCB->Checked());
        for (TCheckBox* box : {d.MultipageCB, d.BackgrCB, d.NavigatorCB, d.PicsSameCB})
          EXPECT_FALSE(box->Enabled()) << box->Name().toStdString();
        EXPECT_FALSE(d.OpenCB->Visible());
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(filter.OpenAfterExport());
  // No name was set and no save dialog asked for one, so the export has to supply a file name
  // itself.
  EXPECT_TRUE(filter.FileName().endsWith(QStringLiteral(".html")));
  EXPECT_EQ(ui->PendingAnswers(), 0);
  // The kinds of all requests are checked, because an unanswered file dialog would not show in the
  // count of pending answers.
  for (const auto& request : ui->Requests())
    EXPECT_NE(request.Kind, ScriptedUIServices::ukFileDialog);
}
