/*
 * Drives the preview window over prepared reports and checks what the user would see: visible
 * controls, zoom and page boxes, status bar, export menu and painted pixels. FormWindowed prepares
 * the report and creates the window; init() then connects the two and runs Init(), so options and
 * filters meant for that window must be in place before the call. Filters join a shared registry
 * by being constructed and leave it when destroyed, so their scope decides what a menu offers. One
 * test lets the report create its own window, to follow it through closing.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <set>

#include "PreviewTestSupport.h"
#include "export/vlxExportDotMatrix.h"
#include "platform/base/Exceptions.h"
#include "preview/vlxPreviewForm.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::PreparedReport;

namespace {

// Exports nothing; its description becomes the caption of its menu item with "..." added. It has
// no owner, so a test keeps it on the stack or frees it itself.
class TTestFilter : public TvlxCustomExportFilter {
  VELMORA_CLASS(TTestFilter, TvlxCustomExportFilter)

 public:
  explicit TTestFilter(const QString& Description)
      : TvlxCustomExportFilter(nullptr), FDescription(Description)
  {
  }
  QString GetDescription() override { return FDescription; }
  void ExportObject(TvlxComponent*) override {}

 private:
  QString FDescription;
};

// Named as the PDF filter is: the window recognises the quick-export
// filters by class name.
class TvlxPDFExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxPDFExport, TvlxCustomExportFilter)

 public:
  TvlxPDFExport() : TvlxCustomExportFilter(nullptr) {}
  QString GetDescription() override { return QStringLiteral("PDF file"); }
  void ExportObject(TvlxComponent*) override {}
};

// Leaves initialising the window to init(), so a test can still change the preview options first,
// as the button test does.
struct FormWindowed : PreparedReport {
  explicit FormWindowed(int pages = 3)
  {
    QStringList texts;
    for (int i = 1; i <= pages; ++i)
      texts << QStringLiteral("Velmora preview\r\nPage %1 of %2\r\nTotal %3").arg(i).arg(pages).arg(i * 100);
    run(texts);
    report->PreviewOptions()->SetMaximized(false);
    form = new TvlxPreviewForm(nullptr);
  }
  // Runs before the PreparedReport base is destroyed, so the window goes while the report it
  // points to still exists.
  ~FormWindowed() { form->Free(); }
  void init()
  {
    form->PreviewControl()->Report = report;
    form->PreviewControl()->PreviewPages = report->PreviewPages();
    form->Init();
  }
  TvlxPreviewForm* form;
};

// Gives the names of the controls that show. A control missing from this table goes unnoticed by
// the button test, so a new button has to be added here too.
std::set<QString> VisibleControls(TvlxPreviewForm* f)
{
  const std::pair<const char*, TControl*> controls[] = {
      {"PrintB", f->PrintB()},
      {"OpenB", f->OpenB()},
      {"SaveB", f->SaveB()},
      {"ExportB", f->ExportB()},
      {"PdfB", f->PdfB()},
      {"EmailB", f->EmailB()},
      {"FindB", f->FindB()},
      {"Sep1", f->Sep1()},
      {"ZoomPlusB", f->ZoomPlusB()},
      {"Sep3", f->Sep3()},
      {"ZoomMinusB", f->ZoomMinusB()},
      {"FullScreenBtn", f->FullScreenBtn()},
      {"Sep2", f->Sep2()},
      {"OutlineB", f->OutlineB()},
      {"ThumbB", f->ThumbB()},
      {"PageSettingsB", f->PageSettingsB()},
      {"DesignerB", f->DesignerB()},
      {"Sep5", f->Sep5()},
      {"FirstB", f->FirstB()},
      {"PriorB", f->PriorB()},
      {"Sep4", f->Sep4()},
      {"NextB", f->NextB()},
      {"LastB", f->LastB()},
      {"CancelB", f->CancelB()},
  };
  std::set<QString> visible;
  for (const auto& [name, control] : controls)
    if (control->Visible()) visible.insert(QString::fromLatin1(name));
  return visible;
}

std::set<QString> Names(std::initializer_list<const char*> names)
{
  std::set<QString> result;
  for (const char* n : names)
    result.insert(QString::fromLatin1(n));
  return result;
}

}  // namespace

TEST(PreviewForm, ButtonsGiveExactlyTheVisibleControls)
{
  // Registered through all the cases, so that pbExport has a filter to offer; without one ExportB
  // stays hidden, as the next test shows.
  TTestFilter csv(QStringLiteral("CSV file"));
  // CancelB shows unless pbNoClose is given, and the full-screen button comes with pbZoom unless
  // pbNoFullScreen is. Separators are checked too, since they come and go with the buttons around
  // them.
  struct Case {
    TvlxPreviewButtons buttons;
    bool pdf;
    std::set<QString> visible;
  } cases[] = {
      {TvlxPreviewButtons::FromInt(TvlxPreviewOptions::DefaultButtons), false,
       Names({"PrintB",    "OpenB",         "SaveB",      "ExportB",       "FindB",  "Sep1",
              "ZoomPlusB", "Sep3",          "ZoomMinusB", "FullScreenBtn", "Sep2",   "OutlineB",
              "ThumbB",    "PageSettingsB", "DesignerB",  "Sep5",          "FirstB", "PriorB",
              "Sep4",      "NextB",         "LastB",      "CancelB"})},
      {{pbPrint}, false, Names({"PrintB", "CancelB"})},
      {{pbZoom, pbNoFullScreen, pbNoClose}, false, Names({"Sep1", "ZoomPlusB", "Sep3", "ZoomMinusB"})},
      {{pbEdit, pbNavigator},
       false,
       Names({"Sep2", "DesignerB", "Sep5", "FirstB", "PriorB", "Sep4", "NextB", "LastB", "CancelB"})},
      {{pbPageSetup, pbLoad, pbSave, pbFind, pbOutline},
       false,
       Names({"OpenB", "SaveB", "FindB", "Sep2", "OutlineB", "ThumbB", "PageSettingsB", "CancelB"})},
      // Quick export shows the PDF button only with a PDF filter registered.
      {{pbExport, pbExportQuick}, false, Names({"ExportB", "CancelB"})},
      {{pbExport, pbExportQuick}, true, Names({"ExportB", "PdfB", "CancelB"})},
      {{pbExport}, true, Names({"ExportB", "CancelB"})},
  };
  for (const Case& c : cases) {
    // Declared before the window, so it is registered when init() runs and outlives the window. It
    // ends with the pass and cannot affect the next case.
    std::unique_ptr<TvlxPDFExport> pdf(c.pdf ? new TvlxPDFExport : nullptr);
    FormWindowed w;
    w.report->PreviewOptions()->SetButtons(c.buttons);
    w.init();
    EXPECT_EQ(VisibleControls(w.form), c.visible) << c.buttons.ToInt();
  }
}

TEST(PreviewForm, OnlyADotMatrixFilterGivesNoExportButton)
{
  {
    // The dot-matrix filter is left out of the window's list, and an empty list hides the button.
    TvlxDotMatrixExport dmp(nullptr);
    FormWindowed w;
    w.init();
    EXPECT_FALSE(w.form->ExportB()->Visible());
    EXPECT_TRUE(w.form->ExportFilters().empty());
  }
  TvlxDotMatrixExport dmp(nullptr);
  TTestFilter csv(QStringLiteral("CSV file"));
  FormWindowed w;
  w.init();
  EXPECT_TRUE(w.form->ExportB()->Visible());
  ASSERT_EQ(w.form->ExportPopup()->Items()->Count(), 1);
  EXPECT_EQ(w.form->ExportPopup()->Items()->Items(0)->Caption(), QStringLiteral("CSV file..."));
}

TEST(PreviewForm, ZoomBoxTexts)
{
  FormWindowed w;
  w.init();
  TvlxPreview* preview = w.form->PreviewControl();
  // The cases share one window, so each starts from the zoom the previous one set. The percent
  // sign and the space before it are optional; "12,5" lies below the smallest zoom and gives 0.25.
  struct Case {
    const char* text;
    Extended zoom;
  } cases[] = {{"150 %", 1.5}, {"75", 0.75}, {"200%", 2}, {"12,5", 0.25}, {"", 0.25}};
  for (const Case& c : cases) {
    w.form->ZoomCB()->SetText(QString::fromUtf8(c.text));
    w.form->ApplyZoomText();
    EXPECT_DOUBLE_EQ(preview->Zoom(), c.zoom) << c.text;
  }
  // The box is rewritten from the zoom in force, so the empty text has become "25%".
  EXPECT_EQ(w.form->ZoomCB()->Text(), QStringLiteral("25%"));
  // Items 6 and 7 choose a zoom mode, not a number; an entry inserted ahead of them would shift
  // these indexes.
  w.form->ZoomCB()->SetItemIndex(6);
  w.form->ApplyZoomText();
  EXPECT_EQ(preview->ZoomMode(), zmPageWidth);
  w.form->ZoomCB()->SetItemIndex(7);
  w.form->ApplyZoomText();
  EXPECT_EQ(preview->ZoomMode(), zmWholePage);
  w.form->ZoomCB()->SetText(QStringLiteral("abc"));
  EXPECT_THROW(w.form->ApplyZoomText(), EConvertError);
  // The buttons step by a quarter, the preview keeps the floor.
  preview->SetZoom(1);
  w.form->ZoomPlusBClick(nullptr);
  EXPECT_DOUBLE_EQ(preview->Zoom(), 1.25);
  // 0.4 - 0.25 would be 0.15, below the floor.
  preview->SetZoom(0.4);
  w.form->ZoomMinusBClick(nullptr);
  EXPECT_DOUBLE_EQ(preview->Zoom(), 0.25);
}

TEST(PreviewForm, StatusBarAndPageNumber)
{
  FormWindowed w;
  w.init();
  // Moving the preview updates both the status bar and the page box; ApplyPageText() below goes
  // the other way, from box to preview.
  w.form->PreviewControl()->SetPageNo(2);
  EXPECT_EQ(w.form->StatusBar()->Panels(0)->Text(), QStringLiteral("Page 2 of 3"));
  EXPECT_EQ(w.form->PageE()->Text(), QStringLiteral("2"));
  w.form->PageE()->SetText(QStringLiteral("3"));
  w.form->ApplyPageText();
  EXPECT_EQ(w.form->StatusBar()->Panels(0)->Text(), QStringLiteral("Page 3 of 3"));
  w.form->FirstBClick(nullptr);
  EXPECT_EQ(w.form->PageE()->Text(), QStringLiteral("1"));
  w.form->SetMessageText(QStringLiteral("Working"), false);
  EXPECT_EQ(w.form->StatusBar()->Panels(1)->Text(), QStringLiteral("Working"));
  w.form->SetMessageText(QStringLiteral("a hint"), true);
  EXPECT_EQ(w.form->StatusBar()->Panels(2)->Text(), QStringLiteral("a hint"));
  // Panels 1 and 2 share the width beside panel 0.
  EXPECT_EQ(w.form->StatusBar()->Panels(1)->Width(), w.form->StatusBar()->Panels(2)->Width());
  // Commands are enabled with pages and no preparation running.
  EXPECT_TRUE(w.form->PrintB()->Enabled());
  EXPECT_FALSE(w.form->ExpandMI()->Visible());
}

// Each window's export menu holds its own filter objects: a filter that goes
// leaves only its own item, and the others still export through the filter
// they named, whatever the registry indexes became.
TEST(PreviewForm, ExportMenuHoldsFilterObjects)
{
  // On the heap because it must go in mid-test, while b and c live to the end.
  auto* a = new TTestFilter(QStringLiteral("A"));
  TTestFilter b(QStringLiteral("B")), c(QStringLiteral("C"));
  FormWindowed w1;
  w1.init();
  ASSERT_EQ(w1.form->ExportFilters().size(), 3u);
  a->Free();
  std::vector<TvlxCustomExportFilter*> expected{&b, &c};
  EXPECT_EQ(w1.form->ExportFilters(), expected);
  // Registered after w1 was initialised, so only w2 lists it.
  TTestFilter d(QStringLiteral("D"));
  FormWindowed w2;
  w2.init();
  std::vector<TvlxCustomExportFilter*> second{&b, &c, &d};
  EXPECT_EQ(w2.form->ExportFilters(), second);
  EXPECT_EQ(w1.form->ExportFilters(), expected);

  // Replaces the page store and only notes the filter it was handed, so clicking an item writes no
  // file.
  struct Recording : TvlxPreviewPages {
    using TvlxPreviewPages::TvlxPreviewPages;
    bool Export(TComponent* Filter) override
    {
      exported = Filter;
      return true;
    }
    TComponent* exported = nullptr;
  } recording(w1.report);
  TvlxCustomPreviewPages* own = w1.form->PreviewControl()->PreviewPages;
  w1.form->PreviewControl()->PreviewPages = &recording;
  TMenuItem* items = w1.form->ExportPopup()->Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Caption() == QStringLiteral("C...")) items->Items(i)->Click();
  // C had index 2 when this menu was built; with A gone and D added, index 2 is now D. Only an
  // item that holds the object itself still reaches C.
  EXPECT_EQ(recording.exported, &c);
  // recording is destroyed before w1, so the window must have its own pages back or it would keep
  // a dangling pointer.
  w1.form->PreviewControl()->PreviewPages = own;
}

// A non-modal preview that frees itself when closed: the report forgets it.
TEST(PreviewForm, SelfFreeingWindowIsForgottenByTheReport)
{
  // Not a FormWindowed, whose destructor would free the window a second time.
  PreparedReport p;
  p.run({QStringLiteral("one")});
  p.report->PreviewOptions()->SetModal(false);
  p.report->PreviewOptions()->SetMaximized(false);
  p.report->ShowPreparedReport();
  TvlxCustomPreviewForm* form = p.report->PreviewForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(p.report->Preview(), form->Preview());
  form->Close();
  Application()->ProcessMessages();
  // Outside a running event loop Qt does not carry out deferred deletions while processing events,
  // so they are sent by hand. From here on form is dangling, and only the report may be asked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(p.report->PreviewForm(), nullptr);
  EXPECT_EQ(p.report->Preview(), nullptr);
  // Progress and messages after the window went touch nothing freed.
  p.report->SetProgressMessage(QStringLiteral("still here"));
  p.report->InternalOnProgressStart(ptRunning);
  p.report->InternalOnProgressStop(ptRunning);
}

// Pictures of the window for a reviewer to look at: a three-page report at
// 100 % and at page width (build folder, artefacts/).
TEST(PreviewForm, Screenshots)
{
  FormWindowed w;
  w.memo->Font()->SetSize(14);
  w.init();
  w.form->Show();
  Application()->ProcessMessages();
  // QImage::save() does not create folders, so a missing one would make the save below fail.
  QDir().mkpath(QStringLiteral("artefacts"));
  struct Shot {
    const char* file;
    TvlxZoomMode mode;
  } shots[] = {{"preview_100.png", zmDefault}, {"preview_page_width.png", zmPageWidth}};
  for (const Shot& shot : shots) {
    if (shot.mode == zmDefault)
      w.form->PreviewControl()->SetZoom(1);
    else
      w.form->PreviewControl()->SetZoomMode(shot.mode);
    w.form->PreviewControl()->SetPageNo(1);
    Application()->ProcessMessages();
    const QImage image = w.form->Widget()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), w.form->Widget()->width());
    const QString path =
        QDir::current().filePath(QStringLiteral("artefacts/") + QString::fromLatin1(shot.file));
    ASSERT_TRUE(image.save(path, "PNG"));
    // The workspace shows the grey background and the white page.
    TvlxPreviewWorkspace* ws = w.form->PreviewControl()->Workspace();
    // The image starts at the window's corner and the workspace lies somewhere inside it.
    // Subtracting the two screen origins gives the workspace's offset within the image.
    const TPoint origin = ws->ClientToScreen(TPoint{0, 0});
    const TPoint formOrigin = w.form->ClientToScreen(TPoint{0, 0});
    const TRect page = ws->ScreenPageBounds(0);
    const int x = origin.X - formOrigin.X, y = origin.Y - formOrigin.Y;
    // Three pixels from the workspace's left edge is still beside the page; five pixels inside the
    // page's corner falls in its blank margin.
    EXPECT_EQ(QColor(image.pixel(x + 3, y + page.Top + 40)), QColor(0x80, 0x80, 0x80)) << shot.file;
    EXPECT_EQ(QColor(image.pixel(x + page.Left + 5, y + page.Top + 5)), QColor(Qt::white)) << shot.file;
    if (test::haveTool(QStringLiteral("identify"))) {
      const auto info = test::runTool(QStringLiteral("identify"),
                                      {QStringLiteral("-format"), QStringLiteral("%w %h"), path});
      EXPECT_EQ(QString::fromUtf8(info.out), QStringLiteral("%1 %2").arg(image.width()).arg(image.height()));
    }
  }
  // At page width the page fills the workspace less the scroll bar and margins.
  TvlxPreviewWorkspace* ws = w.form->PreviewControl()->Workspace();
  // Relies on the page-width shot being the last in the list, as its mode is still in force here.
  EXPECT_NEAR(ws->ScreenPageBounds(0).Width(), ws->Width() - ws->ScrollBarSize() - 26, 1);
}
