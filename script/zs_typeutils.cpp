/*
 * Supports the script engine with type rules, conversions and listings. Type names are looked up
 * in the script at the moment of the call, so the result depends on what the script holds by then.
 * zsReadDeclaration walks a declaration text with TDeclarationReader, resolves type names through
 * zsVarTypeByName and turns default values into Variants through zsLiteralToVariant. Two further
 * functions convert between Variants and TzsConst arguments. The tree builders walk the script's
 * sorted items and write their declaration texts into XML nodes.
 */
#include "script/zs_typeutils.h"

#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_xml.h"

namespace velmora {

// A name the script cannot find, or a null script, yields fvtClass, so an unknown type name is
// treated as a class and not reported.
TzsVarType zsVarTypeByName(const QString& name, const TzsScript* script)
{
  const TzsCustomVariable* item = script ? script->Find(name) : nullptr;
  return item ? item->Typ() : fvtClass;
}

// The value's class must inherit from the target's, so the order of the names matters. A name that
// is not a class variable with a ClassRef makes the answer false.
bool zsClassAssignable(const QString& targetClass, const QString& valueClass, const TzsScript* script)
{
  if (!script) return false;
  const TzsClassVariable* target = script->FindClass(targetClass);
  const TzsClassVariable* value = script->FindClass(valueClass);
  if (!target || !value || !target->ClassRef() || !value->ClassRef()) return false;
  return value->ClassRef()->InheritsFrom(target->ClassRef());
}

// The table is not symmetric: fvtInt64 accepts fvtFloat, but fvtFloat does not accept fvtInt64.
// Keep the order of the arguments when calling it.
bool zsTypesCompatible(const TzsTypeRec& first, const TzsTypeRec& second, const TzsScript* script)
{
  const TzsVarType t = second.Typ;
  switch (first.Typ) {
    case fvtInt:
    case fvtInt64:
      return t == fvtInt || t == fvtFloat || t == fvtVariant || t == fvtEnum || t == fvtInt64;
    case fvtFloat:
      return t == fvtInt || t == fvtFloat || t == fvtVariant;
    case fvtBool:
      return t == fvtBool || t == fvtVariant;
    case fvtChar:
    case fvtString:
      return t == fvtChar || t == fvtString || t == fvtVariant;
    // A Variant is accepted without a lookup; only two class types need the script to compare
    // their ancestry.
    case fvtClass:
      return t == fvtVariant || (t == fvtClass && zsClassAssignable(first.TypeName, second.TypeName, script));
    case fvtArray:
      return t == fvtArray || t == fvtVariant;
    case fvtVariant:
      return true;
    // Two enums match by type name alone, ignoring case; integers are accepted for any enum type.
    case fvtEnum:
      return t == fvtInt || t == fvtVariant || t == fvtInt64 ||
             (t == fvtEnum && first.TypeName.compare(second.TypeName, Qt::CaseInsensitive) == 0);
    case fvtConstructor:
      return false;
  }
  return false;
}

bool zsAssignCompatible(const TzsCustomVariable* target, const TzsCustomVariable* value,
                        const TzsScript* script)
{
  // Stricter than zsTypesCompatible, which accepts this pair: assigning a float to an fvtInt
  // target would lose the fraction.
  if (target->Typ() == fvtInt && value->Typ() == fvtFloat) return false;
  return zsTypesCompatible(target->TypeRec(), value->TypeRec(), script);
}

namespace {

// The whole text as a 64-bit integer: decimal digits (optionally after "-"),
// or "$" and hexadecimal digits.
bool LiteralToInt64(const QString& text, qint64& result)
{
  if (text.startsWith(u'$')) {
    // The "$" plus at most 16 digits fits 64 bits exactly, so the loop below needs no overflow
    // check.
    if (text.size() < 2 || text.size() > 17) return false;
    quint64 v = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      const int d = (c >= u'0' && c <= u'9')   ? c - u'0'
                    : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                    : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                               : -1;
      if (d < 0) return false;
      v = v * 16 + quint64(d);
    }
    // The bits are kept as they are: 16 digits F give -1, while $FFFFFFFF stays 4294967295.
    result = qint64(v);
    return true;
  }
  qsizetype i = text.startsWith(u'-') ? 1 : 0;
  if (i >= text.size()) return false;
  const bool negative = i == 1;
  quint64 v = 0;
  // The magnitude may reach 2^63 for a negative number but only 2^63 - 1 for a positive one.
  const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    const quint64 d = c - u'0';
    // Tests v * 10 + d against the limit before computing it. With v = 922337203685477580 and a
    // positive limit, d = 7 passes and d = 8 is refused.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // Negating in unsigned arithmetic lets a magnitude of 2^63 become the smallest qint64 without
  // signed overflow.
  result = negative ? qint64(0 - v) : qint64(v);
  return true;
}

// A small reader for declaration texts: identifiers, numbers, quoted
// strings and single punctuation characters, blanks skipped.
class TDeclarationReader {
 public:
  TDeclarationReader(const QString& text, bool extendedCharset) : FText(text), FExtended(extendedCharset) {}

  bool AtEnd()
  {
    SkipBlanks();
    return FPos >= FText.size();
  }
  // The next character without consuming it (0 at the end).
  QChar Peek()
  {
    SkipBlanks();
    return FPos < FText.size() ? FText[FPos] : QChar();
  }
  QChar GetChar()
  {
    SkipBlanks();
    return FPos < FText.size() ? FText[FPos++] : QChar();
  }
  bool IsIdentStart(QChar c) const { return IsIdentChar(c) && !c.isDigit(); }
  // Returns an empty string, having skipped only blanks, when no identifier starts here; a looping
  // caller must then consume something itself to get on.
  QString GetIdent()
  {
    SkipBlanks();
    const qsizetype start = FPos;
    if (FPos < FText.size() && IsIdentStart(FText[FPos]))
      while (FPos < FText.size() && IsIdentChar(FText[FPos]))
        ++FPos;
    return FText.mid(start, FPos - start);
  }
  // Returns the source text of the number, unconverted, and leaves the position on the first
  // character that does not belong to it.
  QString GetNumber()
  {
    SkipBlanks();
    const qsizetype start = FPos;
    auto digits = [&](bool hex) {
      while (FPos < FText.size() && (FText[FPos].isDigit() || (hex && IsHex(FText[FPos]))))
        ++FPos;
    };
    if (FPos < FText.size() && FText[FPos] == u'$') {
      ++FPos;
      digits(true);
      return FText.mid(start, FPos - start);
    }
    digits(false);
    // The point belongs to the number only if a digit follows: "1.5" is read whole, but "1."
    // returns "1" and leaves the point unread.
    if (FPos + 1 < FText.size() && FText[FPos] == u'.' && FText[FPos + 1].isDigit()) {
      ++FPos;
      digits(false);
    }
    if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
      // Looks ahead with p, so that an "e" without digits is not consumed: "2e+3" is read whole,
      // "2e+" returns "2".
      qsizetype p = FPos + 1;
      if (p < FText.size() && (FText[p] == u'+' || FText[p] == u'-')) ++p;
      if (p < FText.size() && FText[p].isDigit()) {
        FPos = p;
        digits(false);
      }
    }
    return FText.mid(start, FPos - start);
  }
  // A quoted string with doubled quotes inside, returned with its quotes.
  QString GetString()
  {
    // The caller must have seen the opening quote with Peek, since it is skipped untested. Each
    // doubled quote becomes one, so zsLiteralToVariant has only the outer pair to remove. A string
    // that is not closed runs to the end of the text and still gets its closing quote.
    SkipBlanks();
    QString result(u'\'');
    ++FPos;
    while (FPos < FText.size()) {
      if (FText[FPos] == u'\'') {
        if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
          result += u'\'';
          FPos += 2;
          continue;
        }
        ++FPos;
        break;
      }
      result += FText[FPos++];
    }
    return result + u'\'';
  }

 private:
  // Letters only; GetNumber tests the decimal digits itself.
  static bool IsHex(QChar c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
  bool IsIdentChar(QChar c) const
  {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' ||
           (FExtended && u >= 128 && u <= 255);
  }
  void SkipBlanks()
  {
    // Everything up to the space character counts as blank, including tabs and line ends.
    while (FPos < FText.size() && FText[FPos].unicode() <= u' ')
      ++FPos;
  }

  // Only a reference is kept, so the text must outlive the reader; a temporary string must not be
  // passed.
  const QString& FText;
  bool FExtended;
  qsizetype FPos = 0;
};

// A default value: a number, a quoted string, "-" and a number, or a name
// whose item's value is taken.
Variant ReadDefault(TDeclarationReader& reader, const TzsScript* script)
{
  const QChar c = reader.Peek();
  if (c == u'\'') return zsLiteralToVariant(reader.GetString());
  // The sign is applied after conversion, so for -2147483648 the digits are first read as a 64-bit
  // value and then negated.
  if (c == u'-') {
    reader.GetChar();
    return -zsLiteralToVariant(reader.GetNumber());
  }
  if (c.isDigit() || c == u'$') return zsLiteralToVariant(reader.GetNumber());
  const QString name = reader.GetIdent();
  TzsCustomVariable* item = script && !name.isEmpty() ? script->Find(name) : nullptr;
  // An unknown name gives Null, which zsReadDeclaration takes to mean that there is no default
  // value.
  return item ? item->Value() : Variant::Null();
}

}  // namespace

Variant zsLiteralToVariant(const QString& text)
{
  if (text.isEmpty()) return Variant::Null();
  // Removes the outer quotes without looking at the characters between them; a lone quote gives an
  // empty string.
  if (text[0] == u'\'') return text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
  qint64 integer = 0;
  if (LiteralToInt64(text, integer)) {
    // The smallest fitting type is chosen: 2147483647 becomes a 32-bit integer, 2147483648 a
    // 64-bit one.
    if (integer >= std::numeric_limits<qint32>::min() && integer <= std::numeric_limits<qint32>::max())
      return Variant(qint32(integer));
    return Variant(integer);
  }
  // Reached by fractions, exponents and integers too large for 64 bits. Script literals use a
  // point, whereas StrToFloat follows the format settings, so with a comma as separator "1.5" is
  // passed on as "1,5".
  QString number = text;
  const QChar separator = FormatSettings().DecimalSeparator;
  if (separator != u'.') {
    const qsizetype dot = number.indexOf(u'.');
    if (dot >= 0) number[dot] = separator;
  }
  return Variant(double(StrToFloat(number)));
}

std::unique_ptr<TzsCustomVariable> zsReadDeclaration(const QString& text, const TzsScript* script)
{
  TDeclarationReader reader(text, script && script->ExtendedCharset());
  QString kind = reader.GetIdent();
  bool isMacro = false;
  // The prefix is joined to the kind: "macrofunction" sets the flag and leaves "function" for the
  // test below.
  if (kind.toLower().startsWith(QLatin1String("macro"))) {
    isMacro = true;
    kind = kind.mid(5);
  }
  const bool isFunc = kind.compare(QLatin1String("function"), Qt::CaseInsensitive) == 0;
  const QString name = reader.GetIdent();

  QString resultType;
  if (isFunc) {
    // Parameters have colons too, so the last one is taken: "function F(a: Integer): String" gives
    // "String". A second reader is used because the first must still read the parameters.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon >= 0) {
      const QString rest = text.mid(colon + 1);
      TDeclarationReader tail(rest, script && script->ExtendedCharset());
      resultType = tail.GetIdent();
    }
  }
  auto item = std::make_unique<TzsCustomVariable>(name, zsVarTypeByName(resultType, script), resultType);
  item->SetIsMacro(isMacro);

  if (reader.GetChar() != u'(') return item;
  // Each pass reads one group of names sharing a type. Characters that cannot start a name are
  // consumed one at a time, which guarantees progress, and ")" ends the list.
  while (!reader.AtEnd()) {
    bool byRef = false;
    QStringList names;
    if (!reader.IsIdentStart(reader.Peek())) {
      if (reader.GetChar() == u')') break;
      continue;
    }
    QString word = reader.GetIdent();
    // "var" is a modifier only when another identifier follows; in "var: Integer" it is the
    // parameter's own name.
    if (word.compare(QLatin1String("var"), Qt::CaseInsensitive) == 0 && reader.IsIdentStart(reader.Peek())) {
      byRef = true;
      word = reader.GetIdent();
    } else if (word.compare(QLatin1String("const"), Qt::CaseInsensitive) == 0 &&
               reader.IsIdentStart(reader.Peek())) {
      word = reader.GetIdent();
    }
    names << word;
    // From here c holds the one character already consumed after the last element read, and
    // decides in turn about more names, a type, a default value and a further group.
    QChar c = reader.GetChar();
    while (c == u',') {
      names << reader.GetIdent();
      c = reader.GetChar();
    }
    if (c != u':') break;  // ")" without a type adds nothing; anything else ends the list
    const QString typeName = reader.GetIdent();
    const TzsVarType typ = zsVarTypeByName(typeName, script);
    Variant defValue = Variant::Null();
    c = reader.GetChar();
    if (c == u'=') {
      defValue = ReadDefault(reader, script);
      c = reader.GetChar();
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
      // Only the last name of a group gets the default: "a, b: Integer = 5" leaves a required and
      // gives b the value 5. Type and byRef apply to the whole group.
      const bool last = i == names.size() - 1;
      auto* param = new TzsParamItem(names[i], typ, typeName, last && !defValue.IsNull(), byRef);
      if (last) param->SetDefValue(defValue);
      item->AddParam(param);
    }
    if (c != u';') break;
  }
  return item;
}

TzsSourcePoint zsParseSourcePos(const QString& pos)
{
  // The part after the colon comes first in the result: "12:7" gives {7, 12}. A text without a
  // colon fills the second field, with 0 in the first.
  if (pos.isEmpty()) return {};
  const qsizetype colon = pos.indexOf(u':');
  if (colon < 0) return {0, StrToInt(pos)};
  return {StrToInt(pos.mid(colon + 1)), StrToInt(pos.left(colon))};
}

TzsConst TzsConst::ObjectRef(TObject* o)
{
  TzsConst c;
  c.Kind = vtObject;
  c.Object = o;
  return c;
}

// vtInteger is narrowed to 32 bits, while vtInt64 keeps its full width. A pointer has no Variant
// form here and becomes Null.
Variant zsConstToVariant(const TzsConst& arg)
{
  switch (arg.Kind) {
    case TzsConst::vtInteger:
      return Variant(qint32(arg.Int));
    case TzsConst::vtObject:
      return Variant(arg.Object);
    case TzsConst::vtBoolean:
      return Variant(arg.Int != 0);
    case TzsConst::vtChar:
    case TzsConst::vtWideChar:
      return Variant(QChar(char16_t(arg.Int)));
    case TzsConst::vtExtended:
    case TzsConst::vtCurrency:
      return Variant(arg.Real);
    case TzsConst::vtString:
    case TzsConst::vtAnsiString:
    case TzsConst::vtWideString:
    case TzsConst::vtUnicodeString:
      return Variant(arg.Text);
    case TzsConst::vtVariant:
      return arg.Value;
    case TzsConst::vtInt64:
      return Variant(qint64(arg.Int));
    case TzsConst::vtPointer:
      break;
  }
  return Variant::Null();
}

std::vector<TzsConst> zsVariantArrayToConsts(const Variant& values)
{
  std::vector<TzsConst> result;
  // Anything but a one-dimensional array gives an empty list, not an error.
  if (!values.IsArray() || values.DimCount() != 1) return result;
  const int high = values.HighBound(1);
  if (high >= 0) result.reserve(size_t(high) + 1);
  for (int i = 0; i <= high; ++i) {
    const Variant v = values.GetElement({i});
    TzsConst c;
    switch (v.VarType()) {
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
        c.Kind = TzsConst::vtInteger;
        // Unsigned 32-bit values wrap into the signed range: 4294967295 becomes -1.
        c.Int = qint32(quint32(v.AsInt64()));
        break;
      case varSingle:
      case varDouble:
      case varCurrency:
      case varDate:
        c.Kind = TzsConst::vtExtended;
        c.Real = v.AsDouble();
        break;
      case varOleStr:
      case varString:
        c.Kind = TzsConst::vtString;
        // These two string types are cut to 255 characters; varUString below is passed whole.
        c.Text = v.AsString().left(255);
        break;
      case varBoolean:
        c.Kind = TzsConst::vtBoolean;
        c.Int = v.AsBoolean() ? 1 : 0;
        break;
      case varInt64:
        c.Kind = TzsConst::vtInt64;
        c.Int = v.AsInt64();
        break;
      case varUString:
        c.Kind = TzsConst::vtUnicodeString;
        c.Text = v.AsString();
        break;
      default:
        break;  // integer 0
    }
    // An element of an unlisted type is pushed as well, so that result[i] keeps matching element
    // i.
    result.push_back(std::move(c));
  }
  return result;
}

namespace {

TzsXMLItem* AddTreeItem(TzsXMLItem* parent, const QString& text)
{
  TzsXMLItem* item = parent->Add();
  // All such nodes share the name "item" and carry their label in "text"; zsBuildContentsTree
  // relies on that name to recognise finished type nodes.
  item->SetName(QStringLiteral("item"));
  item->SetProp(QStringLiteral("text"), text);
  return item;
}

// The declaration text of a class member; empty for members not listed.
QString MemberText(const TzsCustomHelper* member)
{
  if (auto* property = dynamic_cast<const TzsPropertyHelper*>(member))
    return QStringLiteral("property ") + property->Name() + QStringLiteral(": ") +
           property->GetFullTypeName();
  if (auto* method = dynamic_cast<const TzsMethodHelper*>(member)) {
    // For an index method the first word of the syntax is replaced: "function Items(i: Integer):
    // T" becomes "index property Items(i: Integer): T".
    if (!method->IndexMethod()) return method->Syntax();
    const QString syntax = method->Syntax().trimmed();
    const qsizetype blank = syntax.indexOf(u' ');
    return QStringLiteral("index property") + (blank < 0 ? QString() : syntax.mid(blank));
  }
  if (dynamic_cast<const TzsEventHelper*>(member)) return QStringLiteral("event ") + member->Name();
  return QString();
}

void AddMembers(const TzsClassVariable* cls, TzsXMLItem* parent)
{
  for (int i = 0; i < cls->MembersCount(); ++i) {
    const QString text = MemberText(cls->Members(i));
    if (!text.isEmpty()) AddTreeItem(parent, text);
  }
}

}  // namespace

void zsBuildContentsTree(const TzsScript* Script, TzsXMLItem* Tree, bool FunctionsOnly)
{
  // The results of FindItem are used unchecked here and below, so it has to return an item for
  // every name, including a category met for the first time.
  TzsXMLItem* functions = Tree->FindItem(QStringLiteral("Functions"));
  TzsXMLItem* classes = Tree->FindItem(QStringLiteral("Classes"));
  TzsXMLItem* types = Tree->FindItem(QStringLiteral("Types"));
  TzsXMLItem* variables = Tree->FindItem(QStringLiteral("Variables"));
  TzsXMLItem* constants = Tree->FindItem(QStringLiteral("Constants"));

  for (const auto& [name, object] : Script->SortedItems()) {
    // Methods are tested before FunctionsOnly, which then skips all other items.
    if (auto* method = dynamic_cast<const TzsMethodHelper*>(object)) {
      TzsXMLItem* category = functions->FindItem(method->Category());
      category->SetProp(QStringLiteral("text"), method->Category());
      TzsXMLItem* item = AddTreeItem(category, method->Syntax());
      item->SetProp(QStringLiteral("description"), method->Description());
    } else if (FunctionsOnly) {
      continue;
    } else if (auto* cls = dynamic_cast<const TzsClassVariable*>(object)) {
      TzsXMLItem* item = AddTreeItem(
          classes, cls->Name() + QStringLiteral(" = class(") + cls->Ancestor() + QStringLiteral(")"));
      AddMembers(cls, item);
    } else if (auto* variable = dynamic_cast<const TzsVariable*>(object)) {
      if (variable->Typ() == fvtEnum) {
        // An item named like its own type stands for the enum type itself and is not one of its
        // values.
        if (variable->Name() == variable->TypeName()) continue;
        // While collecting, the node is named after the type and its "text" grows value by value,
        // from "a" to "a,b", in the order of SortedItems.
        TzsXMLItem* type = types->FindItem(variable->TypeName());
        const QString values = type->Prop(QStringLiteral("text"));
        type->SetProp(QStringLiteral("text"),
                      values.isEmpty() ? variable->Name() : values + QStringLiteral(",") + variable->Name());
      } else if (variable->IsReadOnly()) {
        AddTreeItem(constants, variable->Name() + QStringLiteral(": ") + variable->GetFullTypeName() +
                                   QStringLiteral(" = ") +
                                   VarToStr(const_cast<TzsVariable*>(variable)->Value()));
      } else {
        AddTreeItem(variables, variable->Name() + QStringLiteral(": ") + variable->GetFullTypeName());
      }
    }
  }

  // Renaming has to wait until all items are seen, because FindItem above locates a type node by
  // its type name. A node T with the text "a,b" becomes an "item" with the text "T: (a,b)".
  for (int i = 0; i < types->Count(); ++i) {
    TzsXMLItem* type = types->Items(i);
    if (type->Name() == QLatin1String("item")) continue;
    const QString text = type->Name() + QStringLiteral(": (") + type->Prop(QStringLiteral("text")) + u')';
    type->SetName(QStringLiteral("item"));
    type->SetText(QString());
    type->SetProp(QStringLiteral("text"), text);
  }
}

// Lists the members of each script class that AClass inherits from, so inherited members appear
// too. They go straight under Tree without class nodes, in the order of the class names' sorting,
// not of ancestry.
void zsBuildClassMembersTree(const TzsScript* Script, const TClassInfo* AClass, TzsXMLItem* Tree)
{
  if (!AClass) return;
  for (const auto& [name, object] : Script->SortedItems())
    if (auto* cls = dynamic_cast<const TzsClassVariable*>(object))
      if (cls->ClassRef() && AClass->InheritsFrom(cls->ClassRef())) AddMembers(cls, Tree);
}

}  // namespace velmora
