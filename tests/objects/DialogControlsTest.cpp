// The seventeen dialog-page controls: their sizes, images, descriptions and
// published members, the pass-through to the wrapped widgets, the edit mask,
// OnChange while typing, the script binding of the list boxes, and a dialog
// page with every control shown before the report, its values reaching it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ObjectPicture.h"
#include "core/vlxDialogForm.h"
#include "core/vlxMemo.h"
#include "core/vlxRegistries.h"
#include "core/vlxReportOptions.h"
#include "engine/vlxPreviewPages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"
#include "platform/widgets/Forms.h"

using namespace velmora;

namespace {

// Checks dialog controls from two sides: the report object that stores the properties and the Qt
// widget it wraps. SetUp puts an empty dialog page on the fixture's report, Add places named
// controls on it, and WidgetOf reaches the widget so a test can type into it or read its state.
// Two tests need no placed controls and walk tables of classes instead. Others run a script that
// finds controls by name. The last prepares a whole report while a timer plays the user, so its
// controls and timer must be in place before PrepareReport is called.
class DialogControls : public test::ObjectFixture {
 protected:
  void SetUp() override
  {
    // Must come first: the page below is constructed on report, which belongs to the base fixture.
    ObjectFixture::SetUp();
    dialog = new TvlxDialogPage(report.get());
    // The last test finds the page again under this name while the report is being prepared.
    dialog->SetName(QStringLiteral("DialogPage1"));
    dialog->SetBorderStyle(bsDialog);
    dialog->SetBounds(0, 0, 640, 480);
  }

  // Leaves the size alone, so a new control keeps the default width and height of its class. A
  // null Parent means the dialog page; a panel or group box can be passed to nest the control.
  template <class T>
  T* Add(const QString& Name, Extended Left, Extended Top, TComponent* Parent = nullptr)
  {
    auto* control = new T(Parent ? Parent : dialog);
    // The name does more than identify the control for scripts and FindObject: the check box and
    // label tests expect it as the caption when none has been set.
    control->SetName(Name);
    control->SetLeft(Left);
    control->SetTop(Top);
    return control;
  }
  template <class W>
  static W* WidgetOf(TvlxDialogControl* Control)
  {
    // The cast gives null when the wrapped widget is not a W, so asking for the wrong widget class
    // shows up as a null pointer and not as a bad cast.
    return qobject_cast<W*>(Control->Control()->Widget());
  }
  // Made anew by SetUp for each test; the fixture does not delete it itself.
  TvlxDialogPage* dialog = nullptr;
};

// The names of the properties a class publishes itself, in table order.
QString OwnProperties(TClass Class)
{
  QStringList names;
  // The owner test drops inherited properties but keeps one that a class publishes again, as the
  // speed button does with GroupIndex.
  for (const auto& prop : GetPropList(Class))
    if (prop->OwnerClass() == Class) names << prop->Name();
  // Joining into one string lets a single comparison check names, count and order together.
  return names.join(u',');
}

}  // namespace

// Each control is created without a page here, so the sizes seen are those its constructor gives
// it.
TEST_F(DialogControls, SizesImagesDescriptionsAndRegistrationOrder)
{
  struct Case {
    TClass Class;
    int Width, Height;  // -1: sized by the content
    int Image;
    const char* Description;
  };
  // The row order is part of the test: it has to match the order in the object registry, so a new
  // control belongs at the place where it is registered.
  const Case cases[] = {
      {TvlxLabelControl::StaticClass(), -1, -1, 12, "Label control"},
      {TvlxEditControl::StaticClass(), 121, 21, 13, "Edit control"},
      {TvlxMemoControl::StaticClass(), 185, 89, 14, "Memo control"},
      {TvlxButtonControl::StaticClass(), 75, 25, 15, "Button control"},
      {TvlxCheckBoxControl::StaticClass(), 97, 17, 16, "CheckBox control"},
      {TvlxRadioButtonControl::StaticClass(), 113, 17, 17, "RadioButton control"},
      {TvlxListBoxControl::StaticClass(), 121, 97, 18, "ListBox control"},
      {TvlxComboBoxControl::StaticClass(), 145, 21, 19, "ComboBox control"},
      {TvlxPanelControl::StaticClass(), 185, 41, 44, "Panel control"},
      {TvlxGroupBoxControl::StaticClass(), 185, 105, 43, "GroupBox control"},
      {TvlxDateEditControl::StaticClass(), 145, 21, 20, "DateEdit control"},
      {TvlxImageControl::StaticClass(), 100, 100, 3, "Image control"},
      {TvlxBevelControl::StaticClass(), 50, 50, 33, "Bevel object"},
      {TvlxBitBtnControl::StaticClass(), 75, 25, 45, "BitBtn control"},
      {TvlxSpeedButtonControl::StaticClass(), 22, 22, 46, "SpeedButton control"},
      {TvlxMaskEditControl::StaticClass(), 121, 21, 47, "MaskEdit control"},
      {TvlxCheckListBoxControl::StaticClass(), 121, 97, 48, "CheckListBox control"},
  };
  // Starts below the first valid index, so a first control registered at 0 still passes the
  // greater-than check.
  int previous = -1;
  for (const Case& c : cases) {
    // Names the class in failure messages, as the checks in the loop are the same for each row.
    SCOPED_TRACE(c.Class->ClassName().toStdString());
    // The static cast relies on the table holding dialog control classes alone. The unique_ptr
    // destroys each control before the next row is tried.
    std::unique_ptr<TvlxDialogControl> control(static_cast<TvlxDialogControl*>(c.Class->Create(nullptr)));
    // Skips the label, whose size depends on its text; its description and registration are still
    // checked below.
    if (c.Width >= 0) {
      EXPECT_EQ(control->Width(), c.Width);
      EXPECT_EQ(control->Height(), c.Height);
      // The size is held by the report object and by the wrapped control, and the two must agree
      // from the start.
      EXPECT_EQ(control->Control()->Width(), c.Width);
      EXPECT_EQ(control->Control()->Height(), c.Height);
    }
    EXPECT_EQ(control->GetDescription(), QString::fromLatin1(c.Description));
    // Looking the class up by its name must give back the very same class.
    EXPECT_EQ(GetClass(c.Class->ClassName()), c.Class);
    const TvlxObjectItem* item = vlxObjectRegistry()->FindExact(c.Class);
    // An assertion, as item is dereferenced next; a missing entry ends the whole test, not just
    // this row.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ButtonImageIndex, c.Image);
    EXPECT_EQ(item->Flags, 0);
    // Registered in the order of the table.
    int index = -1;
    // Finds the position of the item by comparing pointers. If nothing matches, index stays -1 and
    // the check below fails, since previous is never lower than -1.
    for (int i = 0; i < vlxObjectRegistry()->Count(); ++i)
      if (vlxObjectRegistry()->Items(i) == item) index = i;
    // Gaps are allowed, so other objects may be registered in between: positions 5, 9, 10 pass,
    // while 9 followed by 5 fails.
    EXPECT_GT(index, previous);
    previous = index;
  }
}

// The event lists below are shared by controls with the same set of events and are appended to
// each class's own properties.
TEST_F(DialogControls, PublishedPropertiesAndEvents)
{
  const QString edit = QStringLiteral(
      "OnChange,OnClick,OnDblClick,OnEnter,OnExit,OnKeyDown,OnKeyPress,OnKeyUp,OnMouseDown,OnMouseMove,"
      "OnMouseUp");
  // Like the edit's list but without OnChange and OnDblClick.
  const QString button =
      QStringLiteral("OnClick,OnEnter,OnExit,OnKeyDown,OnKeyPress,OnKeyUp,OnMouseDown,OnMouseMove,OnMouseUp");
  // The button's list plus OnDblClick. The radio button uses this one too, while the check box
  // uses the button's.
  const QString list = QStringLiteral(
      "OnClick,OnDblClick,OnEnter,OnExit,OnKeyDown,OnKeyPress,OnKeyUp,OnMouseDown,OnMouseMove,OnMouseUp");
  // For controls that publish neither focus nor key events: label, image and speed button.
  const QString mouse = QStringLiteral("OnClick,OnDblClick,OnMouseDown,OnMouseMove,OnMouseUp");
  // Adds entering and leaving to the mouse events, but no keys.
  const QString panel = QStringLiteral("OnClick,OnDblClick,OnEnter,OnExit,OnMouseDown,OnMouseMove,OnMouseUp");
  // Has change, focus and key events but none for mouse buttons or movement; the date edit shares
  // it.
  const QString combo =
      QStringLiteral("OnChange,OnClick,OnDblClick,OnEnter,OnExit,OnKeyDown,OnKeyPress,OnKeyUp");
  // Each string must follow the order in which the class publishes its properties, so moving a
  // property in a class breaks its row even if nothing is lost.
  const std::pair<TClass, QString> cases[] = {
      {TvlxLabelControl::StaticClass(), "Alignment,AutoSize,Caption,Color,WordWrap," + mouse},
      {TvlxEditControl::StaticClass(), "Color,MaxLength,PasswordChar,ReadOnly,TabStop,Text," + edit},
      {TvlxMemoControl::StaticClass(), "Color,Lines,MaxLength,ReadOnly,ScrollBars,TabStop,WordWrap," + edit},
      {TvlxButtonControl::StaticClass(), "Cancel,Caption,Default,ModalResult,WordWrap,TabStop," + button},
      {TvlxCheckBoxControl::StaticClass(),
       "Alignment,Caption,Checked,AllowGrayed,State,TabStop,WordWrap,Color," + button},
      {TvlxRadioButtonControl::StaticClass(), "Alignment,Caption,Checked,TabStop,WordWrap,Color," + list},
      {TvlxListBoxControl::StaticClass(), "Color,Items,TabStop," + list},
      {TvlxComboBoxControl::StaticClass(), "Color,Items,Style,TabStop,Text,ItemIndex," + combo},
      {TvlxPanelControl::StaticClass(), "Alignment,BevelInner,BevelOuter,BevelWidth,Caption,Color," + panel},
      {TvlxGroupBoxControl::StaticClass(), "Caption,Color," + panel},
      {TvlxDateEditControl::StaticClass(), "Color,Date,DateFormat,Kind,TabStop,Time,WeekNumbers," + combo},
      {TvlxImageControl::StaticClass(), "AutoSize,Center,Picture,Stretch," + mouse},
      {TvlxBevelControl::StaticClass(), QStringLiteral("Shape,Style")},
      {TvlxBitBtnControl::StaticClass(),
       "Glyph,Kind,Caption,Layout,Margin,ModalResult,NumGlyphs,Spacing,WordWrap,TabStop," + button},
      {TvlxSpeedButtonControl::StaticClass(),
       // GroupIndex is the base's, passed through here: it keeps its place.
       "GroupIndex,AllowAllUp,Caption,Down,Flat,Glyph,Layout,Margin,Spacing," + mouse},
      {TvlxMaskEditControl::StaticClass(), "Color,EditMask,MaxLength,ReadOnly,TabStop,Text," + edit},
      {TvlxCheckListBoxControl::StaticClass(), "AllowGrayed,Color,Items,Sorted,TabStop," + list},
  };
  for (const auto& [cls, expected] : cases)
    EXPECT_EQ(OwnProperties(cls), expected) << cls->ClassName().toStdString();
  // Every control has the base's position, font and state.
  for (const char* name :
       {"Left", "Top", "Width", "Height", "Font", "Enabled", "Visible", "Hint", "GroupIndex"})
    EXPECT_NE(GetPropInfo(TvlxBevelControl::StaticClass(), QString::fromLatin1(name)), nullptr) << name;
  // The lookups above find inherited properties, so a null result here shows that the base
  // publishes no OnClick and that each control has to add its own events.
  EXPECT_EQ(GetPropInfo(TvlxBevelControl::StaticClass(), u"OnClick"), nullptr);
}

// New controls as the Part's defaults say, and properties that pass through
// to the wrapped widgets both ways.
TEST_F(DialogControls, DefaultsAndPassThrough)
{
  // No property but name and position has been set, so the checks that follow read plain defaults.
  auto* check = Add<TvlxCheckBoxControl>(QStringLiteral("CheckBox1"), 10, 10);
  EXPECT_EQ(check->Alignment(), taRightJustify);
  EXPECT_EQ(WidgetOf<QCheckBox>(check)->layoutDirection(), Qt::LeftToRight);  // box left, text right
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(check->State(), cbUnchecked);
  // The caption was never set; it comes from the name given in Add.
  EXPECT_EQ(check->Caption(), QStringLiteral("CheckBox1"));
  auto* panel = Add<TvlxPanelControl>(QStringLiteral("Panel1"), 10, 40);
  EXPECT_EQ(panel->Width(), 185);
  EXPECT_EQ(panel->Height(), 41);
  EXPECT_EQ(panel->BevelOuter(), bvRaised);
  EXPECT_EQ(panel->BevelInner(), bvNone);
  EXPECT_EQ(panel->Alignment(), taCenter);
  EXPECT_FALSE(panel->Panel()->ParentColor());
  auto* radio = Add<TvlxRadioButtonControl>(QStringLiteral("RadioButton1"), 10, 100);
  EXPECT_EQ(radio->Alignment(), taRightJustify);

  auto* edit = Add<TvlxEditControl>(QStringLiteral("Edit1"), 10, 130);
  // Three characters fit the limit of 5 set next, so the limit cuts nothing off.
  edit->SetText(QStringLiteral("abc"));
  edit->SetMaxLength(5);
  edit->SetReadOnly(true);
  edit->SetPasswordChar(u'*');
  QLineEdit* line = WidgetOf<QLineEdit>(edit);
  ASSERT_NE(line, nullptr);
  // QLineEdit::text returns the real text, even with the password echo that hides it on screen.
  EXPECT_EQ(line->text(), QStringLiteral("abc"));
  EXPECT_EQ(line->maxLength(), 5);
  EXPECT_TRUE(line->isReadOnly());
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  // The other direction: the widget is changed and the object read. Read-only stops the user's
  // typing but not setText, so the change still goes through.
  line->setText(QStringLiteral("xyz"));
  EXPECT_EQ(edit->Text(), QStringLiteral("xyz"));

  auto* combo = Add<TvlxComboBoxControl>(QStringLiteral("ComboBox1"), 10, 160);
  TStringList items;
  items.SetText(QStringLiteral("Red\r\nGreen\r\nBlue"));
  combo->SetItems(&items);
  // Indexes count from zero, so 2 picks the third line, Blue.
  combo->SetItemIndex(2);
  EXPECT_EQ(WidgetOf<QComboBox>(combo)->count(), 3);
  EXPECT_EQ(WidgetOf<QComboBox>(combo)->currentText(), QStringLiteral("Blue"));
  EXPECT_EQ(combo->Text(), QStringLiteral("Blue"));
  EXPECT_EQ(combo->Style(), csDropDown);

  auto* label = Add<TvlxLabelControl>(QStringLiteral("Label1"), 10, 200);
  EXPECT_TRUE(label->AutoSize());
  EXPECT_EQ(label->Caption(), QStringLiteral("Label1"));
  // With AutoSize left on, the label would be sized by its caption and the width and height below
  // would not hold.
  label->SetAutoSize(false);
  label->SetWidth(150);
  label->SetHeight(30);
  // Runs the preparation step directly, without a report, and then checks that the wrapped label
  // has the stored size.
  label->BeforeStartReport();
  EXPECT_EQ(label->Label()->Width(), 150);
  EXPECT_EQ(label->Label()->Height(), 30);

  auto* bitbtn = Add<TvlxBitBtnControl>(QStringLiteral("BitBtn1"), 10, 240);
  EXPECT_EQ(bitbtn->Margin(), -1);
  EXPECT_EQ(bitbtn->Spacing(), 4);
  EXPECT_EQ(bitbtn->NumGlyphs(), 1);
  EXPECT_EQ(bitbtn->Kind(), bkCustom);
  auto* bevel = Add<TvlxBevelControl>(QStringLiteral("Bevel1"), 10, 280);
  EXPECT_EQ(bevel->Shape(), bsBox);
  EXPECT_EQ(bevel->Style(), bsLowered);
}

// The platform's edit mask becomes the widget's input mask: typed digits
// fall between the literals.
TEST_F(DialogControls, EditMaskBecomesTheInputMask)
{
  auto* mask = Add<TvlxMaskEditControl>(QStringLiteral("MaskEdit1"), 10, 10);
  // The middle field of the mask, 1, keeps the literals in the text: eight typed digits read back
  // as ten characters.
  mask->SetEditMask(QStringLiteral("!99/99/0000;1;_"));
  QLineEdit* line = WidgetOf<QLineEdit>(mask);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->inputMask(), QtInputMask(QStringLiteral("!99/99/0000;1;_")));
  // Guards the comparison above, which would also hold if the conversion gave an empty mask on
  // both sides.
  EXPECT_FALSE(line->inputMask().isEmpty());
  line->setFocus();
  // Typing starts at the cursor, so it has to stand before the first blank of the mask.
  line->setCursorPosition(0);
  QTest::keyClicks(line, QStringLiteral("31122026"));
  EXPECT_EQ(mask->Text(), QStringLiteral("31/12/2026"));
  // With 0 in the middle field the colon is left out of Text, so 0945 comes back as typed.
  mask->SetEditMask(QStringLiteral("00:00;0;_"));
  // Clears the date left by the first mask; the cursor is then put back because the earlier typing
  // moved it.
  mask->SetText(QString());
  line->setCursorPosition(0);
  QTest::keyClicks(line, QStringLiteral("0945"));
  EXPECT_EQ(mask->Text(), QStringLiteral("0945"));  // literals not kept
}

// Typing into an edit runs its OnChange procedure once per change, also
// when the report does not run; an edit without OnChange runs nothing.
TEST_F(DialogControls, TypingRunsOnChangeOncePerChange)
{
  auto* edit = Add<TvlxEditControl>(QStringLiteral("Edit1"), 10, 10);
  auto* memo = Add<TvlxMemoControl>(QStringLiteral("Memo1"), 10, 40);
  auto* mask = Add<TvlxMaskEditControl>(QStringLiteral("MaskEdit1"), 10, 140);
  auto* combo = Add<TvlxComboBoxControl>(QStringLiteral("ComboBox1"), 10, 170);
  auto* silent = Add<TvlxEditControl>(QStringLiteral("Edit2"), 10, 200);
  // Serves as a log: each handler appends its own letter, so the caption shows which handlers ran,
  // how often and in what order.
  auto* counter = Add<TvlxLabelControl>(QStringLiteral("Counter"), 10, 230);
  // Handlers are given by procedure name, here before the script that defines them has been run.
  edit->SetOnChange(QStringLiteral("EditChanged"));
  memo->SetOnChange(QStringLiteral("MemoChanged"));
  mask->SetOnChange(QStringLiteral("MaskChanged"));
  combo->SetOnChange(QStringLiteral("ComboChanged"));
  // Removes the caption taken from the name; otherwise the log would begin with the word Counter.
  counter->SetCaption(QString());
  // The main block is empty, so the script itself changes nothing and letters can come only from
  // the change events.
  RunScript(
      QStringLiteral("procedure EditChanged(Sender: TObject);\n"
                     "begin\n"
                     "  Counter.Caption := Counter.Caption + 'E';\n"
                     "end;\n"
                     "procedure MemoChanged(Sender: TObject);\n"
                     "begin\n"
                     "  Counter.Caption := Counter.Caption + 'M';\n"
                     "end;\n"
                     "procedure MaskChanged(Sender: TObject);\n"
                     "begin\n"
                     "  Counter.Caption := Counter.Caption + 'K';\n"
                     "end;\n"
                     "procedure ComboChanged(Sender: TObject);\n"
                     "begin\n"
                     "  Counter.Caption := Counter.Caption + 'C';\n"
                     "end;\n"
                     "begin\n"
                     "end."));
  QTest::keyClicks(WidgetOf<QLineEdit>(edit), QStringLiteral("abc"));
  EXPECT_EQ(counter->Caption(), QStringLiteral("EEE"));
  EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
  // Deleting a character is a change as well and must add exactly one more E.
  QTest::keyClick(WidgetOf<QLineEdit>(edit), Qt::Key_Backspace);
  EXPECT_EQ(counter->Caption(), QStringLiteral("EEEE"));
  QTest::keyClicks(memo->Control()->Widget(), QStringLiteral("xy"));
  EXPECT_EQ(counter->Caption(), QStringLiteral("EEEEMM"));
  QTest::keyClicks(WidgetOf<QLineEdit>(mask), QStringLiteral("7"));
  EXPECT_EQ(counter->Caption(), QStringLiteral("EEEEMMK"));
  TStringList items;
  items.SetText(QStringLiteral("Red\r\nGreen"));
  combo->SetItems(&items);
  combo->SetItemIndex(0);
  // Taken after the items and index are set, so the check does not depend on whether those calls
  // run OnChange themselves.
  const QString before = counter->Caption();
  // Down moves the selection from index 0 to 1, that is from Red to Green, and counts as one
  // change.
  QTest::keyClick(WidgetOf<QComboBox>(combo), Qt::Key_Down);
  EXPECT_EQ(combo->Text(), QStringLiteral("Green"));
  EXPECT_EQ(counter->Caption(), before + QStringLiteral("C"));
  QTest::keyClicks(WidgetOf<QLineEdit>(silent), QStringLiteral("quiet"));
  EXPECT_EQ(counter->Caption(), before + QStringLiteral("C"));
  // Script errors are collected in the report, so a handler that failed would show here.
  EXPECT_EQ(report->Errors()->Count(), 0) << report->Errors()->Text().toStdString();
}

// Scripts check, grey and read the items of a check list box and select
// the items of both list boxes.
TEST_F(DialogControls, ScriptsReachTheItemsOfCheckListBoxes)
{
  auto* checks = Add<TvlxCheckListBoxControl>(QStringLiteral("CheckListBox1"), 10, 10);
  auto* list = Add<TvlxListBoxControl>(QStringLiteral("ListBox1"), 200, 10);
  auto* result = Add<TvlxLabelControl>(QStringLiteral("Result"), 10, 200);
  TStringList items;
  items.SetText(QStringLiteral("zero\r\none\r\ntwo\r\nthree"));
  checks->SetItems(&items);
  // Allowed before the script runs, because the script sets an item to cbGrayed.
  checks->SetAllowGrayed(true);
  list->SetItems(&items);
  // Result is written only if item 2 reads back as checked and item 0 as unchecked, so its caption
  // proves the reads as well as the writes.
  RunScript(QStringLiteral(
      "begin\n"
      "  CheckListBox1.Checked[2] := True;\n"
      "  CheckListBox1.State[3] := cbGrayed;\n"
      "  CheckListBox1.ItemIndex := 1;\n"
      "  ListBox1.ItemIndex := 3;\n"
      "  if CheckListBox1.Checked[2] and not CheckListBox1.Checked[0] then\n"
      "    Result.Caption := IntToStr(CheckListBox1.State[3]) + IntToStr(CheckListBox1.ItemIndex) +\n"
      "      IntToStr(ListBox1.ItemIndex);\n"
      "end."));
  EXPECT_TRUE(checks->CheckListBox()->Checked(2));
  EXPECT_FALSE(checks->CheckListBox()->Checked(1));
  EXPECT_EQ(checks->CheckListBox()->State(3), cbGrayed);
  EXPECT_EQ(checks->ItemIndex(), 1);
  EXPECT_EQ(list->ItemIndex(), 3);
  // The digits are the state of item 3 (cbGrayed is 2), then the check list's index 1, then the
  // list box's index 3.
  EXPECT_EQ(result->Caption(), QStringLiteral("213"));
}

// A dialog page with every control is shown before the report; what the
// user enters reaches the report's memo.
TEST_F(DialogControls, DialogPageWithEveryControlFeedsTheReport)
{
  // The dialog must still appear in silent mode; the check of shown after the run depends on it.
  report->EngineOptions()->SetSilentMode(true);
  auto* label = Add<TvlxLabelControl>(QStringLiteral("Label1"), 10, 10);
  label->SetCaption(QStringLiteral("Name:"));
  Add<TvlxEditControl>(QStringLiteral("Edit1"), 80, 10);
  Add<TvlxMemoControl>(QStringLiteral("Memo1"), 10, 40);
  Add<TvlxCheckBoxControl>(QStringLiteral("CheckBox1"), 10, 140);
  auto* panel = Add<TvlxPanelControl>(QStringLiteral("Panel1"), 220, 40);
  // Nested in the panel and not placed on the page, so the test also covers finding and reading a
  // control one level down.
  auto* radio = Add<TvlxRadioButtonControl>(QStringLiteral("RadioButton1"), 5, 5, panel);
  auto* group = Add<TvlxGroupBoxControl>(QStringLiteral("GroupBox1"), 220, 100);
  auto* list = Add<TvlxListBoxControl>(QStringLiteral("ListBox1"), 10, 20, group);
  // At top 20 the default height of 97 would end at 117, below the group box's height of 105; with
  // 60 it ends at 80 and fits.
  list->SetHeight(60);
  auto* combo = Add<TvlxComboBoxControl>(QStringLiteral("ComboBox1"), 10, 170);
  auto* date = Add<TvlxDateEditControl>(QStringLiteral("DateEdit1"), 10, 200);
  Add<TvlxImageControl>(QStringLiteral("Image1"), 420, 10)->SetWidth(40);
  Add<TvlxBevelControl>(QStringLiteral("Bevel1"), 420, 60);
  Add<TvlxBitBtnControl>(QStringLiteral("BitBtn1"), 420, 120);
  Add<TvlxSpeedButtonControl>(QStringLiteral("SpeedButton1"), 420, 160);
  auto* mask = Add<TvlxMaskEditControl>(QStringLiteral("MaskEdit1"), 10, 230);
  mask->SetEditMask(QStringLiteral("00-00;1;_"));
  auto* checks = Add<TvlxCheckListBoxControl>(QStringLiteral("CheckListBox1"), 220, 220);
  auto* ok = Add<TvlxButtonControl>(QStringLiteral("Button1"), 420, 400);
  // Lets the click on this button end the dialog, so that preparing the report can go on.
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  TStringList items;
  items.SetText(QStringLiteral("Red\r\nGreen"));
  combo->SetItems(&items);
  combo->SetStyle(csDropDownList);
  list->SetItems(&items);
  checks->SetItems(&items);
  // The simulated user never touches the date, so this checks that a value set beforehand comes
  // through the dialog unchanged.
  date->SetDate(EncodeDate(2026, 12, 17));
  EXPECT_EQ(radio->Parent(), panel);

  auto* title = new TvlxReportTitle(page);
  title->SetName(QStringLiteral("ReportTitle1"));
  title->SetBounds(0, 0, 700, 40);
  auto* memo = new TvlxMemoView(title);
  memo->SetName(QStringLiteral("Result"));
  memo->SetBounds(0, 0, 700, 20);
  // Nine expressions separated by bars, so a wrong value can be told from its place. Trim takes
  // off any line end that the memo's Lines.Text adds.
  memo->Memo()->SetText(
      QStringLiteral("[Edit1.Text]|[Trim(Memo1.Lines.Text)]|[IIF(CheckBox1.Checked, 'yes', 'no')]|"
                     "[IIF(RadioButton1.Checked, 'on', 'off')]|[ListBox1.ItemIndex]|[ComboBox1.Text]|"
                     "[FormatDateTime('yyyy-mm-dd', DateEdit1.Date)]|[MaskEdit1.Text]|"
                     "[IIF(CheckListBox1.Checked[1], 'green', 'none')]"));

  // The user, once the form is up: types, ticks, picks, presses OK.
  bool shown = false;
  // PrepareReport does not return while the dialog is open, so the input has to come from a timer
  // that fires inside the dialog's event loop.
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    // Looked up by name on each tick, as are the controls below, so the input goes to the objects
    // the report holds while it runs.
    auto* form = dynamic_cast<TvlxDialogPage*>(report->FindObject(QStringLiteral("DialogPage1")));
    // Ticks before the form is visible do nothing and wait for the next one; ticks after the input
    // has been given do nothing either.
    if (shown || !form || !form->DialogForm()->Visible()) return;
    // Set before any key is sent, so a tick arriving while the input is handled cannot enter it a
    // second time.
    shown = true;
    const auto control = [&](const char* Name) {
      return static_cast<TvlxDialogControl*>(report->FindObject(QString::fromLatin1(Name)));
    };
    QTest::keyClicks(WidgetOf<QLineEdit>(control("Edit1")), QStringLiteral("Smith"));
    QTest::keyClicks(control("Memo1")->Control()->Widget(), QStringLiteral("two words"));
    // Space toggles the check box, which starts unchecked, to checked.
    QTest::keyClick(WidgetOf<QCheckBox>(control("CheckBox1")), Qt::Key_Space);
    static_cast<TvlxRadioButtonControl*>(control("RadioButton1"))->SetChecked(true);
    static_cast<TvlxListBoxControl*>(control("ListBox1"))->SetItemIndex(1);
    QComboBox* box = WidgetOf<QComboBox>(control("ComboBox1"));
    // Gives Down a known starting point: from index 0 it moves to Green.
    box->setCurrentIndex(0);
    QTest::keyClick(box, Qt::Key_Down);
    QLineEdit* masked = WidgetOf<QLineEdit>(control("MaskEdit1"));
    // As in the mask test, the digits must start at the first blank; 1234 then becomes 12-34.
    masked->setCursorPosition(0);
    QTest::keyClicks(masked, QStringLiteral("1234"));
    static_cast<TvlxCheckListBoxControl*>(control("CheckListBox1"))->CheckListBox()->SetChecked(1, true);
    // Must stay last, since pressing the button closes the form that the steps above work on.
    QTest::mouseClick(WidgetOf<QPushButton>(control("Button1")), Qt::LeftButton);
  });
  user.start();
  // The timer has to be running before this call, which stays in the dialog until the button is
  // clicked.
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  user.stop();
  // Shows that the input really ran, so a missing dialog is reported as such and not just as wrong
  // text.
  EXPECT_TRUE(shown);
  auto* pages = static_cast<TvlxPreviewPages*>(report->PreviewPages());
  // Asserted because page 0 is read below.
  ASSERT_EQ(pages->Count(), 1);
  QString text;
  for (TvlxComponent* band : pages->GetPage(0)->Objects())
    for (TvlxComponent* object : band->Objects())
      if (auto* view = dynamic_cast<TvlxCustomMemoView*>(object)) text += view->Text().trimmed();
  // Compared in full, in the order of the expressions. The list box gives its index, 1, while the
  // combo box gives its text, Green.
  EXPECT_EQ(text, QStringLiteral("Smith|two words|yes|on|1|Green|2026-12-17|12-34|green"));
}
