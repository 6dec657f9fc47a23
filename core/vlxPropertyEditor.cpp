/*
 * Builds the rows of an object inspector: it turns the published properties of an object into
 * editors that show values as text and parse text back. TvlxPropertyList::SetComponent makes one
 * item per property, and vlxCreatePropertyEditor picks the editor from the registry or, failing
 * that, by the property's kind. Sets and non-component sub-objects get a nested list of their own.
 * For several selected objects, one list per object is built, cut down to the shared rows and
 * merged, so that an editor reads from its first component and writes to each of them.
 * vlxRegisterBasePropertyEditors fills the registry with the special editors and has to run before
 * lists are built for these to be used.
 */
#include "core/vlxPropertyEditor.h"

#include <algorithm>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "platform/base/CodePages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphics.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Menus.h"

namespace velmora {

namespace {

// Sub-objects hold sub-objects; a template never nests them deeper than this.
constexpr int MaxSubListDepth = 8;

// Counts the ancestors of List, so a top-level list is at depth 0 and its direct sub-list at 1.
// The parent must be set before the depth is asked for.
int ListDepth(const TvlxPropertyList* List)
{
  int depth = 0;
  for (const TvlxPropertyList* l = List->Parent(); l; l = l->Parent())
    ++depth;
  return depth;
}

// One row of a name table; the name is read as Latin-1 when it is shown or compared.
struct TIdent {
  const char* Name;
  int Value;
};

const TIdent Charsets[] = {
    {"ANSI_CHARSET", ANSI_CHARSET},
    {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", SYMBOL_CHARSET},
    {"MAC_CHARSET", MAC_CHARSET},
    {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
    {"HANGEUL_CHARSET", HANGEUL_CHARSET},
    {"JOHAB_CHARSET", JOHAB_CHARSET},
    {"GB2312_CHARSET", GB2312_CHARSET},
    {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
    {"GREEK_CHARSET", GREEK_CHARSET},
    {"TURKISH_CHARSET", TURKISH_CHARSET},
    {"HEBREW_CHARSET", HEBREW_CHARSET},
    {"ARABIC_CHARSET", ARABIC_CHARSET},
    {"BALTIC_CHARSET", BALTIC_CHARSET},
    {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
    {"THAI_CHARSET", THAI_CHARSET},
    {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
    {"OEM_CHARSET", OEM_CHARSET},
};

const TIdent Cursors[] = {
    {"crDefault", crDefault},
    {"crArrow", crArrow},
    {"crCross", crCross},
    {"crIBeam", crIBeam},
    {"crSizeNESW", crSizeNESW},
    {"crSizeNS", crSizeNS},
    {"crSizeNWSE", crSizeNWSE},
    {"crSizeWE", crSizeWE},
    {"crUpArrow", crUpArrow},
    {"crHourGlass", crHourGlass},
    {"crDrag", crDrag},
    {"crNoDrop", crNoDrop},
    {"crHSplit", crHSplit},
    {"crVSplit", crVSplit},
    {"crMultiDrag", crMultiDrag},
    {"crSQLWait", crSQLWait},
    {"crNo", crNo},
    {"crAppStart", crAppStart},
    {"crHelp", crHelp},
    {"crHandPoint", crHandPoint},
    {"crSizeAll", crSizeAll},
};

// The position in this array is the stored value: mrNone is 0, mrCancel is 2, mrYesToAll is 10.
// Reordering it would change what a picked name writes, and the editor's bounds of 10 have to
// follow its length.
const char* const ModalResults[] = {"mrNone", "mrOk", "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                    "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};

// Gives the first name with this value, or nothing, which lets the callers show the bare number
// instead.
template <size_t N>
std::optional<QString> IdentOf(const TIdent (&Table)[N], int Value)
{
  for (const TIdent& i : Table)
    if (i.Value == Value) return QString::fromLatin1(i.Name);
  return std::nullopt;
}

// The reverse lookup, ignoring case. Nothing found means the text may still be a number, and the
// callers then parse it as an integer.
template <size_t N>
std::optional<int> ValueOf(const TIdent (&Table)[N], const QString& Name)
{
  for (const TIdent& i : Table)
    if (Name.compare(QLatin1String(i.Name), Qt::CaseInsensitive) == 0) return i.Value;
  return std::nullopt;
}

// The text the shortcut list starts with and 0 shows as.
QString NoShortCutText()
{
  return QStringLiteral("(None)");
}

// The 108 shortcuts the drop-down offers.
std::vector<TShortCut> OfferedShortCuts()
{
  // 26 Ctrl+letter and 26 Ctrl+Alt+letter entries, 12 function keys under 4 modifier sets (48),
  // and 8 editing keys add up to 108. The capital letters serve as key codes directly.
  std::vector<TShortCut> result;
  for (int k = 'A'; k <= 'Z'; ++k)
    result.push_back(scCtrl | k);
  for (int k = 'A'; k <= 'Z'; ++k)
    result.push_back(scCtrl | scAlt | k);
  for (TShortCut modifiers : {0, scCtrl, scShift, scCtrl | scShift})
    for (int k = VK_F1; k < VK_F1 + 12; ++k)
      result.push_back(modifiers | k);
  for (TShortCut s : {VK_INSERT, scShift | VK_INSERT, scCtrl | VK_INSERT, VK_DELETE, scShift | VK_DELETE,
                      scCtrl | VK_DELETE, scAlt | VK_BACK, scShift | scAlt | VK_BACK})
    result.push_back(s);
  return result;
}

}  // namespace

// ---- TvlxPropertyEditor

TvlxPropertyEditor::TvlxPropertyEditor()
    : FCompList(std::make_unique<TList>()),
      FPropList(std::make_unique<TList>()),
      FValues(std::make_unique<TStringList>())
{
}

TvlxPropertyEditor::~TvlxPropertyEditor() = default;

// The two lists run in parallel: entry i of FPropList describes the property on entry i of
// FCompList. They must grow together, because the write methods index both with one counter.
void TvlxPropertyEditor::AddComponent(TPersistent* Component, const TPropInfo* PropInfo)
{
  FCompList->Add(Component);
  // The list takes no const pointers, so the const is cast away here; PropInfoAt puts it back on
  // the way out.
  FPropList->Add(const_cast<TPropInfo*>(PropInfo));
}

TPersistent* TvlxPropertyEditor::ComponentAt(int Index) const
{
  return static_cast<TPersistent*>(FCompList->Items(Index));
}

const TPropInfo* TvlxPropertyEditor::PropInfoAt(int Index) const
{
  return static_cast<const TPropInfo*>(FPropList->Items(Index));
}

// The first component stands for the whole selection when a value is read. Null until AddComponent
// has been called.
TPersistent* TvlxPropertyEditor::Component() const
{
  return FCompList->Count() > 0 ? ComponentAt(0) : nullptr;
}

TvlxComponent* TvlxPropertyEditor::vlComponent() const
{
  return dynamic_cast<TvlxComponent*>(Component());
}

// The descriptor that belongs to Component(). Null until AddComponent has been called, while
// GetName and the editors below use it unchecked, so an editor needs a component before it is
// asked for anything.
const TPropInfo* TvlxPropertyEditor::PropInfo() const
{
  return FPropList->Count() > 0 ? PropInfoAt(0) : nullptr;
}

// Does not return. Callers rely on the throw to skip the write that follows their check.
void TvlxPropertyEditor::InvalidProperty()
{
  throw EPropertyError(vlxGlobalResources().Get(QStringLiteral("prInvProp")));
}

// Default edit action: steps to the next value in the list and wraps round. With three values,
// index 2 goes to 0, and a current value that isn't listed (-1) also goes to 0. Returns false when
// the editor offers no values.
bool TvlxPropertyEditor::Edit()
{
  GetValues();
  const int count = FValues->Count();
  if (count == 0) return false;
  int i = FValues->IndexOf(GetValue());
  i = (i < 0 || i == count - 1) ? 0 : i + 1;
  SetValue(FValues->Strings(i));
  return true;
}

// Without paMultiSelect a row disappears as soon as several objects are selected, since Trim drops
// it.
TvlxPropertyAttributes TvlxPropertyEditor::GetAttributes()
{
  return {paMultiSelect};
}

QString TvlxPropertyEditor::GetName()
{
  return PropInfo()->Name();
}

int TvlxPropertyEditor::GetExtraLBSize()
{
  return FItemHeight + 2;
}

QString TvlxPropertyEditor::GetValue()
{
  return QStringLiteral("(Unknown)");
}

// Overrides call this first and then add their values: it empties the list of the previous call
// and sets the sort mode from the editor's own attributes.
void TvlxPropertyEditor::GetValues()
{
  FValues->Clear();
  FValues->SetSorted(GetAttributes().Contains(paSortList));
}

void TvlxPropertyEditor::SetValue(const QString& Value)
{
  (void)Value;
}

// Fills the background first, so an override that paints a swatch has to call this before drawing.
// The text starts FItemHeight + 4 from the left, leaving a roughly square space in front of it. An
// index outside the list leaves just the background.
void TvlxPropertyEditor::OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected)
{
  (void)Selected;
  Canvas->FillRect(ARect);
  if (Index >= 0 && Index < FValues->Count())
    Canvas->TextOut(ARect.Left + FItemHeight + 4, ARect.Top + 1, FValues->Strings(Index));
  Canvas->Pen()->SetColor(clGray);
}

void TvlxPropertyEditor::OnDrawItem(TCanvas* Canvas, const TRect& ARect)
{
  Canvas->TextOut(ARect.Left + FItemHeight - 2, ARect.Top, GetValue());
  Canvas->Pen()->SetColor(clGray);
}

// Reads the first component only; with several selected, its value is the one shown for all.
qint64 TvlxPropertyEditor::ReadOrdValue() const
{
  return GetOrdProp(Component(), PropInfo());
}

double TvlxPropertyEditor::ReadFloatValue() const
{
  return GetFloatProp(Component(), PropInfo());
}

QString TvlxPropertyEditor::ReadStrValue() const
{
  return GetStrProp(Component(), PropInfo());
}

TObject* TvlxPropertyEditor::ReadObjectValue() const
{
  return GetObjectProp(Component(), PropInfo());
}

// Writes to each component through that component's own descriptor, because the selected objects
// may be of different classes. Components whose property is read-only are passed over silently.
// The float, string and object versions work the same way.
void TvlxPropertyEditor::WriteOrdValue(qint64 Value)
{
  for (int i = 0; i < FCompList->Count(); ++i)
    if (PropInfoAt(i)->IsWritable()) SetOrdProp(ComponentAt(i), PropInfoAt(i), Value);
}

void TvlxPropertyEditor::WriteFloatValue(double Value)
{
  for (int i = 0; i < FCompList->Count(); ++i)
    if (PropInfoAt(i)->IsWritable()) SetFloatProp(ComponentAt(i), PropInfoAt(i), Value);
}

void TvlxPropertyEditor::WriteStrValue(const QString& Value)
{
  for (int i = 0; i < FCompList->Count(); ++i)
    if (PropInfoAt(i)->IsWritable()) SetStrProp(ComponentAt(i), PropInfoAt(i), Value);
}

void TvlxPropertyEditor::WriteObjectValue(TObject* Value)
{
  for (int i = 0; i < FCompList->Count(); ++i)
    if (PropInfoAt(i)->IsWritable()) SetObjectProp(ComponentAt(i), PropInfoAt(i), Value);
}

// ---- the basic kinds

QString TvlxIntegerProperty::GetValue()
{
  return QString::number(ReadOrdValue());
}

void TvlxIntegerProperty::SetValue(const QString& Value)
{
  WriteOrdValue(StrToInt(Value));
}

QString TvlxFloatProperty::GetValue()
{
  return FloatToStr(ReadFloatValue());
}

// Accepts both comma and point as the decimal mark, whatever the locale: with a comma locale,
// "1.5" and "1,5" both reach StrToFloat as "1,5". Grouping marks therefore can't be used, as they
// would turn into decimal marks too.
void TvlxFloatProperty::SetValue(const QString& Value)
{
  QString text = Value;
  const QChar separator = FormatSettings().DecimalSeparator;
  text.replace(QLatin1Char(','), separator).replace(QLatin1Char('.'), separator);
  WriteFloatValue(StrToFloat(text.trimmed()));
}

QString TvlxCharProperty::GetValue()
{
  const qint64 code = ReadOrdValue();
  // Codes up to 32 and above 255 are written as a number, so a space shows as "#32" and stays
  // visible in the row.
  if (code >= 33 && code <= 255) return QString(QChar(char16_t(code)));
  return QStringLiteral("#%1").arg(code);
}

// A single character stands for itself, so "5" stores 53 and a lone "#" stores 35. Longer text
// must be "#" and a number from 0 to 65535: "#65" stores 65. Empty text stores 0.
void TvlxCharProperty::SetValue(const QString& Value)
{
  qint64 code = 0;
  if (Value.size() == 1) {
    code = Value.at(0).unicode();
  } else if (!Value.isEmpty()) {
    int number = 0;
    if (!Value.startsWith(QLatin1Char('#')) || !TryStrToInt(Value.mid(1, 255), number) || number < 0 ||
        number > 0xFFFF)
      InvalidProperty();
    code = number;
  }
  WriteOrdValue(code);
}

QString TvlxStringProperty::GetValue()
{
  return ReadStrValue();
}

void TvlxStringProperty::SetValue(const QString& Value)
{
  WriteStrValue(Value);
}

TvlxPropertyAttributes TvlxEnumProperty::GetAttributes()
{
  return {paValueList, paSortList, paMultiSelect};
}

QString TvlxEnumProperty::GetValue()
{
  return GetEnumName(PropInfo()->PropType(), int(ReadOrdValue()));
}

// Lists each ordinal from the type's minimum to its maximum; paSortList then orders them by name
// rather than by ordinal.
void TvlxEnumProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  const TTypeInfo* type = PropInfo()->PropType();
  for (int i = type->MinValue(); i <= type->MaxValue(); ++i)
    AddValue(GetEnumName(type, i));
}

// A negative ordinal means the name doesn't belong to the enumeration, and is refused before
// anything is written.
void TvlxEnumProperty::SetValue(const QString& Value)
{
  const int ordinal = GetEnumValue(PropInfo()->PropType(), Value);
  if (ordinal < 0) InvalidProperty();
  WriteOrdValue(ordinal);
}

// The set as a whole is read-only text; it is changed through its sub-rows, one per element.
TvlxPropertyAttributes TvlxSetProperty::GetAttributes()
{
  return {paMultiSelect, paSubProperties, paReadOnly};
}

QString TvlxSetProperty::GetValue()
{
  return SetToString(PropInfo()->PropType(), quint32(ReadOrdValue()));
}

TvlxPropertyAttributes TvlxSetElementProperty::GetAttributes()
{
  return {paValueList, paSortList, paMultiSelect};
}

// The descriptor here is that of the whole set, so the row takes its name from the element
// instead. Merge depends on this: the elements of one set share kind and property name, and only
// GetName tells them apart.
QString TvlxSetElementProperty::GetName()
{
  return GetEnumName(PropInfo()->PropType()->CompType(), FElement);
}

QString TvlxSetElementProperty::GetValue()
{
  // The mask has 32 bits, and shifting a 32-bit value by 32 or more is undefined, hence the test
  // before the shift.
  const bool present = FElement < 32 && ((quint32(ReadOrdValue()) >> FElement) & 1u);
  return present ? QStringLiteral("True") : QStringLiteral("False");
}

void TvlxSetElementProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  AddValue(QStringLiteral("False"));
  AddValue(QStringLiteral("True"));
}

// Changes one bit and writes the whole mask back. With a mask of 5 (elements 0 and 2), True on
// element 1 gives 5 | 2 = 7, and False on element 0 gives 5 & ~1 = 4. Text other than True or
// False, in any case, is refused.
void TvlxSetElementProperty::SetValue(const QString& Value)
{
  quint32 bits = quint32(ReadOrdValue());
  const quint32 bit = FElement < 32 ? 1u << FElement : 0;
  if (Value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    bits |= bit;
  else if (Value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    bits &= ~bit;
  else
    InvalidProperty();
  WriteOrdValue(bits);
}

TvlxPropertyAttributes TvlxClassProperty::GetAttributes()
{
  return {paMultiSelect, paSubProperties, paReadOnly};
}

// Shows the declared class in brackets, such as "(TFont)", not the class of the object held at the
// moment.
QString TvlxClassProperty::GetValue()
{
  const TClass type = PropInfo()->PropType()->ClassType();
  return QStringLiteral("(%1)").arg(type ? type->ClassName() : PropInfo()->TypeName());
}

TvlxPropertyAttributes TvlxComponentProperty::GetAttributes()
{
  return {paValueList, paSortList, paMultiSelect};
}

// An unset reference shows as empty text, which SetValue takes back as null.
QString TvlxComponentProperty::GetValue()
{
  auto* value = dynamic_cast<TComponent*>(ReadObjectValue());
  return value ? value->Name() : QString();
}

// Offers the objects on the same page for a report component, or those below the component itself
// otherwise. The component is left out, so it isn't offered as a reference to itself, and so are
// objects of a class the property can't hold.
void TvlxComponentProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  TvlxComponent* c = vlComponent();
  if (!c) return;
  TvlxComponent* root = dynamic_cast<TvlxReportComponent*>(c) ? c->Page() : c;
  if (!root) return;
  const TClass wanted = PropInfo()->PropType()->ClassType();
  // The loop walks its own copy of the object list.
  for (TvlxComponent* obj : std::vector<TvlxComponent*>(root->AllObjects()))
    if (obj != c && (!wanted || obj->InheritsFrom(wanted))) AddValue(obj->Name());
}

// Looks the name up in the whole report when there is one, so a typed name may lie on another page
// than the ones GetValues lists. An unknown name or an object of the wrong class is refused before
// any component is changed.
void TvlxComponentProperty::SetValue(const QString& Value)
{
  if (Value.isEmpty()) {
    WriteObjectValue(nullptr);
    return;
  }
  TvlxComponent* c = vlComponent();
  TvlxComponent* root = c && c->Report() ? c->Report() : c;
  TvlxComponent* found = root ? root->FindObject(Value) : nullptr;
  const TClass wanted = PropInfo()->PropType()->ClassType();
  if (!found || (wanted && !found->InheritsFrom(wanted))) InvalidProperty();
  WriteObjectValue(found);
}

// Replaces the default stepping through values with the colour dialog, which starts at the first
// component's colour. Cancelling writes nothing and returns false.
bool TvlxColorProperty::Edit()
{
  TColorDialog dialog(nullptr);
  dialog.SetColor(TColor(ReadOrdValue()));
  const bool result = dialog.Execute();
  if (result) WriteOrdValue(dialog.Color());
  return result;
}

// No paSortList: the colour names stay in the order of ColorIdents.
TvlxPropertyAttributes TvlxColorProperty::GetAttributes()
{
  return {paValueList, paMultiSelect, paOwnerDraw};
}

QString TvlxColorProperty::GetValue()
{
  return ColorToString(TColor(ReadOrdValue()));
}

void TvlxColorProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  for (const TColorIdent& ident : ColorIdents())
    AddValue(QString::fromLatin1(ident.Name));
}

// Tries a colour name first and takes anything else as a number.
void TvlxColorProperty::SetValue(const QString& Value)
{
  if (const std::optional<TColor> color = IdentToColor(Value))
    WriteOrdValue(*color);
  else
    TvlxIntegerProperty::SetValue(Value);
}

// The base call comes first because its FillRect would wipe out the swatch. The swatch is a square
// of h - 4: a row 16 high gets 12 by 12. A name that gives no colour is drawn white.
void TvlxColorProperty::OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected)
{
  TvlxPropertyEditor::OnDrawLBItem(Canvas, Index, ARect, Selected);
  const int h = ARect.Bottom - ARect.Top;
  const std::optional<TColor> color =
      Index >= 0 && Index < Values()->Count() ? IdentToColor(Values()->Strings(Index)) : std::nullopt;
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Brush()->SetColor(color.value_or(clWhite));
  Canvas->Rectangle(ARect.Left + 2, ARect.Top + 2, ARect.Left + h - 2, ARect.Bottom - 2);
}

void TvlxColorProperty::OnDrawItem(TCanvas* Canvas, const TRect& ARect)
{
  TvlxPropertyEditor::OnDrawItem(Canvas, ARect);
  const int h = ARect.Bottom - ARect.Top;
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Brush()->SetColor(TColor(ReadOrdValue()));
  // Square again: a row 16 high gives a width of 16 - 5 = 11 and a height of 16 - 1 - 4 = 11.
  Canvas->Rectangle(ARect.Left, ARect.Top + 1, ARect.Left + h - 5, ARect.Bottom - 4);
}

// The dialog starts with the first component's font. On OK the choice is copied with Assign into
// the font object each component already has, rather than written as an object reference, so the
// components don't end up sharing one font. A component without a font is skipped.
bool TvlxFontProperty::Edit()
{
  TFontDialog dialog(nullptr);
  if (auto* font = dynamic_cast<TFont*>(ReadObjectValue())) dialog.SetFont(font);
  dialog.SetDevice(fdBoth);
  dialog.SetOptions(dialog.Options() + TFontDialogOptions{fdForceFontExist});
  const bool result = dialog.Execute();
  if (result)
    for (int i = 0; i < CompList()->Count(); ++i)
      if (auto* font = dynamic_cast<TFont*>(GetObjectProp(ComponentAt(i), PropInfoAt(i))))
        font->Assign(dialog.Font());
  return result;
}

TvlxPropertyAttributes TvlxFontProperty::GetAttributes()
{
  return {paDialog, paMultiSelect, paSubProperties, paReadOnly};
}

TvlxPropertyAttributes TvlxFontNameProperty::GetAttributes()
{
  return {paValueList, paSortList, paMultiSelect};
}

void TvlxFontNameProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  TStrings* fonts = Screen()->Fonts();
  for (int i = 0; i < fonts->Count(); ++i)
    AddValue(fonts->Strings(i));
}

TvlxPropertyAttributes TvlxFontCharsetProperty::GetAttributes()
{
  return {paValueList, paSortList, paMultiSelect};
}

// A charset missing from the table shows as its number, which SetValue can read back.
QString TvlxFontCharsetProperty::GetValue()
{
  const int value = int(ReadOrdValue());
  return IdentOf(Charsets, value).value_or(QString::number(value));
}

void TvlxFontCharsetProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  for (const TIdent& i : Charsets)
    AddValue(QString::fromLatin1(i.Name));
}

void TvlxFontCharsetProperty::SetValue(const QString& Value)
{
  if (const std::optional<int> value = ValueOf(Charsets, Value))
    WriteOrdValue(*value);
  else
    TvlxIntegerProperty::SetValue(Value);
}

// Left unsorted so that the names appear in the order of their values.
TvlxPropertyAttributes TvlxModalResultProperty::GetAttributes()
{
  return {paValueList, paMultiSelect};
}

QString TvlxModalResultProperty::GetValue()
{
  const qint64 value = ReadOrdValue();
  if (value >= 0 && value <= 10) return QString::fromLatin1(ModalResults[value]);
  return QString::number(value);
}

void TvlxModalResultProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  for (const char* name : ModalResults)
    AddValue(QString::fromLatin1(name));
}

// Empty text becomes "0", which matches no name and so goes through the integer parser to store 0.
// Other numbers take the same path, which keeps results above 10 editable.
void TvlxModalResultProperty::SetValue(const QString& Value)
{
  const QString text = Value.isEmpty() ? QStringLiteral("0") : Value;
  for (int i = 0; i <= 10; ++i)
    if (text.compare(QLatin1String(ModalResults[i]), Qt::CaseInsensitive) == 0) {
      WriteOrdValue(i);
      return;
    }
  TvlxIntegerProperty::SetValue(text);
}

TvlxPropertyAttributes TvlxShortCutProperty::GetAttributes()
{
  return {paValueList, paMultiSelect};
}

QString TvlxShortCutProperty::GetValue()
{
  const TShortCut value = TShortCut(ReadOrdValue());
  return value == 0 ? NoShortCutText() : ShortCutToText(value);
}

void TvlxShortCutProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  AddValue(NoShortCutText());
  for (TShortCut s : OfferedShortCuts())
    AddValue(ShortCutToText(s));
}

// Empty text and "(None)" both clear the shortcut, mirroring GetValue, which shows 0 as "(None)".
void TvlxShortCutProperty::SetValue(const QString& Value)
{
  if (Value.isEmpty() || Value.compare(NoShortCutText(), Qt::CaseInsensitive) == 0)
    WriteOrdValue(0);
  else
    WriteOrdValue(TextToShortCut(Value));
}

TvlxPropertyAttributes TvlxCursorProperty::GetAttributes()
{
  return {paValueList, paSortList, paMultiSelect};
}

// Cursors outside the table show as plain numbers, and SetValue accepts these as well as the
// names.
QString TvlxCursorProperty::GetValue()
{
  const int value = int(ReadOrdValue());
  return IdentOf(Cursors, value).value_or(QString::number(value));
}

void TvlxCursorProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  for (const TIdent& i : Cursors)
    AddValue(QString::fromLatin1(i.Name));
}

void TvlxCursorProperty::SetValue(const QString& Value)
{
  if (const std::optional<int> value = ValueOf(Cursors, Value))
    WriteOrdValue(*value);
  else
    TvlxIntegerProperty::SetValue(Value);
}

// 0 stands for "not set" and shows as empty text; SetValue turns empty text back into 0. The date
// and time editors below follow the same convention and differ only in the conversion.
QString TvlxDateTimeProperty::GetValue()
{
  const double value = ReadFloatValue();
  return value == 0 ? QString() : DateTimeToStr(value);
}

void TvlxDateTimeProperty::SetValue(const QString& Value)
{
  WriteFloatValue(Value.isEmpty() ? 0 : StrToDateTime(Value));
}

QString TvlxDateProperty::GetValue()
{
  const double value = ReadFloatValue();
  return value == 0 ? QString() : DateToStr(value);
}

void TvlxDateProperty::SetValue(const QString& Value)
{
  WriteFloatValue(Value.isEmpty() ? 0 : StrToDate(Value));
}

QString TvlxTimeProperty::GetValue()
{
  const double value = ReadFloatValue();
  return value == 0 ? QString() : TimeToStr(value);
}

void TvlxTimeProperty::SetValue(const QString& Value)
{
  WriteFloatValue(Value.isEmpty() ? 0 : StrToTime(Value));
}

// ---- the property list

TvlxPropertyItem::~TvlxPropertyItem()
{
  FreeAndNil(FEditor);
  FreeAndNil(FSubProperty);
}

TvlxPropertyList::TvlxPropertyList(TvlxCustomDesigner* Designer)
    : TCollection(TvlxPropertyItem::StaticClass()), FDesigner(Designer)
{
}

// Searches this level only, not the nested lists. Returns null when no row has the name.
TvlxPropertyItem* TvlxPropertyList::Find(const QString& PropertyName) const
{
  for (int i = 0; i < Count(); ++i)
    if (TvlxPropertyEditor* e = Items(i)->Editor(); e && e->PropInfo()->Name() == PropertyName)
      return Items(i);
  return nullptr;
}

// Rebuilds the list from scratch: the old rows go first, even when Value is null. FComponent must
// be set before the loop, because FillSetElements reads it. The editors keep bare pointers to the
// object and its descriptors, so both have to outlive the rows.
void TvlxPropertyList::SetComponent(TPersistent* Value)
{
  Clear();
  FComponent = Value;
  if (!Value) return;
  std::vector<const TPropInfo*> props;
  for (const auto& p : GetPropList(Value))
    if (p->Kind() != tkUnknown) props.push_back(p.get());
  // The stable sort keeps properties with equal keys in the order GetPropList gave them.
  std::stable_sort(props.begin(), props.end(), [](const TPropInfo* a, const TPropInfo* b) {
    return NameKey(a->Name()) < NameKey(b->Name());
  });
  for (const TPropInfo* prop : props) {
    auto* item = static_cast<TvlxPropertyItem*>(Add());
    TClass defaultClass = nullptr;
    switch (prop->Kind()) {
      case tkInteger:
        defaultClass = TvlxIntegerProperty::StaticClass();
        break;
      case tkChar:
      case tkWChar:
        defaultClass = TvlxCharProperty::StaticClass();
        break;
      case tkEnumeration:
        defaultClass = TvlxEnumProperty::StaticClass();
        break;
      case tkFloat:
        defaultClass = TvlxFloatProperty::StaticClass();
        break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        defaultClass = TvlxStringProperty::StaticClass();
        break;
      case tkSet:
        defaultClass = TvlxSetProperty::StaticClass();
        break;
      case tkClass:
        // References to components get a drop-down of names, other persistent objects an
        // expandable row. A class that is neither has no default, so it gets a row only if the
        // registry has an editor for it.
        if (const TClass type = prop->PropType()->ClassType()) {
          if (type->InheritsFrom(TComponent::StaticClass()))
            defaultClass = TvlxComponentProperty::StaticClass();
          else if (type->InheritsFrom(TPersistent::StaticClass()))
            defaultClass = TvlxClassProperty::StaticClass();
        }
        break;
      default:
        break;
    }
    item->SetEditor(vlxCreatePropertyEditor(defaultClass, Value, prop, this));
    if (item->Editor() && prop->Kind() == tkSet) FillSetElements(item, prop);
    // Components are not expanded, as the property refers to another object with rows of its own.
    // Lists at depths 0 to 7 may open a sub-list, so the deepest possible one is at depth 8; the
    // limit also stops objects that refer back to each other.
    const TClass type = prop->Kind() == tkClass ? prop->PropType()->ClassType() : nullptr;
    if (item->Editor() && type && type->InheritsFrom(TPersistent::StaticClass()) &&
        !type->InheritsFrom(TComponent::StaticClass()) && ListDepth(this) < MaxSubListDepth) {
      auto* sub = new TvlxPropertyList(FDesigner);
      // Set before SetComponent, which measures its depth through the parent chain while it builds
      // further levels.
      sub->SetParent(this);
      sub->SetComponent(dynamic_cast<TPersistent*>(GetObjectProp(Value, prop)));
      // A null sub-object or one without usable properties leaves the list empty; it is dropped so
      // that the row doesn't appear expandable.
      if (sub->Count() == 0)
        sub->Free();
      else
        item->SetSubProperty(sub);
    }
    // No row may remain without an editor: Trim and Merge use Editor() unchecked.
    if (!item->Editor()) item->Free();
  }
}

// Gives a set row one sub-row per element. Each sub-editor works on the set property itself, with
// the same component and descriptor, and FElement alone says which bit it handles.
void TvlxPropertyList::FillSetElements(TvlxPropertyItem* Item, const TPropInfo* Prop)
{
  const TTypeInfo* element = Prop->PropType()->CompType();
  if (!element) return;
  auto* sub = new TvlxPropertyList(FDesigner);
  sub->SetParent(this);
  for (int i = element->MinValue(); i <= element->MaxValue(); ++i) {
    auto* subItem = static_cast<TvlxPropertyItem*>(sub->Add());
    subItem->SetEditor(vlxCreatePropertyEditor(TvlxSetElementProperty::StaticClass(), FComponent, Prop, sub));
    // The registry may supply another class for this type, so the cast is checked before the
    // element is stored.
    if (auto* e = dynamic_cast<TvlxSetElementProperty*>(subItem->Editor())) e->FElement = i;
    if (!subItem->Editor()) subItem->Free();
  }
  Item->SetSubProperty(sub);
}

// A registry entry for the type, component and property name wins over DefaultClass. Returns null
// when there is no editor to be had, and the caller then drops the row. The result belongs to the
// caller, who hands it to an item.
TvlxPropertyEditor* vlxCreatePropertyEditor(TClass DefaultClass, TPersistent* Component,
                                            const TPropInfo* PropInfo, TvlxPropertyList* List)
{
  TvlxPropertyEditorCollection* registry = vlxPropertyEditorRegistry();
  const int index = registry->GetPropertyEditor(PropInfo->PropType(), Component, PropInfo->Name());
  const TClass editorClass = index < 0 ? DefaultClass : registry->GetItem(index)->EditorClass;
  if (!editorClass) return nullptr;
  auto* editor = dynamic_cast<TvlxPropertyEditor*>(editorClass->Create(nullptr));
  if (!editor) return nullptr;
  editor->SetDesigner(List ? List->Designer() : nullptr);
  editor->AddComponent(Component, PropInfo);
  return editor;
}

namespace {

// Compares descriptors by kind and name, not by address, since different classes describe the same
// property separately.
bool SameProperty(const TvlxPropertyEditor* A, const TvlxPropertyEditor* B)
{
  return A->PropInfo()->Kind() == B->PropInfo()->Kind() && A->PropInfo()->Name() == B->PropInfo()->Name();
}

// Leaves in List the items whose editors allow several components and that
// Other has too.
void Trim(TvlxPropertyList* List, const TvlxPropertyList* Other)
{
  // Runs backwards because Delete moves the later items down.
  for (int i = List->Count() - 1; i >= 0; --i) {
    TvlxPropertyEditor* editor = List->Items(i)->Editor();
    bool keep = editor->GetAttributes().Contains(paMultiSelect);
    if (keep) {
      keep = false;
      for (int j = 0; j < Other->Count() && !keep; ++j)
        keep = SameProperty(editor, Other->Items(j)->Editor());
    }
    if (!keep) List->Delete(i);
  }
}

// Adds the other list's components to the first list's editors, item by
// item; sub-rows pair by their names, so sub-objects of different classes
// under one property name only share what both have.
void Merge(TvlxPropertyList* First, const TvlxPropertyList* Other)
{
  for (int i = 0; i < First->Count(); ++i) {
    TvlxPropertyItem* item = First->Items(i);
    const TvlxPropertyItem* match = nullptr;
    for (int j = 0; j < Other->Count() && !match; ++j)
      if (Other->Items(j)->Editor()->GetName() == item->Editor()->GetName() &&
          SameProperty(item->Editor(), Other->Items(j)->Editor()))
        match = Other->Items(j);
    if (!match) continue;
    // The other list was built for a single object, so its editor's first component is the only
    // one. Inside a nested list this is the sub-object, such as the font, not the selected
    // component.
    item->Editor()->AddComponent(match->Editor()->Component(), match->Editor()->PropInfo());
    if (item->SubProperty() && match->SubProperty()) Merge(item->SubProperty(), match->SubProperty());
  }
}

}  // namespace

// Returns null for an empty selection; otherwise the caller owns the list. The entries of
// Components must have been stored as TPersistent pointers, since they are cast back without a
// check. A single object goes through neither trimming nor merging and keeps its rows without
// paMultiSelect.
TvlxPropertyList* vlxBuildCommonPropertyList(TList* Components, TvlxCustomDesigner* Designer)
{
  if (!Components || Components->Count() == 0) return nullptr;
  std::vector<std::unique_ptr<TvlxPropertyList>> lists;
  for (int i = 0; i < Components->Count(); ++i) {
    lists.push_back(std::make_unique<TvlxPropertyList>(Designer));
    lists.back()->SetComponent(static_cast<TPersistent*>(Components->Items(i)));
  }
  TvlxPropertyList* first = lists.front().get();
  // The first list is cut against all the others before any merging. With rows {A, B, C}, {A, B}
  // and {B, C}, only B is left, and it then receives a component from each list.
  for (size_t i = 1; i < lists.size(); ++i)
    Trim(first, lists[i].get());
  for (size_t i = 1; i < lists.size(); ++i) {
    Trim(lists[i].get(), first);
    Merge(first, lists[i].get());
    // The merged editors hold pointers to components and descriptors, not to this list, so it can
    // go at once.
    lists[i].reset();
  }
  return lists.front().release();
}

// Can be called repeatedly: the presence of TvlxNameProperty shows that the whole group has been
// registered. That entry must therefore stay part of the group, or each call would add the others
// again.
void vlxRegisterBasePropertyEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  for (int i = 0; i < r->Count(); ++i)
    if (r->GetItem(i)->EditorClass == TvlxNameProperty::StaticClass()) return;
  r->Register(TypeInfo_TComponentName(), nullptr, QStringLiteral("Name"), TvlxNameProperty::StaticClass());
  r->Register(TypeInfo_TColor(), nullptr, QString(), TvlxColorProperty::StaticClass());
  r->Register(TFont::StaticClass()->TypeInfo(), nullptr, QString(), TvlxFontProperty::StaticClass());
  // Plain strings and integers occur in many places, so these two entries also name the class and
  // the property they are meant for.
  r->Register(TypeInfo_String(), TFont::StaticClass(), QStringLiteral("Name"),
              TvlxFontNameProperty::StaticClass());
  r->Register(TypeInfo_Integer(), TFont::StaticClass(), QStringLiteral("Charset"),
              TvlxFontCharsetProperty::StaticClass());
  r->Register(TypeInfo_TModalResult(), nullptr, QString(), TvlxModalResultProperty::StaticClass());
  r->Register(TypeInfo_TShortCut(), nullptr, QString(), TvlxShortCutProperty::StaticClass());
  r->Register(TypeInfo_TCursor(), nullptr, QString(), TvlxCursorProperty::StaticClass());
  r->Register(TypeInfo_TDateTime(), nullptr, QString(), TvlxDateTimeProperty::StaticClass());
  r->Register(TypeInfo_TDate(), nullptr, QString(), TvlxDateProperty::StaticClass());
  r->Register(TypeInfo_TTime(), nullptr, QString(), TvlxTimeProperty::StaticClass());
}

}  // namespace velmora
