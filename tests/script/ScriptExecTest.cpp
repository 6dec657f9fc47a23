// Compiled scripts end to end: one program in the four dialects, the
// operator table, statements and their control flow, Evaluate and
// CallFunction, compile errors and their positions, and bounded nesting.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>

#include "ScriptExecSupport.h"
#include "ScriptTestSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "script/zs_bindings.h"
#include "script/zs_idisp.h"
#include "script/zs_statements.h"
#include "support/TestSupport.h"

namespace velmora::test {

namespace {

// Takes a name relative to the script fixture directory. A file that cannot be opened fails the
// test but still yields an empty text, so a wrong result may follow from the missing file.
QString ReadFixture(const QString& name)
{
  QFile file(fixturePath("script/" + name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(file.readAll()).remove('\r');
}

struct Dialect {
  const char* Language;
  const char* File;
};
// The four texts of one program, shared by the test that compares their output and the one that
// sends them through the intermediate form. A change to one program has to be made in all four,
// together with the expected string.
const Dialect kDialects[] = {
    {"PascalScript", "equivalence/program.pas"},
    {"C++Script", "equivalence/program.cpp"},
    {"JScript", "equivalence/program.js"},
    {"BasicScript", "equivalence/program.bas"},
};

}  // namespace

TEST_F(ScriptExec, OneProgramInFourDialectsGivesOneResult)
{
  // primes below 100, Fib(20), string building, arrays, case, repeat with
  // continue, except with its message, finally, exit, a downward loop.
  const QString expected = "1060|6765|12345|285|zero,small,big|25|caught boom|finally|35|9217";
  // The check is non-fatal, so a dialect that differs is reported by name and the others still
  // run.
  for (const Dialect& d : kDialects)
    EXPECT_EQ(Run(d.Language, ReadFixture(d.File)), expected) << d.Language;
}

// Expressions are evaluated in a script with an empty text, so each result depends on the dialect
// and the operators alone.
TEST_F(ScriptExec, OperatorPrioritiesAndTypes)
{
  struct Case {
    const char* Language;
    const char* Text;
    Variant Expected;
  };
  // The C++ type of the literal sets the kind of the expected value, so 6 / 2 is listed as 3.0 and
  // 7 div 2 as 3. Several rows tell two groupings apart: 10 - 4 - 3 is 3 from the left but would
  // be 9 from the right, and not False and False is false only if not binds tighter than and. The
  // sum 2147483647 + 1 does not wrap but widens to 64 bits.
  const Case cases[] = {
      {"PascalScript", "2 + 3 * 4", 14},
      {"PascalScript", "(2 + 3) * 4", 20},
      {"PascalScript", "10 - 4 - 3", 3},
      {"PascalScript", "7 / 2", 3.5},
      {"PascalScript", "6 / 2", 3.0},
      {"PascalScript", "7 div 2", 3},
      {"PascalScript", "7 mod 2", 1},
      {"PascalScript", "-2 * 3", -6},
      {"PascalScript", "not False and False", false},
      {"PascalScript", "1 + 2 = 3", true},
      {"PascalScript", "2 shl 3", 16},
      {"PascalScript", "256 shr 4", 16},
      {"PascalScript", "5 and 3", 1},
      {"PascalScript", "5 or 3", 7},
      {"PascalScript", "5 xor 3", 6},
      {"PascalScript", "3 in [1, 3..5]", true},
      {"PascalScript", "4 in [1, 3..5]", true},
      {"PascalScript", "6 in [1, 3..5]", false},
      {"PascalScript", "'ab' + 'cd'", "abcd"},
      {"PascalScript", "'b' > 'a'", true},
      {"PascalScript", "1.5 + 1", 2.5},
      {"PascalScript", "$FF", 255},
      {"PascalScript", "2147483647 + 1", qint64(2147483648LL)},
      {"C++Script", "2 + 3 * 4", 14},
      {"C++Script", "7 % 2", 1},
      {"C++Script", "!(1 == 2) && (3 != 4)", true},
      {"C++Script", "1 << 4", 16},
      {"C++Script", "0x10", 16},
      {"JScript", "(2 + 3) * 4", 20},
      {"JScript", "7 / 2", 3.5},
      {"JScript", "true || false", true},
      {"BasicScript", "7 \\ 2", 3},
      {"BasicScript", "7 mod 2", 1},
      {"BasicScript", "\"a\" & 1", "a1"},
      {"BasicScript", "2 + 3 * 4 = 14", true},
  };
  for (const Case& c : cases) {
    TzsScript& script = Make(c.Language, "");
    const Variant value = script.Evaluate(c.Text);
    // The flag is read right after the evaluation and separates a real value from an error text
    // returned in its place.
    EXPECT_FALSE(script.EvaluteRiseError())
        << c.Language << ": " << c.Text << " -> " << VarToStr(value).toStdString();
    EXPECT_TRUE(value.IsIdentical(c.Expected))
        << c.Language << ": " << c.Text << " gave " << VarToStr(value).toStdString() << " of kind "
        << value.VarType();
  }
  // Text and number do not meet; the error is the value.
  for (const char* language : {"PascalScript", "C++Script", "JScript"}) {
    // BasicScript is left out here; its & operator joins a text and a number, as the table shows
    // with "a1".
    TzsScript& script = Make(language, "");
    const char* text = QString(language) == "PascalScript" ? "'a' + 1" : "\"a\" + 1";
    // The returned text alone could be an ordinary string result, so the flag is checked as well.
    EXPECT_EQ(VarToStr(script.Evaluate(text)), "Incompatible types") << language;
    EXPECT_TRUE(script.EvaluteRiseError());
  }
}

// Side prints whenever it is called, so the output shows which right-hand operands were evaluated.
// The first two conditions are settled by their left side and print no 'side'; the third has to
// call it and then fails. Evaluating both sides each time would give "side|side|b|side|bitwise".
// The last condition checks that the same word still works on bits between integers: 5 and 3 is 1.
TEST_F(ScriptExec, BooleanOperatorsShortCircuit)
{
  const QString text =
      "function Side(v: Boolean): Boolean;\n"
      "begin\n  Print('side');\n  Result := v;\nend;\n"
      "begin\n"
      "  if False and Side(True) then Print('a');\n"
      "  if True or Side(True) then Print('b');\n"
      "  if True and Side(False) then Print('c');\n"
      "  if (5 and 3) = 1 then Print('bitwise');\n"
      "end.";
  EXPECT_EQ(Run("PascalScript", text), "b|side|bitwise");
}

// Each row is a whole program compiled and run in a script of its own, so no variable or printed
// line carries over between rows.
TEST_F(ScriptExec, StatementsAndControlFlow)
{
  struct Case {
    const char* Language;
    const char* Text;
    // Compared with the result of Run, so a row that fails to compile or raises shows its error
    // message in place of the printed lines.
    const char* Expected;
  };
  // In the first row, i = 1 continues and i = 2 breaks, and both pass through the finally part, so
  // f3 never appears and i is still 2 afterwards. The loop at the end of the Integer range adds 2
  // to n and leaves i on its last value; the downward loop adds 2 more, giving 4. A loop that
  // makes no pass leaves its variable alone, which is why 100 is printed after 1 to 0. In the
  // C++Script row x goes 1, 2, 7, 14, 10, and the switch row adds 1 three times and 10 once.
  const Case cases[] = {
      // A finally part runs to its end while a break or continue waits.
      {"PascalScript",
       "var i: Integer;\nbegin\n  for i := 1 to 3 do\n  try\n    if i = 2 then break;\n    if i = 1 then "
       "continue;\n"
       "  finally\n    Print('f' + IntToStr(i));\n    Print('g');\n  end;\n  Print(i);\nend.",
       "f1|g|f2|g|2"},
      // An exit in the protected part runs the finally part first.
      {"PascalScript",
       "procedure P;\nbegin\n  try\n    exit;\n    Print('no');\n  finally\n    Print('fin');\n  end;\n  "
       "Print('no');\n"
       "end;\nbegin\n  P;\n  Print('after');\nend.",
       "fin|after"},
      // Loop counts near the ends of the Integer range do not overflow.
      {"PascalScript",
       "var i, n: Integer;\nbegin\n  n := 0;\n  for i := 2147483646 to 2147483647 do n := n + 1;\n  "
       "Print(n);\n  Print(i);\n"
       "  for i := -2147483647 downto -2147483648 do n := n + 1;\n  Print(n);\nend.",
       "2|2147483647|4"},
      // Bounds are read once; changing the variable in the body does not
      // change the count.
      {"PascalScript",
       "var i, n, k: Integer;\nbegin\n  k := 3;\n  n := 0;\n  for i := 1 to k do begin k := 10; i := 100; n "
       ":= n + 1; end;\n"
       "  Print(n);\n  for i := 1 to 0 do Print('never');\n  Print(i);\nend.",
       "3|100"},
      {"BasicScript", "dim i, s\ns = \"\"\nfor i = 10 to 1 step -2\n  s = s & i & \",\"\nnext\nPrint(s)",
       "10,8,6,4,2,"},
      {"C++Script", "int x = 1;\n{\n  x++;\n  x += 5;\n  x *= 2;\n  x -= 4;\n  Print(x);\n}", "10"},
      // break in an inner loop leaves only that loop.
      {"JScript",
       "var i, j, n = 0;\nfor (i = 0; i < 3; i++)\n  for (j = 0; j < 10; j++) { if (j == 2) break; n++; "
       "}\nPrint(n);",
       "6"},
      // break inside a switch leaves the switch (C-like dialects).
      {"C++Script",
       "int i, n = 0;\n{\n  for (i = 0; i < 4; i++)\n  {\n    switch (i) { case 1: { n += 10; break; } "
       "default: n += 1; }\n  }\n"
       "  Print(n);\n}",
       "13"},
      {"PascalScript",
       "var c: Integer;\nbegin\n  c := 4;\n  case c of\n    1: ;\n    2, 4: Print('even');\n  end;\nend.",
       "even"},
      // A case branch without a statement sends its values to the else branch.
      {"PascalScript", "begin\n  case 1 of\n    1: ;\n  else\n    Print('else');\n  end;\nend.", "else"},
      {"PascalScript",
       "var s: String;\nbegin\n  s := 'abc';\n  s[2] := 'X';\n  Print(s);\n  Print(s[3]);\nend.", "aXc|c"},
      {"PascalScript",
       "var a: array[1..2, 1..3] of Integer; i, j: Integer;\nbegin\n  for i := 1 to 2 do for j := 1 to 3 do "
       "a[i, j] := i * 10 + j;\n"
       "  Print(a[2, 3]);\nend.",
       "23"},
      {"PascalScript", "const N = 5; Greeting = 'hi';\nbegin\n  Print(N * 2);\n  Print(Greeting);\nend.",
       "10|hi"},
      {"PascalScript",
       "procedure Swap(var a, b: Integer);\nvar t: Integer;\nbegin\n  t := a;\n  a := b;\n  b := t;\nend;\n"
       "var x, y: Integer;\nbegin\n  x := 1;\n  y := 2;\n  Swap(x, y);\n  Print(x);\n  Print(y);\nend.",
       "2|1"},
      {"PascalScript",
       "function Twice(n: Integer = 21): Integer;\nbegin\n  Result := n * 2;\nend;\nbegin\n  Print(Twice);\n "
       " Print(Twice(1));\nend.",
       "42|2"},
      {"PascalScript",
       "var s: String;\nbegin\n  try\n    s := 'x';\n    s := IntToStr(1 div 0);\n  except\n    "
       "Print(ExceptionClassName + ': ' + ExceptionMessage);\n"
       "  end;\nend.",
       "EDivByZero: Division by zero"},
      // A routine may be called before its text.
      {"JScript", "Print(Later(2));\nfunction Later(x) { return x * 3; }", "6"},
      {"BasicScript", "dim x\nx = 5\nif x > 3 then\nelse\n  Print(\"no\")\nend if\nPrint(\"done\")", "done"},
      // "Set" assigns as the plain form does, also with an operator.
      {"BasicScript", "dim x, y\nSet x = 5\nset y = x\nSet y += 2\nPrint(x)\nPrint(y)", "5|7"},
      {"BasicScript",
       "dim x\nx = 2\nif x = 1 then\n  Print(\"one\")\nelseif x = 2 then\n  Print(\"two\")\nelse\n  "
       "Print(\"many\")\nend if",
       "two"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.Language, c.Text), c.Expected) << c.Language << ":\n" << c.Text;
}

// Base gets its value only when the main program runs, so the results below need Execute before
// CallFunction and Evaluate. They also show that globals keep their values after the run has
// ended.
TEST_F(ScriptExec, EvaluateAndCallFunctionInEveryDialect)
{
  struct Case {
    const char* Language;
    const char* Text;
  };
  const Case cases[] = {
      {"PascalScript",
       "var Base: Integer;\nfunction Add(a, b: Integer): Integer;\nbegin\n  Result := a + b + Base;\nend;\n"
       "begin\n  Base := 100;\nend."},
      {"C++Script", "int Base;\nint Add(int a, int b) { return a + b + Base; }\n{ Base = 100; }"},
      {"JScript", "var Base;\nfunction Add(a, b) { return a + b + Base; }\nBase = 100;"},
      {"BasicScript", "dim Base\nfunction Add(a, b)\n  return a + b + Base\nend function\nBase = 100"},
  };
  for (const Case& c : cases) {
    TzsScript& script = Make(c.Language, c.Text);
    // Running a script that did not compile would make the later checks meaningless, so this one
    // ends the test.
    ASSERT_TRUE(script.Compile()) << c.Language << ": " << script.ErrorMsg().toStdString() << " @"
                                  << script.ErrorPos().toStdString();
    script.Execute();
    // Parameters are passed as one array in declaration order: 2 + 3 + 100 = 105. IsIdentical
    // compares without the conversion that AsInteger applies in the next check.
    EXPECT_TRUE(script.CallFunction("Add", VarArrayOf({2, 3})).IsIdentical(Variant(105))) << c.Language;
    // The call is an operand inside a larger expression: (1 + 2 + 100) * 2 = 206.
    EXPECT_EQ(script.Evaluate("Add(1, 2) * 2").AsInteger(), 206) << c.Language;
    EXPECT_FALSE(script.EvaluteRiseError());
    // An unknown function name gives Null and does not raise, so a caller cannot tell it from a
    // function that returned Null.
    EXPECT_TRUE(script.CallFunction("Missing", Variant::Null()).IsNull());
  }
}

// Messages and positions are compared as exact text, so rewording a message or moving the point
// where an error is noticed shows up here.
TEST_F(ScriptExec, ErrorsHaveMessageAndPosition)
{
  struct Case {
    const char* Language;
    const char* Text;
    const char* Message;
    const char* Pos;
  };
  // Positions are line and column, both counted from 1. Errors about a name are often placed just
  // behind it: x in column 3 gives 2:4, and the ten letters of undeclared from column 3 give 2:13.
  // A bad loop variable or assignment target is placed at the start of the statement, 3:3. In "x
  // := ;" the missing expression is reported although x is not declared either, so the syntax
  // error comes first.
  const Case cases[] = {
      {"PascalScript", "begin\n  x := 1;\nend.", "Undeclared identifier: 'x'", "2:4"},
      {"PascalScript", "var a: Integer;\n    a: String;\nbegin end.", "Identifier redeclared: 'a'", "2:6"},
      {"PascalScript", "var i: Integer;\nbegin\n  i := 'x';\nend.", "Incompatible types: 'Integer', 'String'",
       "3:11"},
      {"PascalScript", "var s: String;\nbegin\n  s := 'a' + 1;\nend.", "Incompatible types", "3:13"},
      {"PascalScript", "function F(a: Integer): Integer;\nbegin\n  Result := a;\nend;\nbegin\n  F();\nend.",
       "Not enough actual parameters", "6:4"},
      {"PascalScript", "begin\n  Print(1, 2);\nend.", "Too many actual parameters", "2:8"},
      {"PascalScript", "procedure P(n: Integer);\nbegin\n  for n := 1 to 2 do ;\nend;\nbegin end.",
       "For loop variable must be numeric variable", "3:3"},
      {"PascalScript", "var x: TNoSuchType;\nbegin end.", "Unknown type: 'TNoSuchType'", "1:6"},
      {"PascalScript", "const C = 1;\nbegin\n  C := 2;\nend.", "Left side cannot be assigned to", "3:3"},
      {"PascalScript", "begin\n  x := ;\nend.", "Expression expected", "2:8"},
      {"PascalScript", "begin\nend.\nsome trailing words", "Unexpected text after the end of the program",
       "3:1"},
      {"JScript", "var a = 1;\nPrint(a);\n)", "Unexpected text after the end of the program", "3:1"},
      {"C++Script", "{\n  undeclared = 1;\n}", "Undeclared identifier: 'undeclared'", "2:13"},
  };
  for (const Case& c : cases) {
    TzsScript& script = Make(c.Language, c.Text);
    EXPECT_FALSE(script.Compile()) << c.Text;
    EXPECT_EQ(script.ErrorMsg(), c.Message) << c.Text;
    EXPECT_EQ(script.ErrorPos(), c.Pos) << c.Text;
  }
}

// Covers two ways in which an expression gets too deep, brackets and a long chain of operators,
// and then a long sum that must still work.
TEST_F(ScriptExec, DeepNestingIsAnErrorNotACrash)
{
  // 5000 open brackets around a single number. Only the presence of a message is checked, not its
  // wording.
  const QString nested = "begin\n  Print(" + QString(5000, '(') + "1" + QString(5000, ')') + ");\nend.";
  TzsScript& a = Make("PascalScript", nested);
  EXPECT_FALSE(a.Compile());
  EXPECT_FALSE(a.ErrorMsg().isEmpty());

  // This text has no brackets, but grouping from the left makes each plus sign hold the whole sum
  // before it, so 5000 of them nest just as deeply.
  QString flat = "1";
  for (int i = 0; i < 5000; ++i)
    flat += " + 1";
  TzsScript& b = Make("PascalScript", "begin\n  Print(" + flat + ");\nend.");
  EXPECT_FALSE(b.Compile());
  EXPECT_EQ(b.ErrorMsg(), "Expression too complex");

  // Keeps the limit from being set too low: 1 followed by 1000 additions has to compile, run and
  // print 1001. The accepted depth therefore lies between this sum and the one of 5000.
  QString sum = "1";
  for (int i = 0; i < 1000; ++i)
    sum += " + 1";
  EXPECT_EQ(Run("PascalScript", "begin\n  Print(" + sum + ");\nend."), "1001");
}

// F calls itself with no condition to end it. The overflow has to arrive as an exception that the
// host program can catch, because a real overflow of the native stack would end the whole test
// process.
TEST_F(ScriptExec, RunawayRecursionRaisesInsteadOfCrashing)
{
  TzsScript& script =
      Make("PascalScript",
           "function F(n: Integer): Integer;\nbegin\n  Result := F(n + 1);\nend;\nbegin\n  F(0);\nend.");
  ASSERT_TRUE(script.Compile());
  // The evaluation that follows uses the same script object, so it also checks that leaving the
  // nested calls through an exception does not block later work.
  EXPECT_THROW(script.Execute(), EzsStackOverflow);
  // The script stays usable.
  EXPECT_EQ(script.Evaluate("2 * 3").AsInteger(), 6);
}

}  // namespace velmora::test

namespace velmora::test {

// Writes each program as intermediate form and builds a second script from it. The damaged stream
// at the end covers the failing side, where SetILCode returns false and leaves a message.
TEST_F(ScriptExec, IntermediateFormRoundTripBuildsTheSameProgram)
{
  for (const Dialect& d : kDialects) {
    TzsScript& source = Make(d.Language, ReadFixture(d.File));
    TMemoryStream stream;
    ASSERT_TRUE(source.GetILCode(stream)) << d.Language;
    // Writing leaves the stream at its end, so it is rewound before it is read.
    stream.SetPosition(0);
    // The second script has an empty text, so whatever it runs can only come from the intermediate
    // form.
    TzsScript& built = Make(d.Language, "");
    ASSERT_TRUE(built.SetILCode(stream)) << d.Language << ": " << built.ErrorMsg().toStdString();
    TZsExecModule::Output().clear();
    built.Execute();
    EXPECT_EQ(TZsExecModule::Output().join('|'), Run(d.Language, ReadFixture(d.File))) << d.Language;
  }
  TMemoryStream damaged;
  // The 20 bytes are exactly the characters of the literal without its closing zero (9 for the
  // first tag, 11 for the second), so the data breaks off inside a tag.
  damaged.Write("<program><assignstmt", 20);
  damaged.SetPosition(0);
  TzsScript& script = Make("PascalScript", "");
  EXPECT_FALSE(script.SetILCode(damaged));
  EXPECT_FALSE(script.ErrorMsg().isEmpty());
}

// StopScript is called two levels down, in a procedure called from a loop. When Step(3) stops the
// script, the rest of Step, the remaining passes of the loop and the final Print('end') must all
// be skipped, so the output ends with 3.
TEST_F(ScriptExec, TerminateStopsEveryStatement)
{
  const char* text =
      "var i: Integer;\nprocedure Step(n: Integer);\nbegin\n  Print(n);\n  if n = 3 then StopScript;\n  "
      "Print('after');\nend;\n"
      "begin\n  for i := 1 to 10 do Step(i);\n  Print('end');\nend.";
  // Make and Execute are used directly here, as Run would create a new script for each call and
  // the second run needs the same one.
  TzsScript& script = Make("PascalScript", text);
  ASSERT_TRUE(script.Compile());
  TZsExecModule::Output().clear();
  // Termination is not an error: Execute returns normally and the lines printed so far stay in the
  // list.
  script.Execute();
  EXPECT_EQ(TZsExecModule::Output().join('|'), "1|after|2|after|3");
  // The next run is a normal one.
  TZsExecModule::Output().clear();
  // The request to stop must not outlast the run it ended. If it did, this run would print less
  // than the first.
  script.Execute();
  EXPECT_EQ(TZsExecModule::Output().join('|'), "1|after|2|after|3");
}

TEST_F(ScriptExec, LateBindingAndWithOverLibraryClasses)
{
  // SetUp registers only the small test module, so the library classes are added here. This has to
  // happen before Run, because a script gets its bindings when Make creates it.
  zsRegisterLibraryBindings();
  struct Case {
    const char* Language;
    const char* Text;
  };
  const Case cases[] = {
      // An undeclared Variant's members are resolved when the statement runs.
      {"JScript",
       "var l = "
       "TStringList.Create();\nl.Add(\"a\");\nl.Add(\"b\");\nPrint(l.Count);\nPrint(l[1]);\nl.Free();"},
      {"PascalScript",
       "var l: TStringList;\nbegin\n  l := TStringList.Create;\n  with l do\n  begin\n    Add('a');\n    "
       "Add('b');\n"
       "    Print(Count);\n  end;\n  Print(l[1]);\n  l.Free;\nend."},
      {"BasicScript",
       "dim l\nl = new TStringList\nwith l\n  Add(\"a\")\n  Add(\"b\")\nend "
       "with\nPrint(l.Count)\nPrint(l[1])\ndelete l"},
  };
  // Each program adds two items and prints the count and l[1]. Indexes start at 0, so that is the
  // second item and the result is "2|b".
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.Language, c.Text), "2|b") << c.Language << ":\n" << c.Text;
  // The checks above are non-fatal so that this line is still reached. An ASSERT in the loop would
  // return early and leave the library bindings registered for later tests.
  zsUnregisterLibraryBindings();
}

}  // namespace velmora::test

namespace velmora::test {

namespace {

// An automation object with a property "Value" and a method "Twice".
class TFakeDispatch : public TzsDispatch {
 public:
  // Names are matched without regard to case. The numbers have no meaning outside this class; they
  // only have to agree with the ones Invoke tests.
  int GetIDOfName(const QString& Name) override
  {
    if (Name.compare("Value", Qt::CaseInsensitive) == 0) return 1;
    if (Name.compare("Twice", Qt::CaseInsensitive) == 0) return 2;
    return DISPID_UNKNOWN;
  }
  // Value answers both directions: with NamedPut the first argument is stored, otherwise the
  // stored value is returned. A put must therefore carry an argument. Twice accepts exactly one
  // argument, and any other count is answered like an unknown member.
  TzsResult Invoke(int DispId, int, std::span<const Variant> Args, bool NamedPut, Variant* Result,
                   TzsExcepInfo&) override
  {
    if (DispId == 1 && NamedPut) {
      FValue = Args[0];
    } else if (DispId == 1) {
      // Result may be null when the caller does not want the value, so it is tested before it is
      // written.
      if (Result) *Result = FValue;
    } else if (DispId == 2 && Args.size() == 1) {
      if (Result) *Result = Args[0] * Variant(2);
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK_RESULT;
  }

 private:
  Variant FValue;
};

}  // namespace

// Follows a late-bound object from its creation by class name to a property put, a property read
// and a method call.
TEST_F(ScriptExec, AutomationObjectsAreCalledByName)
{
  zsRegisterLibraryBindings();
  // The factory makes a new object for each call, so a Value stored by one script is not seen by
  // the next.
  zsRegisterOleClass("Test.Object", [] { return std::make_shared<TFakeDispatch>(); });
  // Value is set to 21, read back as the argument of Twice and doubled to 42, so a fault in the
  // put, the get or the call changes the result.
  EXPECT_EQ(
      Run("JScript", "var o = CreateOleObject(\"Test.Object\");\no.Value = 21;\nPrint(o.Twice(o.Value));"),
      "42");
  // An unknown member is the automation error of the call.
  const QString failed = Run("JScript", "var o = CreateOleObject(\"Test.Object\");\no.Missing(1);");
  // Only the prefix that Run adds and the name of the member are checked, which leaves the wording
  // of the message free.
  EXPECT_TRUE(failed.startsWith("error: ") && failed.contains("Missing")) << failed.toStdString();
  // Taken away again by the same name, so that the class does not stay registered after this test.
  zsUnregisterOleClass("Test.Object");
  zsUnregisterLibraryBindings();
}

}  // namespace velmora::test

namespace velmora::test {

namespace {

// Supplies the sources of used units from a table.
class TUnitSource : public TObject {
 public:
  // Handler for the script's request for a unit. A unit that is not in the table gives an empty
  // text, and the request is counted all the same.
  void GetUnit(TzsScript*, const QString& UnitName, QString& UnitText)
  {
    ++Requests;
    UnitText = Units.value(UnitName.toLower());
  }
  // Keys must be lower case and include the extension, because the requested name is lowered
  // before the lookup but not changed otherwise.
  QHash<QString, QString> Units;
  int Requests = 0;
};

}  // namespace

TEST_F(ScriptExec, UsedUnitsJoinTheScope)
{
  // Both scripts call this object while they compile, so it has to live at least until the second
  // Compile has returned.
  TUnitSource source;
  source.Units["maths.pas"] =
      "function Triple(x: Integer): Integer;\nbegin\n  Result := x * 3;\nend;\nbegin\nend.";
  source.Units["broken.pas"] = "procedure P;\nbegin\n  Unknown := 1;\nend;\nbegin\nend.";
  // The unit is named twice on purpose. It must be fetched only once, and its function must not
  // count as redeclared.
  TzsScript& script =
      Make("PascalScript", "uses 'maths.pas', 'maths.pas';\nbegin\n  Print(Triple(4));\nend.");
  // Set before Compile, because the sources of the units are requested during compilation.
  script.SetOnGetUnit(TzsGetUnitEvent(&source, &TUnitSource::GetUnit));
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
  EXPECT_EQ(source.Requests, 1);
  TZsExecModule::Output().clear();
  script.Execute();
  EXPECT_EQ(TZsExecModule::Output().join('|'), "12");

  // The error lies in the unit and not in the main text, so ErrorUnit has to name the unit; the
  // position alone would point into the wrong source.
  TzsScript& failing = Make("PascalScript", "uses 'broken.pas';\nbegin\nend.");
  failing.SetOnGetUnit(TzsGetUnitEvent(&source, &TUnitSource::GetUnit));
  EXPECT_FALSE(failing.Compile());
  EXPECT_EQ(failing.ErrorMsg(), "Undeclared identifier: 'Unknown'");
  EXPECT_EQ(failing.ErrorUnit(), "broken.pas");
}

// EvalText calls back into the same script while F is still running, so the expression has to be
// compiled in the scope of F. With a = 2 and b = 20 it gives 22, although neither name exists at
// the level of the main program.
TEST_F(ScriptExec, EvaluateInARunningProcedureSeesItsLocals)
{
  EXPECT_EQ(Run("PascalScript",
                "function F(a: Integer): Integer;\nvar b: Integer;\nbegin\n  b := a * 10;\n  Result := "
                "EvalText('a + b');\nend;\n"
                "begin\n  Print(F(2));\nend."),
            "22");
}

}  // namespace velmora::test

namespace velmora::test {

// Looks at the statement objects themselves, as a run could not show which kind of assignment was
// chosen.
TEST_F(ScriptExec, BuilderPicksCompoundAssignmentsAndWithNames)
{
  // Numbers may be added in either order, so x + 1 and 1 + x both become a compound assignment.
  // For strings the order matters: s := t + s puts t in front, which appending to s cannot do, so
  // it stays a plain assignment, while s := s + t is converted.
  TzsScript& script =
      Make("PascalScript",
           "var x: Integer; s, t: String; l: Variant;\nbegin\n  x := x + 1;\n  x := 1 + x;\n  x := x - 2;\n"
           "  s := t + s;\n  s := s + t;\n  x := 5;\n  with l do with l do ;\nend.");
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
  TzsStatement* main = script.Statement();
  // Six assignments and two with statements. The second with is nested in the text but has its own
  // entry in this list, at index 7. The exact count is asserted first because the checks below use
  // fixed indexes.
  ASSERT_EQ(main->Count(), 8);
  EXPECT_TRUE(dynamic_cast<TzsAssignPlusStmt*>(main->Statements(0)));
  EXPECT_EQ(main->Statements(0)->Program(), &script);
  EXPECT_EQ(main->Statements(0)->SourcePos(), "3:3");
  EXPECT_TRUE(main->Statements(0)->UnitName().isEmpty());
  EXPECT_TRUE(dynamic_cast<TzsAssignPlusStmt*>(main->Statements(1)));
  EXPECT_TRUE(dynamic_cast<TzsAssignMinusStmt*>(main->Statements(2)));
  // Compares the exact class, because a dynamic_cast would also accept a derived statement.
  EXPECT_EQ(main->Statements(3)->ClassType(), TzsAssignmentStmt::StaticClass());
  EXPECT_TRUE(dynamic_cast<TzsAssignPlusStmt*>(main->Statements(4)));
  // A constant source is read directly, without the expression tree.
  auto* constant = static_cast<TzsAssignmentStmt*>(main->Statements(5));
  EXPECT_TRUE(constant->Expr()->Value().IsIdentical(Variant(5)));
  // Each with statement has a hidden variable with its own number, so the inner one does not
  // overwrite the object of the outer one.
  EXPECT_EQ(static_cast<TzsWithStmt*>(main->Statements(6))->Variable()->Name(), "_WithList_0");
  EXPECT_EQ(static_cast<TzsWithStmt*>(main->Statements(7))->Variable()->Name(), "_WithList_1");
}

}  // namespace velmora::test
