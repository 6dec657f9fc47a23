// The script engine used the way a report uses it: compiled, run, cleared
// and compiled again; values that cross between recursive calls; edge
// values of strings, integers and arrays caught by the script itself.
#include <gtest/gtest.h>

#include "ScriptExecSupport.h"
#include "ScriptTestSupport.h"
#include "platform/base/Exceptions.h"

namespace velmora::test {

TEST_F(ScriptExec, VarArgumentsOfRecursiveCallsKeepTheirResults)
{
  // The inner call writes the caller's local t; restoring the caller's
  // locals after the call must not undo that write.
  EXPECT_EQ(
      Run("PascalScript",
          "procedure P(n: Integer; var acc: Integer);\nvar t: Integer;\nbegin\n  t := 0;\n  if n > 0 then "
          "begin\n    P(n - 1, t);\n    acc := t + 1;\n  end else acc := 100;\nend;\n"
          "var r: Integer;\nbegin\n  P(3, r);\n  Print(r);\nend.")
          .toStdString(),
      "103");
  // Passing the caller's own var parameter on to the recursive call.
  EXPECT_EQ(Run("PascalScript",
                "procedure Count(n: Integer; var total: Integer);\nbegin\n  if n = 0 then exit;\n  total := "
                "total + n;\n  Count(n - 1, total);\nend;\n"
                "var r: Integer;\nbegin\n  r := 0;\n  Count(4, r);\n  Print(r);\nend.")
                .toStdString(),
            "10");
}

TEST_F(ScriptExec, CompileRunClearAndCompileAgain)
{
  TzsScript& script =
      Make("PascalScript",
           "var x: Integer;\nfunction F(a: Integer): Integer;\nbegin\n  Result := a + x;\nend;\n"
           "begin\n  x := 5;\n  Print(F(1));\nend.");
  for (int round = 0; round < 3; ++round) {
    TZsExecModule::Output().clear();
    ASSERT_TRUE(script.Compile()) << round << script.ErrorMsg().toStdString();
    script.Execute();
    EXPECT_EQ(TZsExecModule::Output().join('|').toStdString(), "6");
    EXPECT_EQ(script.Evaluate("F(10) + x").AsInteger(), 20);
    EXPECT_EQ(script.CallFunction("F", VarArrayOf({2})).AsInteger(), 7);
    script.Clear();
  }
}

TEST_F(ScriptExec, EdgeValuesAreCaughtByTheScript)
{
  struct Case {
    const char* Text;
    const char* Expected;
  };
  const Case cases[] = {
      {"var s: String;\nbegin\n  s := 'abc';\n  try Print(s[0]); except Print('x'); end;\n  try Print(s[4]); "
       "except Print('y'); end;\n  Print(s[3]);\nend.",
       "x|y|c"},
      {"var s: String;\nbegin\n  s := '';\n  try s[1] := 'a'; except Print('x'); end;\nend.", "x"},
      {"var i: Integer;\nbegin\n  i := -2147483647 - 1;\n  Print(i div (-1));\n  Print(i mod (-1));\n  "
       "Print(-i);\nend.",
       "2147483648|0|2147483648"},
      {"var a: array[1..3] of Integer;\nbegin\n  try a[5] := 1; except Print('w'); end;\n  try Print(a[0]); "
       "except Print('r'); end;\nend.",
       "w|r"},
      {"begin\n  try RaiseError('boom'); except Print(ExceptionMessage); end;\n  try try RaiseError('in'); "
       "finally Print('f'); end; except Print(ExceptionMessage); end;\nend.",
       "boom|f|in"},
      {"var i: Integer;\nbegin\n  i := 0;\n  while True do begin i := i + 1; if i = 1000 then StopScript; "
       "end;\n  Print('no');\nend.",
       ""},
      {"var i: Integer;\nbegin\n  i := 0;\n  repeat i := i + 1; if i = 1000 then StopScript; until False;\n  "
       "Print('no');\nend.",
       ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run("PascalScript", c.Text).toStdString(), c.Expected) << c.Text;
}

TEST_F(ScriptExec, TerminateInARecursiveCallStopsTheOuterCallsToo)
{
  EXPECT_EQ(
      Run("PascalScript",
          "procedure R(n: Integer);\nvar i: Integer;\nbegin\n  if n = 0 then\n  begin\n    StopScript;\n    "
          "exit;\n  end;\n  R(n - 1);\n  for i := 1 to 2 do Print(n);\nend;\n"
          "begin\n  R(2);\n  Print('end');\nend.")
          .toStdString(),
      "");
}

}  // namespace velmora::test
