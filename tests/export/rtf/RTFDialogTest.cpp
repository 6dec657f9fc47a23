// The RTF export's options dialog, driven offscreen while it runs modally;
// the save dialog is answered by the scripted user interface.
#include <gtest/gtest.h>

#include "core/vlxReport.h"
#include "export/rtf/vlxExportRTF.h"
#include "export/rtf/vlxExportRTFDialog.h"
#include "export/vlxExportStrings.h"
#include "platform/base/Streams.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::SaveAs;
using velmora::test::ScriptedUI;
using velmora::test::WhenDialogShows;

// The filter's options go into the dialog, the callback reads and then edits them, and accepting
// with mrOk must carry the edits back into the filter.
TEST(RTFDialog, OptionsRoundTrip)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxReport report;
  report.SetFileName(QStringLiteral("/reports/monthly.vl3"));
  TvlxRTFExport filter(nullptr);
  filter.Report = &report;
  filter.SetWysiwyg(false);
  filter.SetOverwritePrompt(true);
  filter.PageNumbers = QStringLiteral("2-4");
  // The answer has to be queued before ShowModal, which does not return until the dialog is
  // closed; by then the save dialog has already been asked.
  ui->Push(SaveAs(QStringLiteral("/tmp/chosen.rtf")));
  bool shown = false;
  QString seen;
  // This only arms the callback. It runs inside ShowModal below, so the locals it captures by
  // reference are filled only once that call is under way.
  WhenDialogShows<TvlxRTFExportDialog>(
      [&](TvlxRTFExportDialog& d) {
        // The controls are recorded as one string before any edit. The five flags between the bars
        // are, in order, continuous, pictures, page breaks, WYSIWYG and open, so 01100 means that
        // only pictures and page breaks are ticked.
        seen = QStringLiteral("%1|%2|%3%4%5%6%7|%8|%9")
                   .arg(d.Caption(), d.PColontitulCB->Text())
                   .arg(d.ContinuousCB->Checked())
                   .arg(d.PicturesCB->Checked())
                   .arg(d.PageBreaksCB->Checked())
                   .arg(d.WCB->Checked())
                   .arg(d.OpenCB->Checked())
                   .arg(d.PageNumbersE->Text(), d.SaveDialog1->FileName());
        EXPECT_EQ(d.PColontitulCB->Items()->Count(), 3);
        EXPECT_TRUE(d.SaveDialog1->Options().Contains(ofOverwritePrompt));
        EXPECT_EQ(d.SaveDialog1->DefaultExt(), QStringLiteral(".rtf"));
        // The handler rejects a character by setting it to null; a letter has no place in a list
        // such as 2-4.
        QChar key(u'x');
        d.PageNumbersEKeyPress(nullptr, key);
        EXPECT_TRUE(key.isNull());
        // Entry 1 comes back as hfPrint; the dialog opened on the entry "Text", the default
        // hfText.
        d.PColontitulCB->SetItemIndex(1);
        d.PicturesCB->SetChecked(false);
        d.WCB->SetChecked(true);
        // Choosing the current page must discard the range: the edit still holds 2-4, yet
        // PageNumbers is empty afterwards.
        d.CurPageRB->SetChecked(true);
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  // The suggested name is derived from the report's: /reports/monthly.vl3 loses its folder and
  // gets the filter's extension.
  EXPECT_EQ(seen, QStringLiteral("Export to RTF|Text|01100|2-4|monthly.rtf")) << seen.toStdString();
  // Headers/Footers also sets the inherited option.
  EXPECT_EQ(filter.HeaderFooterMode(), hfPrint);
  EXPECT_TRUE(filter.SuppressPageHeadersFooters);
  EXPECT_FALSE(filter.ExportPictures());
  EXPECT_TRUE(filter.Wysiwyg());
  EXPECT_TRUE(filter.CurPage);
  EXPECT_TRUE(filter.PageNumbers.isEmpty());
  EXPECT_EQ(filter.FileName(), QStringLiteral("/tmp/chosen.rtf"));
}

// A slave export hides "open after export" and asks for no file; a
// cancelled dialog cancels; a caller's stream needs no dialog.
TEST(RTFDialog, SlaveCancelAndStream)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxRTFExport filter(nullptr);
  filter.SlaveExport = true;
  filter.SetOpenAfterExport(true);
  bool shown = false;
  WhenDialogShows<TvlxRTFExportDialog>([&](TvlxRTFExportDialog& d) { EXPECT_FALSE(d.OpenCB->Visible()); },
                                       mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  // Set to true above, the option comes back false: accepting a slave export's dialog also
  // switches off what it hides.
  EXPECT_FALSE(filter.OpenAfterExport());
  for (const auto& request : ui->Requests())
    EXPECT_NE(request.Kind, ScriptedUIServices::ukFileDialog);

  TvlxRTFExport other(nullptr);
  WhenDialogShows<TvlxRTFExportDialog>([](TvlxRTFExportDialog&) {}, mrCancel, shown);
  EXPECT_EQ(other.ShowModal(), mrCancel);
  EXPECT_TRUE(shown);

  // No callback is armed for this call, so ShowModal has to return mrOk without waiting for a
  // dialog.
  TMemoryStream stream;
  other.Stream = &stream;
  EXPECT_EQ(other.ShowModal(), mrOk);
}

TEST(RTFDialog, PublishedOptions)
{
  TvlxRTFExport filter(nullptr);
  EXPECT_EQ(filter.GetDescription(), QStringLiteral("RTF file"));
  EXPECT_EQ(filter.DefaultExt, QStringLiteral(".rtf"));
  EXPECT_EQ(filter.FilterDesc, QStringLiteral("RTF file (*.rtf)|*.rtf"));
  EXPECT_TRUE(filter.ShowDialog());
  // These options are looked up by name, as strings, so renaming one of them breaks this loop at
  // run time and not at compile time.
  for (const char* name :
       {"ExportPageBreaks", "ExportPictures", "PictureType", "Wysiwyg", "HeaderFooterMode", "AutoSize",
        "Creator", "SuppressPageHeadersFooters", "OpenAfterExport", "OverwritePrompt"})
    EXPECT_NE(GetPropInfo(&filter, QString::fromLatin1(name)), nullptr) << name;
  EXPECT_EQ(filter.Creator(), QStringLiteral("Velmora"));
  EXPECT_EQ(filter.PictureType(), gpPNG);
  EXPECT_EQ(filter.HeaderFooterMode(), hfText);
  EXPECT_TRUE(filter.ExportPageBreaks());
  EXPECT_TRUE(filter.Wysiwyg());
  EXPECT_FALSE(filter.AutoSize());
}
