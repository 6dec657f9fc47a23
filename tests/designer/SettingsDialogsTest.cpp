// The page, report and picture dialogs offscreen, on the printer the tests
// have (the private print server's queue, or the virtual printer): papers
// and bins of the printer, a custom size turned and turned back, columns,
// OK applying everything or nothing, the report's settings and the picture
// dialog's readers.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "EditorFixture.h"
#include "core/vlxPrinter.h"
#include "core/vlxReportOptions.h"
#include "designer/vlxEditorDialogs.h"
#include "designer/vlxPageEditor.h"
#include "designer/vlxPictureEditor.h"
#include "designer/vlxReportEditor.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

namespace velmora::test {
namespace {

using SettingsDialogs = EditorFixture;

// The page takes its size in millimetres and the dialog shows centimetres, so 150 by 220 appears
// as 15 by 22. Turning exchanges the two boxes, and turning back must bring the first values
// again.
TEST_F(SettingsDialogs, CustomSizeTurnedAndBack)
{
  Page->SetSizeAndDimensions(DMPAPER_USER, 150, 220);
  TvlxPageEditorForm form(Designer, Page);
  form.Show();
  // Entry 0 of the paper list stands for a custom size. Its text is the first of the printer's own
  // paper names, so the check holds for whatever printer is current.
  EXPECT_EQ(form.SizeCB->ItemIndex(), 0);
  EXPECT_EQ(form.SizeCB->Text(), vlxGlobalPrinters().Printer()->Papers()->Strings(0));
  EXPECT_EQ(form.WidthE->Text(), QStringLiteral("15"));
  EXPECT_EQ(form.HeightE->Text(), QStringLiteral("22"));
  form.LandscapeRB->SetChecked(true);
  EXPECT_EQ(form.WidthE->Text(), QStringLiteral("22"));
  EXPECT_EQ(form.HeightE->Text(), QStringLiteral("15"));
  EXPECT_FALSE(form.PortraitImg->Visible());
  form.PortraitRB->SetChecked(true);
  EXPECT_EQ(form.WidthE->Text(), QStringLiteral("15"));
  EXPECT_EQ(form.HeightE->Text(), QStringLiteral("22"));
  // Typing a size picks the custom entry.
  const int a4 = vlxGlobalPrinters().Printer()->PaperIndex(DMPAPER_A4);
  // Index 0 is the custom entry, so a positive index means a real A4; on a printer without it this
  // part is passed over. A4 is selected first so that the return to entry 0 has to come from the
  // typed width.
  if (a4 > 0) {
    form.SizeCB->SetItemIndex(a4);
    form.WidthE->SetText(QStringLiteral("20"));
    EXPECT_EQ(form.SizeCB->ItemIndex(), 0);
  }
}

TEST_F(SettingsDialogs, NoCaptionOrUnitOfThePageDialogCoversAnother)
{
  TvlxPageEditorForm form(Designer, Page);
  // The three edits serve as handles on their parents, whose controls are then compared by
  // position. The bounds are read straight from the controls, so the form need not be shown.
  for (TEdit* edit : {form.WidthE, form.MarginLeftE, form.ColumnWidthE}) {
    const TWinControl* group = edit->Parent();
    for (int i = 0; i < group->ControlCount(); ++i)
      for (int j = i + 1; j < group->ControlCount(); ++j) {
        const TRect a = group->Controls(i)->BoundsRect();
        const TRect b = group->Controls(j)->BoundsRect();
        // The strict comparisons let neighbours touch: a control ending at 50 and another starting
        // at 50 do not overlap. The horizontal and the vertical spans must both cross.
        const bool overlap = a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
        EXPECT_FALSE(overlap) << group->Controls(i)->ClassName().toStdString() << " " << i << " and " << j;
        EXPECT_LE(a.Right, group->Width()) << i;
      }
  }
}

TEST_F(SettingsDialogs, UnknownPaperAndBinAndNoColumns)
{
  // 9999 is no paper or bin any printer has.
  Page->SetSizeAndDimensions(9999, 123.5, 234);
  Page->SetBin(9999);
  Page->SetBinOtherPages(9999);
  Page->SetLeftMargin(10);
  // Leaves 123.5 - 10 - 13.5 = 100 mm between the margins. The column checks below divide this
  // width: one column is 10 cm wide, and of two the second starts at 5.
  Page->SetRightMargin(13.5);
  TvlxPageEditorForm form(Designer, Page);
  form.Show();
  EXPECT_EQ(form.SizeCB->ItemIndex(), 0);
  // Whole centimetres show without decimals, as 15 does for 150 mm; these sizes show with two:
  // 123.5 mm gives 12.35 and 234 mm gives 23.40.
  EXPECT_EQ(form.WidthE->Text(), QStringLiteral("12.35"));
  EXPECT_EQ(form.HeightE->Text(), QStringLiteral("23.40"));
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  // An unknown bin falls back to the entry of bin 7, or to the first entry if the printer has no
  // such bin, where max turns a negative index into 0. The first tray is compared by index, the
  // second by its text.
  EXPECT_EQ(form.Tray1CB->ItemIndex(), std::max(printer->BinIndex(7), 0));
  EXPECT_EQ(form.Tray2CB->Text(), printer->Bins()->Strings(std::max(printer->BinIndex(7), 0)));
  // 0 columns: one column over the printable width.
  form.UpDown1->SetPosition(1);
  form.UpDown1->Step(-1);
  EXPECT_EQ(form.UpDown1->Position(), 0);
  EXPECT_EQ(form.ColumnWidthE->Text(), QStringLiteral("10"));
  ASSERT_EQ(form.ColumnPositionsM->Lines()->Count(), 1);
  EXPECT_EQ(form.ColumnPositionsM->Lines()->Strings(0), QStringLiteral("0"));
  form.UpDown1->Step(1);
  form.UpDown1->Step(1);
  EXPECT_EQ(form.ColumnPositionsM->Lines()->Count(), 2);
  EXPECT_EQ(form.ColumnPositionsM->Lines()->Strings(1), QStringLiteral("5"));
}

TEST_F(SettingsDialogs, PageOkAppliesAllOrNothing)
{
  Page->SetSizeAndDimensions(DMPAPER_USER, 150, 220);
  Page->SetLeftMargin(10);
  ScriptedUI ui;
  TvlxPageEditorForm form(Designer, Page);
  form.Show();
  // A comma is taken as the decimal sign here and a point further down: 2,5 cm becomes 25 mm, and
  // 1.5 with blanks around it becomes 15 mm.
  form.MarginLeftE->SetText(QStringLiteral("2,5"));
  form.MarginBottomE->SetText(QStringLiteral("abc"));
  form.DuplexCB->SetItemIndex(2);
  form.OkB->Click();
  // A bad number: the error is shown, nothing changed, the dialog stays.
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukMessageDlg);
  EXPECT_EQ(form.ModalResult(), 0);
  // The left margin was entered correctly and still must not have reached the page, so the dialog
  // has to check its numbers before it writes the first of them.
  EXPECT_EQ(Page->LeftMargin(), 10);
  EXPECT_EQ(Page->Duplex(), dmNone);
  form.MarginBottomE->SetText(QStringLiteral(" 1.5 "));
  form.UpDown1->SetPosition(1);
  form.UpDown1->Step(1);
  form.EndlessHeightCB->SetChecked(true);
  // The same form is confirmed again. The left margin and the duplex choice of the first attempt
  // are still in their controls and are applied now without being entered anew; duplex entry 2
  // stands for dmHorizontal.
  form.OkB->Click();
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(Page->LeftMargin(), 25);
  EXPECT_EQ(Page->BottomMargin(), 15);
  EXPECT_EQ(Page->Duplex(), dmHorizontal);
  EXPECT_EQ(Page->Columns(), 2);
  EXPECT_TRUE(Page->EndlessHeight());
  EXPECT_EQ(Page->PaperWidth(), 150);
  EXPECT_EQ(Page->ColumnPositions()->Count(), 2);
}

// Turning an A4 page keeps it A4: the paper is taken by the name the box
// shows, which every printer's list gives once.
TEST_F(SettingsDialogs, TurningThePageKeepsItsPaper)
{
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  if (printer->PaperIndex(DMPAPER_A4) <= 0) GTEST_SKIP() << "the printer has no A4 paper";
  // Gives no dimensions; the 297 by 210 mm expected after turning must come from the paper itself.
  Page->SetSizeAndDimensions(DMPAPER_A4, 0, 0);
  TvlxPageEditorForm form(Designer, Page);
  form.Show();
  EXPECT_EQ(form.SizeCB->ItemIndex(), printer->PaperIndex(DMPAPER_A4));
  EXPECT_FALSE(form.SizeCB->Text().isEmpty());
  form.LandscapeRB->SetChecked(true);
  // Turning exchanges width and height, which the dialog must not mistake for a typed size: that
  // would move the box to entry 0, as in CustomSizeTurnedAndBack.
  EXPECT_EQ(form.SizeCB->ItemIndex(), printer->PaperIndex(DMPAPER_A4));
  form.OkB->Click();
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(Page->PaperSize(), DMPAPER_A4);
  EXPECT_EQ(Page->Orientation(), poLandscape);
  EXPECT_DOUBLE_EQ(Page->PaperWidth(), 297);
  EXPECT_DOUBLE_EQ(Page->PaperHeight(), 210);
}

TEST_F(SettingsDialogs, ReportSettings)
{
  QTemporaryDir dir;
  // Made out of order and with one foreign extension: the inheritance list must leave out c.txt
  // and start with a.vl3, which gives two entries.
  for (const char* name : {"b.vl3", "a.vl3", "c.txt"}) {
    QFile f(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Report.ReportOptions()->SetName(QStringLiteral("Sales"));
  Report.ReportOptions()->SetPassword(QStringLiteral("pw"));
  ScriptedUI ui;
  TvlxReportEditorForm form(Designer, &Report);
  form.TemplatePath = dir.path();
  form.Show();
  EXPECT_EQ(form.PrintersLB->ItemIndex(), 0);
  EXPECT_EQ(form.PrintersLB->Count(), vlxGlobalPrinters().Count() + 1);
  EXPECT_FALSE(form.DetachRB->Enabled());
  EXPECT_EQ(form.InheritStateL->Caption(), QStringLiteral("This report is not inherited."));
  {
    TvlxReport inherited(nullptr);
    // The state of the inheritance tab follows from the parent's name alone; the test makes no
    // file base.vl3.
    inherited.SetParentReport(QStringLiteral("base.vl3"));
    TvlxReportEditorForm other(Designer, &inherited);
    other.Show();
    EXPECT_TRUE(other.DetachRB->Enabled());
    EXPECT_EQ(other.InheritStateL->Caption(),
              QStringLiteral("This report is inherited from base report: base.vl3"));
  }
  ASSERT_EQ(form.InheritLV->Count(), 2);
  EXPECT_EQ(form.InheritLV->Items()->Strings(0), QStringLiteral("a.vl3"));
  EXPECT_EQ(form.PasswordE->Text(), QStringLiteral("pw"));
  EXPECT_EQ(form.NameE->Text(), QStringLiteral("Sales"));
  // Enter on the inheritance tab belongs to the templates folder box, not
  // to OK.
  EXPECT_TRUE(form.OkB->Default());
  form.Pages->SetActivePageIndex(1);
  EXPECT_FALSE(form.OkB->Default());
  form.Pages->SetActivePageIndex(2);
  EXPECT_TRUE(form.OkB->Default());
  form.Pages->SetActivePageIndex(0);

  form.CopiesE->SetText(QStringLiteral("two"));
  // A valid change next to a bad copy count: it must not reach the report on the refused OK, yet
  // it stays in the check box and is applied by the second one.
  form.CollateCB->SetChecked(false);
  form.OkB->Click();
  EXPECT_EQ(form.ModalResult(), 0);
  EXPECT_TRUE(Report.PrintOptions()->Collate());
  form.CopiesE->SetText(QStringLiteral("3"));
  form.AuthorE->SetText(QStringLiteral("Ann"));
  form.MajorE->SetText(QStringLiteral("2"));
  form.DescriptionE->Lines()->SetText(QStringLiteral("one\r\ntwo"));
  form.DoublePassCB->SetChecked(true);
  form.OkB->Click();
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(Report.PrintOptions()->Copies(), 3);
  EXPECT_FALSE(Report.PrintOptions()->Collate());
  EXPECT_TRUE(Report.EngineOptions()->DoublePass());
  EXPECT_EQ(Report.ReportOptions()->Author(), QStringLiteral("Ann"));
  EXPECT_EQ(Report.ReportOptions()->VersionMajor(), QStringLiteral("2"));
  EXPECT_EQ(Report.ReportOptions()->Description()->Count(), 2);

  // A hidden password: the edit is disabled and the password stays.
  Report.ReportOptions()->SetHiddenPassword(QStringLiteral("h"));
  TvlxReportEditorForm hidden(Designer, &Report);
  hidden.Show();
  EXPECT_FALSE(hidden.PasswordE->Enabled());
  EXPECT_TRUE(hidden.PasswordE->Text().isEmpty());
  // OK with the empty, disabled edit must not write that empty text over the stored password.
  hidden.OkB->Click();
  EXPECT_EQ(Report.ReportOptions()->Password(), QStringLiteral("pw"));
}

TEST_F(SettingsDialogs, PictureDialog)
{
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("p.png"));
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  const QString bad = dir.filePath(QStringLiteral("bad.png"));
  {
    // The inner block closes the file, so its contents are written out before the dialog reads
    // them.
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  // Metafiles have no reader here and are not offered.
  EXPECT_EQ(TvlxPictureEditorForm::PictureFilter(),
            QStringLiteral("Pictures (*.bmp *.jpg *.png *.ico)|*.bmp;*.jpg;*.png;*.ico|All Files|*.*"));
  vlxPictureEditorStartup();
  ScriptedUI ui;
  TvlxPictureEditorForm form(nullptr);
  form.Show();
  EXPECT_EQ(form.StatusBar->Panels(0)->Text(), QStringLiteral("Empty"));
  // The path is queued before the click, since the file dialog that LoadB opens takes its answer
  // from the scripted UI.
  ui->PushFiles({png});
  form.LoadB->Click();
  EXPECT_EQ(form.StatusBar->Panels(0)->Text(), QStringLiteral("40 x 30"));
  EXPECT_FALSE(form.Image->Stretch());
  form.CopyB->Click();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(40, 30));
  form.ClearB->Click();
  EXPECT_EQ(form.StatusBar->Panels(0)->Text(), QStringLiteral("Empty"));
  form.PasteB->Click();
  EXPECT_EQ(form.StatusBar->Panels(0)->Text(), QStringLiteral("40 x 30"));
  // Text on the clipboard and a file that is no picture: errors, the picture stays.
  QGuiApplication::clipboard()->setText(QStringLiteral("text"));
  form.PasteB->Click();
  ui->PushFiles({bad});
  form.LoadB->Click();
  EXPECT_EQ(form.StatusBar->Panels(0)->Text(), QStringLiteral("40 x 30"));
  int errors = 0;
  // The list holds the file dialogs too, so errors are counted by kind. In order it has the first
  // file dialog, the paste error, the second file dialog and the load error, which puts the paste
  // error at index 1.
  for (const auto& r : ui->Requests())
    errors += r.Kind == ScriptedUIServices::ukMessageDlg;
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(ui->Requests()[1].Text, QStringLiteral("Invalid image format"));
}

// The designer opens both dialogs through its editor host.
TEST_F(SettingsDialogs, ModalRunsFromTheEditorHostChangeOnlyOnOk)
{
  Page->SetLeftMargin(10);
  // Cancel has to come first: OK changes the margin to 30 mm, and a cancelled run after it would
  // no longer find the 10 set above.
  for (const int result : {int(mrCancel), int(mrOk)}) {
    bool shown = false;
    // Set up before the editor is run, because vlxRunEditorDialog returns after the dialog has
    // closed; shown proves that the dialog really appeared.
    WhenDialogShows<TvlxPageEditorForm>(
        [](TvlxPageEditorForm& f) { f.MarginLeftE->SetText(QStringLiteral("3")); }, result, shown);
    EXPECT_EQ(vlxRunEditorDialog(Designer, edPageOptions, Page), result == mrOk);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Page->LeftMargin(), result == mrOk ? 30 : 10);
  }
  TPicture picture;
  for (const int result : {int(mrCancel), int(mrOk)}) {
    bool shown = false;
    WhenDialogShows<TvlxPictureEditorForm>(
        [](TvlxPictureEditorForm& f) {
          TBitmap bitmap;
          bitmap.SetImage(QImage(7, 5, QImage::Format_RGB32));
          f.Image->Picture()->Assign(&bitmap);
        },
        result, shown);
    EXPECT_EQ(vlxRunEditorDialog(Designer, edPicture, &picture), result == mrOk);
    EXPECT_EQ(picture.Width(), result == mrOk ? 7 : 0);
  }
}

}  // namespace
}  // namespace velmora::test
