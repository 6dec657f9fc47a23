// The image exports' options dialog, driven offscreen while it runs
// modally; the save dialog is answered by the scripted user interface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "core/vlxReport.h"
#include "export/image/vlxExportImage.h"
#include "export/image/vlxIMGExportDialog.h"
#include "export/vlxExportStrings.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::SaveAs;
using velmora::test::ScriptedUI;

namespace {

// Runs Work on the dialog once it shows, then presses OK or Cancel.
void WhenShown(const std::function<void(TvlxIMGExportDialog&)>& Work, bool Ok, bool& Shown)
{
  Shown = false;
  // Call this before ShowModal: the timer fires once the dialog's own event loop runs. Work and Ok
  // are copied because this function has returned by then, while Shown is a reference and must
  // outlive the dialog.
  QTimer::singleShot(0, [&Shown, Work, Ok] {
    auto* dialog =
        dynamic_cast<TvlxIMGExportDialog*>(TControl::FromWidget(QApplication::activeModalWidget()));
    // Without the expected dialog nothing is clicked and Shown stays false, which the tests check.
    if (!dialog) return;
    Shown = true;
    Work(*dialog);
    (Ok ? dialog->OK : dialog->Cancel)->Click();
  });
}

}  // namespace

TEST(IMGExportDialog, OptionsRoundTrip)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxReport report;
  report.SetFileName(QStringLiteral("/reports/monthly.vl3"));
  TvlxJPEGExport filter(nullptr);
  filter.Report = &report;
  filter.PageNumbers = QStringLiteral("2-4");
  // The answer is queued beforehand, since the save dialog comes up while ShowModal is still
  // running. Its path ends up as the filter's file name.
  ui->Push(SaveAs(QStringLiteral("/tmp/chosen.jpg")));
  bool shown = false;
  QString seen;
  WhenShown(
      [&](TvlxIMGExportDialog& d) {
        // Records the dialog's state before the lines below change it. The three flags print as
        // 111, and the file name proposed is the report's, without its folder and with the
        // export's extension.
        seen = QStringLiteral("%1|%2|%3|%4|%5|%6%7%8|%9")
                   .arg(d.Caption(), d.Quality->Text(), d.Resolution->Text(), d.PageNumbersE->Text(),
                        d.SaveDialog1->FileName())
                   .arg(d.Quality->Enabled())
                   .arg(d.Mono->Enabled())
                   .arg(d.SeparateCB->Checked())
                   .arg(d.SaveDialog1->Filter());
        d.Quality->SetText(QStringLiteral("70"));
        d.Resolution->SetText(QStringLiteral("150"));
        d.CropPage->SetChecked(true);
        d.Mono->SetChecked(true);
        d.SeparateCB->SetChecked(false);
      },
      true, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen, QStringLiteral("Export Settings|90|96|2-4|monthly.jpg|111|Jpeg image (*.jpg)|*.jpg"));
  EXPECT_EQ(filter.JPEGQuality(), 70);
  EXPECT_EQ(filter.Resolution(), 150);
  EXPECT_TRUE(filter.CropImages());
  EXPECT_TRUE(filter.Monochrome());
  EXPECT_FALSE(filter.SeparateFiles());
  // The page list was not edited, so it must come back as it went in.
  EXPECT_EQ(filter.PageNumbers, QStringLiteral("2-4"));
  EXPECT_EQ(filter.FileName(), QStringLiteral("/tmp/chosen.jpg"));
}

TEST(IMGExportDialog, GIFSlaveAndCancel)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxGIFExport filter(nullptr);
  filter.SlaveExport = true;
  filter.SetFileName(QStringLiteral("/tmp/slave.gif"));
  bool shown = false;
  // These start as true, the opposite of what is expected, so a dialog that never ran cannot pass.
  bool quality = true, mono = true, separate = true;
  WhenShown(
      [&](TvlxIMGExportDialog& d) {
        quality = d.Quality->Enabled();
        mono = d.Mono->Enabled();
        separate = d.SeparateCB->Visible() || d.SeparateCB->Checked();
        // Only digits, commas and hyphens reach the page list.
        QChar key = u'x';
        d.PageNumbersEKeyPress(nullptr, key);
        EXPECT_TRUE(key.isNull());
      },
      false, shown);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(quality);
  EXPECT_FALSE(mono);
  EXPECT_FALSE(separate);
  // A caller's stream needs no dialog.
  TMemoryStream stream;
  filter.Stream = &stream;
  // No click is queued for this call, so a dialog opening here would have nothing to close it.
  EXPECT_EQ(filter.ShowModal(), mrOk);
}

TEST(IMGExportDialog, TextThatIsNotANumberFailsTheConversion)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxBMPExport filter(nullptr);
  bool shown = false;
  // OK is pressed with a word in the resolution field. The conversion error must reach the caller
  // of ShowModal and not end as a modal result.
  WhenShown([&](TvlxIMGExportDialog& d) { d.Resolution->SetText(QStringLiteral("high")); }, true, shown);
  EXPECT_THROW(filter.ShowModal(), EConvertError);
}
