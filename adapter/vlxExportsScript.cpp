// Exported variables, host functions, property access and evaluation by
// text, and the process-wide settings.
#include <QStringList>

#include "adapter/Clasevelmora.h"
#include "adapter/vlxApiSupport.h"
#include "core/vlxClass.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxVariables.h"
#include "export/mail/vlxExportMail.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCase.h"
#include "platform/base/TypInfo.h"
#include "platform/base/UIServices.h"
#include "script/zs_iinterpreter.h"
#include "velmora.h"

namespace velmora {

namespace {

// Lines each followed by CR LF.
QString JoinLines(const TStrings& List)
{
  // Each line gets its own break, the last one too, so a list of "a" and "b" gives "a\r\nb\r\n"
  // and an empty list gives an empty text.
  QString text;
  for (int i = 0; i < List.Count(); ++i)
    text += List.Strings(i) + QStringLiteral("\r\n");
  return text;
}

// Lines separated by CR LF, LF or CR; a break at the very end ends the last
// line and starts none.
QStringList SplitLines(QString Text)
{
  // The pair is folded first; done after the lone CR, each CR LF would count as two breaks and add
  // an empty line. "a\r\nb\r\n" becomes "a\nb\n", which splits into "a", "b" and an empty tail
  // that the next step drops.
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QStringList lines = Text.split(u'\n');
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  // Splitting an empty text still gives one empty line, so this turns it into no lines at all. A
  // text that is a single break ends here too.
  if (lines.size() == 1 && lines.first().isEmpty()) lines.clear();
  return lines;
}

// A quoted script string loses its quotes; anything else stays as it is.
QString Unquoted(const QString& Value)
{
  // A lone quote is its own first and last character, so the length test keeps it as it is. Of
  // 'abc', five characters long, the middle three remain; quotes inside the text are left alone.
  if (Value.size() >= 2 && (Value.front() == u'\'' || Value.front() == u'"') && Value.back() == Value.front())
    return Value.mid(1, Value.size() - 2);
  return Value;
}

// Variables and categories share one list, and a category is the item whose name starts with a
// blank. A lookup can therefore hit a category, which must not be read or written as a variable.
// The index is tested first because a name that is not found gives a negative one.
bool IsVariableItem(TvlxVariables* Vars, int Index)
{
  return Index >= 0 && !Vars->Items(Index)->Name().startsWith(u' ');
}

// The program of the private script; false (with the error in the script)
// when it does not compile.
bool CompileLines(THarbourVL* Self, const QStringList& Lines)
{
  // The script is registered before its lines are set and compiled. Nothing is run here: callers
  // call Execute themselves once this gives true, and read CompileError when it gives false.
  Self->RegisterPrivateScript();
  Self->Script()->SetLines(Lines);
  return Self->Script()->Compile();
}

// The path of an object of the report: its own name, which the private
// script knows, or the report's member of that name.
QString ReportObjectPath(THarbourVL* Self, const QString& Name)
{
  // MEMO1 stays MEMO1 when the report finds an object of that name, and otherwise becomes
  // REPORT.MEMO1, which is how members of the report itself are reached.
  if (Self->Report()->FindObject(Name)) return Name;
  return QStringLiteral("REPORT.") + Name;
}

// Whether the text is a name path (identifiers joined by dots), the only
// form an object or property name takes: anything else would be spliced
// into the program as code.
bool IsNamePath(const QString& Text)
{
  if (Text.isEmpty()) return false;
  // The split keeps empty parts, so a leading, trailing or doubled dot is refused along with a
  // part that starts with a digit. Memo1.Font passes; Memo1.Lines[0] does not, because of the
  // brackets.
  for (const QString& part : Text.split(u'.')) {
    if (part.isEmpty() || part.front().isDigit()) return false;
    for (QChar c : part)
      if (!(c.isLetterOrNumber() || c == u'_')) return false;
  }
  return true;
}

// Raises unless the object name (empty for the report) and the property
// name are name paths.
void CheckNames(const QString& Object, const QString& Property)
{
  if (!Object.isEmpty() && !IsNamePath(Object))
    throw Exception(QStringLiteral("\"%1\" is no object name (names and dots only)").arg(Object));
  if (!IsNamePath(Property))
    throw Exception(QStringLiteral("\"%1\" is no property name (names and dots only)").arg(Property));
}

QString CompileError(THarbourVL* Self)
{
  return Self->Script()->ErrorMsg() + QLatin1Char(' ') + Self->Script()->ErrorPos();
}

// The object a property path ends in, and the published property the last
// name of the path gives; a null object when the path names none.
std::pair<TObject*, const TPropInfo*> PublishedProperty(THarbourVL* Self, const QString& Path)
{
  // The path must hold a dot, as the paths built by GetProperty and SetProperty do. In
  // REPORT.MEMO1.Memo the last dot is at 12: the part before it is evaluated to the object, and
  // Memo is looked up among its published properties.
  const qsizetype dot = Path.lastIndexOf(u'.');
  TObject* holder = nullptr;
  // A holder that cannot be evaluated counts as not found rather than as an error, since callers
  // use this only to try another way of reading or writing the property.
  try {
    holder = Self->Script()->Evaluate(Path.left(dot)).AsObject();
  } catch (const Exception&) {
    holder = nullptr;
  }
  const TPropInfo* info = holder ? GetPropInfo(holder, QStringView(Path).mid(dot + 1)) : nullptr;
  // The object is dropped when the property is not found, so both are set or both are null.
  // Callers rely on this: they test the object and then use the property info without a test of
  // its own.
  return {info ? holder : nullptr, info};
}

// A set property given in the text form templates use ("[ePrint,eCopy]",
// also "[]", which the script has no expression for); false when the path
// names no set property or the text is not a set.
bool SetSetText(THarbourVL* Self, const QString& Path, const QString& Text)
{
  // The bracket test costs nothing and comes before the path is evaluated, so ordinary values
  // never reach the script here. The text goes to SetSetProp with its brackets, trimmed of outer
  // blanks.
  const QString set = Text.trimmed();
  if (!set.startsWith(u'[') || !set.endsWith(u']')) return false;
  const auto [holder, info] = PublishedProperty(Self, Path);
  if (!holder || info->Kind() != tkSet) return false;
  SetSetProp(holder, info, set);
  return true;
}

}  // namespace

}  // namespace velmora

using namespace velmora;

extern "C" {

// --- variables -------------------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL AddCategory(VlInstance* vl, const char* category)
{
  const TvlxCall call{"AddCategory", TvlxErrorScope::Keyed, TvlxReentry::Free, vlxKey(category)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString name = vlxHostText(category, "category");
    TvlxVariables* vars = self->Report()->Variables();
    // A category that exists already gives 0 and leaves the current category as it was, because
    // SetCategory is reached only after an add.
    if (vars->IndexOf(QLatin1Char(' ') + name) >= 0) return 0;
    // The list item carries the leading blank that marks a category, while the instance remembers
    // the bare name. AddVariable puts the blank back when it looks the category up.
    vars->Add()->SetName(QLatin1Char(' ') + name);
    self->SetCategory(name);
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL AddVariable(VlInstance* vl, const char* name)
{
  const TvlxCall call{"AddVariable", TvlxErrorScope::Keyed, TvlxReentry::Free, vlxKey(name)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString variable = vlxHostText(name, "name");
    TvlxVariables* vars = self->Report()->Variables();
    const int index = vars->IndexOf(variable);
    // The value comes from the cargo, which the host must fill before the call. An existing
    // variable is updated in whatever category it stands, so the current category matters only for
    // a new name. The order of the tests keeps updates working even when that category is gone.
    if (IsVariableItem(vars, index)) {
      vars->Items(index)->SetValue(self->Cargo());
    } else if (vars->IndexOf(QLatin1Char(' ') + self->Category()) < 0) {
      // A template loaded since brings its own categories: the current
      // one may be gone. Nothing is added, and the host learns why.
      self->AddError(QStringLiteral("AddVariable: the category \"%1\" does not exist, so the variable \"%2\" "
                                    "was not added (call AddCategory after loading a template)")
                         .arg(self->Category(), variable));
    } else {
      vars->AddVariable(self->Category(), variable, self->Cargo());
    }
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL GetVariable(VlInstance* vl, const char* name)
{
  const TvlxCall call{"GetVariable", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TvlxVariables* vars = self->Report()->Variables();
    const int index = vars->IndexOf(vlxHostText(name, "name"));
    // An unknown name, the name of a category and a variable holding null are treated alike: the
    // cargo gets the marker text and the result is 0. The cargo is overwritten on failure too, so
    // its former value is lost.
    if (!IsVariableItem(vars, index) || vars->Items(index)->Value().IsNull()) {
      self->SetCargo(Variant(QStringLiteral("###ERROR")));
      return 0;
    }
    self->SetCargo(vars->Items(index)->Value());
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetVariable(VlInstance* vl, const char* name)
{
  const TvlxCall call{"SetVariable", TvlxErrorScope::Keyed, TvlxReentry::Free, vlxKey(name)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TvlxVariables* vars = self->Report()->Variables();
    const int index = vars->IndexOf(vlxHostText(name, "name"));
    // Unlike AddVariable, this creates nothing and also refuses a variable whose value is null;
    // only AddVariable can give such a variable a value again.
    if (!IsVariableItem(vars, index) || vars->Items(index)->Value().IsNull()) return 0;
    vars->Items(index)->SetValue(self->Cargo());
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL DeleteVariable(VlInstance* vl, const char* name)
{
  const TvlxCall call{"DeleteVariable", TvlxErrorScope::Keyed, TvlxReentry::Free, vlxKey(name)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // The result is 1 whether or not the name was in the list.
    self->Report()->Variables()->DeleteVariable(vlxHostText(name, "name"));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL DeleteCategory(VlInstance* vl, const char* category)
{
  const TvlxCall call{"DeleteCategory", TvlxErrorScope::Keyed, TvlxReentry::Free, vlxKey(category)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // The bare name is passed, without the blank used in lookups. The category remembered by the
    // instance is not reset, so it can name one that is gone; AddVariable checks for that.
    self->Report()->Variables()->DeleteCategory(vlxHostText(category, "category"));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL ClearVariables(VlInstance* vl)
{
  const TvlxCall call{"ClearVariables"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // Only the live list is emptied. A copy kept by SaveVariables stays in the store and can still
    // be restored.
    self->Report()->Variables()->Clear();
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL VariablesList(VlInstance* vl, const char* category)
{
  const TvlxCall call{"VariablesList", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TStringList list;
    const QString name = vlxHostText(category, "category");
    TvlxVariables* vars = self->Report()->Variables();
    // An unknown category lists nothing.
    if (name.isEmpty() || vars->IndexOf(QLatin1Char(' ') + name) >= 0) vars->GetVariablesList(name, list);
    self->SetCargo(Variant(JoinLines(list)));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL CategoriesList(VlInstance* vl, int32_t unused)
{
  (void)unused;
  const TvlxCall call{"CategoriesList", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TStringList list;
    self->Report()->Variables()->GetCategoriesList(list, true);
    self->SetCargo(Variant(JoinLines(list)));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SaveVariables(VlInstance* vl)
{
  const TvlxCall call{"SaveVariables"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // The old copy goes first, so when saving fails the store stays empty and RestoreVariables
    // returns 0 instead of bringing back outdated variables.
    self->VariablesStore().clear();
    TMemoryStream stream;
    self->Report()->Variables()->SaveToStream(stream);
    self->VariablesStore() = stream.Bytes();
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL RestoreVariables(VlInstance* vl)
{
  const TvlxCall call{"RestoreVariables"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // With nothing saved, the present variables are left untouched; the test has to come before
    // the Clear below.
    if (self->VariablesStore().isEmpty()) return 0;
    // The stream is made from the store before the store is emptied. One save serves one restore:
    // a second call finds the store empty and returns 0. The live list is cleared before loading
    // so that the saved variables replace the present ones.
    TBytesStream stream(self->VariablesStore());
    self->VariablesStore().clear();
    self->Report()->Variables()->Clear();
    self->Report()->Variables()->LoadFromStream(stream);
    return 1;
  });
}

// --- host functions --------------------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL AddFunction(VlInstance* vl, const char* declaration, const char* category,
                                                const char* description)
{
  const TvlxCall call{"AddFunction"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->Report()->AddFunction(vlxHostText(declaration, "declaration"), vlxHostText(category, "category"),
                                vlxHostText(description, "description"));
    return 1;
  });
}

// --- property access and evaluation by text ----------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL Calc(VlInstance* vl, const char* text)
{
  const TvlxCall call{"Calc"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString source = vlxHostText(text, "text");
    // A text without an assignment is taken as an expression: 2+3 becomes "MYVAR := 2+3;" between
    // Begin and end, and its value goes to the cargo. A text such as "x := 5" is run as a
    // statement, and the cargo is then left as it was.
    const bool expression = !source.contains(QLatin1String(":="));
    const QStringList lines{QStringLiteral("Begin"),
                            expression ? QStringLiteral("MYVAR := ") + source + u';' : source + u';',
                            QStringLiteral("end.")};
    self->RegisterPrivateScript();
    TzsScript* script = self->Script();
    script->SetLines(lines);
    // MYVAR must be known before the compile, since the program assigns to it. Statements have no
    // use for it and do not get it.
    if (expression) script->AddVariable(QStringLiteral("MYVAR"), QStringLiteral("VARIANT"), Variant(0));
    // A failed compile also returns 1, with the error text and its position in the cargo in place
    // of a value. Nothing is executed then.
    if (!script->Compile()) {
      self->SetCargo(Variant(CompileError(self)));
      return 1;
    }
    script->Execute();
    if (expression) self->SetCargo(script->GetVariableValue(QStringLiteral("MYVAR")));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL GetProperty(VlInstance* vl, const char* object, const char* property)
{
  const TvlxCall call{"GetProperty", TvlxErrorScope::Keyed, TvlxReentry::Free,
                      vlxKey(object) + u'.' + vlxKey(property)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    QString owner = AnsiUpperCase(vlxHostText(object, "object"));
    const QString prop = vlxHostText(property, "property");
    CheckNames(owner, prop);
    // The instance's own named objects win over report objects of the same name. The name was put
    // in upper case beforehand, as SetProperty does before the same lookup.
    if (!self->NamedObjects().contains(owner)) owner = ReportObjectPath(self, owner);
    const QString path = owner + u'.' + prop;
    self->RegisterPrivateScript();
    const Variant value = self->Script()->Evaluate(path);
    // Null is reported as 0 both in the cargo and as the result, so the host tells it from a real
    // zero by the result, which is 1 for the latter.
    if (value.IsNull()) {
      self->SetCargo(Variant(0));
      return 0;
    }
    // A class-typed property comes as an object handle: a string list is
    // handed over as its text.
    if (value.IsOrdinal() && !self->Script()->EvaluteRiseError()) {
      const auto [holder, info] = PublishedProperty(self, path);
      if (holder && info->Kind() == tkClass) {
        if (auto* list = dynamic_cast<TStrings*>(GetObjectProp(holder, info))) {
          self->SetCargo(Variant(JoinLines(*list)));
          return 1;
        }
      }
    }
    self->SetCargo(value);
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetProperty(VlInstance* vl, const char* object, const char* property,
                                                const char* value)
{
  const TvlxCall call{"SetProperty", TvlxErrorScope::Keyed, TvlxReentry::Free,
                      vlxKey(object) + u'.' + vlxKey(property)};
  // The value is program text, not data: 10 for Left of MEMO1 runs "MEMO1.Left := 10;", and a
  // string value has to bring its own quotes. After two export settings handled directly, three
  // forms are tried in order: assignment, set text, list of lines.
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString objectName = AnsiUpperCase(vlxHostText(object, "object"));
    const QString prop = vlxHostText(property, "property");
    const QString text = vlxHostText(value, "value");
    CheckNames(objectName, prop);
    if (objectName == QLatin1String("PDFEXPORT") && AnsiUpperCase(prop) == QLatin1String("PAGENUMBERS")) {
      // No script evaluates this value, so the quotes a script string would carry are removed
      // here: '1-3' is stored as 1-3.
      if (TvlxCustomExportFilter* pdf = self->Filter(0)) pdf->PageNumbers = Unquoted(text);
      return 1;
    }
    if (objectName == QLatin1String("MAILEXPORT") && AnsiUpperCase(prop) == QLatin1String("EXPORTFILTER")) {
      // An export name as DoExport takes it, quoted or not; empty attaches
      // the prepared report.
      const QString name = AnsiUpperCase(Unquoted(text.trimmed()));
      const int slot = THarbourVL::FilterSlot(name);
      auto* mail =
          dynamic_cast<TvlxMailExport*>(self->Filter(THarbourVL::FilterSlot(QStringLiteral("MAILEXPORT"))));
      if (!mail) return 0;
      if (name.isEmpty()) {
        mail->SetExportFilter(nullptr);
        return 1;
      }
      TvlxCustomExportFilter* filter = self->Filter(slot);
      // The e-mail itself and the printer stream are no attachments.
      if (!filter || filter == mail || name == QLatin1String("DOTMATRIXEXPORT")) {
        mail->SetUnknownExportFilter(name);
        self->AddError(QStringLiteral("MailExport.ExportFilter: unknown export name: %1").arg(name));
        return 0;
      }
      mail->SetExportFilter(filter);
      return 1;
    }
    // An empty object name means the report itself. Otherwise the order is that of GetProperty, so
    // both calls reach the same object for the same name.
    QString path = objectName.isEmpty()                        ? QStringLiteral("REPORT")
                   : self->NamedObjects().contains(objectName) ? objectName
                                                               : ReportObjectPath(self, objectName);
    path += u'.' + prop;
    // Only a failed compile leads on to the other forms. An assignment that compiles is final,
    // even if running it raises an error.
    if (CompileLines(self, {QStringLiteral("Begin"), path + QStringLiteral(" := ") + text + u';',
                            QStringLiteral("end.")})) {
      self->Script()->Execute();
      return 1;
    }
    if (SetSetText(self, path, text)) return 1;
    // The list form: one Add per line of the value.
    QStringList lines{QStringLiteral("Begin"), path + QStringLiteral(".Clear;")};
    QString rest = text;
    while (true) {
      const qsizetype brk = rest.indexOf(QStringLiteral("\r\n"));
      if (brk < 0) break;
      lines << path + QStringLiteral(".Add(") + rest.left(brk) + QStringLiteral(");");
      // The step of 2 skips the CR LF just found, so each pass shortens the text and the loop
      // ends.
      rest = rest.mid(brk + 2);
    }
    // What follows the last break is the final line. A value ending in CR LF leaves nothing here
    // and adds no further line; an empty value gives a program that only clears.
    if (!rest.isEmpty()) lines << path + QStringLiteral(".Add(") + rest + QStringLiteral(");");
    lines << QStringLiteral("end.");
    if (CompileLines(self, lines)) {
      self->Script()->Execute();
      return 1;
    }
    // The error is read after the last compile, so it describes the list program and not the
    // assignment tried first.
    ShowMessage(CompileError(self));
    return 0;
  });
}

// --- settings ------------------------------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL SetFormatSettings(int32_t code, const char* text)
{
  // There is no instance argument, so the call does for itself what the others leave to
  // vlxGuarded: the thread test, a call scope on the latest instance and the catch of every
  // exception, none of which may leave a C function.
  try {
    if (!vlxOnLibraryThread()) return 0;
    TvlxCallScope scope(vlxLatestInstance(), TvlxCall{"SetFormatSettings", TvlxErrorScope::Keyed,
                                                      TvlxReentry::Free, QString::number(code)});
    const QString value = vlxHostText(text, "text");
    // This is a reference to the one settings object of the process, so a change reaches every
    // instance.
    TFormatSettings& fs = FormatSettings();
    // Only the first character counts. An empty text keeps the old separator, and the call still
    // returns 1.
    auto setChar = [&](QChar& target) {
      if (!value.isEmpty()) target = value.front();
    };
    bool ok = true;
    // The range is 0 up to 2 to the power of bits, exclusive: with 8 bits 255 passes and 256
    // clears ok. The number is returned even then, so callers must test ok before they narrow it.
    auto number = [&](int bits) -> int {
      const int n = value.trimmed().toInt(&ok);
      if (ok && (n < 0 || n >= (1 << bits))) ok = false;
      return n;
    };
    // All or nothing: the number of lines must equal the size of the array, or no name changes and
    // the result is 0. A break after the last line is allowed, as SplitLines drops it.
    auto names = [&](auto& target) -> int32_t {
      const QStringList lines = SplitLines(value);
      if (lines.size() != qsizetype(target.size())) return 0;
      for (size_t i = 0; i < target.size(); ++i)
        target[i] = lines[qsizetype(i)];
      return 1;
    };
    // Codes 2, 3 and 6 change nothing in a console host.
    auto guiOnly = [&](const char* name, quint8& target) -> int32_t {
      if (!vlxHostIsGUI()) {
        ShowMessage(QStringLiteral("SetFormatSettings(%1, ?) not supported on console applications")
                        .arg(QLatin1String(name)));
        return 1;
      }
      const int n = number(8);
      if (!ok) return 0;
      target = quint8(n);
      return 1;
    };
    switch (code) {
      case 1:
        fs.CurrencyString = value;
        return 1;
      case 2:
        return guiOnly("vlxCurrencyFormat", fs.CurrencyFormat);
      case 3:
        return guiOnly("vlxNegCurrFormat", fs.NegCurrFormat);
      case 4:
        setChar(fs.ThousandSeparator);
        return 1;
      case 5:
        setChar(fs.DecimalSeparator);
        return 1;
      case 6:
        return guiOnly("vlxCurrencyDecimals", fs.CurrencyDecimals);
      case 7:
        setChar(fs.DateSeparator);
        return 1;
      case 8:
        fs.ShortDateFormat = value;
        return 1;
      case 9:
        fs.LongDateFormat = value;
        return 1;
      case 10:
        setChar(fs.TimeSeparator);
        return 1;
      case 11:
        fs.TimeAMString = value;
        return 1;
      case 12:
        fs.TimePMString = value;
        return 1;
      case 13:
        fs.ShortTimeFormat = value;
        return 1;
      case 14:
        fs.LongTimeFormat = value;
        return 1;
      case 15:
        return names(fs.ShortMonthNames);
      case 16:
        return names(fs.LongMonthNames);
      case 17:
        return names(fs.ShortDayNames);
      case 18:
        return names(fs.LongDayNames);
      case 20: {
        // Sixteen bits allow 0 to 65535, which is what the cast below can hold without loss.
        const int n = number(16);
        if (!ok) return 0;
        fs.TwoDigitYearCenturyWindow = quint16(n);
        return 1;
      }
      case 21:
        setChar(fs.ListSeparator);
        return 1;
      // A code without a case is accepted and changes nothing.
      default:
        return 1;
    }
  } catch (...) {
    vlxRecordCurrentError(vlxLatestInstance(), "SetFormatSettings");
  }
  return 0;
}

VELMORA_API int32_t VELMORA_STDCALL LoadLangRes(VlInstance* vl, const char* name)
{
  const TvlxCall call{"LoadLangRes"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL*) -> int32_t {
    QByteArray table;
    // A table that cannot be opened is an ordinary 0 for the host, as is an empty one. Other
    // errors pass on to vlxGuarded.
    try {
      table = vlxLanguageTable(vlxHostText(name, "name"));
    } catch (const EFOpenError&) {
      return 0;
    }
    if (table.isEmpty()) return 0;
    vlxGlobalResources().AddXML(table);
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL LoadLangFile(VlInstance* vl, const char* fileName)
{
  const TvlxCall call{"LoadLangFile"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL*) -> int32_t {
    const QString path = vlxHostPath(fileName, "fileName");
    // Testing first makes a missing file a plain 0 instead of a load error. The texts go into the
    // global resources, so they are not tied to the instance given.
    if (!FileExists(path)) return 0;
    vlxGlobalResources().LoadFromFile(path);
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetADOConnectStr(VlInstance* vl, const char* object,
                                                     const char* connection)
{
  const TvlxCall call{"SetADOConnectStr", TvlxErrorScope::Keyed, TvlxReentry::Free, vlxKey(object)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TvlxComponent* found = self->Report()->FindObject(vlxHostText(object, "object"));
    // The class is tested by name, so this code needs no header of the database component, and its
    // properties are set by name for the same reason.
    if (!found || !found->ClassType()->InheritsFrom(QStringView(u"TvlxADODatabase"))) return 0;
    // The connection is closed before its string changes and opened again afterwards, so that the
    // new string is the one used to connect.
    SetPropValue(found, QStringView(u"Connected"), Variant(false));
    SetPropValue(found, QStringView(u"DatabaseName"), Variant(vlxHostText(connection, "connection")));
    SetPropValue(found, QStringView(u"Connected"), Variant(true));
    return 1;
  });
}

}  // extern "C"
