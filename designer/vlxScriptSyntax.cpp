#include "designer/vlxScriptSyntax.h"

#include "core/vlxResources.h"
#include "platform/base/StringList.h"
#include "platform/base/TextCase.h"
#include "platform/base/TypInfo.h"

namespace velmora {

namespace {

struct SyntaxEntry {
  const char* Language;
  const char* Text;
};

// Six pairs each: proc, begin, end, lastend, openquote, closequote; a
// language whose handler header ends with a mark of its own (the ";" after
// a Pascal procedure header) has a seventh, procend.
const SyntaxEntry SyntaxEntries[] = {
    {"PascalScript",
     R"(proc="procedure" begin="begin" end="end;" lastend="end." openquote="{" closequote="}" procend=";")"},
    {"C++Script", R"(proc="void" begin="{" end="}" lastend="}" openquote="/*" closequote="*/")"},
    {"BasicScript", R"(proc="sub" begin="" end="end sub" lastend="" openquote="/\" closequote="/\")"},
    {"JScript", R"(proc="function" begin="{" end="}" lastend="" openquote="/*" closequote="*/")"},
};

struct EventSignature {
  const char* EventType;
  const char* Pascal;
  const char* Cpp;
  const char* Basic;
  const char* JS;
};

const EventSignature EventSignatures[] = {
    {"TvlxNotifyEvent", "(Sender: TvlxComponent)", "(TvlxComponent Sender)", "(Sender)", "(Sender)"},
    {"TvlxCloseQueryEvent", "(Sender: TvlxComponent; var CanClose: Boolean)",
     "(TvlxComponent Sender, bool &CanClose)", "(Sender, byref CanClose)", "(Sender, &CanClose)"},
    {"TvlxKeyEvent", "(Sender: TvlxComponent; var Key: Word; Shift: Integer)",
     "(TvlxComponent Sender, word &Key, int Shift)", "(Sender, byref Key, Shift)", "(Sender, &Key, Shift)"},
    {"TvlxKeyPressEvent", "(Sender: TvlxComponent; var Key: Char)", "(TvlxComponent Sender, char &Key)",
     "(Sender, byref Key)", "(Sender, &Key)"},
    {"TvlxMouseEvent", "(Sender: TvlxComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer)",
     "(TvlxComponent Sender, TMouseButton Button, int Shift, int X, int Y)", "(Sender, Button, Shift, X, Y)",
     "(Sender, Button, Shift, X, Y)"},
    {"TvlxMouseMoveEvent", "(Sender: TvlxComponent; Shift: Integer; X, Y: Integer)",
     "(TvlxComponent Sender, int Shift, int X, int Y)", "(Sender, Shift, X, Y)", "(Sender, Shift, X, Y)"},
    {"TvlxPreviewClickEvent",
     "(Sender: TvlxView; Button: TMouseButton; Shift: Integer; var Modified: Boolean)",
     "(TvlxView Sender, TMouseButton Button, int Shift, bool &Modified)",
     "(Sender, Button, Shift, byref Modified)", "(Sender, Button, Shift, &Modified)"},
    {"TvlxRunDialogsEvent", "(var Result: Boolean)", "(bool &Result)", "(byref Result)", "(&Result)"},
};

// The syntax words of one language, as the routines use them.
struct Syntax {
  QString Proc, ProcEnd, Begin, End, LastEnd, OpenQuote, CloseQuote;

  explicit Syntax(const QString& Language)
      : Proc(vlxGetSyntaxValue(Language, QStringLiteral("proc"))),
        ProcEnd(vlxGetSyntaxValue(Language, QStringLiteral("procend"))),
        Begin(vlxGetSyntaxValue(Language, QStringLiteral("begin"))),
        End(vlxGetSyntaxValue(Language, QStringLiteral("end"))),
        LastEnd(vlxGetSyntaxValue(Language, QStringLiteral("lastend"))),
        OpenQuote(vlxGetSyntaxValue(Language, QStringLiteral("openquote"))),
        CloseQuote(vlxGetSyntaxValue(Language, QStringLiteral("closequote")))
  {
  }
};

// Whether an upper-cased line holds a (non-empty) upper-cased word.
bool Holds(const QString& Line, const QString& Word)
{
  return !Word.isEmpty() && Line.contains(Word);
}

// The depth of comment blocks while lines are scanned one by one: a line
// with the raising quote adds one, one with the lowering quote takes one
// away (a line with both leaves the depth as it was).
class CommentDepth {
 public:
  CommentDepth(const QString& Raising, const QString& Lowering)
      : FRaising(UpperCase(Raising)), FLowering(UpperCase(Lowering))
  {
  }
  // Takes the next upper-cased line; true when it lies outside comments.
  bool Next(const QString& Line)
  {
    if (Holds(Line, FRaising)) ++FDepth;
    if (Holds(Line, FLowering)) --FDepth;
    return FDepth == 0;
  }

 private:
  QString FRaising, FLowering;
  int FDepth = 0;
};

}  // namespace

void vlxRegisterScriptSyntax()
{
  TvlxResources& table = vlxGlobalResources();
  for (const SyntaxEntry& entry : SyntaxEntries)
    table.Add(QString::fromLatin1(entry.Language), QString::fromLatin1(entry.Text));
  for (const EventSignature& event : EventSignatures)
    table.Add(QString::fromLatin1(event.EventType),
              QStringLiteral("PascalScript=%1\r\nC++Script=%2\r\n"
                             "BasicScript=%3\r\nJScript=%4")
                  .arg(QString::fromLatin1(event.Pascal), QString::fromLatin1(event.Cpp),
                       QString::fromLatin1(event.Basic), QString::fromLatin1(event.JS)));
}

QString vlxGetSyntaxValue(const QString& Language, const QString& Key)
{
  // A language without an entry gives back its own name, which holds no
  // key="..." pair, so every word of it is empty.
  const QString text = vlxGlobalResources().Get(Language);
  const QString upper = UpperCase(text);
  const QString wanted = UpperCase(Key) + QStringLiteral("=\"");
  // The key counts only at the start or after a blank: "end" must not be
  // found inside "lastend".
  for (qsizetype at = upper.indexOf(wanted); at >= 0; at = upper.indexOf(wanted, at + 1)) {
    if (at > 0 && upper.at(at - 1) != u' ') continue;
    const qsizetype start = at + wanted.size();
    const qsizetype close = text.indexOf(u'"', start);
    return close < 0 ? text.mid(start) : text.mid(start, close - start);
  }
  return QString();
}

QString vlxGetEventParams(const QString& EventTypeName, const QString& Language)
{
  TStringList lines;
  lines.SetText(vlxGlobalResources().Get(EventTypeName));
  for (int i = 0; i < lines.Count(); ++i)
    if (AnsiSameText(lines.Names(i), Language)) return lines.ValueFromIndex(i);
  return QString();
}

QString vlxGetEventParams(const TTypeInfo* EventType, const QString& Language)
{
  return EventType ? vlxGetEventParams(EventType->Name(), Language) : QString();
}

void vlxListEventHandlers(const TStrings& Code, const QString& Language, const TTypeInfo* EventType,
                          TStrings& List)
{
  List.Clear();
  const QString params = vlxGetEventParams(EventType, Language);
  const Syntax syntax(Language);
  const QString proc = UpperCase(syntax.Proc);
  CommentDepth depth(syntax.OpenQuote, syntax.CloseQuote);
  for (int i = 0; i < Code.Count(); ++i) {
    const QString line = Code.Strings(i);
    const QString upper = UpperCase(line);
    if (!depth.Next(upper) || proc.isEmpty() || !upper.startsWith(proc)) continue;
    const QString header = line.mid(proc.size());
    const qsizetype open = header.indexOf(u'(');
    // A header without a parameter list fits an event type without one.
    const QString name = (open < 0 ? header : header.left(open)).trimmed();
    QString found = open < 0 ? QString() : header.mid(open, 255).trimmed();
    // The header's own end mark (the ";" of a Pascal header) is no part of
    // the parameter list.
    if (!syntax.ProcEnd.isEmpty() && found.endsWith(syntax.ProcEnd))
      found = found.chopped(syntax.ProcEnd.size()).trimmed();
    if (AnsiSameText(found, params)) List.Add(name);
  }
}

int vlxLocateEventHandler(const TStrings& Code, const QString& Language, const QString& Name)
{
  const Syntax syntax(Language);
  const QString wanted = UpperCase(syntax.Proc + u' ' + Name + u'(');
  CommentDepth depth(syntax.OpenQuote, syntax.CloseQuote);
  for (int i = 0; i < Code.Count(); ++i) {
    const QString upper = UpperCase(Code.Strings(i));
    if (depth.Next(upper) && upper.startsWith(wanted)) return i;
  }
  return -1;
}

int vlxLocateMainBlock(const TStrings& Code, const QString& Language)
{
  const Syntax syntax(Language);
  if (syntax.LastEnd.isEmpty()) return Code.Count() - 1;

  // Upwards the closing quote opens a comment.
  const QString lastEnd = UpperCase(syntax.LastEnd);
  CommentDepth depth(syntax.CloseQuote, syntax.OpenQuote);
  int last = Code.Count() - 1;
  for (; last >= 0; --last) {
    const QString upper = UpperCase(Code.Strings(last));
    if (depth.Next(upper) && upper.contains(lastEnd)) break;
  }
  if (last < 0) return -1;

  // The begin that matches the last end; only text tests are made, so an
  // end inside a string constant counts too.
  const QString end = UpperCase(syntax.End);
  const QString begin = UpperCase(syntax.Begin);
  int nesting = 1;
  for (int i = last - 1; i >= 0; --i) {
    const QString upper = UpperCase(Code.Strings(i));
    if (Holds(upper, end)) ++nesting;
    if (Holds(upper, begin)) --nesting;
    if (nesting == 0) return i;
  }
  return 0;
}

int vlxAddEventHandler(TStrings& Code, const QString& Language, const TTypeInfo* EventType,
                       const QString& Name)
{
  const int at = vlxLocateMainBlock(Code, Language);
  if (at < 0) return -1;
  const Syntax syntax(Language);
  const QString stub[] = {syntax.Proc + u' ' + Name + vlxGetEventParams(EventType, Language) + syntax.ProcEnd,
                          syntax.Begin, QString(), syntax.End, QString()};
  for (int i = 0; i < 5; ++i)
    Code.Insert(at + i, stub[i]);
  return at + 3;
}

void vlxEmptyScript(TStrings& Code, const QString& Language)
{
  Code.Clear();
  const Syntax syntax(Language);
  if (syntax.LastEnd.isEmpty()) return;
  Code.Add(syntax.Begin);
  Code.Add(QString());
  Code.Add(syntax.LastEnd);
}

}  // namespace velmora
