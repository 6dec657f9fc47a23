// The designer's script syntax table and the routines that find, list and
// insert event handlers, as one table of cases per script dialect.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "designer/vlxScriptSyntax.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"

using namespace velmora;

namespace {

// Selects the routine a case runs. MainBlock and LocateHandler give a line number counted from
// zero, or -1 when nothing is found; EmptyScript gives no result and is judged by the script it
// leaves.
enum Action { EmptyScript, AddHandler, ListHandlers, LocateHandler, MainBlock };

// One row of a dialect's table: a script, the routine to run on it, and what must come out. Arg
// and Result are plain strings for the five actions, so one loop can run and compare them.
struct SyntaxCase {
  const char* What;
  const char* Code;  // lines separated by "\n"
  Action Act;
  // AddHandler and ListHandlers: the event type, then after "|" the handler
  // name for AddHandler; LocateHandler: the handler name.
  const char* Arg;
  // The routine's result: a number, or the listed names joined by ",".
  const char* Result;
  // The script afterwards (nullptr: unchanged).
  const char* After = nullptr;
};

// The event types by name, as the object inspector hands them over.
const TTypeInfo* EventType(const QString& Name)
{
  // The map is static, so a name gives the same object for the rest of the run and the pointers
  // handed out stay valid.
  static std::map<QString, std::unique_ptr<TTypeInfo>> types;
  auto& type = types[Name];
  if (!type) type = std::make_unique<TTypeInfo>(tkUString, Name);
  return type.get();
}

// Undoes the splitting in RunCases, so a script can be compared as one string. A list with no
// lines and one with a single blank line both give an empty string.
QString Lines(const TStrings& Code)
{
  QStringList lines;
  for (int i = 0; i < Code.Count(); ++i)
    lines << Code.Strings(i);
  return lines.join(u'\n');
}

// Runs the rows of one dialect, each on a fresh list. Rows without After are also checked for
// leaving the script alone, because the lines are then compared with Code.
void RunCases(const char* Language, std::initializer_list<SyntaxCase> Cases)
{
  // Each call registers the table itself, so a test can run alone or in any order; the
  // registration therefore has to stand being repeated.
  vlxRegisterScriptSyntax();
  const QString language = QString::fromLatin1(Language);
  for (const SyntaxCase& c : Cases) {
    SCOPED_TRACE(c.What);
    TStringList code;
    const QString text = QString::fromUtf8(c.Code);
    // Splitting an empty text gives one empty string, which would make a script of one blank line.
    // An empty script must have zero lines, as in the BasicScript row that expects -1.
    if (!text.isEmpty())
      for (const QString& line : text.split(u'\n'))
        code.Add(line);
    // split gives at least one part, so arg[0] exists even for an empty Arg, and arg.value(1) is
    // an empty string when there is no handler name.
    const QStringList arg = QString::fromUtf8(c.Arg).split(u'|');
    QString result;
    switch (c.Act) {
      case EmptyScript:
        vlxEmptyScript(code, language);
        break;
      case AddHandler:
        result = QString::number(vlxAddEventHandler(code, language, EventType(arg[0]), arg.value(1)));
        break;
      case ListHandlers: {
        TStringList names;
        // The routine has to clear the list it is given; otherwise this entry would appear in the
        // result.
        names.Add(QStringLiteral("stale entry"));
        vlxListEventHandlers(code, language, EventType(arg[0]), names);
        QStringList list;
        for (int i = 0; i < names.Count(); ++i)
          list << names.Strings(i);
        result = list.join(u',');
        break;
      }
      case LocateHandler:
        result = QString::number(vlxLocateEventHandler(code, language, arg[0]));
        break;
      case MainBlock:
        result = QString::number(vlxLocateMainBlock(code, language));
        break;
    }
    EXPECT_EQ(result, QString::fromUtf8(c.Result));
    EXPECT_EQ(Lines(code), QString::fromUtf8(c.After ? c.After : c.Code));
  }
}

TEST(ScriptSyntax, PascalScript)
{
  // A listed handler must have the parameters of the event type: A and B take just a Sender and
  // fit TvlxNotifyEvent, while K with its var Key: Char fits TvlxKeyPressEvent. A semicolon after
  // the header is accepted but not required.
  RunCases(
      "PascalScript",
      {
          {"empty script", "x := 1;", EmptyScript, "", "", "begin\n\nend."},
          {"a handler goes above the only main block", "begin\n\nend.", AddHandler,
           "TvlxNotifyEvent|Memo1OnClick", "3",
           "procedure Memo1OnClick(Sender: TvlxComponent);\nbegin\n\nend;\n\nbegin\n\nend."},
          {"the main block moved down by five lines",
           "procedure Memo1OnClick(Sender: TvlxComponent);\nbegin\n\nend;\n\nbegin\n\nend.", MainBlock, "",
           "5"},
          {"a key handler", "begin\nend.", AddHandler, "TvlxKeyEvent|Edit1OnKeyDown", "3",
           "procedure Edit1OnKeyDown(Sender: TvlxComponent; var Key: Word; Shift: "
           "Integer);\nbegin\n\nend;\n\n"
           "begin\nend."},
          {"the stub the designer writes is offered",
           "procedure Memo1OnClick(Sender: TvlxComponent);\nbegin\n\n"
           "end;\n\nbegin\n\nend.",
           ListHandlers, "TvlxNotifyEvent", "Memo1OnClick"},
          {"handlers that fit the event type",
           "procedure A(Sender: TvlxComponent)\nbegin\nend;\n"
           "procedure K(Sender: TvlxComponent; var Key: Char)\nbegin\nend;\nPROCEDURE B(SENDER: "
           "TVLXCOMPONENT)\n"
           "begin\nend;\nbegin\nend.",
           ListHandlers, "TvlxNotifyEvent", "A,B"},
          {"a key-press handler",
           "procedure K(Sender: TvlxComponent; var Key: Char)\nbegin\nend;\nbegin\nend.", ListHandlers,
           "TvlxKeyPressEvent", "K"},
          {"an indented header is not listed",
           " procedure A(Sender: TvlxComponent)\nbegin\nend;\nbegin\nend.", ListHandlers, "TvlxNotifyEvent",
           ""},
          {"an indented header is not located",
           " procedure A(Sender: TvlxComponent)\nbegin\nend;\nbegin\nend.", LocateHandler, "A", "-1"},
          {"a header with its semicolon fits a key-press event only with that event's parameters",
           "procedure A(Sender: TvlxComponent);\nbegin\nend;\nbegin\nend.", ListHandlers, "TvlxKeyPressEvent",
           ""},
          {"a commented-out block hides its handlers",
           "{\nprocedure A(Sender: TvlxComponent)\nbegin\nend;\n}\nprocedure B(Sender: TvlxComponent)\n"
           "begin\nend;\nbegin\nend.",
           ListHandlers, "TvlxNotifyEvent", "B"},
          {"a commented-out handler is not located",
           "{\nprocedure A(Sender: TvlxComponent)\n}\nprocedure B(Sender: TvlxComponent)\nbegin\nend;\n"
           "begin\nend.",
           LocateHandler, "A", "-1"},
          {"a handler below a comment is located",
           "{\nprocedure A(Sender: TvlxComponent)\n}\nprocedure B(Sender: TvlxComponent)\nbegin\nend;\n"
           "begin\nend.",
           LocateHandler, "b", "3"},
          {"without end. there is no main block", "begin\nend;", MainBlock, "", "-1"},
          {"without end. nothing is added", "begin\nend;", AddHandler, "TvlxNotifyEvent|A", "-1"},
          {"an end; inside a string constant still counts",
           "procedure A(Sender: TvlxComponent)\nbegin\nend;\n\nbegin\n  s := 'end;';\nend.", MainBlock, "",
           "0"},
          {"the same script without it",
           "procedure A(Sender: TvlxComponent)\nbegin\nend;\n\nbegin\n  s := 1;\nend.", MainBlock, "", "4"},
          {"an end. inside a comment after the main block is not the last end",
           "procedure A(Sender: TvlxComponent)\nbegin\nend;\nbegin\nend.\n{\nbegin\nend.\n}", MainBlock, "",
           "3"},
      });
}

TEST(ScriptSyntax, CppScript)
{
  RunCases("C++Script",
           {
               {"empty script", "", EmptyScript, "", "", "{\n\n}"},
               {"a handler goes above the main block", "{\n\n}", AddHandler, "TvlxNotifyEvent|Button1OnClick",
                "3", "void Button1OnClick(TvlxComponent Sender)\n{\n\n}\n\n{\n\n}"},
               {"the main block below a handler", "void A(TvlxComponent Sender)\n{\n}\n\n{\n\n}", MainBlock,
                "", "4"},
               {"a close-query handler", "void F(TvlxComponent Sender, bool &CanClose)\n{\n}\n{\n}",
                ListHandlers, "TvlxCloseQueryEvent", "F"},
               {"a mouse handler does not fit a notify event",
                "void M(TvlxComponent Sender, TMouseButton Button, int Shift, int X, int Y)\n{\n}\n{\n}",
                ListHandlers, "TvlxNotifyEvent", ""},
               {"a block comment hides its handlers",
                "/*\nvoid A(TvlxComponent Sender)\n*/\nvoid B(TvlxComponent Sender)\n{\n}\n{\n}",
                ListHandlers, "TvlxNotifyEvent", "B"},
               {"a handler is located", "void A(TvlxComponent Sender)\n{\n}\n{\n}", LocateHandler, "A", "0"},
               {"without a closing brace there is no main block", "x = 1;", MainBlock, "", "-1"},
           });
}

// The last line counts as the main block here, so three lines give 2 and an empty script gives -1.
// The word for begin is empty, which leaves a second blank line under the header of the stub,
// where other dialects have begin or a brace.
TEST(ScriptSyntax, BasicScript)
{
  RunCases(
      "BasicScript",
      {
          {"the empty script is empty", "x = 1", EmptyScript, "", "", ""},
          {"nothing is added to an empty script", "", AddHandler, "TvlxNotifyEvent|A", "-1"},
          {"with one line the stub goes before it", "MsgBox(1)", AddHandler, "TvlxNotifyEvent|Memo1OnClick",
           "3", "sub Memo1OnClick(Sender)\n\n\nend sub\n\nMsgBox(1)"},
          {"the main block is the last line", "a = 1\nb = 2\nc = 3", MainBlock, "", "2"},
          {"an empty script has none", "", MainBlock, "", "-1"},
          {"a preview-click handler", "sub P(Sender, Button, Shift, byref Modified)\nend sub", ListHandlers,
           "TvlxPreviewClickEvent", "P"},
          {"located ignoring case", "Sub Form1OnShow(Sender)\nend sub", LocateHandler, "form1onshow", "0"},
      });
}

// The stub goes before the last line, here the only one. An event type without an entry fits a
// header with no parameter list, so the bare function N is listed for it.
TEST(ScriptSyntax, JScript)
{
  RunCases("JScript",
           {
               {"the empty script is empty", "x = 1;", EmptyScript, "", "", ""},
               {"a run-dialogs handler before the last line", "ShowMessage(1);", AddHandler,
                "TvlxRunDialogsEvent|OnRun", "3", "function OnRun(&Result)\n{\n\n}\n\nShowMessage(1);"},
               {"a block comment hides its handlers",
                "/*\nfunction A(Sender)\n*/\nfunction B(Sender)\n{\n}\nx = 1;", ListHandlers,
                "TvlxNotifyEvent", "B"},
               {"a mouse-move handler", "function M(Sender, Shift, X, Y)\n{\n}", ListHandlers,
                "TvlxMouseMoveEvent", "M"},
               {"an event type without an entry has no parameters", "function N\n{\n}", ListHandlers,
                "TvlxUnknownEvent", "N"},
           });
}

// Checks the table itself, without a script. Case does not matter in the lookup, as LASTEND and
// pascalscript show. An unknown language or word gives an empty string, and so does begin in
// BasicScript, so the result alone does not tell which it was.
TEST(ScriptSyntax, SyntaxWordsAndEventSignatures)
{
  vlxRegisterScriptSyntax();
  struct Word {
    const char* Language;
    const char* Key;
    const char* Value;
  };
  const Word words[] = {
      {"PascalScript", "proc", "procedure"},
      {"PascalScript", "end", "end;"},  // not "end." of lastend
      {"PascalScript", "LASTEND", "end."},
      {"C++Script", "openquote", "/*"},
      {"BasicScript", "begin", ""},
      {"BasicScript", "closequote", "/\\"},
      {"JScript", "lastend", ""},
      {"JScript", "proc", "function"},
      {"NoSuchScript", "proc", ""},
      {"PascalScript", "nosuchword", ""},
      {"PascalScript", "procend", ";"},
      {"C++Script", "procend", ""},
  };
  for (const Word& w : words)
    EXPECT_EQ(vlxGetSyntaxValue(QString::fromLatin1(w.Language), QString::fromLatin1(w.Key)),
              QString::fromLatin1(w.Value))
        << w.Language << " " << w.Key;

  EXPECT_EQ(vlxGetEventParams(QStringLiteral("TvlxMouseEvent"), QStringLiteral("pascalscript")),
            QStringLiteral("(Sender: TvlxComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer)"));
  // Each dialect marks a parameter passed by reference in its own way: & before the name in
  // C++Script and JScript, byref in BasicScript.
  EXPECT_EQ(vlxGetEventParams(QStringLiteral("TvlxKeyPressEvent"), QStringLiteral("C++Script")),
            QStringLiteral("(TvlxComponent Sender, char &Key)"));
  EXPECT_EQ(vlxGetEventParams(QStringLiteral("TvlxCloseQueryEvent"), QStringLiteral("BasicScript")),
            QStringLiteral("(Sender, byref CanClose)"));
  EXPECT_EQ(vlxGetEventParams(QStringLiteral("TvlxPreviewClickEvent"), QStringLiteral("JScript")),
            QStringLiteral("(Sender, Button, Shift, &Modified)"));
  // The overload that takes a type gives an empty string for a type without an entry, and also for
  // a null pointer, instead of failing.
  EXPECT_EQ(vlxGetEventParams(EventType(QStringLiteral("TvlxOtherEvent")), QStringLiteral("JScript")),
            QString());
  EXPECT_EQ(vlxGetEventParams(nullptr, QStringLiteral("JScript")), QString());
}

}  // namespace
