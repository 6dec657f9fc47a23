// The preview commands that hand pages to the designer: showing the template
// the prepared pages were made from, and editing one prepared page. A fake
// designer registered through the designer factory stands in for the real
// one and records what it was given.
#include <gtest/gtest.h>

#include <QToolButton>
#include <functional>

#include "PreviewTestSupport.h"
#include "core/vlxContracts.h"
#include "platform/base/Exceptions.h"
#include "preview/vlxPreviewForm.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::PreparedReport;

namespace {

// Shows "modally" by running the test's callback and closing at once.
class TFakeDesigner : public TvlxCustomDesigner {
  VELMORA_CLASS(TFakeDesigner, TvlxCustomDesigner)

 public:
  TFakeDesigner(TvlxReport* AReport, bool APreviewDesigner, std::function<void(TFakeDesigner*)> AOnShow)
      : TvlxCustomDesigner(nullptr, AReport, APreviewDesigner), FOnShow(std::move(AOnShow))
  {
  }
  int ShowModal() override
  {
    if (FOnShow) FOnShow(this);
    return mrOk;
  }

 private:
  std::function<void(TFakeDesigner*)> FOnShow;
};

// Tells when a component it watches is freed.
class TFreeWatch : public TComponent {
  VELMORA_CLASS(TFreeWatch, TComponent)

 public:
  TFreeWatch() : TComponent(nullptr) {}
  void Watch(TComponent* C)
  {
    Watched = C;
    C->FreeNotification(this);
  }
  TComponent* Watched = nullptr;
  bool Freed = false;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override
  {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Watched) Freed = true;
  }
};

// The fake designer registered for the length of a test; the factory that
// was there before comes back afterwards.
struct DesignerRegistered {
  explicit DesignerRegistered(std::function<void(TFakeDesigner*)> OnShow)
      : previous(vlxSetDesignerFactory([this, OnShow](TComponent*, TvlxReport* Report, bool PreviewDesigner) {
          ++created;
          return new TFakeDesigner(Report, PreviewDesigner, OnShow);
        }))
  {
  }
  ~DesignerRegistered() { vlxSetDesignerFactory(previous); }
  TvlxDesignerFactory previous;
  int created = 0;
};

// No designer at all for the length of a test.
struct NoDesigner {
  NoDesigner() : previous(vlxSetDesignerFactory({})) {}
  ~NoDesigner() { vlxSetDesignerFactory(previous); }
  TvlxDesignerFactory previous;
};

struct Windowed : test::PreviewWindow {
  explicit Windowed(const QStringList& texts)
  {
    report->PreviewOptions()->SetAllowEdit(true);
    open(texts);
  }
};

// The text of page Index's memo as the store rebuilds it.
QString MemoText(TvlxPreviewPages* Pages, int Index)
{
  TvlxComponent* page = Pages->GetPage(Index);
  if (!page) return QString();
  for (TvlxComponent* c : page->AllObjects())
    if (auto* memo = dynamic_cast<TvlxMemoView*>(c)) return memo->Text().trimmed();
  return QString();
}

}  // namespace

TEST(PreviewDesigner, ShowTemplateOpensTheSourcePagesInATemporaryReport)
{
  Windowed w({QStringLiteral("one"), QStringLiteral("two")});
  TvlxPreviewPages* pages = w.pages();
  ASSERT_EQ(pages->SourcePageCount(), 1);
  TvlxComponent* source = pages->SourcePage(0);
  const size_t sourceObjects = std::vector<TvlxComponent*>(source->AllObjects()).size();
  source->SetRestrictions({rfDontMove});
  const TvlxRestrictions sourceRestrictions = source->Restrictions();
  TFreeWatch watch;
  TvlxReport* designed = nullptr;
  bool previewDesigner = true;
  std::vector<TvlxComponent*> shownPages;
  DesignerRegistered designer([&](TFakeDesigner* d) {
    designed = d->Report();
    previewDesigner = d->IsPreviewDesigner();
    for (int i = 0; i < designed->PagesCount(); ++i) {
      shownPages.push_back(designed->Pages(i));
      // The store's pages may not be deleted in the designer.
      EXPECT_TRUE(designed->Pages(i)->Restrictions().Contains(rfDontDelete));
    }
    // The pages are there with their bands and objects.
    EXPECT_NE(designed->FindObject(QStringLiteral("MasterData1")), nullptr);
    EXPECT_NE(designed->FindObject(QStringLiteral("Memo1")), nullptr);
    watch.Watch(designed);
  });
  // Through the hidden menu of the Edit button, as the user reaches it.
  w.form->HiddenMenu()->Items()->Items(0)->Click();
  ASSERT_EQ(designer.created, 1);
  ASSERT_NE(designed, nullptr);
  EXPECT_NE(designed, w.report);
  EXPECT_FALSE(previewDesigner);
  EXPECT_EQ(shownPages, std::vector<TvlxComponent*>{source});
  // The temporary report is gone, the store keeps its page whole, and the
  // report's own template is untouched.
  EXPECT_TRUE(watch.Freed);
  EXPECT_EQ(source->Parent(), nullptr);
  EXPECT_EQ(pages->SourcePage(0), source);
  EXPECT_EQ(std::vector<TvlxComponent*>(source->AllObjects()).size(), sourceObjects);
  EXPECT_EQ(source->Restrictions(), sourceRestrictions);
  ASSERT_EQ(w.report->PagesCount(), 1);
  EXPECT_EQ(w.report->Pages(0), w.page);
  EXPECT_EQ(w.page->Parent(), w.report);
  EXPECT_EQ(w.report->Designer(), nullptr);
  EXPECT_EQ(w.preview()->PageCount(), 2);
  // The prepared pages still draw from their source.
  EXPECT_EQ(MemoText(pages, 1), QStringLiteral("two"));
}

TEST(PreviewDesigner, WithoutADesignerTheUserIsTold)
{
  test::ScriptedUI ui;
  NoDesigner none;
  Windowed w({QStringLiteral("one")});
  EXPECT_THROW(w.preview()->ShowTemplate(), Exception);
  EXPECT_THROW(w.preview()->Edit(), Exception);
  // From the window the error is shown, never thrown into the event loop.
  auto* button = qobject_cast<QToolButton*>(w.form->DesignerB()->Widget());
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(w.form->DesignerB()->Enabled());
  button->click();
  bool told = false;
  for (const auto& request : ui->Requests())
    if (request.Text.contains(QStringLiteral("The designer is not available"))) told = true;
  EXPECT_TRUE(told);
  EXPECT_EQ(w.preview()->PageCount(), 1);
  EXPECT_FALSE(w.preview()->Locked());
}

TEST(PreviewDesigner, EditHandsAFlatCopyOfThePageAndStoresTheResult)
{
  Windowed w({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  w.page->SetLeftMargin(5);
  w.memo->SetDataField(QStringLiteral("NAME"));
  w.memo->SetRestrictions({rfDontMove});
  w.run({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  w.preview()->Init();
  w.preview()->SetPageNo(2);
  TvlxPreviewPages* pages = w.pages();
  TvlxComponent* prepared = pages->GetPage(1);
  ASSERT_NE(prepared, nullptr);
  TvlxComponent* preparedMemo = nullptr;
  for (TvlxComponent* c : prepared->AllObjects())
    if (dynamic_cast<TvlxMemoView*>(c)) preparedMemo = c;
  ASSERT_NE(preparedMemo, nullptr);
  const Extended memoLeft = preparedMemo->AbsLeft(), memoTop = preparedMemo->AbsTop();

  TFreeWatch watch;
  TvlxReport* designed = nullptr;
  bool previewDesigner = false;
  DesignerRegistered designer([&](TFakeDesigner* d) {
    designed = d->Report();
    previewDesigner = d->IsPreviewDesigner();
    watch.Watch(designed);
    ASSERT_EQ(designed->PagesCount(), 1);
    TvlxComponent* page = designed->Pages(0);
    EXPECT_EQ(page->ClassType(), prepared->ClassType());
    // Flat: no bands; the memo stands on the page where it was printed,
    // without data binding or restrictions.
    TvlxMemoView* memo = nullptr;
    for (TvlxComponent* c : page->AllObjects()) {
      EXPECT_EQ(dynamic_cast<TvlxBand*>(c), nullptr) << c->Name().toStdString();
      if (auto* m = dynamic_cast<TvlxMemoView*>(c)) memo = m;
    }
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Parent(), page);
    EXPECT_DOUBLE_EQ(memo->Left(), memoLeft);
    EXPECT_DOUBLE_EQ(memo->Top(), memoTop);
    EXPECT_TRUE(memo->DataField().isEmpty());
    EXPECT_EQ(memo->DataSet(), nullptr);
    EXPECT_TRUE(memo->Restrictions().IsEmpty());
    EXPECT_FALSE(memo->ParentFont());
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("two"));
    // The user changes the text and keeps the change.
    memo->SetText(QStringLiteral("edited"));
    d->SetModified(true);
  });
  w.form->DesignerBClick(nullptr);
  ASSERT_EQ(designer.created, 1);
  EXPECT_TRUE(previewDesigner);
  EXPECT_NE(designed, w.report);
  EXPECT_TRUE(watch.Freed);
  // The edited page replaces page 2; the others and the template stay.
  EXPECT_EQ(pages->Count(), 3);
  EXPECT_EQ(MemoText(pages, 1), QStringLiteral("edited"));
  EXPECT_EQ(MemoText(pages, 0), QStringLiteral("one"));
  EXPECT_EQ(MemoText(pages, 2), QStringLiteral("three"));
  EXPECT_EQ(w.memo->Parent(), w.band);
  EXPECT_EQ(w.memo->DataField(), QStringLiteral("NAME"));
  EXPECT_FALSE(w.report->Modified());
  EXPECT_FALSE(w.preview()->Locked());
  EXPECT_EQ(w.preview()->PageNo(), 2);
}

TEST(PreviewDesigner, AnEditThatIsNotKeptChangesNothing)
{
  Windowed w({QStringLiteral("one"), QStringLiteral("two")});
  w.preview()->SetPageNo(1);
  DesignerRegistered designer([](TFakeDesigner* d) {
    for (TvlxComponent* c : d->Report()->Pages(0)->AllObjects())
      if (auto* memo = dynamic_cast<TvlxMemoView*>(c)) memo->SetText(QStringLiteral("dropped"));
  });
  w.preview()->Edit();
  EXPECT_EQ(designer.created, 1);
  EXPECT_EQ(MemoText(w.pages(), 0), QStringLiteral("one"));
  // A designer that fails leaves the page as it was, quietly.
  DesignerRegistered failing([](TFakeDesigner*) { throw Exception(QStringLiteral("designer failed")); });
  w.preview()->Edit();
  EXPECT_EQ(MemoText(w.pages(), 0), QStringLiteral("one"));
  EXPECT_EQ(w.report->Designer(), nullptr);
}

TEST(PreviewDesigner, ShowTemplateKeepsTheStorePagesWhenTheDesignerClearsTheReport)
{
  Windowed w({QStringLiteral("one"), QStringLiteral("two")});
  TvlxPreviewPages* pages = w.pages();
  ASSERT_EQ(pages->SourcePageCount(), 1);
  TvlxComponent* source = pages->SourcePage(0);
  const size_t sourceObjects = std::vector<TvlxComponent*>(source->AllObjects()).size();
  TFreeWatch watch;
  watch.Watch(source);
  // Opening another template or starting a new one in the designer clears
  // the report it designs; the store's pages leave it unharmed.
  DesignerRegistered designer([](TFakeDesigner* d) {
    d->Report()->Clear();
    EXPECT_EQ(d->Report()->PagesCount(), 0);
  });
  w.preview()->ShowTemplate();
  ASSERT_EQ(designer.created, 1);
  EXPECT_FALSE(watch.Freed);
  EXPECT_EQ(pages->SourcePage(0), source);
  EXPECT_EQ(source->Parent(), nullptr);
  EXPECT_FALSE(source->Restrictions().Contains(rfDontDelete));
  EXPECT_EQ(std::vector<TvlxComponent*>(source->AllObjects()).size(), sourceObjects);
  EXPECT_EQ(MemoText(pages, 1), QStringLiteral("two"));
}

TEST(PreviewDesigner, ShowTemplateKeepsTheObjectsOfTheStorePagesFromBeingDeleted)
{
  Windowed w({QStringLiteral("one"), QStringLiteral("two")});
  TvlxComponent* source = w.pages()->SourcePage(0);
  std::vector<std::pair<TvlxComponent*, TvlxRestrictions>> before;
  for (TvlxComponent* c : std::vector<TvlxComponent*>(source->AllObjects())) {
    if (dynamic_cast<TvlxMemoView*>(c)) c->SetRestrictions({rfDontMove});
    before.emplace_back(c, c->Restrictions());
  }
  ASSERT_GE(before.size(), 2u);
  // The store finds its prepared objects through them: none may be deleted
  // in the designer; an object the user adds there may.
  std::vector<std::string> deletable;
  DesignerRegistered designer([&](TFakeDesigner* d) {
    TvlxComponent* page = d->Report()->Pages(0);
    auto* added = new TvlxMemoView(page);
    added->SetName(QStringLiteral("Added"));
    for (TvlxComponent* c : page->AllObjects())
      if (!c->Restrictions().Contains(rfDontDelete)) deletable.push_back(c->Name().toStdString());
  });
  w.preview()->ShowTemplate();
  ASSERT_EQ(designer.created, 1);
  EXPECT_EQ(deletable, std::vector<std::string>{"Added"});
  for (const auto& [c, restrictions] : before)
    EXPECT_EQ(c->Restrictions(), restrictions) << c->Name().toStdString();
  EXPECT_EQ(MemoText(w.pages(), 1), QStringLiteral("two"));
}
