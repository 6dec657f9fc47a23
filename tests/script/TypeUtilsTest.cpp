// Static type rules, literal texts, declaration texts, source positions and
// typed native arguments.
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_typeutils.h"

namespace velmora {
namespace {

// Together with the class below, a two-step inheritance chain, so that assignment can be tried
// both from derived to base and the other way.
class TTuBase : public TPersistent {
  VELMORA_CLASS(TTuBase, TPersistent)
};
class TTuDerived : public TTuBase {
  VELMORA_CLASS(TTuDerived, TTuBase)
};

TEST(ZsTypeUtils, TypesCompatibleTable)
{
  // Row: the target's type; the letters of the value types accepted, in
  // enumeration order i b f c s C a v e k 6 (k = constructor, 6 = Int64).
  struct Row {
    TzsVarType target;
    // Indexed directly by the value type's number, so a row needs eleven characters in enumeration
    // order. Only "." means refused; the letters help the reader. In "i.f....ve.6" index 2 is f,
    // so a real is accepted, and index 4 is ".", so a string is not.
    const char* accepted;
  };
  const Row rows[] = {
      {fvtInt, "i.f....ve.6"},         {fvtInt64, "i.f....ve.6"},   {fvtFloat, "i.f....v..."},
      {fvtBool, ".b.....v..."},        {fvtChar, "...cs..v..."},    {fvtString, "...cs..v..."},
      {fvtArray, "......av..."},       {fvtVariant, "ibfcsCavek6"}, {fvtEnum, "i......v..6"},
      {fvtConstructor, "..........."},
  };
  TzsScript script(nullptr);
  for (const Row& row : rows)
    for (int t = fvtInt; t <= fvtInt64; ++t) {
      // A class or enumeration value can't be judged without its type name, so the C and e columns
      // are not checked by this loop.
      if (t == fvtClass || t == fvtEnum) continue;  // named types: below
      const bool expected = row.accepted[t] != '.';
      EXPECT_EQ(zsTypesCompatible({row.target, {}}, {TzsVarType(t), {}}, &script), expected)
          << "target " << row.target << " value " << t;
    }
  // Enumerations: only with the same name (without case); integers go in.
  EXPECT_TRUE(zsTypesCompatible({fvtEnum, "TAlign"}, {fvtEnum, "talign"}, &script));
  EXPECT_FALSE(zsTypesCompatible({fvtEnum, "TAlign"}, {fvtEnum, "TColorMode"}, &script));
  // An Integer target takes an enumeration value, a real target doesn't, although it does take
  // integers.
  EXPECT_TRUE(zsTypesCompatible({fvtInt, {}}, {fvtEnum, "TAlign"}, &script));
  EXPECT_FALSE(zsTypesCompatible({fvtFloat, {}}, {fvtEnum, "TAlign"}, &script));
  EXPECT_TRUE(zsTypesCompatible({fvtVariant, {}}, {fvtClass, "TTuBase"}, &script));

  // Classes: by the registered classes' inheritance.
  script.AddClass(TTuBase::StaticClass(), "TPersistent");
  // A class is registered together with the name of its ancestor; the checks below depend on that
  // link between the two.
  script.AddClass(TTuDerived::StaticClass(), "TTuBase");
  EXPECT_TRUE(zsTypesCompatible({fvtClass, "TTuBase"}, {fvtClass, "TTuDerived"}, &script));
  EXPECT_TRUE(zsTypesCompatible({fvtClass, "TTuBase"}, {fvtClass, "TTuBase"}, &script));
  EXPECT_FALSE(zsTypesCompatible({fvtClass, "TTuDerived"}, {fvtClass, "TTuBase"}, &script));
  // A class name the script doesn't know makes the types incompatible; it raises no exception.
  EXPECT_FALSE(zsTypesCompatible({fvtClass, "TTuBase"}, {fvtClass, "TUnknown"}, &script));
  // A Variant may hold an object, so it is accepted for a class target, while an Integer is
  // refused.
  EXPECT_TRUE(zsTypesCompatible({fvtClass, "TTuBase"}, {fvtVariant, {}}, &script));
  EXPECT_FALSE(zsTypesCompatible({fvtClass, "TTuBase"}, {fvtInt, {}}, &script));
  // The target comes first and the value second, and the class names are matched without regard to
  // case.
  EXPECT_TRUE(zsClassAssignable("ttubase", "TTUDERIVED", &script));
}

// The assignment rule is stricter than the table above in one place: zsTypesCompatible accepts a
// real for an Integer target, zsAssignCompatible refuses it. An Int64 target still takes a real.
TEST(ZsTypeUtils, AssignCompatibleRefusesFloatIntoInteger)
{
  TzsScript script(nullptr);
  // Returns an owning temporary, which lives until the end of the full expression. The pointer
  // from get() is therefore valid during the call and must not be kept.
  auto item = [](TzsVarType t) { return std::make_unique<TzsVariable>("v", t, QString()); };
  EXPECT_FALSE(zsAssignCompatible(item(fvtInt).get(), item(fvtFloat).get(), &script));
  EXPECT_TRUE(zsAssignCompatible(item(fvtInt64).get(), item(fvtFloat).get(), &script));
  EXPECT_TRUE(zsAssignCompatible(item(fvtVariant).get(), item(fvtFloat).get(), &script));
  EXPECT_TRUE(zsAssignCompatible(item(fvtFloat).get(), item(fvtInt).get(), &script));
  EXPECT_FALSE(zsAssignCompatible(item(fvtString).get(), item(fvtInt).get(), &script));
}

// A whole number takes the first type that holds it: Integer, then Int64, then Double. 2147483647
// is still an Integer, 2147483648 an Int64, and 9223372036854775808, one past the Int64 range, a
// Double.
TEST(ZsTypeUtils, LiteralToVariant)
{
  struct Case {
    const char* text;
    TVarType type;
    Variant value;
  };
  // Hexadecimal text is read as a positive number, so $ffffffff is the Int64 4294967295 and not
  // -1. Of a quoted text only the outer quotes go; the doubled quote inside stays doubled.
  const Case cases[] = {
      {"2147483647", varInteger, Variant(2147483647)},
      {"2147483648", varInt64, Variant(qint64(2147483648LL))},
      {"-2147483648", varInteger, Variant(qint32(-2147483647 - 1))},
      {"-2147483649", varInt64, Variant(qint64(-2147483649LL))},
      {"9223372036854775807", varInt64, Variant(qint64(9223372036854775807LL))},
      {"$FF", varInteger, Variant(255)},
      {"$ffffffff", varInt64, Variant(qint64(4294967295LL))},
      {"'it''s'", varUString, Variant("it''s")},
      {"''", varUString, Variant("")},
      {"1.5", varDouble, Variant(1.5)},
      {"2.5e3", varDouble, Variant(2500.0)},
      {"9223372036854775808", varDouble, Variant(9223372036854775808.0)},
  };
  for (const Case& c : cases) {
    const Variant v = zsLiteralToVariant(QString::fromUtf8(c.text));
    EXPECT_EQ(v.VarType(), c.type) << c.text;
    EXPECT_TRUE(v.IsIdentical(c.value)) << c.text << " gave " << VarToStr(v).toStdString();
  }
  // Empty text is Null, while text that is neither a number nor quoted raises an exception.
  EXPECT_TRUE(zsLiteralToVariant("").IsNull());
  EXPECT_THROW(zsLiteralToVariant("abc"), EConvertError);

  // The token's "." is the decimal point whatever the library's separator.
  TFormatSettings saved = FormatSettings();
  FormatSettings().DecimalSeparator = u',';
  EXPECT_TRUE(zsLiteralToVariant("1.5").IsIdentical(Variant(1.5)));
  // The settings are shared, so the saved copy must go back before other tests format numbers. A
  // failed EXPECT above doesn't end the test, so this line is still reached.
  FormatSettings() = saved;
}

// The expected state of one parameter. def is Null when the parameter has no default, and optional
// is then false.
struct ParamSpec {
  const char* name;
  TzsVarType typ;
  bool optional;
  bool byRef;
  Variant def;
};

// Parses one declaration and compares the item and its parameters in order. The ASSERT macros
// return from this helper only, so a declaration that fails doesn't stop the ones after it.
void ExpectDeclaration(const TzsScript* script, const QString& text, const QString& name, TzsVarType typ,
                       const QString& typeName, bool macro, const std::vector<ParamSpec>& params)
{
  SCOPED_TRACE(text.toStdString());
  auto item = zsReadDeclaration(text, script);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Name(), name);
  EXPECT_EQ(item->Typ(), typ);
  EXPECT_EQ(item->TypeName(), typeName);
  EXPECT_EQ(item->IsMacro(), macro);
  // The counts must agree before the loop, which uses the expected size to index the parsed
  // parameters.
  ASSERT_EQ(item->ParamCount(), int(params.size()));
  for (size_t i = 0; i < params.size(); ++i) {
    const TzsParamItem* p = item->Params(int(i));
    EXPECT_EQ(p->Name(), QString::fromUtf8(params[i].name));
    EXPECT_EQ(p->Typ(), params[i].typ) << params[i].name;
    EXPECT_EQ(p->IsOptional(), params[i].optional) << params[i].name;
    EXPECT_EQ(p->IsVarParam(), params[i].byRef) << params[i].name;
    EXPECT_TRUE(p->DefValue().IsIdentical(params[i].def))
        << params[i].name << " default " << VarToStr(p->DefValue()).toStdString();
  }
}

// Type names are resolved through the script, so only the types registered here get a static type
// of their own. A procedure has no result and reads as fvtClass with an empty type name.
TEST(ZsTypeUtils, ReadDeclaration)
{
  TzsScript script(nullptr);
  script.AddType("Integer", fvtInt);
  script.AddType("String", fvtString);
  script.AddType("Boolean", fvtBool);
  script.AddType("Variant", fvtVariant);
  script.AddType("Int64", fvtInt64);
  // Gives the default "clRed" a value to resolve to, 255. The name "nosuch" is not registered, so
  // that parameter ends up required and without a default.
  script.AddConst("clRed", "Integer", Variant(255));
  const Variant null = Variant::Null();

  ExpectDeclaration(&script,
                    "macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", "SUM",
                    fvtVariant, "Variant", true,
                    {{"Expr", fvtVariant, false, false, null},
                     {"Band", fvtVariant, true, false, Variant(0)},
                     {"Flags", fvtInt, true, false, Variant(0)}});
  ExpectDeclaration(&script, "procedure Inc(var i: Integer; incr: Integer = 1)", "Inc", fvtClass, "", false,
                    {{"i", fvtInt, false, true, null}, {"incr", fvtInt, true, false, Variant(1)}});
  ExpectDeclaration(&script, "macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                    "IIF", fvtVariant, "Variant", true,
                    {{"Expr", fvtBool, false, false, null},
                     {"TrueValue", fvtVariant, false, false, null},
                     {"FalseValue", fvtVariant, false, false, null}});
  ExpectDeclaration(&script, "function BoolToStr(B: Boolean): string;", "BoolToStr", fvtString, "string",
                    false, {{"B", fvtBool, false, false, null}});
  // Only the last name of a group takes the default.
  ExpectDeclaration(&script, "procedure P(const a, b: Integer = 5; s: String = 'x''y')", "P", fvtClass, "",
                    false,
                    {{"a", fvtInt, false, false, null},
                     {"b", fvtInt, true, false, Variant(5)},
                     {"s", fvtString, true, false, Variant("x'y")}});
  // Negative numbers, 64-bit integers, reals and names as defaults.
  ExpectDeclaration(
      &script,
      "function F(a: Integer = -3; b: Int64 = 4294967296; c: Variant = 0.25; d: Integer = clRed; "
      "e: Integer = nosuch): Boolean",
      "F", fvtBool, "Boolean", false,
      {{"a", fvtInt, true, false, Variant(-3)},
       {"b", fvtInt64, true, false, Variant(qint64(4294967296LL))},
       {"c", fvtVariant, true, false, Variant(0.25)},
       {"d", fvtInt, true, false, Variant(255)},
       {"e", fvtInt, false, false, null}});
  // A name list that ends at ")" without a type adds nothing; no list at all.
  ExpectDeclaration(&script, "procedure Q(a, b)", "Q", fvtClass, "", false, {});
  // TDateTime is not registered in this script, so the result falls back to fvtClass and keeps the
  // type name as written.
  ExpectDeclaration(&script, "function Now: TDateTime", "Now", fvtClass, "TDateTime", false, {});
  // Text that ends before ")" ends the list.
  ExpectDeclaration(&script, "procedure R(a: Integer; b: String", "R", fvtClass, "", false,
                    {{"a", fvtInt, false, false, null}, {"b", fvtString, false, false, null}});
}

TEST(ZsTypeUtils, ParseSourcePos)
{
  EXPECT_EQ(zsParseSourcePos("12:5"), (TzsSourcePoint{5, 12}));
  EXPECT_EQ(zsParseSourcePos(""), (TzsSourcePoint{0, 0}));
  EXPECT_THROW(zsParseSourcePos("x:1"), EConvertError);
}

// Converts typed constants to Variants one at a time, then a Variant array back to typed
// constants, where the kind chosen depends on the type of the element.
TEST(ZsTypeUtils, TypedArguments)
{
  TzsScript owner(nullptr);
  TzsConst c;
  c.Kind = TzsConst::vtExtended;
  c.Real = 2.5;
  EXPECT_TRUE(zsConstToVariant(c).IsIdentical(Variant(2.5)));
  EXPECT_TRUE(zsConstToVariant(TzsConst::Integer(7)).IsIdentical(Variant(7)));
  EXPECT_TRUE(zsConstToVariant(TzsConst::Boolean(true)).IsIdentical(Variant(true)));
  EXPECT_TRUE(zsConstToVariant(TzsConst::WideChar(u'x')).IsIdentical(Variant("x")));
  // The Variant refers to the very object passed in, so the address must be the same.
  EXPECT_EQ(zsConstToVariant(TzsConst::ObjectRef(&owner)).AsObject(), &owner);
  // A raw pointer has no counterpart among the Variants and becomes Null.
  EXPECT_TRUE(zsConstToVariant(TzsConst::Of(TzsConst::vtPointer, 1)).IsNull());

  // One element for each conversion to check. The OLE string has 300 characters on purpose, more
  // than the 255 a short string can hold.
  const Variant values = VarArrayOf({Variant(short(3)), Variant(1.5), Variant::FromOleStr(QString(300, u'a')),
                                     Variant(true), Variant(qint64(1) << 40), Variant("u"), Variant::Null()});
  const std::vector<TzsConst> args = zsVariantArrayToConsts(values);
  // Must hold before the elements are indexed below.
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[0].Kind, TzsConst::vtInteger);
  EXPECT_EQ(args[0].Int, 3);
  EXPECT_EQ(args[1].Kind, TzsConst::vtExtended);
  EXPECT_EQ(args[1].Real, 1.5);
  EXPECT_EQ(args[2].Kind, TzsConst::vtString);
  // The OLE string became a short string and was cut from 300 to 255 characters; the plain text at
  // index 5 becomes a Unicode string instead.
  EXPECT_EQ(args[2].Text.size(), 255);
  EXPECT_EQ(args[3].Kind, TzsConst::vtBoolean);
  EXPECT_EQ(args[4].Kind, TzsConst::vtInt64);
  EXPECT_EQ(args[4].Int, qint64(1) << 40);
  EXPECT_EQ(args[5].Kind, TzsConst::vtUnicodeString);
  // Null has no kind of its own here and is passed as the Integer 0.
  EXPECT_EQ(args[6].Kind, TzsConst::vtInteger);
  EXPECT_EQ(args[6].Int, 0);
}

}  // namespace
}  // namespace velmora
