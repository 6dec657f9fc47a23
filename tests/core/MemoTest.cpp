/*
 * Exercises memo views: filling in expressions, dataset fields and display formats, then
 * measuring, wrapping, splitting and drawing the result. Most tests build a MemoFixture, which
 * joins a report, a memo on it and an evaluator that records what it is asked and passes it to a
 * real script. Printing one record follows a strict order: set the text, BeforePrint, GetData,
 * read the text, AfterPrint. GetData replaces the template text by its result and AfterPrint
 * brings the template back, so results must be read between the two. The layout tests use one text
 * engine shared through the report, and compare measured values with pixels drawn on bitmaps.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/vlxDataSet.h"
#include "core/vlxDrawText.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxVariables.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_bindings.h"
#include "script/zs_iinterpreter.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// The script engine with the library's bindings, started once for the
// memo tests (a report evaluates its expressions through it).
void MemoStartScriptEngine()
{
  // The static's initialiser runs once per process, so later calls from other tests return at once
  // and the bindings are not registered twice.
  static const bool registered = [] {
    zsStartScriptEngine();
    zsRegisterLibraryBindings();
    return true;
  }();
  (void)registered;
}

// The report's expressions evaluated by the script engine.
class ScriptEvaluator : public TvlxExpressionEvaluator {
 public:
  // The script is created without an owner, so the destructor has to free it.
  ScriptEvaluator() : FScript(new TzsScript(nullptr))
  {
    MemoStartScriptEngine();
    FScript->AddRTTI();
    FScript->SetSyntaxType(QStringLiteral("PascalScript"));
  }
  ~ScriptEvaluator() override { FScript->Free(); }
  Variant Calc(const QString& Expression) override
  {
    // Recorded before the evaluation, so an expression whose evaluation throws still appears in
    // Seen.
    Seen << Expression;
    return FScript->Evaluate(Expression);
  }
  // Each call overwrites the one before, so Local holds the value of the last expression handed
  // over.
  void SetLocalValue(const Variant& Value) override { Local = Value; }
  TzsScript& Script() { return *FScript; }

  QStringList Seen;
  Variant Local;

 private:
  TzsScript* FScript;
};

struct MemoFixture {
  TvlxReport report;
  ScriptEvaluator evaluator;
  // Created on the report and not freed by the fixture.
  TvlxMemoView* memo;

  MemoFixture()
  {
    report.SetEvaluator(&evaluator);
    memo = new TvlxMemoView(&report);
    memo->SetBounds(0, 0, 200, 100);
    memo->Font()->SetName(QStringLiteral("Arial"));
    memo->Font()->SetSize(10);
    evaluator.Script().AddVariable(QStringLiteral("Price"), QStringLiteral("Extended"), Variant(3.14159));
    evaluator.Script().AddVariable(QStringLiteral("Amount"), QStringLiteral("Extended"), Variant(1234.5));
    // An integer 0 and a string "0" print alike, but HideZeros must blank the number and leave the
    // string.
    evaluator.Script().AddVariable(QStringLiteral("Zero"), QStringLiteral("Integer"), Variant(0));
    evaluator.Script().AddVariable(QStringLiteral("ZeroText"), QStringLiteral("String"),
                                   Variant(QStringLiteral("0")));
    evaluator.Script().AddVariable(QStringLiteral("Yes"), QStringLiteral("Boolean"), Variant(true));
  }
  // Runs one full print cycle and returns the evaluated text. The result is copied before
  // AfterPrint, which puts the template back.
  QString Print(const QString& text)
  {
    memo->SetText(text);
    memo->BeforePrint();
    memo->GetData();
    QString result = memo->Text();
    memo->AfterPrint();
    // Text() ends its last line with a line break; one is cut off so that callers can compare
    // plain strings. A result without it, such as an empty one, is left as it is.
    if (result.endsWith(QStringLiteral("\r\n"))) result.chop(2);
    return result;
  }
};

}  // namespace

TEST(MemoData, ExpressionsAndInlineFormats)
{
  MemoFixture f;
  struct Case {
    const char* text;
    const char* result;
  };
  // What follows the " #" is an inline format: its first letter, in either case, picks number,
  // boolean or date, and the rest is the pattern. The number 45351 counts days from 30 December
  // 1899, which gives 29 February 2024. Two expressions side by side are evaluated apart and
  // joined as text, so 3 and 9 read "39".
  const Case cases[] = {
      {"Price: [Price #n%2.2f]", "Price: 3.14"},
      {"[Amount #N0,00]", "1234,50"},
      {"[Amount #N0.00]", "1234.50"},
      {"[Amount #N#,##0.00]", "1234.50000"},  // every comma and point became a point
      {"[Zero] and [ZeroText]", "0 and 0"},
      {"['a]b' + 'c']", "a]bc"},
      {"no expression here", "no expression here"},
      {"[1 + 2][3 * 3]", "39"},
      {"[Yes #BNo,Yes] [not Yes #bNo,Yes]", "Yes No"},
      {"[45351 #dyyyy-mm-dd]", "2024-02-29"},
      {"[Price #n%s%s%n]", "3.14159"},  // a bad pattern prints the plain value
      {"[Price #n%d %d]", "3.14159"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.Print(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
  // The script's Value is the memo's last value.
  f.Print(QStringLiteral("[1 + 2][3 * 3]"));
  // The value is that of the second expression, 9, not the joined text "39".
  EXPECT_EQ(VarToStr(f.evaluator.Local), QStringLiteral("9"));

  // The number disappears and the string "0" stays, which leaves "|0". The setting is turned off
  // again because the same memo serves the steps below.
  f.memo->SetHideZeros(true);
  EXPECT_EQ(f.Print(QStringLiteral("[Zero]|[ZeroText]")), QStringLiteral("|0"));
  f.memo->SetHideZeros(false);

  // Nested brackets form one expression; quoted brackets do not count.
  f.evaluator.Seen.clear();
  f.Print(QStringLiteral("[[A]+[B]] ['x]' + ']'] "));
  // Just the outermost pair of brackets is removed: the inner [A] and [B] reach the evaluator as
  // written, and the "]" inside quotes does not end the expression.
  EXPECT_EQ(f.evaluator.Seen, QStringList({QStringLiteral("[A]+[B]"), QStringLiteral("'x]' + ']'")}));

  // Custom delimiters.
  f.memo->SetExpressionDelimiters(QStringLiteral("<%,%>"));
  // The setting holds the opening and the closing mark, separated by a comma. Once it is changed,
  // square brackets are ordinary text.
  EXPECT_EQ(f.Print(QStringLiteral("<%1+1%> [1+1]")), QStringLiteral("2 [1+1]"));
  f.memo->SetExpressionDelimiters(QStringLiteral("[,]"));

  // The template text comes back after printing.
  f.memo->SetText(QStringLiteral("[1+1]"));
  // The cycle is written out here because Print returns the evaluated text, while this step needs
  // the text as it stands after AfterPrint.
  f.memo->BeforePrint();
  f.memo->GetData();
  f.memo->AfterPrint();
  EXPECT_EQ(f.memo->Text(), QStringLiteral("[1+1]\r\n"));
}

namespace {

// A user dataset's values: "<prefix><field><record>".
class MemoRecordValues : public TObject {
 public:
  QString Prefix;
  // Read at the moment a value is asked for, so a test moves to another record by changing this
  // number.
  int Record = 1;
  void DoGetValue(const QString& Name, Variant& Value)
  {
    // N is a number, so numeric formats and arithmetic apply to it; other names give text. With
    // prefix "a:" and record 3, N is 4.5 and NAME is "a:NAME3".
    if (Name.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0)
      Value = Variant(Record * 1.5);
    else
      Value = Variant(Prefix + Name + QString::number(Record));
  }
};

}  // namespace

TEST(MemoData, FieldReferencesSeeEachRecordAndEachChange)
{
  MemoStartScriptEngine();
  // No evaluator is installed on this report at first, so field references and "[1+1]" are
  // answered by the report itself.
  TvlxReport report;
  auto* memo = new TvlxMemoView(&report);
  memo->SetBounds(0, 0, 200, 100);
  MemoRecordValues first, second;
  first.Prefix = QStringLiteral("a:");
  second.Prefix = QStringLiteral("b:");
  TvlxUserDataSet rows(nullptr), other(nullptr);
  for (TvlxUserDataSet* ds : {&rows, &other}) {
    // Both datasets carry the same alias, so which one answers depends on which of them is in the
    // report.
    ds->SetUserName(QStringLiteral("Rows"));
    ds->Fields()->SetText(QStringLiteral("NAME\r\nN"));
  }
  // The event is bound to the object itself, so changes to first.Record show in the next print.
  rows.SetOnGetValue(TvlxGetValueEvent(&first, &MemoRecordValues::DoGetValue));
  other.SetOnGetValue(TvlxGetValueEvent(&second, &MemoRecordValues::DoGetValue));
  report.DataSets()->Add(&rows);
  // Like MemoFixture::Print but without setting the text, so that one template can be printed
  // repeatedly. The two characters cut off are the closing line break, which the texts used here
  // leave in place.
  const auto print = [&] {
    memo->BeforePrint();
    memo->GetData();
    QString result = memo->Text();
    memo->AfterPrint();
    result.chop(2);
    return result;
  };

  // The same text for every record: each record's values.
  memo->SetText(QStringLiteral("Row [rows.\"N\" #N0.00] of [Rows.\"NAME\"]!"));
  // The loop counter is the handler's own record number. Record 2 gives N = 3, formatted as
  // "3.00", and the line "Row 3.00 of a:NAME2!".
  for (first.Record = 1; first.Record <= 3; ++first.Record)
    EXPECT_EQ(print(), QStringLiteral("Row %1 of a:NAME%2!")
                           .arg(QString::number(first.Record * 1.5, 'f', 2))
                           .arg(first.Record));
  // Value() keeps what the last expression gave when it was printed. The counter already stands at
  // 4 here, yet the value is still that of record 3.
  EXPECT_EQ(VarToStr(memo->Value()), QStringLiteral("a:NAME3"));

  // A text changed between records (as a script may) is read anew.
  first.Record = 7;
  memo->SetText(QStringLiteral("[Rows.\"NAME\"]-[1+1]"));
  EXPECT_EQ(print(), QStringLiteral("a:NAME7-2"));
  memo->SetText(QStringLiteral("[Rows.\"N\"]"));
  EXPECT_EQ(print(), QStringLiteral("10.5"));
  // The text stays the same and just the delimiters change, so a result of splitting the text kept
  // from the previous print must not be used again.
  memo->SetExpressionDelimiters(QStringLiteral("<%,%>"));
  EXPECT_EQ(print(), QStringLiteral("[Rows.\"N\"]"));
  memo->SetExpressionDelimiters(QStringLiteral("[,]"));

  // The alias is looked up for each record: another dataset of that name
  // answers once the first is gone from the report.
  memo->SetText(QStringLiteral("[Rows.\"NAME\"]"));
  EXPECT_EQ(print(), QStringLiteral("a:NAME7"));
  report.DataSets()->RemoveDataSet(&rows);
  report.DataSets()->Add(&other);
  // The memo was not touched between the two prints. The 1 comes from second.Record, which still
  // has its initial value.
  EXPECT_EQ(print(), QStringLiteral("b:NAME1"));

  // An installed evaluator answers field references too.
  ScriptEvaluator evaluator;
  evaluator.Script().AddVariable(QStringLiteral("Rows"), QStringLiteral("Integer"), Variant(5));
  report.SetEvaluator(&evaluator);
  memo->SetText(QStringLiteral("[Rows]"));
  EXPECT_EQ(print(), QStringLiteral("5"));
  memo->SetText(QStringLiteral("[Rows.\"NAME\"]"));
  // Whether the script can resolve the field does not matter here, as long as the evaluator was
  // asked. If it throws, print() is left before its AfterPrint, so the handler makes that call to
  // restore the template.
  try {
    print();
  } catch (const Exception&) {
    memo->AfterPrint();
  }
  EXPECT_EQ(evaluator.Seen.last(), QStringLiteral("Rows.\"NAME\""));
  // The evaluator and the dataset are locals declared after the report and are destroyed before
  // it, so both are taken out of it first.
  report.SetEvaluator(nullptr);
  report.DataSets()->RemoveDataSet(&other);
}

TEST(MemoData, AFieldInAngleBracketsIsWhatTheScriptGetsForIt)
{
  MemoStartScriptEngine();
  TvlxReport report;
  MemoRecordValues values;
  values.Prefix = QStringLiteral("a:");
  TvlxUserDataSet rows(nullptr);
  rows.SetUserName(QStringLiteral("Rows"));
  rows.Fields()->SetText(QStringLiteral("NAME\r\nN"));
  rows.SetOnGetValue(TvlxGetValueEvent(&values, &MemoRecordValues::DoGetValue));
  report.DataSets()->Add(&rows);
  // The Calc calls below run in the report's own script, so the test stops here if it cannot be
  // prepared.
  ASSERT_TRUE(report.PrepareScript());
  for (values.Record = 1; values.Record <= 3; ++values.Record)
    for (const QString& field : {QStringLiteral("Rows.\"N\""), QStringLiteral("Rows.\"NAME\"")}) {
      const Variant direct = report.Calc(QLatin1Char('<') + field + QLatin1Char('>'));
      // The script's Get, as the bracketed form ran before it was read directly.
      const Variant scripted = report.Calc(QStringLiteral("Get('%1')").arg(field));
      // The type is compared as well as the text: a number 6 and a string "6" read the same but
      // behave differently in arithmetic.
      EXPECT_EQ(VarType(direct), VarType(scripted)) << field.toStdString();
      EXPECT_EQ(VarToStr(direct), VarToStr(scripted)) << field.toStdString();
    }
  // The loop ended with Record at 4, so N is 4 * 1.5 = 6, and twice that is 12 below.
  EXPECT_EQ(VarToStr(report.Calc(QStringLiteral("<Rows.\"N\">"))), QStringLiteral("6"));
  // Anything else still goes through the script.
  EXPECT_EQ(VarToStr(report.Calc(QStringLiteral("<Rows.\"N\"> * 2"))), QStringLiteral("12"));
  report.DataSets()->RemoveDataSet(&rows);
}

TEST(MemoData, DisplayFormatsAgreeWithFreePascal)
{
  MemoFixture f;
  TvlxFormat* format = f.memo->DisplayFormat();
  format->SetKind(fkNumeric);
  format->SetFormatStr(QStringLiteral("#,##0.00"));
  // The pattern keeps its comma and point as placeholders; these settings choose the characters
  // printed for them, so 1234.5 reads "1.234,50".
  format->SetDecimalSeparator(QStringLiteral(","));
  format->SetThousandSeparator(QStringLiteral("."));
  EXPECT_EQ(f.memo->FormatData(Variant(1234.5)), QStringLiteral("1.234,50"));
  format->SetDecimalSeparator(QString());
  format->SetThousandSeparator(QString());
  // These three results are kept for the comparison with Free Pascal further down, after the
  // format has been switched to another kind.
  const QString grouped = f.memo->FormatData(Variant(1234.5));
  format->SetFormatStr(QStringLiteral("%2.2f"));
  const QString printf = f.memo->FormatData(Variant(3.14159));
  format->SetFormatStr(QStringLiteral("%d"));
  const QString integer = f.memo->FormatData(Variant(42));
  format->SetKind(fkBoolean);
  // The text for false comes first, then the text for true. A string that is no boolean prints as
  // false, and Null prints nothing.
  format->SetFormatStr(QStringLiteral("No,Yes"));
  EXPECT_EQ(f.memo->FormatData(Variant(true)), QStringLiteral("Yes"));
  EXPECT_EQ(f.memo->FormatData(Variant(false)), QStringLiteral("No"));
  EXPECT_EQ(f.memo->FormatData(Variant(QStringLiteral("maybe"))), QStringLiteral("No"));
  EXPECT_EQ(f.memo->FormatData(Variant::Null()), QString());

  // Skipping leaves the test at this point; the checks above have already run without the
  // compiler.
  if (!test::haveTool(QStringLiteral("fpc"))) GTEST_SKIP() << "fpc is not installed";
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("memo_oracle.pas"));
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The separators are set in the program, so the machine's locale has no influence. The order of
  // the writeln calls is the order in which the output lines are read below.
  file.write(
      "program memo_oracle;\nuses SysUtils;\nbegin\n"
      "  DecimalSeparator := '.'; ThousandSeparator := ',';\n"
      "  writeln(FormatFloat('#,##0.00', 1234.5));\n"
      "  writeln(Format('%2.2f', [3.14159]));\n"
      "  writeln(Format('%d', [42]));\n"
      "  writeln(FormatFloat('#.##0.00', 1234.5));\n"
      "end.\n");
  file.close();
  const auto build = test::runTool(QStringLiteral("fpc"),
                                   {QStringLiteral("-v0"), QStringLiteral("-FE") + dir.path(), source});
  ASSERT_EQ(build.exitCode, 0) << build.out.constData();
  const auto run = test::runTool(dir.filePath(QStringLiteral("memo_oracle")), {});
  // value() returns an empty string for a missing line, so short output shows as a failed
  // comparison instead of an access out of range.
  const QStringList oracle = QString::fromUtf8(run.out).split(u'\n');
  EXPECT_EQ(grouped, oracle.value(0));
  EXPECT_EQ(printf, oracle.value(1));
  EXPECT_EQ(integer, oracle.value(2));
  // The inline format turns the comma into a point, which makes "#.##0.00". The first point is the
  // decimal one and five placeholders follow it, the last a 0, so 1234.5 gets five decimals:
  // 1234.50000.
  EXPECT_EQ(f.Print(QStringLiteral("[Amount #N#,##0.00]")), oracle.value(3));
}

TEST(MemoData, SuppressHighlightFlowAndMacros)
{
  MemoFixture f;
  f.memo->SetSuppressRepeated(true);
  QStringList printed;
  // The same value is printed once and then left blank until ResetSuppress forgets it. Setting the
  // same text again between prints does not count as a change.
  for (int k = 0; k < 3; ++k)
    printed << f.Print(QStringLiteral("[2+3]"));
  f.memo->ResetSuppress();
  printed << f.Print(QStringLiteral("[2+3]"));
  EXPECT_EQ(printed, QStringList({QStringLiteral("5"), QString(), QString(), QStringLiteral("5")}));
  f.memo->SetSuppressRepeated(false);

  f.memo->Highlight()->SetCondition(QStringLiteral("1 = 1"));
  f.memo->Highlight()->SetColor(clYellow);
  f.Print(QStringLiteral("x"));
  EXPECT_TRUE(f.memo->Highlight()->Active());
  // Diff describes a memo by comparison with a template memo; a newly made one serves as that
  // template.
  TvlxMemoView templ(nullptr);
  EXPECT_TRUE(f.memo->Diff(&templ).contains(QStringLiteral(" Highlight.Active=\"1\"")));
  f.memo->Highlight()->SetCondition(QString());

  // What does not fit flows to the next memo, which does not evaluate it again.
  auto* next = new TvlxMemoView(&f.report);
  next->SetBounds(0, 200, 200, 100);
  f.memo->SetFlowTo(next);
  // At 10 points a line takes 13.28 pixels plus 2 of spacing, so a height of 20 holds one line and
  // the other two move on.
  f.memo->SetHeight(20);
  f.memo->SetText(QStringLiteral("first [1+1]\r\nsecond\r\nthird"));
  // Called without AfterPrint, since that would restore the template and hide how the text was
  // divided.
  f.memo->GetData();
  EXPECT_EQ(f.memo->Text(), QStringLiteral("first 2\r\n"));
  EXPECT_EQ(next->Text(), QStringLiteral("second\r\nthird\r\n"));
  EXPECT_FALSE(next->AllowExpressions());
  // Freeing the target must also clear the link in the memo that flows into it, or that memo would
  // keep a dangling pointer.
  next->Free();
  EXPECT_EQ(f.memo->FlowTo(), nullptr);

  // Page totals and copy names are filled when drawn.
  vlxGlobalVariables().SetVariables(QStringLiteral("CopyName2"), Variant(QStringLiteral("Copy B")));
  f.memo->SetText(QStringLiteral("Page of [TOTALPAGES#], [copyname#]"));
  f.memo->SetTotalPages(7);
  // The copy number picks the variable: 2 makes [copyname#] read CopyName2.
  f.memo->SetCopyNo(2);
  f.memo->ExtractMacros();
  EXPECT_EQ(f.memo->Text(), QStringLiteral("Page of 7, Copy B\r\n"));
  // A normal print leaves these macros in the text for later, but rewrites them in one spelling
  // whatever the case in the template.
  EXPECT_EQ(f.Print(QStringLiteral("[TotalPages#] [COPYNAME#]")),
            QStringLiteral("[TotalPages#] [CopyName#]"));
  f.memo->SetText(QStringLiteral("of [TotalPages]"));
  EXPECT_EQ(f.memo->GetComponentText(), QStringLiteral("of 7\r\n"));
}

// Letters whose capitals are longer (a sharp s reads "SS") do not move the
// place a page-total or copy-name macro is found at.
TEST(MemoData, MacrosAfterLettersWithLongerCapitals)
{
  MemoFixture f;
  vlxGlobalVariables().SetVariables(QStringLiteral("CopyName1"), Variant(QStringLiteral("Copy A")));
  f.memo->SetTotalPages(5);
  f.memo->SetCopyNo(1);
  // In the first text the macro starts at index 7, but at index 8 in a capitalised copy, because
  // the sharp s becomes two letters there. The ligature U+FB01 likewise becomes "FI". An index
  // found in such a copy would cut the text in the wrong place.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Stra\u00dfe [TOTALPAGES#]", "Stra\u00dfe 5\r\n"},
      {"\u00df\u00df [copyname#] \ufb01 [TotalPages#]", "\u00df\u00df Copy A \ufb01 5\r\n"},
      {"[COPYNAME#]\u00df[COPYNAME#]", "Copy A\u00dfCopy A\r\n"},
  };
  for (const auto& c : cases) {
    f.memo->SetText(QString::fromUtf8(c.text));
    f.memo->ExtractMacros();
    EXPECT_EQ(f.memo->Text().toStdString(), c.expected) << c.text;
  }
  f.memo->SetText(QString::fromUtf8("Gr\u00f6\u00dfe [TotalPages]"));
  EXPECT_EQ(f.memo->GetComponentText().toStdString(), "Gr\u00f6\u00dfe 5\r\n");
}

TEST(MemoLayout, RotationMeasuresAndDiff)
{
  MemoFixture f;
  // Whole turns are dropped and the sign is kept: 450 - 360 = 90, and -450 + 360 = -90.
  for (auto [value, stored] :
       std::vector<std::pair<int, int>>{{450, 90}, {-90, -90}, {720, 0}, {-450, -90}}) {
    f.memo->SetRotation(value);
    EXPECT_EQ(f.memo->Rotation(), stored) << value;
  }
  f.memo->SetRotation(0);

  TvlxMemoView templ(nullptr);
  f.memo->Memo()->Clear();
  // The text attribute is written even when it is empty.
  EXPECT_TRUE(f.memo->Diff(&templ).contains(QStringLiteral(" u=\"\""))) << f.memo->Diff(&templ).toStdString();
  f.memo->SetText(QStringLiteral("a<b\r\nc"));
  EXPECT_TRUE(f.memo->Diff(&templ).contains(QStringLiteral(" u=\"a&#60;b&#13;&#10;c\"")));

  // Three lines with spacing -2: 3 x (Lh - 2) + 2 plus the vertical gaps.
  const double Lh = std::lround(10 * 600.0 / 72) / 6.25;
  f.memo->SetLineSpacing(-2);
  f.memo->SetText(QStringLiteral("one\r\ntwo\r\nthree"));
  // In numbers: 2 + 3 * 11.28 + 2 = 37.84, which rounds to 38.
  EXPECT_DOUBLE_EQ(f.memo->CalcHeight(), double(std::lround(2 + 3 * (Lh - 2) + 2)));
  f.memo->SetLineSpacing(2);
  EXPECT_GT(f.memo->CalcWidth(), 4);

  // The report's own layout instance serves its memos.
  EXPECT_EQ(&f.memo->DrawTextEngine(), f.report.DrawText());
  // The layout is the same whatever the scale of the drawing.
  f.memo->SetText(QStringLiteral("The quick brown fox jumps over the lazy dog again and again and again."));
  f.memo->SetWidth(90);
  const QString wrapped = f.memo->WrapText(true);
  EXPECT_GT(wrapped.count(QStringLiteral("\r\n")), 1);
  for (double scale : {1.0, 2.0, 600 / 96.0}) {
    TBitmap bmp;
    bmp.SetSize(int(220 * scale), int(120 * scale));
    f.memo->Draw(bmp.Canvas(), scale, scale, 0, 0);
    TvlxTextLayoutGuard guard;
    // Draw leaves its layout in the shared engine, so the lines are read right after it, before
    // another memo operation can replace them.
    EXPECT_EQ(f.memo->DrawTextEngine().WrappedText(), wrapped) << scale;
  }
  EXPECT_EQ(f.memo->WrapText(false), f.memo->Text());
}

TEST(MemoLayout, SplitAcrossPagesCarriesParagraphBreaks)
{
  MemoFixture f;
  f.memo->Font()->SetSize(12);  // 16-pixel lines, 18 with the spacing
  f.memo->SetWidth(80);
  f.memo->SetHeight(40);
  // A single paragraph too long for the two lines that fit in 40 pixels (2 * 18 plus the gaps), so
  // the page break falls inside it.
  f.memo->SetText(QStringLiteral("aaa bbb ccc ddd eee fff ggg hhh"));
  TvlxMemoView templ(nullptr);
  // InitPart starts the division; each DrawPart then takes the next piece as the memo's text and
  // leaves the remainder in PartMemo.
  f.memo->InitPart();
  const Extended unused = f.memo->DrawPart();
  EXPECT_GT(unused, 0);
  EXPECT_TRUE(f.memo->LastParaBreak());
  const QString first = f.memo->Diff(&templ);
  EXPECT_TRUE(first.contains(QStringLiteral(" LastParaBreak=\"1\"")));
  EXPECT_FALSE(first.contains(QStringLiteral("FirstParaBreak")));
  // Read after the first part's Diff: the flag now describes the part to come, while the first
  // part was written without it.
  EXPECT_TRUE(f.memo->FirstParaBreak());
  // The space at which the line was broken is dropped, so the next part does not start indented.
  EXPECT_FALSE(f.memo->PartMemo().startsWith(u' '));
  f.memo->DrawPart();
  const QString second = f.memo->Diff(&templ);
  EXPECT_TRUE(second.contains(QStringLiteral(" FirstParaBreak=\"1\"")));

  // Too low for one line: the whole height, the whole text left over.
  f.memo->SetHeight(5);
  f.memo->SetText(QStringLiteral("xyz"));
  f.memo->InitPart();
  EXPECT_EQ(f.memo->DrawPart(), 5);
  EXPECT_TRUE(f.memo->PartMemo().contains(QStringLiteral("xyz")));
  EXPECT_EQ(f.memo->Text(), QString());
}

TEST(MemoLayout, RuledLinesAndAutoWidth)
{
  MemoFixture f;
  f.memo->SetBounds(0, 0, 100, 60);
  f.memo->SetUnderlines(true);
  f.memo->SetText(QStringLiteral("x"));
  TBitmap bmp;
  bmp.SetSize(120, 80);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, 120, 80});
  f.memo->Draw(bmp.Canvas(), 1, 1, 0, 0);
  bmp.Canvas()->ReleaseHandle();
  const QImage image = bmp.Image().convertToFormat(QImage::Format_RGB32);
  // One ruled line per text line height (13.28 + 2) below the first line.
  for (int y : {15, 31, 46})
    EXPECT_EQ(image.pixel(90, y), qRgb(0, 0, 0)) << y;
  for (int y : {5, 20, 40, 59})
    EXPECT_EQ(image.pixel(90, y), qRgb(255, 255, 255)) << y;

  // AutoWidth: the width follows the text, a right-aligned memo keeps its right edge.
  f.memo->SetUnderlines(false);
  f.memo->SetAutoWidth(true);
  f.memo->SetHAlign(haRight);
  f.memo->SetText(QStringLiteral("Hello"));
  const Extended expected = f.memo->CalcWidth();  // rounded; the drawn width is not
  f.memo->Draw(bmp.Canvas(), 1, 1, 0, 0);
  EXPECT_NEAR(f.memo->Width(), expected, 1);
  EXPECT_NEAR(f.memo->Left() + f.memo->Width(), 100, 0.001);
}

// A ruled memo far taller than the page draws its rules only where it meets
// what the canvas shows: a recording of a page-sized metafile stays small.
TEST(MemoLayout, RulesOfAHugeMemoOnlyWhereItMeetsThePage)
{
  MemoFixture f;
  // The memo reaches five million pixels above and below the page's top edge. At 15.28 pixels
  // apart that is about 650000 rules, of which five or six meet an 80-pixel page.
  f.memo->SetBounds(0, -5e6, 100, 1e7);
  f.memo->SetUnderlines(true);
  f.memo->SetText(QStringLiteral("x"));
  TMetafile metafile;
  metafile.SetWidth(120);
  metafile.SetHeight(80);
  // Taken before the canvas exists, so the difference below includes the whole recording; the
  // limit is one mebibyte.
  const std::size_t before = velmora::test::heapBytesInUse();
  {
    // The inner block ends the canvas before the metafile is played, since a metafile canvas hands
    // over its recording when it is destroyed.
    TMetafileCanvas canvas(&metafile, 0);
    f.memo->Draw(&canvas, 1, 1, 0, 0);
    EXPECT_LT(velmora::test::heapBytesInUse() - before, std::size_t(1) << 20);
  }
  TBitmap bmp;
  bmp.SetSize(120, 80);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, 120, 80});
  bmp.Canvas()->Draw(0, 0, &metafile);
  bmp.Canvas()->ReleaseHandle();
  const QImage image = bmp.Image().convertToFormat(QImage::Format_RGB32);
  int ruled = 0;
  for (int y = 0; y < 80; ++y)
    if (image.pixel(90, y) == qRgb(0, 0, 0)) ++ruled;
  EXPECT_GE(ruled, 4);  // a rule every 15 pixels down the visible part
}

TEST(MemoLayout, ExtremeTemplateValuesDoNotBreakLayout)
{
  struct Case {
    Extended width, height, lineSpacing, charSpacing, paragraphGap, gap;
    int size, rotation;
  };
  const Case cases[] = {
      {1e12, 40, 2, 0, 0, 2, 10, 0},       {100, 1e12, -1000, 0, 0, 2, 10, 0},
      {100, 40, 2, 1e6, -1e9, 2, 10, 359}, {-50, -50, 2, -3, 0, -1e7, 10, 45},
      {100, 40, 1e300, 0, 0, 2, 400, 90},  {0, 0, -16, 0, 0, 0, 1, 180},
  };
  int refused = 0;
  for (const Case& c : cases) {
    // A new fixture for each case, so an extreme setting cannot carry over into the next one.
    MemoFixture f;
    f.memo->SetBounds(0, 0, c.width, c.height);
    f.memo->SetLineSpacing(c.lineSpacing);
    f.memo->SetCharSpacing(c.charSpacing);
    f.memo->SetParagraphGap(c.paragraphGap);
    f.memo->SetGapX(c.gap);
    f.memo->SetGapY(c.gap);
    f.memo->Font()->SetSize(c.size);
    f.memo->SetRotation(c.rotation);
    f.memo->SetHAlign(haBlock);
    f.memo->SetText(QStringLiteral("some words to wrap\r\nand more words"));
    TBitmap bmp;
    bmp.SetSize(60, 60);
    // Either laid out and drawn, or refused with the platform's error for a
    // position out of range; never undefined behaviour (the sanitizers watch).
    for (int step = 0; step < 4; ++step) {
      // The try is inside the loop, so a refused step still lets the remaining ones run.
      // Exceptions other than EInvalidOp are not caught and fail the test.
      try {
        if (step == 0) f.memo->CalcHeight();
        if (step == 1) f.memo->CalcWidth();
        if (step == 2) f.memo->Draw(bmp.Canvas(), 1, 1, 0, 0);
        if (step == 3) {
          f.memo->InitPart();
          f.memo->DrawPart();
        }
      } catch (const EInvalidOp&) {
        ++refused;
      }
    }
  }
  // Six cases of four steps make 24 attempts, so at least one of them has to succeed.
  EXPECT_LT(refused, 24);
}

TEST(MemoLayout, AnsiTextUsesTheFontCharset)
{
  MemoFixture f;
  f.memo->Font()->SetCharset(204);  // Cyrillic: windows-1251
  f.memo->SetText(QStringLiteral("Дом"));
  // One byte per letter in windows-1251, then the line break that Text() has too. The other
  // direction below decodes with the same charset.
  EXPECT_EQ(f.memo->AnsiText(), QByteArray("\xC4\xEE\xEC\r\n"));
  f.memo->SetAnsiText(QByteArray("\xEC\xE8\xF0"));
  EXPECT_EQ(f.memo->Text(), QStringLiteral("мир\r\n"));
}
