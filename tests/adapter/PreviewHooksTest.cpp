// The host's hold on preview windows: the embedded form's set-up, the
// e-mail, print and PDF commands and page changes handed to the host as
// events 18 to 21 (a cargo of 1 keeps the command from running, 0 lets
// it run), DoExport through a visible preview, and the PREVIEWFORM methods.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "adapter/Clasevelmora.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "engine/vlxPrintExport.h"
#include "export/mail/vlxExportMail.h"
#include "export/pdf/vlxExportPDF.h"
#include "preview/vlxPreview.h"
#include "preview/vlxPreviewForm.h"
#include "velmora.h"

using namespace velmora;

namespace {

// Three pages, one per template page.
const char* const ThreePages =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo1" Left="10" Width="200" Height="20" Text="one"/>
    </TvlxReportTitle>
  </TvlxReportPage>
  <TvlxReportPage Name="Page2">
    <TvlxReportTitle Name="Title2" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo2" Left="10" Width="200" Height="20" Text="two"/>
    </TvlxReportTitle>
  </TvlxReportPage>
  <TvlxReportPage Name="Page3">
    <TvlxReportTitle Name="Title3" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo3" Left="10" Width="200" Height="20" Text="three"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)";

VlInstance* HooksHost = nullptr;
// The preview events the host saw: (event, parameter).
std::vector<std::pair<int, int>> HooksLog;
// What the host leaves in the cargo for an event (nothing when absent).
std::map<int, int> Answers;

int32_t PreviewHost(int32_t, int32_t event, int32_t param)
{
  if (event < 18 || event > 21) return 0;
  HooksLog.emplace_back(event, param);
  // Every preview event arrives with the integer 0 in the cargo, except
  // the embedded form's page change, which leaves it as it was.
  const auto answer = Answers.find(event);
  if (answer != Answers.end()) SetCargoNI(HooksHost, answer->second);
  return 0;
}

struct PreviewHooks : ::testing::Test {
  void SetUp() override
  {
    HooksLog.clear();
    Answers.clear();
    HooksHost = Init(PreviewHost, 31, 1);
    ASSERT_NE(HooksHost, nullptr);
    self = reinterpret_cast<THarbourVL*>(HooksHost);
    ASSERT_EQ(LoadFromString(HooksHost, ThreePages), 1);
    pdf = static_cast<TvlxPDFExport*>(self->Filter(0));
    pdf->SetShowDialog(false);
    pdf->SetShowProgress(false);
    pdfFile = dir.filePath("out.pdf");
    pdf->SetFileName(pdfFile);
    previousDialog = vlxSetPrintDialogFunc([this](TvlxReport*, TvlxDuplexMode&) {
      ++printDialogs;
      return mrCancel;
    });
    self->Report()->PrintOptions()->SetShowDialog(true);
  }
  void TearDown() override
  {
    Destroy(HooksHost);
    HooksHost = nullptr;
    vlxSetPrintDialogFunc(previousDialog);
  }

  // Shows the pages inside a host window; the embedded form.
  TvlxPreviewForm* Embed()
  {
    EXPECT_EQ(PrepareReport(HooksHost, 0), 1);
    EXPECT_NE(ShowPreparedReport(HooksHost, 0x4000001), -1);
    // Showing the first page is a page change.
    EXPECT_EQ(HooksLog.empty() ? 0 : HooksLog.back().first, self->Callback() ? 21 : 0);
    HooksLog.clear();
    return dynamic_cast<TvlxPreviewForm*>(self->EmbeddedForm());
  }

  // Shows the pages in the report's own window (not modal); the window.
  TvlxPreviewForm* OwnWindow()
  {
    self->Report()->PreviewOptions()->SetModal(false);
    EXPECT_EQ(PrepareReport(HooksHost, 0), 1);
    EXPECT_EQ(ShowPreparedReport(HooksHost, 0), -1);
    return dynamic_cast<TvlxPreviewForm*>(self->Report()->PreviewForm());
  }

  // Whether a print started since the last call: the print dialog asked, or
  // the print was refused for want of a printer.
  bool PrintRan()
  {
    const int errors = self->Report()->Errors()->Count();
    const bool ran = printDialogs > 0 || errors > errorsSeen;
    printDialogs = 0;
    errorsSeen = errors;
    return ran;
  }

  bool PdfWritten()
  {
    const bool written = QFile::exists(pdfFile);
    QFile::remove(pdfFile);
    return written;
  }

  // The PDF and print buttons of the form run their own actions.
  void ExpectPdfAndPrintRun(TvlxPreviewForm* Form)
  {
    Form->PdfB()->Click();
    EXPECT_TRUE(PdfWritten());
    Form->PrintB()->Click();
    EXPECT_TRUE(PrintRan());
  }

  QTemporaryDir dir;
  THarbourVL* self = nullptr;
  TvlxPDFExport* pdf = nullptr;
  QString pdfFile;
  TvlxPrintDialogFunc previousDialog;
  int printDialogs = 0;
  int errorsSeen = 0;
};

using HooksEvents = std::vector<std::pair<int, int>>;

TEST_F(PreviewHooks, EmbeddedFormIsMadeWithTheInstanceWithTheHostsButtons)
{
  auto* form = dynamic_cast<TvlxPreviewForm*>(self->EmbeddedForm());
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->Visible());
  for (TControl* shown :
       std::initializer_list<TControl*>{form->ToolBar(), form->StatusBar(), form->PrintB(), form->ExportB(),
                                        form->FindB(), form->PageSettingsB(), form->PdfB()})
    EXPECT_TRUE(shown->Visible());
  for (TControl* hidden : std::initializer_list<TControl*>{form->OpenB(), form->SaveB(), form->DesignerB(),
                                                           form->EmailB(), form->OutlineB(), form->ThumbB(),
                                                           form->FullScreenBtn(), form->CancelB()})
    EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(form->ZoomCB()->ItemIndex(), 4);
  // Only shown, not applied.
  EXPECT_EQ(form->PreviewControl()->Zoom(), 1.0);
  EXPECT_EQ(form->PreviewControl()->Report, nullptr);
}

TEST_F(PreviewHooks, EmbeddedButtonsAskTheHostFirst)
{
  TvlxPreviewForm* form = Embed();
  ASSERT_NE(form, nullptr);

  // A cargo of 1: the host has handled it, nothing else happens.
  Answers = {{19, 1}, {20, 1}, {18, 1}};
  form->PdfB()->Click();
  form->PrintB()->Click();
  form->EmailB()->Click();
  EXPECT_EQ(HooksLog, (HooksEvents{{20, 0}, {19, 0}, {18, 0}}));
  EXPECT_FALSE(PdfWritten());
  EXPECT_FALSE(PrintRan());

  // The cargo left at 0: the button's own action runs.
  HooksLog.clear();
  Answers.clear();
  ExpectPdfAndPrintRun(form);
  EXPECT_EQ(HooksLog, (HooksEvents{{20, 0}, {19, 0}}));

  // Any value other than 0 counts as handled.
  HooksLog.clear();
  Answers = {{20, 5}};
  form->PdfB()->Click();
  EXPECT_FALSE(PdfWritten());
}

TEST_F(PreviewHooks, EmbeddedMenusFollowTheButtons)
{
  TvlxPreviewForm* form = Embed();
  ASSERT_NE(form, nullptr);

  // The export menu's item of this instance's PDF export is the PDF event;
  // the other items export without asking.
  TMenuItem* pdfItem = nullptr;
  TMenuItem* textItem = nullptr;
  TMenuItem* exportMenu = form->ExportPopup()->Items();
  for (int i = 0; i < exportMenu->Count(); ++i) {
    const auto filters = form->ExportFilters();
    if (filters[size_t(i)] == self->Filter(0)) pdfItem = exportMenu->Items(i);
    if (filters[size_t(i)] == self->Filter(10)) textItem = exportMenu->Items(i);
  }
  ASSERT_NE(pdfItem, nullptr);
  ASSERT_NE(textItem, nullptr);
  Answers = {{20, 1}};
  pdfItem->Click();
  EXPECT_EQ(HooksLog, (HooksEvents{{20, 0}}));
  EXPECT_FALSE(PdfWritten());
  Answers.clear();
  pdfItem->Click();
  EXPECT_TRUE(PdfWritten());
  HooksLog.clear();
  auto* text = self->Filter(10);
  text->SetShowDialog(false);
  text->SetFileName(dir.filePath("out.txt"));
  textItem->Click();
  EXPECT_TRUE(HooksLog.empty());
  EXPECT_TRUE(QFile::exists(dir.filePath("out.txt")));

  // The right-click menu: the print item and the PDF item among the copies
  // of the export menu.
  TMenuItem* printItem = nullptr;
  TMenuItem* pdfCopy = nullptr;
  TMenuItem* right = form->RightMenu()->Items();
  for (int i = 0; i < right->Count(); ++i) {
    TMenuItem* item = right->Items(i);
    if (item->Caption() == form->PrintB()->Hint()) printItem = item;
    for (int k = 0; k < item->Count(); ++k)
      if (item->Items(k)->Caption() == pdfItem->Caption()) pdfCopy = item->Items(k);
  }
  ASSERT_NE(printItem, nullptr);
  ASSERT_NE(pdfCopy, nullptr);
  EXPECT_TRUE(printItem->Enabled());
  HooksLog.clear();
  Answers = {{19, 1}, {20, 1}};
  printItem->Click();
  pdfCopy->Click();
  EXPECT_EQ(HooksLog, (HooksEvents{{19, 0}, {20, 0}}));
  EXPECT_FALSE(PrintRan());
  EXPECT_FALSE(PdfWritten());
  Answers.clear();
  printItem->Click();
  EXPECT_TRUE(PrintRan());
  pdfCopy->Click();
  EXPECT_TRUE(PdfWritten());
}

TEST_F(PreviewHooks, EmbeddedPageChangeAlwaysMovesTheCounter)
{
  TvlxPreviewForm* form = Embed();
  ASSERT_NE(form, nullptr);
  HooksLog.clear();
  SetCargoC(HooksHost, "kept");
  Answers = {{21, 1}};
  form->NextB()->Click();
  EXPECT_EQ(HooksLog, (HooksEvents{{21, 2}}));
  EXPECT_EQ(form->PageE()->Text(), QStringLiteral("2"));
  form->LastB()->Click();
  EXPECT_EQ(HooksLog, (HooksEvents{{21, 2}, {21, 3}}));
  EXPECT_EQ(form->PageE()->Text(), QStringLiteral("3"));
}

TEST_F(PreviewHooks, EmbeddedPageChangeLeavesTheCargo)
{
  TvlxPreviewForm* form = Embed();
  ASSERT_NE(form, nullptr);
  SetCargoC(HooksHost, "kept");
  form->PreviewControl()->SetPageNo(3);
  ASSERT_EQ(GetCargoC(HooksHost, nullptr), 4);
  std::string text(5, '\0');
  GetCargoC(HooksHost, text.data());
  EXPECT_STREQ(text.c_str(), "kept");
}

TEST_F(PreviewHooks, OwnWindowAsksTheHostAndItsPageCounterFollowsTheCargo)
{
  TvlxPreviewForm* form = OwnWindow();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form, self->EmbeddedForm());
  // Without an icon from the host the window shows the library's own.
  ASSERT_FALSE(QImage(QStringLiteral(":/images/aaa.png")).isNull());
  EXPECT_EQ(form->Widget()->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
            QImage(QStringLiteral(":/images/aaa.png")).convertToFormat(QImage::Format_ARGB32));
  HooksLog.clear();

  Answers = {{20, 1}, {19, 1}, {21, 1}};
  form->PdfB()->Click();
  form->PrintB()->Click();
  form->PreviewControl()->SetPageNo(2);
  EXPECT_EQ(HooksLog, (HooksEvents{{20, 0}, {19, 0}, {21, 2}}));
  EXPECT_FALSE(PdfWritten());
  EXPECT_FALSE(PrintRan());
  // The host took the page change: the window's counter stays.
  EXPECT_EQ(form->PageE()->Text(), QStringLiteral("1"));

  HooksLog.clear();
  Answers.clear();
  ExpectPdfAndPrintRun(form);
  form->PreviewControl()->SetPageNo(3);
  EXPECT_EQ(form->PageE()->Text(), QStringLiteral("3"));
  EXPECT_EQ(HooksLog, (HooksEvents{{20, 0}, {19, 0}, {21, 3}}));

  // DoExport exports from the visible window: the PDF export's current-page
  // option takes the page it shows.
  pdf->CurPage = true;
  EXPECT_EQ(DoExport(HooksHost, "PdfExport"), 1);
  EXPECT_TRUE(PdfWritten());
  EXPECT_EQ(pdf->PageNumbers, QStringLiteral("3"));
  form->Close();
}

TEST_F(PreviewHooks, OwnWindowExportsThroughThisInstancesFilterWhenAnotherCameLater)
{
  // A second instance registers its filters after this one's: a window
  // opened now would find the second instance's PDF export last.
  VlInstance* other = Init(nullptr, 34, 1);
  auto* otherPdf = static_cast<TvlxPDFExport*>(reinterpret_cast<THarbourVL*>(other)->Filter(0));
  otherPdf->SetShowDialog(false);
  otherPdf->SetFileName(dir.filePath("other.pdf"));
  TvlxPreviewForm* form = OwnWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->PDFExport(), otherPdf);
  form->PdfB()->Click();
  EXPECT_TRUE(PdfWritten());
  EXPECT_FALSE(QFile::exists(dir.filePath("other.pdf")));
  form->Close();
  Destroy(other);
}

TEST_F(PreviewHooks, DestroyWithTheOwnWindowStillOpen)
{
  TvlxPreviewForm* form = OwnWindow();
  ASSERT_NE(form, nullptr);
  form->PreviewControl()->SetPageNo(2);
  // The instance goes with the window open and with pages in the embedded
  // form too; neither calls back into what is gone.
  EXPECT_NE(ShowPreview(HooksHost, 0x4000001), 0);
  EXPECT_EQ(self->Report()->PreviewForm(), form);
  Destroy(HooksHost);
  HooksHost = Init(PreviewHost, 31, 1);
}

TEST_F(PreviewHooks, DestroyAfterShowingTheOwnWindowTwice)
{
  TvlxPreviewForm* form = OwnWindow();
  ASSERT_NE(form, nullptr);
  QPointer<QWidget> window(form->Widget());
  // Shown again: the same window shows the pages.
  EXPECT_EQ(ShowPreparedReport(HooksHost, 0), -1);
  EXPECT_EQ(self->Report()->PreviewForm(), form);
  Destroy(HooksHost);
  // The window went with the instance: nothing is left to click.
  EXPECT_TRUE(window.isNull());
  HooksHost = Init(PreviewHost, 31, 1);
}

TEST_F(PreviewHooks, WithoutACallbackEveryCommandRunsAsBefore)
{
  Destroy(HooksHost);
  HooksHost = Init(nullptr, 32, 1);
  self = reinterpret_cast<THarbourVL*>(HooksHost);
  pdf = static_cast<TvlxPDFExport*>(self->Filter(0));
  pdf->SetShowDialog(false);
  pdf->SetShowProgress(false);
  pdf->SetFileName(pdfFile);
  ASSERT_EQ(LoadFromString(HooksHost, ThreePages), 1);
  TvlxPreviewForm* form = Embed();
  ASSERT_NE(form, nullptr);
  form->PdfB()->Click();
  EXPECT_TRUE(PdfWritten());
  form->NextB()->Click();
  EXPECT_EQ(form->PageE()->Text(), QStringLiteral("2"));
}

TEST_F(PreviewHooks, DoExportUsesTheEmbeddedPreviewWhileItIsVisible)
{
  TvlxPreviewForm* form = Embed();
  ASSERT_NE(form, nullptr);
  form->PreviewControl()->SetPageNo(2);
  pdf->CurPage = true;
  EXPECT_EQ(DoExport(HooksHost, "PDFEXPORT"), 1);
  EXPECT_TRUE(PdfWritten());
  EXPECT_EQ(pdf->PageNumbers, QStringLiteral("2"));
  // Hidden again: the report exports every page.
  form->Hide();
  pdf->CurPage = false;
  pdf->PageNumbers.clear();
  EXPECT_EQ(DoExport(HooksHost, "PDFEXPORT"), 1);
  EXPECT_TRUE(PdfWritten());
}

}  // namespace

namespace {

// One PREVIEWFORM call: the expression, the number it leaves in the cargo.
struct FormCall {
  const char* Expression;
  int Cargo;
};

int CalcNumber(const char* Expression)
{
  EXPECT_EQ(Calc(HooksHost, Expression), 1) << Expression;
  EXPECT_EQ(GetCargoBasicType(HooksHost), 1) << Expression;
  return GetCargoNI(HooksHost);
}

TEST_F(PreviewHooks, PreviewFormMethodsDriveTheEmbeddedForm)
{
  TvlxPreviewForm* form = Embed();
  ASSERT_NE(form, nullptr);
  TvlxPreview* preview = form->PreviewControl();

  // Showing and hiding: each method leaves its argument.
  const struct {
    const char* Method;
    std::vector<TControl*> Controls;
  } shown[] = {
      {"TOOLBAR", {form->ToolBar()}},
      {"STATUSBAR", {form->StatusBar()}},
      {"PREVIEWCLOSE", {form->CancelB()}},
      {"OPEN", {form->OpenB()}},
      {"SAVE", {form->SaveB()}},
      {"PRINT", {form->PrintB()}},
      {"EXPORT", {form->ExportB()}},
      {"FIND", {form->FindB()}},
      {"PAGE", {form->PageSettingsB()}},
      {"EDIT", {form->DesignerB()}},
      {"NAV",
       {form->FirstB(), form->PriorB(), form->NextB(), form->LastB(), form->Sep4(), form->Sep5(),
        form->PageE()}},
      {"ZOOM", {form->ZoomCB(), form->ZoomMinusB(), form->ZoomPlusB()}},
      {"EMAIL", {form->EmailB()}},
      {"PDF", {form->PdfB()}},
      {"OUTLINE", {form->OutlineB()}},
      {"THUMB", {form->ThumbB()}},
  };
  for (const auto& row : shown) {
    for (int argument : {0, -1}) {
      const std::string text =
          std::string("PREVIEWFORM.") + row.Method + "(" + std::to_string(argument) + ")";
      EXPECT_EQ(CalcNumber(text.c_str()), argument) << text;
      for (TControl* c : row.Controls)
        EXPECT_EQ(c->Visible(), argument == -1) << text;
    }
  }
  // Hiding the zoom hides its separators too; showing it brings back the
  // zoom box's panel but not the separators.
  CalcNumber("PREVIEWFORM.ZOOM(0)");
  for (TControl* c : std::initializer_list<TControl*>{form->Sep1(), form->Sep2(), form->Sep3()})
    EXPECT_FALSE(c->Visible());
  CalcNumber("PREVIEWFORM.ZOOM(-1)");
  EXPECT_TRUE(form->Sep3()->Visible());
  EXPECT_FALSE(form->Sep1()->Visible());

  // Navigation, zoom and panels.
  const FormCall calls[] = {
      {"PREVIEWFORM.NAV(-3)", 3},     {"PREVIEWFORM.NAV(-2)", 1},      {"PREVIEWFORM.NAV(105)", 3},
      {"PREVIEWFORM.NAV(102)", 2},    {"previewform.nav(-2)", 2},      {"PREVIEWFORM.NAV(3)", 3},
      {"PREVIEWFORM.NAV(-2)", 3},     {"PREVIEWFORM.NAV(2)", 2},       {"PREVIEWFORM.NAV(1)", 1},
      {"PREVIEWFORM.NAV(4)", 4},      {"PREVIEWFORM.NAV(-2)", 3},      {"PREVIEWFORM.ZOOM(100)", 125},
      {"PREVIEWFORM.ZOOM(100)", 150}, {"PREVIEWFORM.ZOOM(-100)", 125}, {"PREVIEWFORM.ZOOM(2)", 2},
      {"PREVIEWFORM.ZOOM(100)", 75},  {"PREVIEWFORM.ZOOM(40)", 40},    {"PREVIEWFORM.ZOOM(-100)", 50},
  };
  for (const FormCall& call : calls)
    EXPECT_EQ(CalcNumber(call.Expression), call.Cargo) << call.Expression;

  // FIND(-3) repeats the last search: "t" is on pages 2 and 3.
  preview->SetPageNo(1);
  ASSERT_TRUE(preview->FindText(QStringLiteral("t"), true, false));
  EXPECT_EQ(preview->PageNo(), 2);
  EXPECT_EQ(CalcNumber("PREVIEWFORM.FIND(-3)"), -3);
  EXPECT_EQ(preview->PageNo(), 3);

  EXPECT_FALSE(preview->OutlineVisible());
  EXPECT_EQ(CalcNumber("PREVIEWFORM.OUTLINE(-2)"), -2);
  EXPECT_TRUE(preview->OutlineVisible());
  EXPECT_TRUE(form->OutlineB()->Down());
  CalcNumber("PREVIEWFORM.OUTLINE(-2)");
  EXPECT_FALSE(preview->OutlineVisible());
  EXPECT_FALSE(form->OutlineB()->Down());
  CalcNumber("PREVIEWFORM.THUMB(-2)");
  EXPECT_TRUE(preview->ThumbnailVisible());
  EXPECT_TRUE(form->ThumbB()->Down());

  // The host's commands: -2 is the event, which the host may take over.
  HooksLog.clear();
  Answers = {{18, 1}, {19, 1}, {20, 1}};
  EXPECT_EQ(CalcNumber("PREVIEWFORM.PRINT(-2)"), -2);
  EXPECT_EQ(CalcNumber("PREVIEWFORM.EMAIL(-2)"), -2);
  EXPECT_EQ(CalcNumber("PREVIEWFORM.PDF(-2)"), -2);
  EXPECT_EQ(HooksLog, (HooksEvents{{19, 0}, {18, 0}, {20, 0}}));
  EXPECT_FALSE(PdfWritten());
  EXPECT_FALSE(PrintRan());
  Answers.clear();
  CalcNumber("PREVIEWFORM.PDF(-2)");
  EXPECT_TRUE(PdfWritten());

  // Exports by number: 1 is the PDF export, 10 the plain text one, 11 the
  // e-mail export (through MAPI here, which Linux lacks: an error listed).
  HooksLog.clear();
  EXPECT_EQ(CalcNumber("PREVIEWFORM.EXPORT(1)"), 1);
  EXPECT_TRUE(PdfWritten());
  auto* text = self->Filter(10);
  text->SetShowDialog(false);
  text->SetFileName(dir.filePath("numbered.txt"));
  EXPECT_EQ(CalcNumber("PREVIEWFORM.EXPORT(10)"), 10);
  EXPECT_TRUE(QFile::exists(dir.filePath("numbered.txt")));
  auto* mail = static_cast<TvlxMailExport*>(self->Filter(11));
  mail->SetShowDialog(false);
  mail->SetUseMAPI(true);
  EXPECT_EQ(CalcNumber("PREVIEWFORM.EXPORT(11)"), 11);
  std::string errors(size_t(GetErrors(HooksHost, nullptr)), '\0');
  GetErrors(HooksHost, errors.data());
  EXPECT_NE(errors.find("MAPI access denied"), std::string::npos) << errors;
  EXPECT_TRUE(HooksLog.empty());
}

}  // namespace

namespace {

// What a designer window saw of its host events.
struct DesignerSeen {
  bool HasSave = false, HasLoad = false;
  bool SaveResult = false, SaveAsResult = false, LoadResult = false;
};
DesignerSeen Seen;

// A designer window that, shown modally, saves (plainly and under a new
// name) and opens through the host events of its report's settings.
class FakeDesigner : public TvlxCustomDesigner {
 public:
  FakeDesigner(TComponent* AOwner, TvlxReport* AReport) : TvlxCustomDesigner(AOwner, AReport, false) {}
  int ShowModal() override
  {
    TvlxCustomDesignerSettings* settings = vlxDesignerSettingsFor(Report());
    Seen = DesignerSeen();
    if (!settings) return mrCancel;
    Seen.HasSave = bool(settings->OnSaveReport);
    Seen.HasLoad = bool(settings->OnLoadReport);
    if (Seen.HasSave) {
      Seen.SaveResult = settings->OnSaveReport(Report(), false);
      Seen.SaveAsResult = settings->OnSaveReport(Report(), true);
    }
    if (Seen.HasLoad) Seen.LoadResult = settings->OnLoadReport(Report());
    return mrOk;
  }
};

// The designer events the host saw: event, parameter, cargo kind, cargo
// as a logical.
struct DesignerEvent {
  int Event, Param, Kind, Logical;
  bool operator==(const DesignerEvent&) const = default;
};
std::vector<DesignerEvent> DesignerLog;
int DesignerAnswer = 0;

int32_t DesignerHost(int32_t, int32_t event, int32_t param)
{
  if (event != 23 && event != 24) return 0;
  DesignerLog.push_back({event, param, GetCargoBasicType(HooksHost), GetCargoL(HooksHost)});
  return DesignerAnswer;
}

TEST(HostDesigner, SaveAndOpenGoToTheHostOnlyWhenDesignReportAsks)
{
  // After Init: the library's start-up registers the real designer.
  HooksHost = Init(DesignerHost, 33, 1);
  const auto previous = vlxSetDesignerFactory(
      [](TComponent* AOwner, TvlxReport* Report, bool) { return new FakeDesigner(AOwner, Report); });
  auto* self = reinterpret_cast<THarbourVL*>(HooksHost);
  ASSERT_NE(self->Designer(), nullptr);
  EXPECT_EQ(self->Designer()->Name(), QStringLiteral("vlxDesigner"));
  // Another settings component made later (by the host or another
  // instance) does not take this instance's designer over.
  TvlxCustomDesignerSettings other(nullptr);
  EXPECT_EQ(vlxDesignerSettingsFor(self->Report()), self->Designer());

  const struct {
    int Save, Load, Answer;
    std::vector<DesignerEvent> Events;
    bool HasSave, HasLoad, Result;
  } cases[] = {
      // The cargo is the save-as flag as a logical (kind 4, true reads -1).
      {1, 1, 1, {{23, 4, 4, 0}, {23, 4, 4, -1}, {24, 0, 4, -1}}, true, true, true},
      {1, 1, 0, {{23, 4, 4, 0}, {23, 4, 4, -1}, {24, 0, 4, -1}}, true, true, false},
      {1, 0, 7, {{23, 4, 4, 0}, {23, 4, 4, -1}}, true, false, true},
      {0, 1, 1, {{24, 0, 1, 0}}, false, true, true},
      {0, 0, 1, {}, false, false, false},
  };
  for (const auto& c : cases) {
    DesignerLog.clear();
    DesignerAnswer = c.Answer;
    SetCargoNI(HooksHost, 0);
    EXPECT_EQ(DesignReport(HooksHost, c.Save, c.Load), 1);
    EXPECT_EQ(DesignerLog, c.Events) << c.Save << c.Load << c.Answer;
    EXPECT_EQ(Seen.HasSave, c.HasSave);
    EXPECT_EQ(Seen.HasLoad, c.HasLoad);
    if (c.HasSave) {
      EXPECT_EQ(Seen.SaveResult, c.Result);
      EXPECT_EQ(Seen.SaveAsResult, c.Result);
    }
    if (c.HasLoad) {
      EXPECT_EQ(Seen.LoadResult, c.Result);
    }
  }
  Destroy(HooksHost);
  HooksHost = nullptr;
  vlxSetDesignerFactory(previous);
}

}  // namespace
