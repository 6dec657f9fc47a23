// The designer's property editors: values in the designer's units, event
// handlers written into the script, datasets and fields, the printer list,
// the dialog editors and the hidden properties.
#include <gtest/gtest.h>

#include <memory>

#include "EditorFixture.h"
#include "core/vlxPrinter.h"
#include "core/vlxReportOptions.h"
#include "core/vlxUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/StringList.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Checks property editors by building the inspector's rows for one object or a selection and
// driving the editors directly through reading, writing, listing values and editing. Results are
// then read back from the object, from the report's script text, or from the fixture's Designer,
// whose units, script permission and dialog answers the tests set and whose caret and dialog log
// they read. A test builds its objects and script first, then the rows, and keeps the rows in
// scope while it uses their editors.
class DesignerPropEditors : public EditorFixture {
 protected:
  // The rows of one object, as the inspector shows them.
  std::unique_ptr<TvlxPropertyList> Rows(TPersistent* Object)
  {
    auto list = std::make_unique<TvlxPropertyList>(Designer);
    list->SetComponent(Object);
    return list;
  }
  // Null when the list has no item of that name, which is how the tests recognise a hidden
  // property; the caller borrows the editor and must not delete it.
  static TvlxPropertyEditor* Row(const TvlxPropertyList& List, const char* Name)
  {
    TvlxPropertyItem* item = List.Find(QString::fromLatin1(Name));
    return item ? item->Editor() : nullptr;
  }
};

TEST_F(DesignerPropEditors, LocationsAndSizesInTheDesignersUnits)
{
  auto* memo = Add<TvlxMemoView>(Page, "Memo1", 96, 34, 96, 20);
  auto rows = Rows(memo);
  TvlxPropertyEditor* left = Row(*rows, "Left");
  TvlxPropertyEditor* top = Row(*rows, "Top");
  TvlxPropertyEditor* width = Row(*rows, "Width");
  ASSERT_EQ(left->ClassType(), TvlxLocSizeXProperty::StaticClass());
  ASSERT_EQ(top->ClassType(), TvlxLocSizeYProperty::StaticClass());
  // All four cases describe the same 96 by 34 pixels. A character cell is 9.6 wide and 17 high, so
  // 96 / 9.6 = 10 and 34 / 17 = 2; at 96 pixels to the inch, 34 pixels are 0.35 inches or 0.90 cm.
  const struct {
    TvlxDesignerUnits Units;
    const char *Left, *Top, *Width;
  } cases[] = {
      {duChars, "10", "2", "10"},
      {duCM, "2.54", "0.90", "2.54"},
      {duInches, "1", "0.35", "1"},
      {duPixels, "96", "34", "96"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Units));
    // The rows are not rebuilt after a change of units, so the editors have to convert on each
    // read.
    Designer->SetDesignerUnits(c.Units);
    EXPECT_EQ(left->GetValue(), QString::fromLatin1(c.Left));
    EXPECT_EQ(top->GetValue(), QString::fromLatin1(c.Top));
    EXPECT_EQ(width->GetValue(), QString::fromLatin1(c.Width));
  }
  Designer->SetDesignerUnits(duCM);
  // A comma is accepted as the decimal separator: 1.27 cm is half an inch, hence 48 pixels.
  left->SetValue(QStringLiteral("1,27"));
  EXPECT_DOUBLE_EQ(memo->Left(), 48);
  Designer->SetDesignerUnits(duChars);
  // Vertical characters use the cell height: 3 * 17 = 51.
  top->SetValue(QStringLiteral("3"));
  EXPECT_DOUBLE_EQ(memo->Top(), 51);
  EXPECT_THROW(left->SetValue(QStringLiteral("abc")), Exception);
}

TEST_F(DesignerPropEditors, PaperSizesInTheDesignersUnits)
{
  // The page keeps its paper size in millimetres whatever the units: 210 reads as 21 cm or 8.27
  // inches, and 10 inches written back become 254.
  Page->SetPaperWidth(210);
  auto rows = Rows(Page);
  TvlxPropertyEditor* paper = Row(*rows, "PaperWidth");
  ASSERT_EQ(paper->ClassType(), TvlxPaperXProperty::StaticClass());
  Designer->SetDesignerUnits(duCM);
  EXPECT_EQ(paper->GetValue(), QStringLiteral("21"));
  Designer->SetDesignerUnits(duInches);
  EXPECT_EQ(paper->GetValue(), QStringLiteral("8.27"));
  paper->SetValue(QStringLiteral("10"));
  EXPECT_DOUBLE_EQ(Page->PaperWidth(), 254);
  // The hidden page properties have no row.
  EXPECT_EQ(Row(*rows, "HGuides"), nullptr);
  EXPECT_EQ(Row(*rows, "Bin"), nullptr);
}

TEST_F(DesignerPropEditors, AnEmptyEventGetsAStubAndTheCaretInItsBody)
{
  auto* band = Add<TvlxMasterData>(Page, "MasterData1", 0, 40, 600, 40);
  auto* memo = Add<TvlxMemoView>(band, "Memo1");
  // The stub needs a script with a main block to be placed in; without one Edit throws.
  vlxEmptyScript(*Report.ScriptText(), Report.ScriptLanguage());
  auto rows = Rows(memo);
  TvlxPropertyEditor* event = Row(*rows, "OnBeforePrint");
  ASSERT_NE(event, nullptr);
  ASSERT_EQ(event->ClassName(), QStringLiteral("TvlxEventProperty"));
  EXPECT_TRUE(event->Edit());
  EXPECT_EQ(memo->OnBeforePrint(), QStringLiteral("Memo1OnBeforePrint"));
  EXPECT_EQ(Report.ScriptText()->Strings(0),
            QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvlxComponent);"));
  EXPECT_EQ(Report.ScriptText()->Strings(2), QString());
  EXPECT_EQ(Designer->CaretLine(), 3);
  EXPECT_EQ(Designer->CaretColumn(), 3);
  const int lines = Report.ScriptText()->Count();
  // Again: only a jump to the handler.
  Designer->ShowCodeAt(1, 1);
  EXPECT_FALSE(event->Edit());
  EXPECT_EQ(Report.ScriptText()->Count(), lines);
  EXPECT_EQ(Designer->CaretLine(), 3);
  EXPECT_EQ(Designer->CaretColumn(), 1);
  // The value list offers the handlers that fit.
  event->GetValues();
  // The one handler offered is the stub written above.
  EXPECT_EQ(event->Values()->Count(), 1);
}

TEST_F(DesignerPropEditors, EventsOfASelectionAndTheRestrictedScript)
{
  auto* memo1 = Add<TvlxMemoView>(Page, "Memo1");
  auto* memo2 = Add<TvlxMemoView>(Page, "Memo2");
  vlxEmptyScript(*Report.ScriptText(), Report.ScriptLanguage());
  TList selection;
  selection.Add(memo1);
  selection.Add(memo2);
  // The builder hands over a raw pointer, which the caller has to free.
  std::unique_ptr<TvlxPropertyList> rows(vlxBuildCommonPropertyList(&selection, Designer));
  TvlxPropertyEditor* event = rows->Find(QStringLiteral("OnAfterPrint"))->Editor();
  // With script editing off, Edit must refuse before it touches the event, otherwise the memo
  // would name a handler that was never written.
  Designer->SetCanEditScript(false);
  EXPECT_FALSE(event->Edit());
  EXPECT_EQ(memo1->OnAfterPrint(), QString());
  Designer->SetCanEditScript(true);
  EXPECT_TRUE(event->Edit());
  EXPECT_EQ(memo1->OnAfterPrint(), QStringLiteral("Memo1OnAfterPrint"));
  // One stub serves the whole selection and is named after its first object, so both memos share
  // it.
  EXPECT_EQ(memo2->OnAfterPrint(), QStringLiteral("Memo1OnAfterPrint"));
}

TEST_F(DesignerPropEditors, AStubWithoutAPlaceClearsTheEventAgain)
{
  auto* memo = Add<TvlxMemoView>(Page, "Memo1");
  Report.ScriptText()->Clear();
  Report.ScriptText()->Add(QStringLiteral("x := 1;"));
  auto rows = Rows(memo);
  try {
    Row(*rows, "OnBeforePrint")->Edit();
    // FAIL returns from the test at once, so the event check below runs only after the expected
    // exception.
    FAIL() << "a script without a main block has no place for the handler";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Could not locate the main proc"));
  }
  // A failed insertion must not leave the event naming a handler that the script lacks.
  EXPECT_EQ(memo->OnBeforePrint(), QString());
}

TEST_F(DesignerPropEditors, PrintersOfferTheDefaultThenTheQueues)
{
  TvlxPrintOptions* options = Report.PrintOptions();
  auto rows = Rows(options);
  TvlxPropertyEditor* printer = Row(*rows, "Printer");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->ClassType(), TvlxPrinterProperty::StaticClass());
  printer->GetValues();
  TStrings* queues = vlxGlobalPrinters().Printers();
  // "Default" takes index 0 and moves each queue up by one. On a machine without printers it is
  // the only entry, and the loop below checks nothing.
  ASSERT_EQ(printer->Values()->Count(), queues->Count() + 1);
  EXPECT_EQ(printer->Values()->Strings(0), QStringLiteral("Default"));
  for (int i = 0; i < queues->Count(); ++i)
    EXPECT_EQ(printer->Values()->Strings(i + 1), queues->Strings(i));
}

TEST_F(DesignerPropEditors, BooleansFramesAndDialogs)
{
  auto* memo = Add<TvlxMemoView>(Page, "Memo1");
  auto rows = Rows(memo);
  TvlxPropertyEditor* wrap = Row(*rows, "WordWrap");
  ASSERT_EQ(wrap->ClassType(), TvlxBooleanProperty::StaticClass());
  EXPECT_EQ(wrap->GetAttributes(), (TvlxPropertyAttributes{paValueList, paMultiSelect, paOwnerDraw}));
  const bool before = memo->WordWrap();
  // For a boolean, Edit opens no dialog: it flips the value and reports the change.
  EXPECT_TRUE(wrap->Edit());
  EXPECT_NE(memo->WordWrap(), before);

  TvlxPropertyEditor* frame = Row(*rows, "Frame");
  ASSERT_EQ(frame->ClassType(), TvlxFrameProperty::StaticClass());
  // Confirm plays the user's answer to the dialog: false is a cancel, which Edit reports as no
  // change.
  Designer->Confirm = false;
  EXPECT_FALSE(frame->Edit());
  Designer->Confirm = true;
  // The dialog's subject is the memo's frame, not the memo; the cast is unchecked, so this answer
  // suits only the frame editor.
  Designer->Answer = [](TPersistent* Subject) { static_cast<TvlxFrame*>(Subject)->SetWidth(4); };
  EXPECT_TRUE(frame->Edit());
  EXPECT_EQ(memo->Frame()->Width(), 4);
  EXPECT_EQ(Designer->Dialogs.back(), edFrame);
  EXPECT_EQ(Row(*rows, "Memo")->ClassType(), TvlxMemoProperty::StaticClass());
  EXPECT_EQ(Row(*rows, "Style")->ClassType(), TvlxStyleProperty::StaticClass());
  EXPECT_EQ(Row(*rows, "DataSetName"), nullptr);
  EXPECT_EQ(Row(*rows, "FirstParaBreak"), nullptr);
}

TEST_F(DesignerPropEditors, AnUnknownDatasetIsRefused)
{
  auto* memo = Add<TvlxMemoView>(Page, "Memo1");
  auto rows = Rows(memo);
  TvlxPropertyEditor* dataset = Row(*rows, "DataSet");
  ASSERT_NE(dataset, nullptr);
  // A null dataset is shown as this text, not as an empty string.
  EXPECT_EQ(dataset->GetValue(), QStringLiteral("(Not assigned)"));
  try {
    dataset->SetValue(QStringLiteral("Nowhere"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid property value"));
  }
}

}  // namespace
