// The property editors of the basic kinds, the property list of one object
// and of a selection, and the component editor base with its registry.
#include <gtest/gtest.h>

#include <memory>

#include "core/vlxComponentEditor.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPropertyEditor.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxView.h"
#include "platform/base/Exceptions.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Graphics.h"
#include "platform/widgets/Menus.h"
#include "support/ScriptedUI.h"

namespace velmora::propeditortest {

// The tests depend on the number and order of these values: the set editor gives one sub-row per
// value, with lB at index 1, and stepping on from lC, the last, comes back to lA.
VELMORA_ENUM(TtstLetter, lA, lB, lC)
VELMORA_SET(TtstLetters, TtstLetter)

// One published property of each kind the basic editors serve.
class TtstThing : public TPersistent {
  VELMORA_CLASS(TtstThing, TPersistent)

 public:
  // The editor follows the declared type information, not the C++ type. Count, Result, Key and
  // Pointer are all int here, and only the Type call makes Result read as mrCancel or Key as
  // Ctrl+A instead of a bare number. Without it they would be published like Count.
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Color).Type(TypeInfo_TColor());
    VELMORA_PROP(Letter);
    VELMORA_PROP(Letters);
    VELMORA_PROP(Sep);
    VELMORA_PROP(When).Type(TypeInfo_TDateTime());
    VELMORA_PROP(Count);
    VELMORA_PROP(Ratio);
    VELMORA_PROP(Result).Type(TypeInfo_TModalResult());
    VELMORA_PROP(Key).Type(TypeInfo_TShortCut());
    VELMORA_PROP(Pointer).Type(TypeInfo_TCursor());
  }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TtstLetter Letter() const { return FLetter; }
  void SetLetter(TtstLetter Value) { FLetter = Value; }
  TtstLetters Letters() const { return FLetters; }
  void SetLetters(TtstLetters Value) { FLetters = Value; }
  QChar Sep() const { return FSep; }
  void SetSep(QChar Value) { FSep = Value; }
  double When() const { return FWhen; }
  void SetWhen(double Value) { FWhen = Value; }
  int Count() const { return FCount; }
  void SetCount(int Value) { FCount = Value; }
  double Ratio() const { return FRatio; }
  void SetRatio(double Value) { FRatio = Value; }
  int Result() const { return FResult; }
  void SetResult(int Value) { FResult = Value; }
  int Key() const { return FKey; }
  void SetKey(int Value) { FKey = Value; }
  int Pointer() const { return FPointer; }
  void SetPointer(int Value) { FPointer = Value; }

 private:
  TColor FColor = clBlack;
  TtstLetter FLetter = lA;
  TtstLetters FLetters;
  QChar FSep = QLatin1Char(',');
  // Zero stands for no date: the When editor shows it as empty text.
  double FWhen = 0;
  int FCount = 0;
  double FRatio = 0;
  int FResult = 0;
  // Zero is the absence of a shortcut, which the Key editor shows as (None).
  int FKey = 0;
  int FPointer = 0;
};

// Only the menu is overridden, so HasEditor and Edit keep the answers of the base class, and the
// registry test can check those defaults through this class.
class TtstEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TtstEditor, TvlxComponentEditor)

 public:
  // The three arguments come out on the menu item as Caption, Tag and Checked.
  void GetMenuItems() override { AddMenuItem(QStringLiteral("Go"), 7, true); }
};

}  // namespace velmora::propeditortest

using namespace velmora;
using namespace velmora::propeditortest;

namespace {

class PropertyEditors : public ::testing::Test {
 protected:
  void SetUp() override { vlxRegisterBasePropertyEditors(); }
  // The fixture is destroyed after the test body has returned, so the lists and editors held in
  // its local variables are gone before the registries are freed.
  ~PropertyEditors() override { vlxFreeRegistries(); }

  // The editor of one property of an object, as the property list makes it.
  std::unique_ptr<TvlxPropertyList> ListOf(TPersistent* Object)
  {
    // The caller owns the list and must keep it as long as it uses an editor taken from it. The
    // tests declare the object before the list, so the list is destroyed first.
    auto list = std::make_unique<TvlxPropertyList>();
    list->SetComponent(Object);
    return list;
  }
  // A property without a row gives null rather than a failure, so a test that uses the result
  // unchecked relies on the row being there.
  static TvlxPropertyEditor* Editor(const TvlxPropertyList& List, const char* Name)
  {
    TvlxPropertyItem* item = List.Find(QString::fromLatin1(Name));
    return item ? item->Editor() : nullptr;
  }
  // The expected message is read from the resources, so a change of its wording does not break the
  // comparison.
  static QString PropInvalid() { return vlxGlobalResources().Get(QStringLiteral("prInvProp")); }
};

TEST_F(PropertyEditors, ColourIdentifiersNumbersAndBadText)
{
  TtstThing thing;
  // Red is the low byte of a colour, so 255 is $000000FF and reads back as clRed.
  thing.SetColor(255);
  auto list = ListOf(&thing);
  TvlxPropertyEditor* color = Editor(*list, "Color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->ClassType(), TvlxColorProperty::StaticClass());
  EXPECT_EQ(color->GetValue(), QStringLiteral("clRed"));
  color->SetValue(QStringLiteral("clBlue"));
  EXPECT_EQ(thing.Color(), clBlue);
  color->SetValue(QStringLiteral("255"));
  EXPECT_EQ(thing.Color(), 255);
  // Text that is neither a known identifier nor a number throws before anything is stored, so the
  // object keeps the 255 written just above.
  EXPECT_THROW(color->SetValue(QStringLiteral("clNoSuchColour")), EConvertError);
  EXPECT_EQ(thing.Color(), 255);
  // The colour is changed behind the editor, which still shows the new value because GetValue
  // reads the object each time. A colour without an identifier appears as a dollar sign and eight
  // hexadecimal digits.
  thing.SetColor(0x123456);
  EXPECT_EQ(color->GetValue(), QStringLiteral("$00123456"));
  EXPECT_TRUE(color->GetAttributes().Contains(paOwnerDraw));
}

TEST_F(PropertyEditors, CharactersSetsAndEnumerations)
{
  TtstThing thing;
  // A tab has no visible form, so the editor shows its code: character 9 becomes #9. The same
  // notation is accepted on input, where #65 gives the letter A.
  thing.SetSep(QLatin1Char('\t'));
  thing.SetLetters({lA, lC});
  thing.SetLetter(lC);
  auto list = ListOf(&thing);
  TvlxPropertyEditor* sep = Editor(*list, "Sep");
  EXPECT_EQ(sep->GetValue(), QStringLiteral("#9"));
  sep->SetValue(QStringLiteral("#65"));
  EXPECT_EQ(thing.Sep(), QLatin1Char('A'));
  // EXPECT_THROW checks only the type of an exception, so the message needs a try block. FAIL
  // returns from the test and is not caught below.
  try {
    sep->SetValue(QStringLiteral("ab"));
    FAIL() << "two letters are no character";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), PropInvalid());
  }
  EXPECT_EQ(thing.Sep(), QLatin1Char('A'));

  TvlxPropertyItem* letters = list->Find(QStringLiteral("Letters"));
  EXPECT_EQ(letters->Editor()->GetValue(), QStringLiteral("[lA,lC]"));
  EXPECT_EQ(letters->Editor()->GetAttributes(),
            (TvlxPropertyAttributes{paMultiSelect, paSubProperties, paReadOnly}));
  ASSERT_NE(letters->SubProperty(), nullptr);
  ASSERT_EQ(letters->SubProperty()->Count(), 3);
  // Each sub-row presents one member of the set as a Boolean. The set starts as lA and lC, so this
  // row reads False; writing true adds lB and leaves the other two in place.
  TvlxPropertyEditor* b = letters->SubProperty()->Items(1)->Editor();
  EXPECT_EQ(b->GetName(), QStringLiteral("lB"));
  EXPECT_EQ(b->GetValue(), QStringLiteral("False"));
  b->SetValue(QStringLiteral("true"));
  EXPECT_EQ(thing.Letters(), (TtstLetters{lA, lB, lC}));
  EXPECT_THROW(b->SetValue(QStringLiteral("maybe")), EPropertyError);

  // The base Edit steps to the next value, from the last one to the first.
  TvlxPropertyEditor* letter = Editor(*list, "Letter");
  EXPECT_TRUE(letter->Edit());
  EXPECT_EQ(thing.Letter(), lA);
  // An unknown enumeration name raises EPropertyError, whereas unreadable colour or integer text
  // raises EConvertError.
  EXPECT_THROW(letter->SetValue(QStringLiteral("lZ")), EPropertyError);
}

TEST_F(PropertyEditors, NumbersDatesAndNamedIntegers)
{
  TtstThing thing;
  auto list = ListOf(&thing);
  EXPECT_EQ(Editor(*list, "When")->GetValue(), QString());
  Editor(*list, "When")->SetValue(QString());
  EXPECT_EQ(thing.When(), 0);
  // The dollar sign marks hexadecimal, so $10 is 1 * 16 + 0 = 16.
  Editor(*list, "Count")->SetValue(QStringLiteral("$10"));
  EXPECT_EQ(thing.Count(), 16);
  EXPECT_THROW(Editor(*list, "Count")->SetValue(QStringLiteral("ten")), EConvertError);
  // Surrounding blanks are ignored and a comma is taken as the decimal separator, which gives 2.5.
  Editor(*list, "Ratio")->SetValue(QStringLiteral(" 2,5 "));
  EXPECT_DOUBLE_EQ(thing.Ratio(), 2.5);
  TvlxPropertyEditor* result = Editor(*list, "Result");
  EXPECT_EQ(result->ClassType(), TvlxModalResultProperty::StaticClass());
  // Names match regardless of case, and the value reads back in its declared spelling.
  result->SetValue(QStringLiteral("MRCANCEL"));
  EXPECT_EQ(thing.Result(), mrCancel);
  EXPECT_EQ(result->GetValue(), QStringLiteral("mrCancel"));
  // A number without a name is kept and shown as plain digits, while empty text stores 0.
  result->SetValue(QStringLiteral("-3"));
  EXPECT_EQ(result->GetValue(), QStringLiteral("-3"));
  result->SetValue(QString());
  EXPECT_EQ(thing.Result(), 0);
  TvlxPropertyEditor* key = Editor(*list, "Key");
  EXPECT_EQ(key->GetValue(), QStringLiteral("(None)"));
  // GetValues fills the list that Values returns, so it has to run first. The exact count must be
  // updated whenever the offered shortcuts change.
  key->GetValues();
  EXPECT_EQ(key->Values()->Count(), 109);
  key->SetValue(QStringLiteral("Ctrl+A"));
  // A shortcut is the key code combined with modifier bits, here the code of A with the Ctrl bit
  // set.
  EXPECT_EQ(thing.Key(), scCtrl | 'A');
  EXPECT_EQ(key->GetValue(), QStringLiteral("Ctrl+A"));
  TvlxPropertyEditor* pointer = Editor(*list, "Pointer");
  pointer->SetValue(QStringLiteral("crHandPoint"));
  EXPECT_EQ(thing.Pointer(), crHandPoint);
  EXPECT_EQ(pointer->GetValue(), QStringLiteral("crHandPoint"));
}

TEST_F(PropertyEditors, ComponentValuesAreTheOtherObjectsOfThePageThatFit)
{
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  // The candidates are offered by name, so the objects are named before GetValues runs.
  page->SetName(QStringLiteral("Page1"));
  auto* memo1 = new TvlxMemoView(page);
  memo1->SetName(QStringLiteral("Memo1"));
  auto* memo2 = new TvlxMemoView(page);
  memo2->SetName(QStringLiteral("Memo2"));
  auto* picture = new TvlxPictureView(page);
  picture->SetName(QStringLiteral("Picture1"));
  // The edited memo must not be offered as its own target, and the picture is left out because its
  // class does not fit FlowTo.
  auto list = ListOf(memo1);
  TvlxPropertyEditor* parent = Editor(*list, "FlowTo");
  ASSERT_NE(parent, nullptr);
  parent->GetValues();
  EXPECT_TRUE(parent->Values()->IndexOf(QStringLiteral("Memo2")) >= 0);
  EXPECT_EQ(parent->Values()->IndexOf(QStringLiteral("Memo1")), -1);
  EXPECT_EQ(parent->Values()->IndexOf(QStringLiteral("Picture1")), -1);
}

TEST_F(PropertyEditors, ASelectionSharesOnlyMultiSelectPropertiesOfBoth)
{
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  auto* memo = new TvlxMemoView(page);
  memo->SetName(QStringLiteral("Memo1"));
  auto* picture = new TvlxPictureView(page);
  picture->SetName(QStringLiteral("Picture1"));
  TList selection;
  selection.Add(memo);
  selection.Add(picture);
  // The caller owns the returned list, hence the unique_ptr.
  std::unique_ptr<TvlxPropertyList> list(vlxBuildCommonPropertyList(&selection, nullptr));
  ASSERT_NE(list, nullptr);
  // Both objects have a name, yet the row is dropped because Name does not allow multi-selection;
  // a single memo shows it further down.
  EXPECT_EQ(list->Find(QStringLiteral("Name")), nullptr);
  EXPECT_EQ(list->Find(QStringLiteral("Memo")), nullptr);
  EXPECT_EQ(list->Find(QStringLiteral("Picture")), nullptr);
  TvlxPropertyItem* left = list->Find(QStringLiteral("Left"));
  ASSERT_NE(left, nullptr);
  // One editor stands for both objects, so a single SetValue reaches the memo and the picture.
  EXPECT_EQ(left->Editor()->CompList()->Count(), 2);
  left->Editor()->SetValue(QStringLiteral("12"));
  EXPECT_EQ(memo->Left(), 12);
  EXPECT_EQ(picture->Left(), 12);
  // Sub-rows edit both objects too.
  TvlxPropertyItem* frame = list->Find(QStringLiteral("Frame"));
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->SubProperty(), nullptr);
  frame->SubProperty()->Find(QStringLiteral("Width"))->Editor()->SetValue(QStringLiteral("3"));
  EXPECT_EQ(memo->Frame()->Width(), 3);
  EXPECT_EQ(picture->Frame()->Width(), 3);
  // A single object keeps the properties without multi-selection.
  std::unique_ptr<TvlxPropertyList> one(new TvlxPropertyList);
  one->SetComponent(memo);
  EXPECT_NE(one->Find(QStringLiteral("Name")), nullptr);
  // An empty selection yields null, not an empty list, so callers have to check the result.
  TList none;
  EXPECT_EQ(vlxBuildCommonPropertyList(&none, nullptr), nullptr);
}

TEST_F(PropertyEditors, HiddenPropertiesLeaveNoRow)
{
  TvlxMemoView memo(nullptr);
  // Names are separated by semicolons. The registration comes before the list is built, because
  // hidden properties are left out while the rows are made.
  vlxRegisterHiddenProperties(TvlxMemoView::StaticClass(), QStringLiteral("TagStr;URL"));
  auto list = ListOf(&memo);
  EXPECT_EQ(list->Find(QStringLiteral("TagStr")), nullptr);
  EXPECT_EQ(list->Find(QStringLiteral("URL")), nullptr);
  EXPECT_NE(list->Find(QStringLiteral("Left")), nullptr);
  TvlxPictureView picture(nullptr);
  // Hiding is tied to the registered class, so a picture view still shows TagStr.
  EXPECT_NE(ListOf(&picture)->Find(QStringLiteral("TagStr")), nullptr);
}

TEST_F(PropertyEditors, FontRowsAndTheColourDialog)
{
  TvlxMemoView memo(nullptr);
  auto list = ListOf(&memo);
  TvlxPropertyItem* font = list->Find(QStringLiteral("Font"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Editor()->ClassType(), TvlxFontProperty::StaticClass());
  // The font row shows only the class name in brackets; the values themselves are edited in its
  // sub-rows.
  EXPECT_EQ(font->Editor()->GetValue(), QStringLiteral("(TFont)"));
  ASSERT_NE(font->SubProperty(), nullptr);
  EXPECT_EQ(font->SubProperty()->Find(QStringLiteral("Name"))->Editor()->ClassType(),
            TvlxFontNameProperty::StaticClass());
  TvlxPropertyEditor* charset = font->SubProperty()->Find(QStringLiteral("Charset"))->Editor();
  EXPECT_EQ(charset->ClassType(), TvlxFontCharsetProperty::StaticClass());
  charset->SetValue(QStringLiteral("RUSSIAN_CHARSET"));
  EXPECT_EQ(memo.Font()->Charset(), 204);
  EXPECT_EQ(charset->GetValue(), QStringLiteral("RUSSIAN_CHARSET"));

  test::ScriptedUI ui;
  // Dialog answers are queued, so each one must be pushed before the Edit call that consumes it. A
  // cancelled dialog makes Edit return false and leaves the colour as it was.
  ui->PushColor(clGreen);
  TvlxPropertyEditor* color = list->Find(QStringLiteral("Color"))->Editor();
  EXPECT_TRUE(color->Edit());
  EXPECT_EQ(memo.Color(), clGreen);
  ui->PushCancel();
  EXPECT_FALSE(color->Edit());
  EXPECT_EQ(memo.Color(), clGreen);
}

TEST_F(PropertyEditors, ComponentEditorsComeFromTheRegistryWithTheirMenu)
{
  TvlxMemoView memo(nullptr);
  // The editor is registered for the base view class, and the memo finds it through its ancestry.
  // The report is not a view, so the same lookup returns null for it at the end.
  vlxComponentEditorRegistry()->Register(TvlxView::StaticClass(), TtstEditor::StaticClass());
  TPopupMenu menu(nullptr);
  // The editor is declared after the memo and the menu it works on, so it is released before
  // either of them.
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(&memo, nullptr, &menu));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Component(), &memo);
  EXPECT_FALSE(editor->HasEditor());
  EXPECT_FALSE(editor->Edit());
  // The items land in the popup menu that was handed to GetComponentEditor.
  editor->GetMenuItems();
  ASSERT_EQ(menu.Items()->Count(), 1);
  EXPECT_EQ(menu.Items()->Items(0)->Caption(), QStringLiteral("Go"));
  EXPECT_EQ(menu.Items()->Items(0)->Tag(), 7);
  EXPECT_TRUE(menu.Items()->Items(0)->Checked());
  TvlxReport report;
  EXPECT_EQ(vlxComponentEditorRegistry()->GetComponentEditor(&report, nullptr, nullptr), nullptr);
}

}  // namespace
