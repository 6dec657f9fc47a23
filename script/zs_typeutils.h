// Free routines the script engine shares: static types and the rules for
// which of them may meet, literal texts to values, the reader of the
// declaration texts through which binding modules declare functions and
// methods, typed native arguments to and from Variants, and source positions.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/base/Variant.h"

namespace velmora {

class TObject;
class TClassInfo;
class TzsScript;
class TzsCustomVariable;
class TzsXMLItem;

// The static type of a script item (order fixed: stored forms use ordinals).
enum TzsVarType {
  fvtInt,
  fvtBool,
  fvtFloat,
  fvtChar,
  fvtString,
  fvtClass,
  fvtArray,
  fvtVariant,
  fvtEnum,
  fvtConstructor,
  fvtInt64
};

// An inferred static type: the kind and, for classes and enumerations, the name.
struct TzsTypeRec {
  TzsVarType Typ = fvtInt;
  QString TypeName;
};

// The type of the item named `name` in `script` or its parents; fvtClass when
// there is none (an unknown type name is taken as a class name).
TzsVarType zsVarTypeByName(const QString& name, const TzsScript* script);
// Both names are classes registered in the script chain and the value's
// native class is, or derives from, the target's.
bool zsClassAssignable(const QString& targetClass, const QString& valueClass, const TzsScript* script);
// Whether a value of type `second` may meet a target (or left side) of type `first`.
bool zsTypesCompatible(const TzsTypeRec& first, const TzsTypeRec& second, const TzsScript* script);
// As zsTypesCompatible, except that a float value never goes into an integer target.
bool zsAssignCompatible(const TzsCustomVariable* target, const TzsCustomVariable* value,
                        const TzsScript* script);

// The value of a number or string token text (or a declaration default):
// empty → Null; "'text'" → the text between the first and last character;
// a 64-bit integer (decimal or "$" hexadecimal) → Integer when it fits 32
// bits, else Int64; anything else a real number with "." as the decimal
// point (EConvertError when it is none).
Variant zsLiteralToVariant(const QString& text);

// Reads a declaration text such as
//   "function IntToStr(i: Integer): String"
//   "procedure Inc(var i: Integer; incr: Integer = 1)"
//   "macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"
// into a new item with its parameter items (TzsParamItem). Defaults are
// numbers, quoted strings, "-" and a number, or a name whose item's value
// (in `script`, Null when none) is taken. Only the last name of a parameter
// group takes the group's default.
std::unique_ptr<TzsCustomVariable> zsReadDeclaration(const QString& text, const TzsScript* script);

// A source position: X = column, Y = line.
struct TzsSourcePoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TzsSourcePoint&) const = default;
};
// "line:column" → (column, line); empty text → (0, 0); EConvertError for a
// part that is not an integer.
TzsSourcePoint zsParseSourcePos(const QString& pos);

// A typed native argument, as native events and formatting routines pass them.
struct TzsConst {
  enum TKind {
    vtInteger,
    vtBoolean,
    vtChar,
    vtWideChar,
    vtExtended,
    vtCurrency,
    vtString,  // short string (at most 255 characters)
    vtAnsiString,
    vtWideString,
    vtUnicodeString,
    vtVariant,
    vtInt64,
    vtObject,
    vtPointer,
  };
  TKind Kind = vtInteger;
  qint64 Int = 0;             // vtInteger, vtBoolean, vtInt64, vtPointer; a character's code
  double Real = 0;            // vtExtended, vtCurrency
  QString Text;               // the string kinds
  Variant Value;              // vtVariant
  TObject* Object = nullptr;  // vtObject

  static TzsConst Of(TKind kind, qint64 value)
  {
    TzsConst c;
    c.Kind = kind;
    c.Int = value;
    return c;
  }
  static TzsConst Integer(qint32 v) { return Of(vtInteger, v); }
  static TzsConst Boolean(bool v) { return Of(vtBoolean, v ? 1 : 0); }
  static TzsConst WideChar(QChar c) { return Of(vtWideChar, c.unicode()); }
  static TzsConst ObjectRef(TObject* o);
};

// One argument as a Variant: integers and objects → Integer (an object as its
// handle), Boolean → Boolean, characters → one-character strings, extended
// and currency → Double, strings → string, a variant → a copy, Int64 →
// Int64, anything else → Null.
Variant zsConstToVariant(const TzsConst& arg);
// One argument per element of a one-dimensional variant array, by the
// element's kind: integers → vtInteger; single, double, currency and date →
// vtExtended; OLE and 8-bit strings → vtString (cut to 255 characters);
// Boolean → vtBoolean; Int64 → vtInt64; Unicode strings → vtUnicodeString;
// other kinds → vtInteger 0. The arguments own their values (no separate
// freeing step is needed).
std::vector<TzsConst> zsVariantArrayToConsts(const Variant& values);

// The code editor's tree of a script: children "Functions" (by category),
// "Classes" (with their members), "Types" (enumerations with their values),
// "Variables" and "Constants" of `Tree`, each entry an "item" child whose
// "text" attribute holds its declaration. With `FunctionsOnly` only the
// functions are listed.
void zsBuildContentsTree(const TzsScript* Script, TzsXMLItem* Tree, bool FunctionsOnly);
// One "item" per member of every class of the script that `AClass` is or
// derives from.
void zsBuildClassMembersTree(const TzsScript* Script, const TClassInfo* AClass, TzsXMLItem* Tree);

}  // namespace velmora
