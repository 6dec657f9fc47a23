// The forms binding: constants, enumerations and classes in registration
// order, scripts that build forms and controls and handle their events,
// ShowModal ended by ModalResult, list and combo boxes, parents and the
// application object.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

#include "UiBindingSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_designators.h"
#include "script/zs_iformsrtti.h"

using namespace velmora;
using zsui::UiBindingTest;

namespace {

using FormsBinding = UiBindingTest;

// The names of the script's items that `keep` accepts, in registration order.
template <class Pred>
QStringList Names(TzsScript* script, Pred keep)
{
  QStringList names;
  // Walks the items by index and gives each to the predicate as a plain TObject, so a predicate
  // has to cast for itself. The names come back in item order, which lets callers check positions
  // with indexOf and mid.
  for (int i = 0; i < script->Count(); ++i)
    if (keep(script->ItemAt(i))) names << script->NameAt(i);
  return names;
}

TEST_F(FormsBinding, ConstantsAndAliasTypes)
{
  // Each row pairs a script identifier with the exact number it must hold. Two names may share a
  // number: crSize and crSizeAll are both -22.
  const struct {
    const char* name;
    int value;
  } constants[] = {
      {"mrNone", 0},        {"mrOk", 1},        {"mrYesToAll", 10},   {"crDefault", 0},
      {"crIBeam", -4},      {"crSize", -22},    {"crSizeAll", -22},   {"crSizeNESW", -6},
      {"crHandPoint", -21}, {"bsNone", 0},      {"bsSizeToolWin", 5}, {"VK_RBUTTON", 2},
      {"VK_RETURN", 13},    {"VK_APPS", 93},    {"VK_NUMPAD0", 96},   {"VK_NUMPAD9", 105},
      {"VK_MULTIPLY", 106}, {"VK_DIVIDE", 111}, {"VK_F1", 112},       {"VK_F12", 123},
      {"VK_NUMLOCK", 144},  {"VK_SCROLL", 145}, {"taLeftJustify", 0}, {"taCenter", 2},
  };
  for (const auto& c : constants) {
    TzsCustomVariable* item = FScript->Find(QLatin1String(c.name));
    // The assertion ends the test on a missing name, before the pointer is dereferenced; streaming
    // the name tells which row failed.
    ASSERT_TRUE(item) << c.name;
    EXPECT_TRUE(item->IsReadOnly()) << c.name;
    EXPECT_TRUE(item->Value().IsIdentical(Variant(c.value))) << c.name;
  }
  // Registration order: modal results, cursors, border styles, keys, then the
  // alias types, then the alignments.
  const QStringList order = Names(FScript, [](TObject* item) {
    // An item that is not a TzsCustomVariable gives null here and is dropped. The filter passes
    // names beginning with mr or VK_ and four landmarks, one each for the cursors, border styles,
    // alias types and alignments.
    auto* v = dynamic_cast<TzsCustomVariable*>(item);
    return v && (v->Name().startsWith("mr") || v->Name().startsWith("VK_") || v->Name() == "crSizeAll" ||
                 v->Name() == "bsSizeToolWin" || v->Name() == "taCenter" || v->Name() == "TLeftRight");
  });
  EXPECT_EQ(order.first(), "mrNone");
  // With mrNone at 0 and mrYesToAll at 10, the modal results fill positions 0 to 10. The landmarks
  // of the next two groups must then stand at 11 and 12, so an extra or missing name starting with
  // mr shifts them and fails the test.
  EXPECT_EQ(order.indexOf("mrYesToAll"), 10);
  EXPECT_EQ(order.mid(11, 2), QStringList({"crSizeAll", "bsSizeToolWin"}));
  // A distance of 3 leaves exactly two kept names between VK_F12 and TLeftRight, so two more keys
  // follow VK_F12 before the alias types begin.
  EXPECT_EQ(order.indexOf("VK_F12") + 3, order.indexOf("TLeftRight"));
  EXPECT_EQ(order.last(), "taCenter");
  for (const char* alias : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"}) {
    // The cast separates a type entry from a constant: a constant registered under one of these
    // names would give null and stop the test.
    auto* type = dynamic_cast<TzsTypeVariable*>(FScript->Find(QLatin1String(alias)));
    ASSERT_TRUE(type) << alias;
    EXPECT_EQ(type->Typ(), fvtInt);
  }
}

TEST_F(FormsBinding, EnumerationsAndSets)
{
  // The rows for TShiftState, TAnchors and TBorderIcons hold powers of two (ssDouble is 64, or 1
  // shl 6), so members can be added together without overlapping. The other rows are ordinals,
  // such as alClient with 5.
  const struct {
    const char* name;
    const char* type;
    int value;
  } members[] = {
      {"ssShift", "TShiftState", 1},      {"ssDouble", "TShiftState", 64},
      {"alClient", "TAlign", 5},          {"mbMiddle", "TMouseButton", 2},
      {"akBottom", "TAnchors", 8},        {"bvSpace", "TBevelCut", 3},
      {"tlBottom", "TTextLayout", 2},     {"ecLowerCase", "TEditCharCase", 2},
      {"ssBoth", "TScrollStyle", 3},      {"csOwnerDrawVariable", "TComboBoxStyle", 4},
      {"cbGrayed", "TCheckBoxState", 2},  {"lbOwnerDrawVariable", "TListBoxStyle", 2},
      {"wsMaximized", "TWindowState", 2}, {"fsStayOnTop", "TFormStyle", 3},
      {"biHelp", "TBorderIcons", 8},      {"poDesktopCenter", "TPosition", 5},
      {"caMinimize", "TCloseAction", 3},
  };
  for (const auto& m : members) {
    TzsCustomVariable* item = FScript->Find(QLatin1String(m.name));
    ASSERT_TRUE(item) << m.name;
    // The number alone would not tell the enumerations apart, since mbMiddle, tlBottom and
    // cbGrayed are all 2; the type name ties each member to its own enumeration.
    EXPECT_EQ(item->TypeName(), QLatin1String(m.type)) << m.name;
    EXPECT_TRUE(item->Value().IsIdentical(Variant(m.value))) << m.name;
  }
}

TEST_F(FormsBinding, ClassesInOrderWithTheirAncestorsAndMembers)
{
  // Row order is the expected registration order. Where an ancestor is itself in the table, it
  // stands above its descendants, as TCustomForm does above TForm; a new class has to be entered
  // at its registered place.
  const std::pair<const char*, const char*> classes[] = {
      {"TControl", "TComponent"},
      {"TWinControl", "TControl"},
      {"TCustomControl", "TWinControl"},
      {"TGraphicControl", "TControl"},
      {"TGroupBox", "TWinControl"},
      {"TLabel", "TControl"},
      {"TEdit", "TWinControl"},
      {"TMemo", "TWinControl"},
      {"TCustomComboBox", "TWinControl"},
      {"TComboBox", "TCustomComboBox"},
      {"TButton", "TWinControl"},
      {"TCheckBox", "TWinControl"},
      {"TRadioButton", "TWinControl"},
      {"TCustomListBox", "TWinControl"},
      {"TListBox", "TCustomListBox"},
      {"TControlScrollBar", "TPersistent"},
      {"TScrollingWinControl", "TWinControl"},
      {"TScrollBox", "TScrollingWinControl"},
      {"TCustomForm", "TScrollingWinControl"},
      {"TForm", "TCustomForm"},
      {"TDataModule", "TComponent"},
      {"TApplication", "TComponent"},
  };
  // Only class entries are kept, so constants and variables registered between classes do not
  // affect the comparison.
  const QStringList order =
      Names(FScript, [](TObject* item) { return dynamic_cast<TzsClassVariable*>(item) != nullptr; });
  QStringList expected;
  for (const auto& [name, ancestor] : classes) {
    expected << name;
    ASSERT_TRUE(Class(name)) << name;
    EXPECT_EQ(Class(name)->Ancestor(), QLatin1String(ancestor)) << name;
  }
  // The slice starts at TControl and has as many names as the table, so a class missing, swapped
  // or inserted within that run fails. Classes registered before TControl or after TApplication do
  // not matter here.
  EXPECT_EQ(order.mid(order.indexOf("TControl"), expected.size()), expected);
  EXPECT_LT(order.indexOf("TBitmap"), order.indexOf("TControl"));

  // Members reached through the ancestors; events are event members.
  EXPECT_EQ(Class("TButton")->Find("OnClick"), Class("TControl")->Find("OnClick"));
  EXPECT_TRUE(dynamic_cast<TzsEventHelper*>(Class("TEdit")->Find("OnKeyDown")));
  EXPECT_TRUE(dynamic_cast<TzsEventHelper*>(Class("TForm")->Find("OnCloseQuery")));
  // The pointers are compared: the lookup on TListBox must return the very helper held by its
  // ancestor, not a second one of the same name.
  EXPECT_EQ(Class("TListBox")->Find("Selected"), Class("TCustomListBox")->Find("Selected"));
  EXPECT_TRUE(Class("TCustomListBox")->Find("SelCount")->IsReadOnly());
  EXPECT_TRUE(Class("TCustomForm")->Find("Canvas")->IsReadOnly());
  EXPECT_EQ(Class("TForm")->Find("Canvas")->TypeName(), "TCanvas");
  // The form's own Hide and Show come before the control's.
  EXPECT_NE(Class("TForm")->Find("Show"), Class("TControl")->Find("Show"));
  // Published properties of the platform classes.
  for (const char* prop : {"Caption", "Left", "Width", "Enabled", "Visible", "Font", "Color"})
    EXPECT_TRUE(Class("TButton")->Find(QLatin1String(prop))) << prop;
  EXPECT_TRUE(Class("TCheckBox")->Find("Checked"));
  EXPECT_TRUE(Class("TListBox")->Find("Items"));
  // The application object.
  TzsCustomVariable* app = FScript->Find("Application");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->TypeName(), "TApplication");
  // The script variable must hold the same instance that the C++ side gets from Application(), so
  // that both act on one object.
  EXPECT_EQ(app->Value().AsObject(), Application());
}

// The main block only builds the form and attaches handlers, naming each procedure in a string;
// the procedures run later, when events arrive. Create(f) sets the owner and Parent sets where the
// control is placed, so both are given. The script never frees f, which leaves that to the test.
const char* const FormScript =
    "var f: TForm; b: TButton; e: TEdit;\n"
    "procedure ButtonClick(Sender: TObject);\n"
    "begin\n"
    "  e.Text := 'clicked';\n"
    "  Print('click ' + b.Caption);\n"
    "end;\n"
    "procedure EditKeyDown(Sender: TObject; var Key: Word; Shift: Integer);\n"
    "begin\n"
    "  Print('down ' + IntToStr(Key) + ' ' + IntToStr(Shift));\n"
    "  if Key = VK_F12 then Key := 0;\n"
    "end;\n"
    "procedure FormClose(Sender: TObject; var Action: Integer);\n"
    "begin\n"
    "  Print('close');\n"
    "end;\n"
    "procedure Finish;\n"
    "begin\n"
    "  f.ModalResult := mrOk;\n"
    "end;\n"
    "begin\n"
    "  f := TForm.Create(nil);\n"
    "  f.Caption := 'Scripted';\n"
    "  f.SetBounds(10, 10, 300, 200);\n"
    "  b := TButton.Create(f);\n"
    "  b.Parent := f;\n"
    "  b.Caption := 'Go';\n"
    "  b.OnClick := 'ButtonClick';\n"
    "  e := TEdit.Create(f);\n"
    "  e.Parent := f;\n"
    "  e.SetBounds(8, 40, 120, 24);\n"
    "  e.OnKeyDown := 'EditKeyDown';\n"
    "  f.OnClose := 'FormClose';\n"
    "end.";

TEST_F(FormsBinding, AScriptBuildsAFormAndHandlesItsEvents)
{
  Compile("PascalScript", FormScript);
  // Runs the main block to its end. The script's variables keep their values afterwards, which is
  // how the test can fetch the three objects and later call into the script again.
  FScript->Execute();
  auto* form = dynamic_cast<TForm*>(FScript->Find("f")->Value().AsObject());
  auto* button = dynamic_cast<TButton*>(FScript->Find("b")->Value().AsObject());
  auto* edit = dynamic_cast<TEdit*>(FScript->Find("e")->Value().AsObject());
  // All three casts must succeed before use: the script has to have made real platform objects of
  // the classes it named.
  ASSERT_TRUE(form && button && edit);
  EXPECT_EQ(button->Parent(), form);
  EXPECT_EQ(edit->Width(), 120);
  EXPECT_EQ(form->Caption(), "Scripted");

  // A click as Qt delivers it reaches the procedure attached by name.
  static_cast<QAbstractButton*>(button->Widget())->click();
  EXPECT_EQ(edit->Text(), "clicked");

  // A key reaches OnKeyDown with the platform's key code and shift state;
  // the procedure can consume it.
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
  // sendEvent delivers at once and returns after the handlers have run, so the event can live on
  // the stack and the printed line is already in the output.
  QApplication::sendEvent(edit->Widget(), &a);
  // The procedure prints the key before setting it to 0, so this key still shows up in the output
  // as 123.
  QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
  QApplication::sendEvent(edit->Widget(), &f12);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
  QApplication::sendEvent(edit->Widget(), &home);
  // Each key line holds the key code, then the shift state. A with Shift gives 65 and 1, F12 alone
  // gives 123 and 0, and Home with Ctrl gives 36 and 4.
  EXPECT_EQ(zsui::UiBindingTest::Output(), QStringList({"click Go", "down 65 1", "down 123 0", "down 36 4"}));

  // ShowModal ends with the result a timer's procedure sets.
  zsui::UiBindingTest::Output().clear();
  // The timer has to be queued before ShowModal, which does not return until the form closes. At 0
  // ms it fires once the modal loop handles events, and Finish then sets ModalResult to mrOk.
  QTimer::singleShot(0, [this] { FScript->CallFunction("Finish", Variant()); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // The output was cleared above, so this one line shows that OnClose ran during ShowModal, and
  // ran once.
  EXPECT_EQ(zsui::UiBindingTest::Output(), QStringList({"close"}));
  // The form was created with a nil owner, so the test has to free it; the button and the edit are
  // owned by the form and go with it.
  form->Free();
}

TEST_F(FormsBinding, ShowModalFromAScriptReturnsTheModalResult)
{
  // CanClose leaves its var parameter as it came, and the form still closes. Compiling is kept
  // apart from running so that the timer can be queued in between.
  Compile("PascalScript",
          "var f: TForm; r: Integer;\n"
          "procedure Finish;\n"
          "begin\n"
          "  f.ModalResult := mrOk;\n"
          "end;\n"
          "procedure CanClose(Sender: TObject; var CanClose: Boolean);\n"
          "begin\n"
          "  Print('query ' + IntToStr(f.ModalResult));\n"
          "end;\n"
          "begin\n"
          "  f := TForm.Create(nil);\n"
          "  f.OnCloseQuery := 'CanClose';\n"
          "  r := f.ShowModal;\n"
          "  Print(r);\n"
          "  Print(f.ModalResult = mrOk);\n"
          "  f.ModalResult := mrRetry;\n"
          "  Print(f.ModalResult);\n"
          "  f.Free;\n"
          "end.");
  // This must come before Execute, which stays inside f.ShowModal until the result is set. The
  // timer then calls Finish in the same script while its main block is still waiting.
  QTimer::singleShot(0, [this] { FScript->CallFunction("Finish", Variant()); });
  zsui::UiBindingTest::Output().clear();
  FScript->Execute();
  // The query handler already sees the result 1. ShowModal then returns 1, and the property still
  // equals mrOk after closing. The last line is mrRetry, 4, showing that a result set outside
  // ShowModal is simply kept.
  EXPECT_EQ(zsui::UiBindingTest::Output(), QStringList({"query 1", "1", "True", "4"}));
}

TEST_F(FormsBinding, AButtonWithAModalResultEndsShowModalInJScript)
{
  // Clicks the button of the modal form once its loop runs.
  QTimer::singleShot(0, [] {
    // The Modal test picks out the form that is running its loop, and the ControlCount test guards
    // the access to control 0. The cast to a button holds because the script puts a single
    // control, its button, on the form.
    for (int i = 0; i < Screen()->FormCount(); ++i)
      if (TCustomForm* form = Screen()->Forms(i); form->Modal() && form->ControlCount() > 0)
        static_cast<QAbstractButton*>(form->Controls(0)->Widget())->click();
  });
  // The handler prints before ShowModal returns, so its line comes first; the 1 is mrOk, taken
  // from the button's ModalResult. Run joins the printed lines with a bar.
  EXPECT_EQ(Run("JScript",
                "var f, b;\n"
                "function Clicked(Sender) { Print(\"clicked \" + b.Caption); }\n"
                "f = TForm.Create(nil);\n"
                "b = TButton.Create(f);\n"
                "b.Parent = f;\n"
                "b.Caption = \"OK\";\n"
                "b.ModalResult = mrOk;\n"
                "b.OnClick = \"Clicked\";\n"
                "Print(f.ShowModal);\n"
                "f.Free;"),
            "clicked OK|1");
}

TEST_F(FormsBinding, ListAndComboBoxesParentsAndVisibility)
{
  // MultiSelect is set first so that items 0 and 2 can be selected together: SelCount is 2, item 1
  // reads False and item 2 True. Adding items to the combo box selects none, hence -1, and
  // ItemIndex 1 then makes Text b. The rest follow the check box from form to group box, through
  // Hide and Show, to no parent at all. It is then freed by itself, ahead of the form.
  EXPECT_EQ(Run("PascalScript",
                "var f: TForm; l: TListBox; c: TComboBox; g: TGroupBox; k: TCheckBox;\n"
                "begin\n"
                "  f := TForm.Create(nil);\n"
                "  l := TListBox.Create(f);\n"
                "  l.Parent := f;\n"
                "  l.Items.Add('one');\n"
                "  l.Items.Add('two');\n"
                "  l.Items.Add('three');\n"
                "  l.MultiSelect := True;\n"
                "  l.Selected[0] := True;\n"
                "  l.Selected[2] := True;\n"
                "  Print(l.SelCount);\n"
                "  Print(l.Selected[1]);\n"
                "  Print(l.Selected[2]);\n"
                "  l.ItemIndex := 1;\n"
                "  Print(l.ItemIndex);\n"
                "  c := TComboBox.Create(f);\n"
                "  c.Parent := f;\n"
                "  c.Items.Add('a');\n"
                "  c.Items.Add('b');\n"
                "  Print(c.ItemIndex);\n"
                "  c.ItemIndex := 1;\n"
                "  Print(c.Text);\n"
                "  Print(c.DroppedDown);\n"
                "  g := TGroupBox.Create(f);\n"
                "  g.Parent := f;\n"
                "  k := TCheckBox.Create(f);\n"
                "  k.Parent := f;\n"
                "  Print(k.Parent = f);\n"
                "  k.Parent := g;\n"
                "  Print(k.Parent = g);\n"
                "  k.Hide;\n"
                "  Print(k.Visible);\n"
                "  k.Show;\n"
                "  Print(k.Visible);\n"
                "  k.Parent := nil;\n"
                "  Print(k.Parent = nil);\n"
                "  k.Free;\n"
                "  f.Free;\n"
                "end."),
            "2|False|True|1|-1|b|False|True|True|False|True|True");
  // Errors of the platform reach the script unchanged.
  EXPECT_THROW(Run("PascalScript",
                   "var f: TForm; l: TListBox;\n"
                   "begin\n"
                   "  f := TForm.Create(nil);\n"
                   "  l := TListBox.Create(f);\n"
                   "  l.Parent := f;\n"
                   "  try\n"
                   "    Print(l.Selected[5]);\n"
                   "  finally\n"
                   "    f.Free;\n"
                   "  end;\n"
                   "end."),
               EListError);
  // The form is shown first, so the disabled edit is what makes SetFocus fail. As in the script
  // before, the finally block frees the form and the exception goes on to the caller.
  EXPECT_THROW(Run("PascalScript",
                   "var f: TForm; e: TEdit;\n"
                   "begin\n"
                   "  f := TForm.Create(nil);\n"
                   "  e := TEdit.Create(f);\n"
                   "  e.Parent := f;\n"
                   "  e.Enabled := False;\n"
                   "  f.Show;\n"
                   "  try\n"
                   "    e.SetFocus;\n"
                   "  finally\n"
                   "    f.Free;\n"
                   "  end;\n"
                   "end."),
               EInvalidOperation);
}

TEST_F(FormsBinding, TheApplicationObject)
{
  // On Linux /proc/self/exe links to the running program; resolving it gives the expected path
  // without fixing a build directory in the test.
  EXPECT_EQ(Run("PascalScript",
                "begin\n"
                "  Application.ProcessMessages;\n"
                "  Print(Application.ExeName);\n"
                "end."),
            QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString());
}

TEST_F(FormsBinding, AnUnknownMemberYieldsZeroAndAMemberOnAnotherClassRaises)
{
  auto* show = dynamic_cast<TzsMethodHelper*>(Class("TControl")->Find("Show"));
  ASSERT_TRUE(show);
  // The handler is taken from the helper and called directly, which allows pairs of class and
  // member name that a compiled script would not produce. It is given the object, the class, the
  // name in upper case and the helper.
  const TzsCallMethodNewEvent call = show->OnCallNew();
  TForm form(nullptr);
  EXPECT_TRUE(call(&form, TControl::StaticClass(), "NOSUCH", show).IsIdentical(Variant(0)));
  // The class passed in decides the lookup, not the object: SHOW is a member of TControl, but
  // under TApplication it counts as unknown and yields 0.
  EXPECT_TRUE(call(&form, TApplication::StaticClass(), "SHOW", show).IsIdentical(Variant(0)));
  // Here class and member do match, but the object is a form, so the cast to the list box class
  // raises.
  EXPECT_THROW(call(&form, TCustomListBox::StaticClass(), "SELECTED.GET", show), EInvalidCast);
  // None of the calls above may have reached the form's own Show.
  EXPECT_FALSE(form.Visible());
}

}  // namespace
