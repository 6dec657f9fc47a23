/*
 * Exercises the shared registries for report objects, component editors, property editors, export
 * filters and wizards, mainly how they treat duplicates and how they choose among competing
 * entries. Each test gets a registry from its accessor, fills it with class references or
 * addresses, and reads it back by index or through its lookup method. The expected indexes follow
 * from the order of the registrations, so calls within a test cannot be swapped freely. The
 * fixture frees the registries after each test, which lets every test count from an empty state.
 */
#include <gtest/gtest.h>

#include "TreeModel.h"
#include "core/vlxDataSet.h"
#include "core/vlxRegistries.h"

using namespace velmora;
using namespace velmora::treetest;

namespace velmora::registrytest {

// A data class of a database family.
class TtstTable : public TvlxDataSet {
  VELMORA_CLASS(TtstTable, TvlxDataSet)

 public:
  explicit TtstTable(TComponent* AOwner) : TvlxDataSet(AOwner) {}
};

// Editor classes: the registries only compare class references.
class TtstEditorA : public TObject {
  VELMORA_CLASS(TtstEditorA, TObject)
};
class TtstEditorB : public TObject {
  VELMORA_CLASS(TtstEditorB, TObject)
};
class TtstEditorC : public TObject {
  VELMORA_CLASS(TtstEditorC, TObject)
};

}  // namespace velmora::registrytest

using namespace velmora::registrytest;

namespace {

// Each test works on fresh registries.
class Registries : public ::testing::Test {
 protected:
  // Runs once for the whole suite, unlike the cleanup below, which runs per test. The tests build
  // views and bands from this model without registering it again.
  static void SetUpTestSuite() { RegisterTreeModel(); }
  // Runs after the test body and its local components are gone. Collection pointers must not be
  // kept from one test to the next.
  ~Registries() override { vlxFreeRegistries(); }
};

TEST_F(Registries, ObjectRegistryDuplicatesAndCategories)
{
  TvlxObjectCollection* objects = vlxObjectRegistry();
  EXPECT_EQ(objects, vlxObjectRegistry());
  objects->RegisterObject(TvlxMemoView::StaticClass(), nullptr, QStringLiteral("Other"));
  // An identical second registration is dropped, so the count stays at 1.
  objects->RegisterObject(TvlxMemoView::StaticClass(), nullptr, QStringLiteral("Other"));
  EXPECT_EQ(objects->Count(), 1);
  // The same class with a different hint and image index is no duplicate and becomes a second
  // item. The 2 ends up in Flags.
  objects->RegisterObject1(TvlxMemoView::StaticClass(), nullptr, QStringLiteral("obText"), QString(), 2, 5,
                           TvlxObjectCategories());
  EXPECT_EQ(objects->Count(), 2);
  objects->RegisterCategory(QStringLiteral("Draw"), nullptr, QStringLiteral("obDraw"), 3);
  // Categories carry no class and are not checked for duplicates: two equal calls take the count
  // from 2 to 4.
  objects->RegisterCategory(QStringLiteral("Draw"), nullptr, QStringLiteral("obDraw"), 3);
  EXPECT_EQ(objects->Count(), 4);
  EXPECT_EQ(objects->GetItem(2)->ClassRef, nullptr);
  EXPECT_EQ(objects->GetItem(2)->ButtonImageIndex, 3);
  EXPECT_EQ(objects->GetItem(1)->Flags, 2);
  EXPECT_EQ(objects->GetItem(1)->ButtonHint, QStringLiteral("obText"));
  // RegisterObject takes no image index, and the item then holds -1.
  EXPECT_EQ(objects->GetItem(0)->ButtonImageIndex, -1);
  // With two items for one class, the first registered is found.
  EXPECT_EQ(objects->FindExact(TvlxMemoView::StaticClass()), objects->GetItem(0));
  // Removes both items of the class at once, 4 down to 2; the two categories stay because their
  // class is null.
  objects->Unregister(TvlxMemoView::StaticClass());
  EXPECT_EQ(objects->Count(), 2);
  objects->Unregister(TvlxMemoView::StaticClass());
  EXPECT_EQ(objects->Count(), 2);

  // Categories derived from the class; an explicit set is kept.
  struct Case {
    TClass cls;
    TvlxObjectCategories category;
    TvlxObjectCategories expected;
  };
  // An empty set asks the registry to derive the category from the class. The band passes its own
  // set of two, which must come back unchanged.
  const std::vector<Case> cases{
      {TtstTable::StaticClass(), {}, {ctData}},
      {TvlxButtonControl::StaticClass(), {}, {ctDialog}},
      {TvlxTimerComponent::StaticClass(), {}, {ctDialog}},
      {TvlxMemoView::StaticClass(), {}, {ctReport}},
      {TvlxBand::StaticClass(), {ctReport, ctDMP}, {ctReport, ctDMP}},
  };
  for (const Case& c : cases) {
    // New items go to the end, behind the two categories left from above, hence the index Count()
    // - 1.
    objects->RegisterObject1(c.cls, nullptr, QString(), QString(), 0, -1, c.category);
    EXPECT_EQ(objects->GetItem(objects->Count() - 1)->Category, c.expected)
        << c.cls->ClassName().toStdString();
  }
  // Registration makes the class known to the template reader.
  EXPECT_EQ(GetClass(QStringLiteral("TtstTable")), TtstTable::StaticClass());
}

TEST_F(Registries, ComponentEditorChoice)
{
  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  TvlxMemoView memo(nullptr);
  TtstBlobView picture(nullptr);
  // With nothing registered the lookup gives null, so callers have to check before reading
  // ComponentEditor.
  EXPECT_EQ(editors->FindEditorItem(&memo), nullptr);
  editors->Register(TvlxView::StaticClass(), TtstEditorA::StaticClass());
  editors->Register(TvlxMemoView::StaticClass(), TtstEditorB::StaticClass());
  // An entry for the exact class beats one for an ancestor. The picture has no entry of its own
  // and falls back to the one for TvlxView.
  EXPECT_EQ(editors->FindEditorItem(&memo)->ComponentEditor, TtstEditorB::StaticClass());
  EXPECT_EQ(editors->FindEditorItem(&picture)->ComponentEditor, TtstEditorA::StaticClass());
  // With two editors for TvlxView the later serves ancestor-only matches.
  editors->Register(TvlxView::StaticClass(), TtstEditorC::StaticClass());
  EXPECT_EQ(editors->FindEditorItem(&picture)->ComponentEditor, TtstEditorC::StaticClass());
  // The exact match still wins, although the TvlxView entry with TtstEditorC is newer.
  EXPECT_EQ(editors->FindEditorItem(&memo)->ComponentEditor, TtstEditorB::StaticClass());
  // Takes the editor class, not the component class. Without it the memo falls back to the latest
  // TvlxView entry, TtstEditorC.
  editors->UnRegister(TtstEditorB::StaticClass());
  EXPECT_EQ(editors->FindEditorItem(&memo)->ComponentEditor, TtstEditorC::StaticClass());
}

TEST_F(Registries, PropertyEditorChoice)
{
  TvlxPropertyEditorCollection* props = vlxPropertyEditorRegistry();
  TvlxMemoView memo(nullptr);
  TvlxBand band(nullptr);
  const TTypeInfo* color = TypeInfo_TColor();
  // The result is an index into the collection, and -1 means no match.
  EXPECT_EQ(props->GetPropertyEditor(color, &memo, QStringLiteral("Color")), -1);

  props->Register(color, nullptr, QString(), TtstEditorA::StaticClass());         // 0
  props->Register(color, nullptr, QString(), TtstEditorB::StaticClass());         // 1
  EXPECT_EQ(props->GetPropertyEditor(color, &memo, QStringLiteral("Color")), 0);  // the earlier type-only
  // A null type leaves the match to class and name, and names compare without regard to case:
  // "color" serves "Color".
  props->Register(nullptr, TvlxView::StaticClass(), QStringLiteral("color"),
                  TtstEditorC::StaticClass());                                    // 2
  EXPECT_EQ(props->GetPropertyEditor(color, &memo, QStringLiteral("Color")), 2);  // named beats type-only
  EXPECT_EQ(props->GetPropertyEditor(color, &band, QStringLiteral("Color")), 0);  // not a view
  // Has type and name but no class, so it also fits the band. For the memo items 2 and 3 both
  // match by name and the later wins, the reverse of the type-only rule, where item 0 beats item
  // 1.
  props->Register(color, nullptr, QStringLiteral("COLOR"), TtstEditorA::StaticClass());  // 3
  EXPECT_EQ(props->GetPropertyEditor(color, &band, QStringLiteral("Color")), 3);
  EXPECT_EQ(props->GetPropertyEditor(color, &memo, QStringLiteral("Color")), 3);  // most recent named

  // Event types by name.
  EXPECT_EQ(props->GetPropertyEditor(TypeInfo_TvlxNotifyEvent(), &memo, QStringLiteral("OnClick")), -1);
  props->RegisterEventEditor(TtstEditorB::StaticClass());  // 4
  EXPECT_EQ(props->EventEditorItem(), 4);
  EXPECT_EQ(props->GetPropertyEditor(TypeInfo_TvlxNotifyEvent(), &memo, QStringLiteral("OnClick")), 4);
  // The property name plays no part for event types: "X" gets the event editor here, while
  // "OnClick" with TNotifyEvent below gets none.
  EXPECT_EQ(props->GetPropertyEditor(TypeInfo_TvlxMouseMoveEvent(), &memo, QStringLiteral("X")), 4);
  EXPECT_EQ(props->GetPropertyEditor(TypeInfo_TNotifyEvent(), &memo, QStringLiteral("OnClick")), -1);

  // Hidden properties: an item without editor class for the class and its descendants.
  vlxRegisterHiddenProperties(TvlxCustomMemoView::StaticClass(), QStringLiteral("TagStr;Lines;"));
  const int tagStr = props->GetPropertyEditor(TypeInfo_String(), &memo, QStringLiteral("TagStr"));
  const int lines = props->GetPropertyEditor(nullptr, &memo, QStringLiteral("lines"));
  ASSERT_GE(tagStr, 0);
  ASSERT_GE(lines, 0);
  // A hidden property is told apart from an unregistered one by its index: it is found, but its
  // item has no editor class. An unregistered one gives -1.
  EXPECT_EQ(props->GetItem(tagStr)->EditorClass, nullptr);
  EXPECT_EQ(props->GetItem(lines)->EditorClass, nullptr);
  TtstBlobView view(nullptr);
  EXPECT_EQ(props->GetPropertyEditor(TypeInfo_String(), &view, QStringLiteral("TagStr")), -1);
  // Items 0 to 4 plus one for each of the two hidden names; the trailing semicolon adds none.
  EXPECT_EQ(props->Count(), 7);

  // Unregistering keeps the event editor's index pointing at its item.
  props->UnRegister(TtstEditorA::StaticClass());
  // Removing TtstEditorA drops items 0 and 3, which moves the event item from 4 to 2. The stored
  // index has to move with it.
  EXPECT_EQ(props->GetItem(props->EventEditorItem())->EditorClass, TtstEditorB::StaticClass());
  props->UnRegister(TtstEditorB::StaticClass());
  EXPECT_EQ(props->EventEditorItem(), -1);
}

TEST_F(Registries, ExportFiltersAndWizards)
{
  // The filter registry only refers to filters; any distinct addresses do.
  int storage[2];
  auto* first = reinterpret_cast<TvlxCustomExportFilter*>(&storage[0]);
  auto* second = reinterpret_cast<TvlxCustomExportFilter*>(&storage[1]);
  TvlxExportFilterCollection* filters = vlxExportFilterRegistry();
  filters->Register(nullptr);
  filters->Register(first);
  filters->Register(second);
  // Null and the repeated filter are both ignored, so four calls leave two items.
  filters->Register(first);
  ASSERT_EQ(filters->Count(), 2);
  filters->Unregister(first);
  ASSERT_EQ(filters->Count(), 1);
  EXPECT_EQ(filters->GetItem(0)->Filter, second);
  filters->Unregister(first);
  EXPECT_EQ(filters->Count(), 1);

  TvlxWizardCollection* wizards = vlxWizardRegistry();
  wizards->Register(TtstEditorA::StaticClass(), nullptr, true);
  // Both register methods share one list, and a class already in it is skipped. Item 0 therefore
  // keeps the toolbar flag and the image index -1 from the first call.
  wizards->Register1(TtstEditorA::StaticClass(), 4);
  wizards->Register1(TtstEditorB::StaticClass(), 4);
  ASSERT_EQ(wizards->Count(), 2);
  EXPECT_TRUE(wizards->GetItem(0)->IsToolbarWizard);
  EXPECT_EQ(wizards->GetItem(0)->ButtonImageIndex, -1);
  EXPECT_FALSE(wizards->GetItem(1)->IsToolbarWizard);
  EXPECT_EQ(wizards->GetItem(1)->ButtonImageIndex, 4);
  wizards->Unregister(TtstEditorA::StaticClass());
  EXPECT_EQ(wizards->Count(), 1);
}

}  // namespace
