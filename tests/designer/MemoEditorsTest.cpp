// The memo and expression editors: the text builders as tables, and each
// dialog run modally with its answers given through its controls and the
// scripted UI services.
#include <gtest/gtest.h>

#include "EditorDialogFixture.h"
#include "core/vlxMemo.h"
#include "designer/vlxEditorDialogs.h"
#include "designer/vlxMemoEditors.h"
#include "platform/widgets/ComCtrls.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Adds a memo to the data band for the dialogs to edit. The base SetUp has to run first, because
// it creates the Band that the memo is constructed with.
class MemoEditors : public EditorDialogFixture {
 protected:
  void SetUp() override
  {
    EditorDialogFixture::SetUp();
    Memo = new TvlxMemoView(Band);
    Memo->SetName(QStringLiteral("Memo1"));
  }
  TvlxMemoView* Memo = nullptr;
};

// The two flags add up to the option number: the first counts 1 and the second 2, so both give 3,
// and with neither set the number is left out. COUNT takes no value, so its field is dropped even
// when DS and F are given.
TEST(MemoEditorTexts, AggregateCalls)
{
  const struct {
    TvlxAggregateParts Parts;
    const char* Text;
  } cases[] = {
      {{"SUM", "MasterData1", "DS", "F", "", true, true}, R"(SUM(<DS."F">,MasterData1,3))"},
      {{"COUNT", "MasterData1", "", "", "", true, false}, "COUNT(MasterData1,1)"},
      {{"COUNT", "MasterData1", "DS", "F", "", false, false}, "COUNT(MasterData1)"},
      {{"AVG", "Band1", "DS", "F", "", false, false}, R"(AVG(<DS."F">,Band1))"},
      {{"MAX", "Band1", "DS", "F", "", false, true}, R"(MAX(<DS."F">,Band1,2))"},
      // The expression wins over the field; no option number without a band.
      {{"SUM", "", "DS", "F", R"(<DS."A">*2)", true, false}, R"(SUM(<DS."A">*2))"},
      {{"MIN", "", "DS", "F", "", false, false}, R"(MIN(<DS."F">))"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vlxAggregateText(c.Parts), QString::fromUtf8(c.Text)) << c.Text;
}

// Angle brackets around one whole reference are dropped, since the delimiters already enclose it.
// Two references also begin with < and end with >, but stripping those would leave the broken
// DS."A"> + <DS."B". An unpaired < stays. The delimiter string is split at its comma, so "{" alone
// gives an opening and no closing.
TEST(MemoEditorTexts, InsertedExpressions)
{
  const struct {
    const char* Expr;
    const char* Delimiters;
    const char* Text;
  } cases[] = {
      {R"(<DS."F">)", "[,]", R"([DS."F"])"},
      // Two field references keep all their angle brackets.
      {R"(<DS."A"> + <DS."B">)", "[,]", R"([<DS."A"> + <DS."B">])"},
      {"Date", "[,]", "[Date]"},
      {"<Date", "[,]", "[<Date]"},
      {"Date", "<%,%>", "<%Date%>"},
      {"Date", "{", "{Date"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vlxExpressionInsertText(QString::fromUtf8(c.Expr), QString::fromUtf8(c.Delimiters)),
              QString::fromUtf8(c.Text))
        << c.Expr;
}

// A suffix is a space, #, a letter for the kind and the format string; the text kind gives
// nothing. Separators are exchanged for numbers only: "%2.2n" with a comma becomes " #n%2,2n",
// while the dots of the date and the comma of "No,Yes" stay as they are. The date row reads "ddd"
// because the kind letter d stands before "dd.mm.yyyy".
TEST(MemoEditorTexts, FormatSuffixes)
{
  const struct {
    TvlxFormatKind Kind;
    const char* FormatStr;
    const char* Separator;
    char System;
    const char* Suffix;
  } cases[] = {
      {fkText, "abc", ",", '.', ""},
      {fkNumeric, "%2.2n", ",", '.', " #n%2,2n"},
      {fkNumeric, "%2,2f", ".", ',', " #n%2.2f"},
      // Only the two separators are replaced, never the "-" between them.
      {fkNumeric, "%-10.2f", ",", '.', " #n%-10,2f"},
      // No separator chosen: the system's.
      {fkNumeric, "%2.2f", "", ',', " #n%2,2f"},
      {fkNumeric, "%2,2f", "", '.', " #n%2.2f"},
      {fkDateTime, "dd.mm.yyyy", ",", '.', " #ddd.mm.yyyy"},
      {fkBoolean, "No,Yes", ".", '.', " #bNo,Yes"},
  };
  for (const auto& c : cases) {
    TvlxFormat format;
    format.SetKind(c.Kind);
    format.SetFormatStr(QString::fromUtf8(c.FormatStr));
    format.SetDecimalSeparator(QString::fromUtf8(c.Separator));
    EXPECT_EQ(vlxFormatSuffix(format, QLatin1Char(c.System)), QString::fromUtf8(c.Suffix)) << c.FormatStr;
  }
}

// Works through the format and highlight editors held by the memo editor, whose values must reach
// the memo together with the text when the one OK is pressed.
TEST_F(MemoEditors, MemoEditorWritesTextFormatAndHighlightOnOk)
{
  Memo->SetText(QStringLiteral("old"));
  TvlxMemoEditorForm form(Designer, Designer);
  form.MemoView = Memo;
  RunDialog<TvlxMemoEditorForm>(form, [](TvlxMemoEditorForm& f) {
    f.Memo->SetText(QStringLiteral("[Total]"));
    TvlxFormatEditorForm* format = f.FormatEditor();
    // The kind's enum value serves as the list index, so the categories must be listed in the
    // order of TvlxFormatKind. The click handlers are then called directly, category first,
    // because the category decides which formats FormatLB offers.
    format->CategoryLB->SetItemIndex(fkNumeric);
    format->CategoryLBClick(format);
    format->FormatLB->SetItemIndex(1);
    format->FormatLBClick(format);
    format->SeparatorE->SetText(QStringLiteral(","));
    f.HighlightEditor()->ConditionE->SetText(QStringLiteral("Value > 0"));
    f.HighlightEditor()->BoldCB->SetChecked(true);
  });
  EXPECT_EQ(form.Text, QStringLiteral("[Total]"));
  EXPECT_EQ(Memo->DisplayFormat()->Kind(), fkNumeric);
  // The format string keeps its dot; the chosen comma is stored apart, in DecimalSeparator, and is
  // not written into the string.
  EXPECT_EQ(Memo->DisplayFormat()->FormatStr(), QStringLiteral("%2.2f"));
  EXPECT_EQ(Memo->DisplayFormat()->DecimalSeparator(), QStringLiteral(","));
  EXPECT_EQ(Memo->Highlight()->Condition(), QStringLiteral("Value > 0"));
  EXPECT_TRUE(Memo->Highlight()->Font()->Style().Contains(fsBold));
}

// The first dialog is cancelled on purpose: the word wrap choice is kept apart from the memo's
// edits, so it must survive a cancel and show up in a newly built form.
TEST_F(MemoEditors, WordWrapChoiceIsRemembered)
{
  TvlxMemoEditorForm first(Designer, Designer);
  first.MemoView = Memo;
  RunDialog<TvlxMemoEditorForm>(
      first,
      [](TvlxMemoEditorForm& f) {
        EXPECT_FALSE(f.WordWrapB->Checked());
        f.WordWrapB->SetChecked(true);
        f.WordWrapBClick(&f);
        EXPECT_TRUE(f.Memo->WordWrap());
      },
      mrCancel);
  TvlxMemoEditorForm second(Designer, Designer);
  second.MemoView = Memo;
  RunDialog<TvlxMemoEditorForm>(
      second, [](TvlxMemoEditorForm& f) { EXPECT_TRUE(f.Memo->WordWrap()); }, mrCancel);
}

// Changes a control in each nested editor, so that the cancel has something to discard in both;
// the memo must keep the values set before the dialog opened.
TEST_F(MemoEditors, CancelledMemoEditorLeavesFormatAndHighlight)
{
  Memo->Highlight()->SetCondition(QStringLiteral("keep"));
  Memo->DisplayFormat()->SetKind(fkDateTime);
  TvlxMemoEditorForm form(Designer, Designer);
  form.MemoView = Memo;
  RunDialog<TvlxMemoEditorForm>(
      form,
      [](TvlxMemoEditorForm& f) {
        f.HighlightEditor()->ConditionE->SetText(QStringLiteral("changed"));
        f.FormatEditor()->CategoryLB->SetItemIndex(fkBoolean);
      },
      mrCancel);
  EXPECT_EQ(Memo->Highlight()->Condition(), QStringLiteral("keep"));
  EXPECT_EQ(Memo->DisplayFormat()->Kind(), fkDateTime);
}

TEST_F(MemoEditors, InsertExpressionAndLocalFormatLandInsideTheBracket)
{
  // This Answer is the string that ExpressionDesigner returns from InsertExpression; it hides the
  // callback of the same name in TestDesigner.
  Designer->Answer = QStringLiteral(R"(<Customers."Amount">)");
  TvlxMemoEditorForm form(Designer, Designer);
  form.MemoView = Memo;
  QString typed;
  RunDialog<TvlxMemoEditorForm>(form, [&typed](TvlxMemoEditorForm& f) {
    f.ExprB->Click();
    // Taken before the format is added, to check the first step alone: the answer loses its angle
    // brackets and gains square ones.
    typed = f.Memo->Text();
    bool shown = false;
    // Armed before the click, because the format dialog is modal and Click returns only after it
    // has closed. "%2.2n" with a comma gives the suffix " #n%2,2n", which must go before the
    // closing bracket, not after it.
    WhenDialogShows<TvlxFormatEditorForm>(
        [](TvlxFormatEditorForm& format) {
          format.CategoryLB->SetItemIndex(fkNumeric);
          format.CategoryLBClick(&format);
          format.FormatE->SetText(QStringLiteral("%2.2n"));
          format.SeparatorE->SetText(QStringLiteral(","));
        },
        mrOk, shown);
    f.LocalFormatB->Click();
    EXPECT_TRUE(shown);
  });
  EXPECT_EQ(typed, QStringLiteral(R"([Customers."Amount"])"));
  EXPECT_EQ(form.Text, QStringLiteral(R"([Customers."Amount" #n%2,2n])"));
}

// Position 3 is just behind the closing bracket of "[X]". The format dialog is confirmed
// untouched, and the text kind has an empty suffix, so the memo text must come back unchanged.
TEST_F(MemoEditors, LocalFormatOfTextInsertsNothing)
{
  TvlxMemoEditorForm form(Designer, Designer);
  form.MemoView = Memo;
  RunDialog<TvlxMemoEditorForm>(form, [](TvlxMemoEditorForm& f) {
    f.Memo->SetText(QStringLiteral("[X]"));
    f.Memo->SetSelStart(3);
    bool shown = false;
    WhenDialogShows<TvlxFormatEditorForm>([](TvlxFormatEditorForm&) {}, mrOk, shown);
    f.LocalFormatB->Click();
  });
  EXPECT_EQ(form.Text, QStringLiteral("[X]"));
}

// Opened from the memo editor, the system text dialog offers aggregates only, so its system
// variable choice is hidden. Function 4 is COUNT and band 0 is MasterData1; counting invisible
// bands adds option 1, and no dataset is needed. The call comes back inside square brackets.
TEST_F(MemoEditors, AggregateButtonInsertsTheBracketedCall)
{
  TvlxMemoEditorForm form(Designer, Designer);
  form.MemoView = Memo;
  QString caption;
  RunDialog<TvlxMemoEditorForm>(form, [&caption](TvlxMemoEditorForm& f) {
    bool shown = false;
    WhenDialogShows<TvlxSysMemoEditorForm>(
        [&caption](TvlxSysMemoEditorForm& sys) {
          caption = sys.Caption();
          EXPECT_FALSE(sys.SysVariableRB->Visible());
          sys.FunctionCB->SetItemIndex(4);
          sys.DataBandCB->SetItemIndex(0);
          sys.CountInvisibleCB->SetChecked(true);
        },
        mrOk, shown);
    f.AggregateB->Click();
  });
  EXPECT_EQ(caption, QStringLiteral("Insert Aggregate"));
  EXPECT_EQ(form.Text, QStringLiteral("[COUNT(MasterData1,1)]"));
}

// A lone system variable or an empty text opens in variable mode, while an aggregate within other
// words opens as free text. The trailing line break is not shown in either control.
TEST_F(MemoEditors, SystemTextEditorChoosesItsModeByText)
{
  const struct {
    const char* Text;
    bool Variable;
    const char* Shown;
  } cases[] = {
      {"[PAGE#]\r\n", true, "[PAGE#]"},
      {"Total: [SUM(<Customers.\"Amount\">)]\r\n", false, "Total: [SUM(<Customers.\"Amount\">)]"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    TvlxSysMemoEditorForm form(Designer, Designer);
    form.Text = QString::fromUtf8(c.Text);
    bool variable = false;
    QString shown;
    RunDialog<TvlxSysMemoEditorForm>(
        form,
        [&](TvlxSysMemoEditorForm& f) {
          variable = f.SysVariableRB->Checked();
          // Reads the control that belongs to the mode the dialog chose, so a wrong mode fails
          // both checks below.
          shown = variable ? f.SysVariableCB->Text() : f.TextE->Text();
        },
        mrCancel);
    EXPECT_EQ(variable, c.Variable) << c.Text;
    EXPECT_EQ(shown, QString::fromUtf8(c.Shown)) << c.Text;
  }
}

// Builds the call from the controls alone, with no memo given. Counting invisible bands (1) and
// the running total (2) make option 3. The sample shows the bare call; the brackets are added only
// in the resulting Text.
TEST_F(MemoEditors, SystemTextEditorBuildsTheSumOverAField)
{
  TvlxSysMemoEditorForm form(Designer, Designer);
  RunDialog<TvlxSysMemoEditorForm>(form, [](TvlxSysMemoEditorForm& f) {
    f.AggregateRB->SetChecked(true);
    f.ModeClick(&f);
    f.FunctionCB->SetItemIndex(0);
    f.DataBandCB->SetItemIndex(0);
    f.DataSetCB->SetItemIndex(0);
    // Has to run before the field is looked up, since the field list depends on the chosen dataset
    // and IndexOf would otherwise not find "Amount".
    f.DataSetCBChange(&f);
    f.DataFieldCB->SetItemIndex(f.DataFieldCB->Items()->IndexOf(QStringLiteral("Amount")));
    f.CountInvisibleCB->SetChecked(true);
    f.RunningTotalCB->SetChecked(true);
    f.UpdateSample(&f);
    EXPECT_EQ(f.SampleL->Caption(), QStringLiteral(R"(SUM(<Customers."Amount">,MasterData1,3))"));
  });
  EXPECT_EQ(form.Text, QStringLiteral(R"([SUM(<Customers."Amount">,MasterData1,3)])"));
}

TEST_F(MemoEditors, HighlightEditorTakesColoursFromTheColourDialog)
{
  // Colours are handed out in the order pushed, so the font button must be clicked before the
  // background button: red goes to the font and yellow to the background.
  UI->PushColor(clRed);
  UI->PushColor(clYellow);
  TvlxHighlightEditorForm form(Designer, Designer);
  form.MemoView = Memo;
  RunDialog<TvlxHighlightEditorForm>(form, [](TvlxHighlightEditorForm& f) {
    EXPECT_TRUE(f.TransparentRB->Checked());
    EXPECT_FALSE(f.BackColorB->Enabled());
    f.FontColorB->Click();
    f.OtherRB->SetChecked(true);
    // The background button starts disabled because the highlight is transparent; choosing the
    // other option and running its handler comes before the click on it.
    f.BackgroundRBClick(&f);
    f.BackColorB->Click();
    f.ItalicCB->SetChecked(true);
  });
  EXPECT_EQ(Memo->Highlight()->Font()->Color(), clRed);
  EXPECT_EQ(Memo->Highlight()->Color(), clYellow);
  EXPECT_TRUE(Memo->Highlight()->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(Memo->Highlight()->Font()->Name(), Memo->Font()->Name());
  // An assertion that stops the test, because the next line indexes the first request and needs it
  // to exist.
  ASSERT_EQ(UI->Requests().size(), 2);
  EXPECT_EQ(UI->Requests()[0].Kind, ScriptedUIServices::ukColorDialog);
}

// Opening with "hh:mm" must select the matching sample, at index 3 of the seven for dates, and the
// separator stays disabled because it applies to numbers. Switching to text empties the list, and
// OK then stores an empty format string and separator.
TEST_F(MemoEditors, FormatEditorListsTheSamplesOfAKind)
{
  TvlxFormatEditorForm form(Designer);
  form.Format()->SetKind(fkDateTime);
  form.Format()->SetFormatStr(QStringLiteral("hh:mm"));
  RunDialog<TvlxFormatEditorForm>(form, [](TvlxFormatEditorForm& f) {
    EXPECT_EQ(f.FormatLB->Count(), 7);
    EXPECT_EQ(f.FormatLB->ItemIndex(), 3);
    EXPECT_FALSE(f.SeparatorE->Enabled());
    f.CategoryLB->SetItemIndex(fkText);
    f.CategoryLBClick(&f);
    EXPECT_EQ(f.FormatLB->Count(), 0);
  });
  EXPECT_EQ(form.Format()->Kind(), fkText);
  EXPECT_EQ(form.Format()->FormatStr(), QString());
  EXPECT_EQ(form.Format()->DecimalSeparator(), QString());
}

// The dialog is created inside vlxEditExpression, so each answer is armed before the call. A
// cancel returns an empty string, not the expression passed in.
TEST_F(MemoEditors, ExpressionEditorGivesItsTextOnlyOnOk)
{
  bool shown = false;
  WhenDialogShows<TvlxExprEditorForm>(
      [](TvlxExprEditorForm& f) { f.ExprMemo->SetText(f.ExprMemo->Text() + QStringLiteral(" + 1")); }, mrOk,
      shown);
  EXPECT_EQ(vlxEditExpression(Designer, QStringLiteral("A")), QStringLiteral("A + 1"));
  WhenDialogShows<TvlxExprEditorForm>([](TvlxExprEditorForm&) {}, mrCancel, shown);
  EXPECT_EQ(vlxEditExpression(Designer, QStringLiteral("A")), QString());
}

// The result tells whether the subject was written: true after OK, false after a cancel, which
// leaves [DATE] in place. Texts are compared trimmed, so a trailing line break does not matter.
TEST_F(MemoEditors, EditorDialogsWriteTheirSubjectOnlyWhenConfirmed)
{
  Memo->SetText(QStringLiteral("[PAGE#]"));
  bool shown = false;
  WhenDialogShows<TvlxSysMemoEditorForm>(
      [](TvlxSysMemoEditorForm& f) { f.SysVariableCB->SetText(QStringLiteral("[DATE]")); }, mrOk, shown);
  EXPECT_TRUE(vlxRunEditorDialog(Designer, edSysMemo, Memo));
  EXPECT_EQ(Memo->Text().trimmed(), QStringLiteral("[DATE]"));
  WhenDialogShows<TvlxSysMemoEditorForm>(
      [](TvlxSysMemoEditorForm& f) { f.SysVariableCB->SetText(QStringLiteral("[TIME]")); }, mrCancel, shown);
  EXPECT_FALSE(vlxRunEditorDialog(Designer, edSysMemo, Memo));
  EXPECT_EQ(Memo->Text().trimmed(), QStringLiteral("[DATE]"));
  // No dialog is scripted for this call: asking for the picture editor with a memo as its subject
  // must simply return false.
  EXPECT_FALSE(vlxRunEditorDialog(Designer, edPicture, Memo));
}

}  // namespace
