// The print dialog and the page settings dialog, shown modally on the
// offscreen platform and driven from a timer as a user would: the choices
// land in the report's print options, the current printer and the page.
// The printers are those of the test print server (scripts/test.sh), or the
// virtual printer without one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxPageSettings.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPrintDialog.h"
#include "engine/vlxPrintExport.h"
#include "platform/base/IniFiles.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace {

// Runs `Act` once the form's modal loop runs, then shows it modally.
template <class Form>
int ShowAndDo(Form& form, const std::function<void()>& Act)
{
  // A zero timer fires only when an event loop runs, and here that is the modal loop of ShowModal
  // below. The form is held by reference because it outlives that call, while Act is copied into
  // the timer.
  QTimer::singleShot(0, [&form, Act] {
    Act();
    // If Act left the dialog open, it is cancelled here, so the test fails on its result instead
    // of hanging in the modal loop. A result set by a clicked button is kept.
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
  });
  return form.ShowModal();
}

// The list of printers is global to the process, so what a test does to it outlasts its report.
// The fixture notes the current printer before each test and restores it afterwards, together with
// empty file names.
class PrintDialogs : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxPreparedPagesStartup();
    report = std::make_unique<TvlxReport>(nullptr);
    printerIndex = vlxGlobalPrinters().PrinterIndex();
  }
  void TearDown() override
  {
    report.reset();
    TvlxPrinters& printers = vlxGlobalPrinters();
    for (int i = 0; i < printers.Count(); ++i)
      printers.Items(i)->SetFileName(QString());
    printers.SetPrinterIndex(printerIndex);
  }
  // A fresh dialog for the report.
  std::unique_ptr<TvlxPrintDialog, TObjectFree> Dialog(TvlxDuplexMode duplex = dmNone)
  {
    std::unique_ptr<TvlxPrintDialog, TObjectFree> dialog(new TvlxPrintDialog(nullptr));
    // The dialog gets a plain pointer to the report and must not be used after TearDown frees it.
    // Report and duplex mode are set before showing, since the controls are expected to be filled
    // from them.
    dialog->AReport = report.get();
    dialog->ADuplexMode = duplex;
    return dialog;
  }

  std::unique_ptr<TvlxReport> report;
  int printerIndex = -1;
};

TEST_F(PrintDialogs, TheChosenPagesAndOptionsGoToThePrintOptions)
{
  ASSERT_NE(report->PreviewPages(), nullptr);
  // This is the page that the "current" case expects back as the text "3".
  report->PreviewPages()->CurPreviewPage = 3;
  struct Case {
    const char* choice;
    QString expected;
  } const cases[] = {{"all", ""}, {"current", "3"}, {"pages", "2,4-5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // The round before replaced the text with its own result, such as "" or "3". Without this
    // reset the checks on the opened dialog would fail from the second case on.
    report->PrintOptions()->SetPageNumbers(QStringLiteral("7"));
    auto dialog = Dialog(dmVertical);
    const int result = ShowAndDo(*dialog, [&] {
      // The stored page text came in and chose the page-number field.
      EXPECT_EQ(dialog->PageNumbersE->Text(), QStringLiteral("7"));
      EXPECT_TRUE(dialog->PageNumbersRB->Checked());
      EXPECT_EQ(dialog->DuplexCB->ItemIndex(), int(dmVertical));
      const QString choice = QString::fromLatin1(c.choice);
      // Only "all" and "current" need a button. In the "pages" case the page-number button is
      // already checked because of the stored "7", so new text is enough.
      if (choice == QLatin1String("all"))
        dialog->AllRB->SetChecked(true);
      else if (choice == QLatin1String("current"))
        dialog->CurPageRB->SetChecked(true);
      else
        dialog->PageNumbersE->SetText(QStringLiteral("2,4-5"));
      dialog->CopiesE->SetText(QStringLiteral("3"));
      // One step up from the typed 3 gives the 4 copies expected below, which shows that the
      // arrows count from the edited text.
      dialog->UpDown1->Step(1);
      dialog->CollateCB->SetChecked(false);
      dialog->PrintPagesCB->SetItemIndex(int(ppEven));
      dialog->OrderCB->SetItemIndex(1);
      dialog->DuplexCB->SetItemIndex(int(dmHorizontal));
      dialog->OkB->Click();
    });
    // mrOk can only come from the OK button here, as the fallback in ShowAndDo would give
    // mrCancel.
    EXPECT_EQ(result, mrOk);
    const TvlxPrintOptions& options = *report->PrintOptions();
    EXPECT_EQ(options.PageNumbers(), c.expected);
    EXPECT_EQ(options.Copies(), 4);
    EXPECT_FALSE(options.Collate());
    EXPECT_EQ(options.PrintPages(), ppEven);
    EXPECT_TRUE(options.Reverse());
    EXPECT_EQ(options.PrintMode(), pmDefault);
    // The duplex choice is read back from the dialog, not from the print options. It went in as
    // dmVertical, so an untouched value would be noticed.
    EXPECT_EQ(dialog->ADuplexMode, dmHorizontal);
  }
}

TEST_F(PrintDialogs, CancellingTheFileDialogCancelsPrinting)
{
  ScriptedUI ui;
  TvlxPrinters& printers = vlxGlobalPrinters();
  // The next printer in the list, wrapping at the end: with three printers and index 2 it is (2 +
  // 1) % 3 = 0. A single printer stays itself.
  const int other =
      printers.Count() > 1 ? (printers.PrinterIndex() + 1) % printers.Count() : printers.PrinterIndex();
  report->PrintOptions()->SetCopies(2);
  // The answer is queued before the dialog opens, because the file dialog asks for it during the
  // click on OK.
  ui->PushCancel();
  auto dialog = Dialog();
  const int result = ShowAndDo(*dialog, [&] {
    dialog->PrintersCB->SetItemIndex(other);
    dialog->PrintersCBClick(nullptr);
    dialog->FileCB->SetChecked(true);
    // Differs from the stored 2, so the check on the copies below tells whether the options were
    // written before the file dialog was cancelled.
    dialog->CopiesE->SetText(QStringLiteral("5"));
    dialog->OkB->Click();
  });
  EXPECT_EQ(result, mrCancel);
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukFileDialog);
  EXPECT_EQ(ui->Requests()[0].Caption, QStringLiteral("Print to file"));
  // Nothing was taken over, but the printer chosen in the dialog stays.
  EXPECT_EQ(report->PrintOptions()->Copies(), 2);
  EXPECT_EQ(printers.PrinterIndex(), other);
  EXPECT_TRUE(printers.Printer()->FileName().isEmpty());

  // Confirmed, the file (with the extension .prn) becomes the printer's.
  QTemporaryDir dir;
  // The name goes in as job.out and is expected as job.prn, so the extension is replaced, not
  // appended.
  ui->PushFiles({dir.filePath(QStringLiteral("job.out"))});
  auto again = Dialog();
  EXPECT_EQ(ShowAndDo(*again,
                      [&] {
                        again->FileCB->SetChecked(true);
                        again->OkB->Click();
                      }),
            mrOk);
  EXPECT_EQ(printers.Printer()->FileName(), dir.filePath(QStringLiteral("job.prn")));

  // Cancelling the print dialog itself puts the first printer back.
  const int before = printers.PrinterIndex();
  // Unlike the cancelled file dialog above, which keeps the newly chosen printer, the Cancel
  // button must return to the one current when the dialog opened.
  auto third = Dialog();
  EXPECT_EQ(ShowAndDo(*third,
                      [&] {
                        third->PrintersCB->SetItemIndex((before + 1) % printers.Count());
                        third->PrintersCBClick(nullptr);
                        third->CancelB->Click();
                      }),
            mrCancel);
  EXPECT_EQ(printers.PrinterIndex(), before);
}

TEST_F(PrintDialogs, PrintModesAndSheetsFollowThePrinter)
{
  // This dialog is never shown. The test sets items and calls the click handlers itself, so no
  // modal loop is needed.
  auto dialog = Dialog();
  // Every print mode shows its picture.
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(dialog->PrintModeCB->ComboWidget()->itemIcon(i).isNull()) << i;
  // Scale with "Default" chosen takes A4 when the printer has it.
  dialog->PrintModeCB->SetItemIndex(int(pmScale));
  dialog->PrintModeCBClick(nullptr);
  EXPECT_TRUE(dialog->PagPageSizeCB->Enabled());
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  if (printer->PaperIndex(DMPAPER_A4) >= 0) {
    EXPECT_EQ(dialog->PagPageSizeCB->Text(), printer->Papers()->Strings(printer->PaperIndex(DMPAPER_A4)));
  }
  dialog->PrintModeCB->SetItemIndex(int(pmDefault));
  dialog->PrintModeCBClick(nullptr);
  EXPECT_FALSE(dialog->PagPageSizeCB->Enabled());
  EXPECT_EQ(dialog->PagPageSizeCB->Text(), QStringLiteral("Default"));

  // A printer that lacks the chosen sheet falls back to "Default"; one that
  // has it keeps it.
  TvlxPrinters& printers = vlxGlobalPrinters();
  // Looks for a printer `from` with a paper that printer `to` lacks. The break leaves only the
  // innermost loop; the two outer ones stop because `from` is no longer negative. If printer 0 has
  // A4 and A5 and printer 1 only A4, the result is from 0, to 1 and paper A5.
  int from = -1, to = -1, paper = 0;
  for (int i = 0; i < printers.Count() && from < 0; ++i)
    for (int j = 0; j < printers.Count() && from < 0; ++j) {
      if (i == j) continue;
      const TStrings& papers = *printers.Items(i)->Papers();
      for (int k = 0; k < papers.Count(); ++k) {
        const int code = TvlxCustomPrinter::ItemCode(papers, k);
        if (code != DMPAPER_USER && printers.Items(j)->PaperIndex(code) < 0) {
          from = i, to = j, paper = code;
          break;
        }
      }
    }
  if (from < 0) GTEST_SKIP() << "no two printers with different papers";
  dialog->PrintersCB->SetItemIndex(from);
  dialog->PrintersCBClick(nullptr);
  // A mode with a free choice of sheet is needed here: pmDefault shows "Default" anyway, and the
  // fallback could not be told apart from it.
  dialog->PrintModeCB->SetItemIndex(int(pmSplit));
  dialog->PrintModeCBClick(nullptr);
  const QString name = printers.Items(from)->Papers()->Strings(printers.Items(from)->PaperIndex(paper));
  // The entry is found by name because the combo box has "Default" at index 0, so its indexes need
  // not match those of the printer's paper list.
  dialog->PagPageSizeCB->SetItemIndex(dialog->PagPageSizeCB->Items()->IndexOf(name));
  ASSERT_EQ(dialog->PagPageSizeCB->Text(), name);
  dialog->PrintersCB->SetItemIndex(to);
  dialog->PrintersCBClick(nullptr);
  EXPECT_EQ(dialog->PagPageSizeCB->Text(), QStringLiteral("Default"));
  EXPECT_EQ(dialog->PagPageSizeCB->ItemIndex(), 0);
}

TEST_F(PrintDialogs, PageSettingsShowTheDesignersUnits)
{
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  if (printer->PaperIndex(DMPAPER_A4) < 0) GTEST_SKIP() << "the printer has no A4";
  // A4 is 210 x 297 mm, which gives 21 x 29.70 cm, or 210 / 25.4 = 8.27 and 297 / 25.4 = 11.69
  // inches. Pixels and characters are shown as centimetres.
  struct Case {
    TvlxDesignerUnits units;
    const char* width;
    const char* height;
    const char* unit;
  } const cases[] = {{duCM, "21", "29.70", "cm"},
                     {duInches, "8.27", "11.69", "in"},
                     {duPixels, "21", "29.70", "cm"},
                     {duChars, "21", "29.70", "cm"}};
  auto* page = new TvlxReportPage(report.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.units));
    {
      // The block destroys the ini object before the form is created, so the unit is stored by the
      // time the form looks for it.
      std::unique_ptr<TCustomIniFile> ini(report->GetIniFile());
      ini->WriteInteger(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Units"), int(c.units));
    }
    // All cases share one page and OK writes to it, so size and margins are set afresh each round.
    page->SetOrientation(poPortrait);
    page->SetPaperSize(DMPAPER_A4);
    page->SetLeftMargin(10);
    page->SetTopMargin(20);
    std::unique_ptr<TvlxPageSettingsForm, TObjectFree> form(new TvlxPageSettingsForm(nullptr));
    form->SetPage(page);
    form->SetReport(report.get());
    const int result = ShowAndDo(*form, [&] {
      EXPECT_EQ(form->WidthE->Text(), QString::fromLatin1(c.width));
      EXPECT_EQ(form->HeightE->Text(), QString::fromLatin1(c.height));
      EXPECT_EQ(form->UnitL1->Text(), QString::fromLatin1(c.unit));
      EXPECT_EQ(form->UnitL6->Text(), QString::fromLatin1(c.unit));
      EXPECT_EQ(form->SizeCB->Text(), printer->Papers()->Strings(printer->PaperIndex(DMPAPER_A4)));
      EXPECT_TRUE(form->PortraitRB->Checked());
      form->OKB->Click();
    });
    EXPECT_EQ(result, mrOk);
    // OK without changes writes everything back; A4 keeps its own size.
    EXPECT_EQ(page->PaperSize(), DMPAPER_A4);
    // Exact equality matters: recomputed from the rounded inch text, the width would be 8.27 *
    // 25.4 = 210.058 mm.
    EXPECT_DOUBLE_EQ(page->PaperWidth(), 210);
    EXPECT_DOUBLE_EQ(page->PaperHeight(), 297);
    // Margins do pass through the rounded text, hence the tolerance: 10 mm shown as 0.39 inches
    // comes back as 9.906 mm.
    EXPECT_NEAR(page->LeftMargin(), 10, 0.1);
    EXPECT_NEAR(page->TopMargin(), 20, 0.1);
    EXPECT_FALSE(form->NeedRebuild());
  }
}

TEST_F(PrintDialogs, PageSettingsTurnAndCustomSizes)
{
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  if (printer->PaperIndex(DMPAPER_A4) < 0) GTEST_SKIP() << "the printer has no A4";
  {
    std::unique_ptr<TCustomIniFile> ini(report->GetIniFile());
    ini->WriteInteger(QStringLiteral("Form4.TvlxDesignerForm"), QStringLiteral("Units"), int(duCM));
  }
  auto* page = new TvlxReportPage(report.get());
  page->SetOrientation(poPortrait);
  page->SetPaperSize(DMPAPER_A4);
  std::unique_ptr<TvlxPageSettingsForm, TObjectFree> form(new TvlxPageSettingsForm(nullptr));
  form->SetPage(page);
  form->SetReport(report.get());
  const int result = ShowAndDo(*form, [&] {
    form->LandscapeRB->SetChecked(true);
    form->OrientationClick(form->LandscapeRB);
    EXPECT_EQ(form->WidthE->Text(), QStringLiteral("29.70"));
    EXPECT_EQ(form->HeightE->Text(), QStringLiteral("21"));
    EXPECT_TRUE(form->LandscapeImg->Visible());
    EXPECT_FALSE(form->PortraitImg->Visible());
    // Typing a size chooses the custom entry.
    form->WidthE->SetText(QStringLiteral("12,5"));
    EXPECT_EQ(form->SizeCB->ItemIndex(), 0);
    form->HeightE->SetText(QStringLiteral("8"));
    form->ApplyToAllRB->SetChecked(true);
    form->OKB->Click();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(form->NeedRebuild());
  EXPECT_EQ(page->Orientation(), poLandscape);
  // The expected code is read from the first entry of the printer's list, the same entry 0 that
  // typing a size selected.
  EXPECT_EQ(page->PaperSize(), TvlxCustomPrinter::ItemCode(*printer->Papers(), 0));
  EXPECT_DOUBLE_EQ(page->PaperWidth(), 125);
  EXPECT_DOUBLE_EQ(page->PaperHeight(), 80);
}

TEST_F(PrintDialogs, ThePrintDriverShowsTheDialog)
{
  vlxRegisterPrintDialog();
  ASSERT_TRUE(vlxPrintDialogFunc());
  report->PrintOptions()->SetCopies(1);
  TvlxDuplexMode duplex = dmVertical;
  // Closing the window cancels.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  EXPECT_EQ(vlxPrintDialogFunc()(report.get(), duplex), mrCancel);
  // The duplex mode is passed by reference, and a cancelled dialog must leave the caller's value
  // alone.
  EXPECT_EQ(duplex, dmVertical);
  vlxUnregisterPrintDialog();
  EXPECT_FALSE(vlxPrintDialogFunc());
}

}  // namespace

TEST_F(PrintDialogs, RightToLeftLayoutIsMirrored)
{
  std::unique_ptr<TvlxPrintDialog, TObjectFree> ltr(new TvlxPrintDialog(nullptr));
  // The layout direction belongs to the whole application. It is switched just for the
  // construction of the second dialog and put back before the checks, so later tests are not
  // mirrored.
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  std::unique_ptr<TvlxPrintDialog, TObjectFree> rtl(new TvlxPrintDialog(nullptr));
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  // A group on the form and a control inside a group swap sides.
  EXPECT_EQ(rtl->Label2->Left(), ltr->ClientWidth() - ltr->Label2->Left() - ltr->Label2->Width());
  EXPECT_EQ(rtl->PropButton->Left(),
            ltr->Label12->ClientWidth() - ltr->PropButton->Left() - ltr->PropButton->Width());
}
