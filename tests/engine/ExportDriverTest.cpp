// The export driver of the prepared pages, seen by a filter that records
// every call it gets; and the preview's mouse over a page (links, hints,
// drill-down).
#include <gtest/gtest.h>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "core/vlxView.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "engine/vlxPrintExport.h"
#include "support/ScriptedUI.h"

using namespace velmora;

namespace {

// Short names of what reaches the filter.
QString tag(TvlxComponent* obj)
{
  static const std::pair<const char*, const char*> names[] = {
      {"_pagebackground", "bg"}, {"PageHeader1", "PH"}, {"HeaderMemo", "h"}, {"MasterData1", "MD"},
      {"DataMemo", "m"},         {"PageFooter1", "PF"}, {"FooterMemo", "f"}, {"Free", "free"}};
  for (const auto& [name, short_] : names)
    if (obj->Name() == QLatin1String(name)) return QString::fromLatin1(short_);
  return obj->Name();
}

class RecordingFilter : public TvlxCustomExportFilter {
 public:
  RecordingFilter() : TvlxCustomExportFilter(TNoRegisterTag{}) { SetShowDialog(false); }

  TModalResult ShowModal() override
  {
    Log << QStringLiteral("dialog");
    return DialogResult;
  }
  bool Start() override
  {
    Log << QStringLiteral("start");
    return StartResult;
  }
  void StartPage(TvlxComponent* Page, int Index) override
  {
    (void)Page;
    Log << QStringLiteral("[%1").arg(Index);
  }
  void ExportObject(TvlxComponent* Obj) override
  {
    Log << tag(Obj);
    if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(Obj)) {
      Texts << memo->Text().trimmed();
      MemoLefts << memo->AbsLeft();
    }
    if (Obj->Name() == QLatin1String("_pagebackground")) {
      auto* picture = static_cast<TvlxPictureView*>(Obj);
      Backgrounds << QStringLiteral("%1,%2 %3x%4 c%5")
                         .arg(Obj->Left())
                         .arg(Obj->Top())
                         .arg(Obj->Width())
                         .arg(Obj->Height())
                         .arg(picture->Color());
    }
    if (OnObject) OnObject(Obj);
  }
  void FinishPage(TvlxComponent*, int Index) override { Log << QStringLiteral("%1]").arg(Index); }
  void Finish() override { Log << QStringLiteral("finish"); }

  QString log() const { return Log.join(QLatin1Char(' ')); }

  QStringList Log, Texts, Backgrounds;
  QList<Extended> MemoLefts;
  TModalResult DialogResult = mrOk;
  bool StartResult = true;
  std::function<void(TvlxComponent*)> OnObject;
};

// A report of `count` pages, each with a page header, a data band and a page
// footer (a memo in each) and a free memo on the page, prepared into the
// store as the engine does.
struct Prepared {
  explicit Prepared(int count)
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    previous = vlxSetOutlineFactory([](TvlxCustomPreviewPages* p) { return new TvlxOutline(p); });
    report.EngineOptions()->SetNewSilentMode(simSilent);
    page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetLeftMargin(10);
    page->SetRightMargin(20);
    page->SetTopMargin(5);
    page->SetBottomMargin(5);
    page->SetColor(clYellow);
    header = band<TvlxPageHeader>("PageHeader1", 0, "HeaderMemo", "Header");
    data = band<TvlxMasterData>("MasterData1", 40, "DataMemo", "Row of [TOTALPAGES#]");
    footer = band<TvlxPageFooter>("PageFooter1", 900, "FooterMemo", "Footer");
    pages = std::make_unique<TvlxPreviewPages>(&report);
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (int i = 0; i < count; ++i) {
      pages->AddPage(page);
      pages->AddObject(header);
      dataMemo->SetText(QStringLiteral("Row %1 of [TOTALPAGES#]").arg(i + 1));
      pages->AddObject(data);
      pages->AddObject(footer);
      pages->AddAnchor(QStringLiteral("Anchor%1").arg(i + 1));
    }
    pages->ResetLogicalPageNumber();
    pages->Finish();
  }
  ~Prepared()
  {
    pages.reset();
    vlxSetOutlineFactory(previous);
  }

  template <class T>
  T* band(const char* name, int top, const char* memoName, const char* text)
  {
    auto* b = new T(page);
    b->SetName(QString::fromLatin1(name));
    b->SetBounds(0, top, 700, 30);
    auto* memo = new TvlxMemoView(b);
    memo->SetName(QString::fromLatin1(memoName));
    memo->SetBounds(10, 0, 200, 20);
    memo->SetText(QString::fromLatin1(text));
    if (std::string(memoName) == "DataMemo") dataMemo = memo;
    return b;
  }

  TvlxReport report;
  TvlxOutlineFactory previous;
  TvlxReportPage* page;
  TvlxMemoView* dataMemo = nullptr;
  TvlxBand *header, *data, *footer;
  std::unique_ptr<TvlxPreviewPages> pages;
};

// Host handlers bound as method pointers, writing what they saw.
struct Handlers {
  void Begin(TObject* Sender)
  {
    Events << QStringLiteral("begin %1").arg(Sender == Expected);
    if (Sender == Expected) static_cast<RecordingFilter*>(Sender)->Log << QStringLiteral("begin");
  }
  void Print(TObject*) { Events << QStringLiteral("print"); }
  void After(TObject*) { Events << QStringLiteral("after"); }
  QStringList Events;
  TObject* Expected = nullptr;
};

// The calls one page gives with every option off.
QString fullPage(int index)
{
  return QStringLiteral("[%1 bg PH h MD m PF f %1]").arg(index);
}

}  // namespace

TEST(ExportDriver, CallSequenceOverOptionsAndPageRanges)
{
  struct Case {
    const char* PageNumbers;
    bool DataOnly, Suppress;
    QString Expected;
  };
  const QString all = fullPage(0) + ' ' + fullPage(1) + ' ' + fullPage(2);
  const Case cases[] = {
      {"", false, false, all},
      {"2", false, false, fullPage(1)},
      {"3,1", false, false, fullPage(0) + ' ' + fullPage(2)},  // always in page order
      {"2-", false, false, fullPage(1) + ' ' + fullPage(2)},
      {"3,7", false, false, fullPage(2)},  // a page beyond the report is skipped
      {"", true, false, QStringLiteral("[0 m 0] [1 m 1] [2 m 2]")},
      {"", false, true, QStringLiteral("[0 bg PH h MD m 0] [1 bg MD m 1] [2 bg MD m PF f 2]")},
      {"2", false, true, QStringLiteral("[1 bg MD m 1]")},
      {"1,3", true, true, QStringLiteral("[0 m 0] [2 m 2]")},
  };
  Prepared p(3);
  for (const Case& c : cases) {
    RecordingFilter filter;
    filter.PageNumbers = QString::fromLatin1(c.PageNumbers);
    filter.SetDataOnly(c.DataOnly);
    filter.SuppressPageHeadersFooters = c.Suppress;
    Handlers handlers;
    handlers.Expected = &filter;
    filter.SetOnBeginExport(TNotifyEvent(&handlers, &Handlers::Begin));
    EXPECT_TRUE(p.pages->Export(&filter));
    const QString expected = QStringLiteral("begin start ") +
                             (c.Expected.isEmpty() ? QString() : c.Expected + ' ') + QStringLiteral("finish");
    EXPECT_EQ(filter.log(), expected) << c.PageNumbers << ' ' << c.DataOnly << ' ' << c.Suppress;
    EXPECT_EQ(handlers.Events, QStringList({"begin 1"}));
    EXPECT_EQ(filter.Report, &p.report);
    EXPECT_GT(filter.CreationTime(), 0);
    EXPECT_EQ(p.pages->CopyNo, 0);
  }
  // A range that selects no page of the report is an error: the filter is
  // not started, so it writes nothing (not even an empty document).
  for (const char* range : {"7", "3-1", "0"}) {
    RecordingFilter filter;
    filter.PageNumbers = QString::fromLatin1(range);
    Handlers handlers;
    filter.SetOnBeginExport(TNotifyEvent(&handlers, &Handlers::Begin));
    p.report.Errors()->Clear();
    EXPECT_FALSE(p.pages->Export(&filter)) << range;
    EXPECT_EQ(filter.log(), QString()) << range;
    EXPECT_TRUE(handlers.Events.isEmpty()) << range;
    EXPECT_EQ(p.report.Errors()->Text().trimmed(),
              QStringLiteral("The page range '%1' selects no page of the report").arg(QLatin1String(range)));
  }
}

TEST(ExportDriver, MemosArriveWithMacrosAndPagesWithTheirMarginsAndBackground)
{
  Prepared p(2);
  p.pages->ModifyPage(1, p.pages->GetPage(1));  // page 2 stored in full
  {
    auto* second = static_cast<TvlxReportPage*>(p.pages->GetPage(1));
    second->SetMirrorMargins(true);
    p.pages->ModifyPage(1, second);
  }
  RecordingFilter filter;
  ASSERT_TRUE(p.pages->Export(&filter));
  EXPECT_EQ(filter.Texts, QStringList({"Header", "Row 1 of 2", "Footer", "Header", "Row 2 of 2", "Footer"}));
  // The page stands at its left margin (the right one on a mirrored second
  // page): objects are placed from there, and the background covers the
  // paper inside the margins.
  ASSERT_EQ(filter.MemoLefts.size(), 6);
  EXPECT_NEAR(filter.MemoLefts[0], 10 * vl01mm + 10, 1e-6);
  EXPECT_NEAR(filter.MemoLefts[3], 20 * vl01mm + 10, 1e-6);
  const TvlxReportPage* first = static_cast<TvlxReportPage*>(p.pages->GetPage(0));
  const auto background = [&](Extended left) {
    return QStringLiteral("%1,%2 %3x%4 c%5")
        .arg(left)
        .arg(5 * vl01mm)
        .arg(first->Width() - 30 * vl01mm)
        .arg(first->Height() - 10 * vl01mm)
        .arg(clYellow);
  };
  EXPECT_EQ(filter.Backgrounds, QStringList({background(10 * vl01mm), background(20 * vl01mm)}));
  // Without a preview the pages do not stay cached with their offsets.
  EXPECT_EQ(p.pages->GetPage(0)->Left(), 0);
}

// The pages of an export are rebuilt from their source page as it is when
// that export runs: what changed in it since the export before shows.
TEST(ExportDriver, EveryExportRebuildsItsPagesFromTheSourcePageAsItIsThen)
{
  Prepared p(3);
  RecordingFilter before;
  ASSERT_TRUE(p.pages->Export(&before));
  ASSERT_EQ(before.Backgrounds.size(), 3);
  EXPECT_EQ(before.Backgrounds[0], before.Backgrounds[2]);

  static_cast<TvlxReportPage*>(p.pages->SourcePage(0))->SetColor(clRed);
  p.pages->UpdatePageDimensions(p.page, 1134, 756);  // 300 x 200 mm
  RecordingFilter after;
  ASSERT_TRUE(p.pages->Export(&after));
  ASSERT_EQ(after.Backgrounds.size(), 3);
  for (const QString& background : after.Backgrounds) {
    EXPECT_TRUE(background.endsWith(QStringLiteral(" c%1").arg(clRed))) << background.toStdString();
    EXPECT_EQ(background, after.Backgrounds[0]);
  }
  EXPECT_NE(after.Backgrounds[0], before.Backgrounds[0]);
  EXPECT_EQ(after.Texts, before.Texts);
}

TEST(ExportDriver, DialogStartStopAndErrors)
{
  Prepared p(3);
  {  // A cancelled dialog: nothing else happens.
    RecordingFilter filter;
    filter.SetShowDialog(true);
    filter.DialogResult = mrCancel;
    EXPECT_FALSE(p.pages->Export(&filter));
    EXPECT_EQ(filter.log(), QStringLiteral("dialog"));
  }
  {  // A host without a user interface: no dialog, the options as they are.
    struct NoWindows : ScriptedUIServices {
      bool ModalWindowsAllowed() const override { return false; }
    };
    auto previous = SetUIServices(std::make_unique<NoWindows>());
    RecordingFilter filter;
    filter.SetShowDialog(true);
    filter.DialogResult = mrCancel;
    EXPECT_TRUE(p.pages->Export(&filter));
    EXPECT_EQ(filter.log(), QStringLiteral("start ") + fullPage(0) + ' ' + fullPage(1) + ' ' + fullPage(2) +
                                QStringLiteral(" finish"));
    SetUIServices(std::move(previous));
  }
  {  // Start refuses: no pages, no Finish, and nothing was exported.
    RecordingFilter filter;
    filter.StartResult = false;
    EXPECT_FALSE(p.pages->Export(&filter));
    EXPECT_EQ(filter.log(), QStringLiteral("start"));
  }
  {  // Stopped by the user on the second page: the page and the filter end.
    RecordingFilter filter;
    filter.OnObject = [&](TvlxComponent* obj) {
      if (obj->Name() == QLatin1String("DataMemo") && filter.Log.contains(QStringLiteral("[1")))
        p.report.SetTerminated(true);
    };
    EXPECT_TRUE(p.pages->Export(&filter));
    EXPECT_EQ(filter.log(),
              QStringLiteral("start ") + fullPage(0) + QStringLiteral(" [1 bg PH h MD m 1] finish"));
  }
  {  // An error: the page and the filter end, the result is false and the
     // report holds the message.
    RecordingFilter filter;
    filter.OnObject = [&](TvlxComponent* obj) {
      if (obj->Name() == QLatin1String("FooterMemo")) throw EInOutError(QStringLiteral("disk full"));
    };
    p.report.Errors()->Clear();
    EXPECT_FALSE(p.pages->Export(&filter));
    EXPECT_EQ(filter.log(), QStringLiteral("start [0 bg PH h MD m PF f 0] finish"));
    EXPECT_EQ(p.report.Errors()->Text().trimmed(), QStringLiteral("disk full"));
  }
  {  // Bad page ranges are an error too, before the filter starts.
    RecordingFilter filter;
    filter.PageNumbers = QStringLiteral("1;x");
    EXPECT_FALSE(p.pages->Export(&filter));
    EXPECT_EQ(filter.log(), QString());
  }
  {  // No filter, or a component that is not one.
    TComponent other(nullptr);
    EXPECT_FALSE(p.pages->Export(nullptr));
    EXPECT_FALSE(p.pages->Export(&other));
  }
  {  // The current page without a preview is page 1.
    RecordingFilter filter;
    filter.CurPage = true;
    EXPECT_TRUE(p.pages->Export(&filter));
    EXPECT_EQ(filter.PageNumbers, QStringLiteral("1"));
    EXPECT_EQ(filter.log(), QStringLiteral("start ") + fullPage(0) + QStringLiteral(" finish"));
  }
}

TEST(ExportDriver, DotMatrixExportFiresThePrintHandlers)
{
  Prepared p(1);
  RecordingFilter dotMatrix, other;
  const TvlxDotMatrixExportFunc previous =
      vlxSetDotMatrixExportFunc([&](TvlxReport*) -> TvlxCustomExportFilter* { return &dotMatrix; });
  Handlers handlers;
  QStringList& events = handlers.Events;
  p.report.OnPrintReport = TNotifyEvent(&handlers, &Handlers::Print);
  p.report.OnAfterPrintReport = TNotifyEvent(&handlers, &Handlers::After);
  dotMatrix.OnObject = [&](TvlxComponent*) {
    if (events.size() == 1) events << QStringLiteral("objects");
  };
  EXPECT_TRUE(p.pages->Export(&other));
  EXPECT_TRUE(events.isEmpty());
  EXPECT_TRUE(p.pages->Export(&dotMatrix));
  EXPECT_EQ(events, QStringList({"print", "objects", "after"}));
  vlxSetDotMatrixExportFunc(previous);
}

TEST(PreparedPages, AnchorPageThroughTheContract)
{
  Prepared p(3);
  TvlxCustomPreviewPages* pages = p.pages.get();
  EXPECT_EQ(pages->GetAnchorPage(QStringLiteral("anchor3")), 3);
  EXPECT_EQ(pages->GetAnchorPage(QStringLiteral("nowhere")), 1);
  ASSERT_NE(pages->FindAnchor(QStringLiteral("ANCHOR2")), nullptr);
  EXPECT_EQ(pages->FindAnchor(QStringLiteral("nowhere")), nullptr);
}

namespace {

// A preview control that records what the prepared pages ask of it.
class RecordingPreview : public TvlxCustomPreview {
 public:
  RecordingPreview() : TvlxCustomPreview(nullptr) { UseReportHints = true; }
  void Init() override {}
  void Lock() override { Calls << QStringLiteral("lock"); }
  void Unlock() override { Calls << QStringLiteral("unlock"); }
  void RefreshReport() override { Calls << QStringLiteral("refresh"); }
  void SetPageNo(int Value) override { Calls << QStringLiteral("page %1").arg(Value); }
  void SetPosition(int PageN, int Top) override
  {
    Calls << QStringLiteral("position %1 %2").arg(PageN).arg(Top);
  }
  int PageNo() const override { return Shown; }
  QStringList Calls;
  int Shown = 0;
};

// The middle of a view of page 1 drawn at scale 1 without offsets.
QPoint pointOf(TvlxPreviewPages& pages, const char* name)
{
  TvlxComponent* obj = pages.GetPage(0)->FindObject(QString::fromLatin1(name));
  return QPoint(int(obj->AbsLeft() + 10 * vl01mm + obj->Width() / 2),
                int(obj->AbsTop() + 5 * vl01mm + obj->Height() / 2));
}

}  // namespace

TEST(ObjectOver, LinksOpenOnlyWebAndMailAndFollowPagesAndAnchors)
{
  struct Case {
    const char* URL;
    const char* Opened;   // what reached the desktop
    const char* Preview;  // what the preview was asked
  };
  const Case cases[] = {
      {"http://example.com/a?b=1", "http://example.com/a?b=1", ""},
      {"https://example.com/", "https://example.com/", ""},
      {"mailto:someone@example.com", "mailto:someone@example.com", ""},
      {"file:///etc/passwd", "", ""},
      {"/etc/passwd", "", ""},
      {"../secret.txt", "", ""},
      {"javascript:alert(1)", "", ""},
      {"ftp://example.com/x", "", ""},
      {"@3", "", "page 3"},
      {"#ANCHOR2", "", "position 2 0"},
      {"#nowhere", "", ""},
  };
  Prepared p(3);
  RecordingPreview preview;
  p.report.SetPreview(&preview);
  const QPoint at = pointOf(*p.pages, "DataMemo");
  for (const Case& c : cases) {
    test::ScriptedUI ui;
    preview.Calls.clear();
    auto* memo = static_cast<TvlxMemoView*>(p.pages->GetPage(0)->FindObject(QStringLiteral("DataMemo")));
    memo->SetURL(QString::fromLatin1(c.URL));
    TCursor cursor = crDefault;
    p.pages->ObjectOver(0, at.x(), at.y(), mbLeft, TShiftState(), 1, 0, 0, true, cursor, false);
    EXPECT_EQ(ui->Opened().join(' '), QString::fromLatin1(c.Opened)) << c.URL;
    int shellRequests = 0;
    for (const auto& request : ui->Requests())
      shellRequests += request.Kind == ScriptedUIServices::ukShellOpen;
    EXPECT_EQ(shellRequests, *c.Opened ? 1 : 0) << c.URL;
    EXPECT_EQ(preview.Calls.join(' '), QString::fromLatin1(c.Preview)) << c.URL;
    EXPECT_EQ(cursor, crHandPoint) << c.URL;
  }
  // Outside every view: nothing changes.
  TCursor cursor = crDefault;
  preview.Calls.clear();
  p.pages->ObjectOver(0, 1, 1, mbLeft, TShiftState(), 1, 0, 0, true, cursor, false);
  EXPECT_EQ(cursor, crDefault);
  EXPECT_TRUE(preview.Calls.isEmpty());
  p.report.SetPreview(nullptr);
}

TEST(ObjectOver, HintsCursorsAndDrillDown)
{
  Prepared p(2);
  RecordingPreview preview;
  p.report.SetPreview(&preview);
  TvlxComponent* page = p.pages->GetPage(0);
  auto* drill = new TvlxGroupHeader(page);
  drill->SetName(QStringLiteral("GroupHeader1"));
  drill->SetBounds(0, 200, 700, 30);
  drill->SetDrillDown(true);
  drill->SetDrillName(QStringLiteral("g1"));
  auto* memo = static_cast<TvlxMemoView*>(page->FindObject(QStringLiteral("HeaderMemo")));
  memo->SetHint(QStringLiteral("Short|The long hint"));
  memo->SetShowHint(true);
  memo->SetCursor(-18);
  p.pages->ModifyPage(0, page);

  // Over the memo: its cursor and the short hint on the preview.
  TCursor cursor = crDefault;
  const QPoint over = pointOf(*p.pages, "HeaderMemo");
  p.pages->ObjectOver(0, over.x(), over.y(), mbLeft, TShiftState(), 1, 0, 0, false, cursor, false);
  EXPECT_EQ(cursor, -18);
  EXPECT_EQ(preview.Hint(), QStringLiteral("Short"));
  EXPECT_TRUE(preview.ShowHint());

  // A left click on the drill-down header toggles its name and prepares again.
  const QPoint header = pointOf(*p.pages, "GroupHeader1");
  for (const bool expanded : {true, false}) {
    cursor = crDefault;
    preview.Calls.clear();
    p.pages->ObjectOver(0, header.x(), header.y(), mbLeft, TShiftState(), 1, 0, 0, true, cursor, false);
    EXPECT_EQ(cursor, crHandPoint);
    EXPECT_EQ(p.report.DrillState()->IndexOf(QStringLiteral("g1")) >= 0, expanded);
    EXPECT_EQ(preview.Calls, QStringList({"refresh"}));
  }
  // A right click only shows the hand.
  p.pages->ObjectOver(0, header.x(), header.y(), mbRight, TShiftState(), 1, 0, 0, true, cursor, false);
  EXPECT_EQ(p.report.DrillState()->Count(), 0);
  p.report.SetPreview(nullptr);
}

TEST(ExportDriver, WithAPreviewPagesStayCachedAndMemosTakeTheirHighlight)
{
  Prepared p(2);
  RecordingPreview preview;
  p.report.SetPreview(&preview);
  auto* memo = static_cast<TvlxMemoView*>(p.pages->GetPage(0)->FindObject(QStringLiteral("DataMemo")));
  memo->Highlight()->SetActive(true);
  memo->Highlight()->Font()->SetSize(21);
  memo->Highlight()->SetColor(clRed);
  memo->SetAutoWidth(true);
  memo->SetWidth(5);
  RecordingFilter filter;
  QList<int> sizes;
  QList<Extended> widths;
  filter.OnObject = [&](TvlxComponent* obj) {
    if (obj->Name() != QLatin1String("DataMemo")) return;
    auto* m = static_cast<TvlxMemoView*>(obj);
    sizes << m->Font()->Size();
    widths << m->Width();
    EXPECT_EQ(m->Color(), sizes.size() == 1 ? clRed : clTransparent);
  };
  ASSERT_TRUE(p.pages->Export(&filter));
  EXPECT_EQ(preview.Calls, QStringList({"lock", "unlock"}));
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_EQ(sizes[0], 21);
  EXPECT_NE(sizes[1], 21);
  EXPECT_GT(widths[0], 5);  // fitted to its text
  // The exported page is the cached one, back at the origin.
  EXPECT_EQ(p.pages->GetPage(0)->FindObject(QStringLiteral("DataMemo")), memo);
  EXPECT_EQ(p.pages->GetPage(0)->Left(), 0);
  p.report.SetPreview(nullptr);
}

TEST(ExportDriver, CurrentPageIsThePreviewsPage)
{
  Prepared p(3);
  RecordingPreview preview;
  p.report.SetPreview(&preview);
  struct Case {
    int CurPreviewPage, Shown;
    const char* PageNumbers;
  };
  for (const Case& c : {Case{0, 2, "2"}, Case{3, 2, "3"}, Case{0, 0, "1"}}) {
    RecordingFilter filter;
    filter.CurPage = true;
    p.pages->CurPreviewPage = c.CurPreviewPage;
    preview.Shown = c.Shown;
    ASSERT_TRUE(p.pages->Export(&filter));
    EXPECT_EQ(filter.PageNumbers, QString::fromLatin1(c.PageNumbers));
    EXPECT_EQ(filter.Log.count(QStringLiteral("bg")), 1);
  }
  p.report.SetPreview(nullptr);
}

namespace {

// Host handlers of the preview: the view under the mouse, and a click that
// edits the clicked memo.
struct PreviewHandlers {
  void Over(TvlxReportComponent* Sender) { Seen << Sender->Name(); }
  void Click(TvlxReportComponent* Sender, int, quint8, bool& Modified)
  {
    static_cast<TvlxMemoView*>(Sender)->SetText(QStringLiteral("Clicked"));
    Modified = true;
  }
  QStringList Seen;
};

}  // namespace

TEST(ObjectOver, HostSeesTheViewAndAClickThatModifiesIsKept)
{
  Prepared p(2);
  RecordingPreview preview;
  p.report.SetPreview(&preview);
  PreviewHandlers handlers;
  p.report.OnMouseOverObject = TvlxReport::TMouseOverObjectEvent(&handlers, &PreviewHandlers::Over);
  p.report.OnClickObject = TvlxReport::TClickObjectEvent(&handlers, &PreviewHandlers::Click);
  const QPoint at = pointOf(*p.pages, "FooterMemo");
  TCursor cursor = crDefault;
  p.pages->ObjectOver(0, at.x(), at.y(), mbLeft, TShiftState(), 1, 0, 0, false, cursor, false);
  EXPECT_EQ(handlers.Seen, QStringList({"FooterMemo"}));
  p.pages->ObjectOver(0, at.x(), at.y(), mbLeft, TShiftState(), 1, 0, 0, true, cursor, false);
  // The edited page is stored: rebuilt, it shows the new text.
  auto* memo = static_cast<TvlxMemoView*>(p.pages->GetPage(0)->FindObject(QStringLiteral("FooterMemo")));
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Clicked"));
  EXPECT_EQ(static_cast<TvlxMemoView*>(p.pages->GetPage(1)->FindObject(QStringLiteral("FooterMemo")))
                ->Text()
                .trimmed(),
            QStringLiteral("Footer"));
  p.report.SetPreview(nullptr);
}
