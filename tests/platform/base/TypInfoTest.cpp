// The published-property registry, shown on a small hierarchy in the way the
// report classes declare theirs.
#include <gtest/gtest.h>

#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"

using namespace velmora;

namespace {

// Position gives the ordinal, so tsSolid is 0 and tsDot is 2. For the flags below it gives the
// bit: tfBold 1, tfItalic 2, tfUnderline 4, tfStrikeOut 8. The numbers in the tests rest on this
// order.
VELMORA_ENUM(TTstStyle, tsSolid, tsDash, tsDot)
VELMORA_ENUM(TTstFontStyle, tfBold, tfItalic, tfUnderline, tfStrikeOut)
VELMORA_SET(TTstFontStyles, TTstFontStyle)
VELMORA_TYPE(TTstColor, qint32)
VELMORA_TYPE(TvlxTstNotifyEvent, QString)

class TTstFont : public TPersistent {
  VELMORA_CLASS(TTstFont, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name);
    VELMORA_PROP(Size).Default(10);
    // Type() attaches the alias's own type info, so this property and the line's Color report the
    // same TTstColor type and not a plain integer.
    VELMORA_PROP(Color).Type(TypeInfo_TTstColor()).Default(0);
    VELMORA_PROP(Style).Default(TTstFontStyles());
  }

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  TTstColor Color() const { return FColor; }
  void SetColor(TTstColor Value) { FColor = Value; }
  TTstFontStyles Style() const { return FStyle; }
  void SetStyle(TTstFontStyles Value) { FStyle = Value; }

  // Copies the values only from another TTstFont. The cast also yields null for a null Source, so
  // that case goes to the base class together with foreign types.
  void Assign(TPersistent* Source) override
  {
    auto* font = dynamic_cast<TTstFont*>(Source);
    if (!font) return inherited::Assign(Source);
    FName = font->FName;
    FSize = font->FSize;
    FColor = font->FColor;
    FStyle = font->FStyle;
  }

 private:
  QString FName = QStringLiteral("Arial");
  // Equal to the published default of 10, so a new font reports Size as being at its default.
  // Change both together.
  int FSize = 10;
  TTstColor FColor = 0;
  TTstFontStyles FStyle;
};

class TTstLine : public TPersistent {
  VELMORA_CLASS(TTstLine, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Color).Type(TypeInfo_TTstColor()).Default(0);
    VELMORA_PROP(Style).Default(tsSolid);
    // Has no Default(), because a default is refused for a floating-point property, as the last
    // test shows.
    VELMORA_PROP(Width);
  }

  TTstColor Color() const { return FColor; }
  void SetColor(TTstColor Value) { FColor = Value; }
  TTstStyle Style() const { return FStyle; }
  void SetStyle(TTstStyle Value) { FStyle = Value; }
  double Width() const { return FWidth; }
  void SetWidth(double Value) { FWidth = Value; }

 private:
  TTstColor FColor = 0;
  TTstStyle FStyle = tsSolid;
  double FWidth = 1;
};

class TTstFrame : public TPersistent {
  VELMORA_CLASS(TTstFrame, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Style).Default(tsSolid);
    VELMORA_PROP(LeftLine);
  }

  TTstStyle Style() const { return FStyle; }
  void SetStyle(TTstStyle Value) { FStyle = Value; }
  TTstLine* LeftLine() const { return FLeftLine.get(); }
  void SetLeftLine(TTstLine* Value) { FLeftLine->Assign(Value); }

 private:
  TTstStyle FStyle = tsSolid;
  // Owned by the frame for its whole life. LeftLine() lends the pointer, which lets a path such as
  // Frame.LeftLine.Width change the line in place.
  std::unique_ptr<TTstLine, TObjectFree> FLeftLine{new TTstLine};
};

class TTstView : public TComponent {
  VELMORA_CLASS(TTstView, TComponent)

 public:
  explicit TTstView(TComponent* AOwner) : TComponent(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Left);
    VELMORA_PROP(Visible).Default(true);
    VELMORA_PROP(Count64);
    VELMORA_PROP(Letter);
    VELMORA_PROP(Caption);
    VELMORA_PROP(Value);
    // The kind stays tkFloat, but the type info marks the number as a date, so reading it as a
    // Variant gives varDate instead of varDouble.
    VELMORA_PROP(Created).Type(TypeInfo_TDateTime());
    VELMORA_PROP(Font).Stored(&TTstView::IsFontStored);
    VELMORA_PROP(ParentFont).Default(true);
    VELMORA_PROP(Frame);
    // Published like Font and Frame, yet it refers to another component that the view does not
    // own. The registry tells the two apart as component reference and sub-object.
    VELMORA_PROP(Link);
    VELMORA_PROP(Lines);
    // Published without a setter, so it can be read by name while a write raises an error.
    VELMORA_PROP_READONLY(Serial);
    // The value is an ordinary string. Its type info alone makes the registry treat it as a script
    // event, which Caption is not.
    VELMORA_PROP(OnBeforePrint).Type(TypeInfo_TvlxTstNotifyEvent());
    VELMORA_PROP(OnClick).Type(TypeInfo_TNotifyEvent());
  }

  double Left() const { return FLeft; }
  void SetLeft(double Value) { FLeft = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  qint64 Count64() const { return FCount64; }
  void SetCount64(qint64 Value) { FCount64 = Value; }
  QChar Letter() const { return FLetter; }
  void SetLetter(QChar Value) { FLetter = Value; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value) { FCaption = Value; }
  Variant Value() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }
  TDateTime Created() const { return FCreated; }
  void SetCreated(TDateTime Value) { FCreated = Value; }
  TTstFont* Font() const { return FFont.get(); }
  // Copies the values into the view's own font; the caller keeps the object passed in.
  void SetFont(TTstFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value) { FParentFont = Value; }
  TTstFrame* Frame() const { return FFrame.get(); }
  void SetFrame(TTstFrame* Value) { FFrame->Assign(Value); }
  TTstView* Link() const { return FLink; }
  // Asks the linked view to report its own destruction, so that Notification can clear FLink.
  // Without this the pointer would outlive its target. Null just removes the link.
  void SetLink(TTstView* Value)
  {
    FLink = Value;
    if (Value) Value->FreeNotification(this);
  }
  TStrings* Lines() const { return FLines.get(); }
  // Takes over the lines and not the list object, so pointers obtained from Lines() earlier stay
  // valid.
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  int Serial() const { return 7; }
  const QString& OnBeforePrint() const { return FOnBeforePrint; }
  void SetOnBeforePrint(const QString& Value) { FOnBeforePrint = Value; }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent Value) { FOnClick = Value; }

  // Clears the link only when the component being removed is the linked one. News about other
  // components must leave FLink alone.
  void Notification(TComponent* AComponent, TOperation Operation) override
  {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLink) FLink = nullptr;
  }

 private:
  // A font taken from the parent need not be stored, so the answer is the reverse of ParentFont.
  bool IsFontStored() const { return !FParentFont; }

  double FLeft = 0;
  bool FVisible = true;
  qint64 FCount64 = 0;
  QChar FLetter;
  QString FCaption;
  Variant FValue;
  TDateTime FCreated = 0;
  std::unique_ptr<TTstFont, TObjectFree> FFont{new TTstFont};
  bool FParentFont = true;
  std::unique_ptr<TTstFrame, TObjectFree> FFrame{new TTstFrame};
  // Not owned. It is null or points to a living view, which SetLink and Notification keep true
  // between them.
  TTstView* FLink = nullptr;
  std::unique_ptr<TStringList, TObjectFree> FLines{new TStringList};
  QString FOnBeforePrint;
  TNotifyEvent FOnClick;
};

// Republishes Visible with another default (it keeps its place) and adds WordWrap.
class TTstMemo : public TTstView {
  VELMORA_CLASS(TTstMemo, TTstView)

 public:
  using TTstView::TTstView;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(WordWrap).Default(true);
    // Changes only what the registry states. FVisible still starts as true in TTstView, so a new
    // memo is not at its default here.
    VELMORA_PROP(Visible).Default(false);
  }

  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }

 private:
  bool FWordWrap = true;
};

// Publishes nothing of its own.
class TTstPlainMemo : public TTstMemo {
  VELMORA_CLASS(TTstPlainMemo, TTstMemo)

 public:
  using TTstMemo::TTstMemo;
};

// Receives the events in the method tests. It records how often Click ran and with which sender.
struct ClickTarget : TObject {
  int Clicks = 0;
  TObject* LastSender = nullptr;
  void Click(TObject* Sender)
  {
    ++Clicks;
    LastSender = Sender;
  }
  // Has the same signature as Click on the same object, so a comparison can tell them apart only
  // by the method itself.
  void OtherClick(TObject*) {}
};

QStringList Names(const TPropList& list)
{
  QStringList names;
  for (const auto& prop : list)
    names << prop->Name();
  return names;
}

}  // namespace

TEST(TypInfoRegistry, ListsPropertiesBaseFirstInDeclarationOrder)
{
  // Name and Tag come from TComponent and therefore stand first; the other names follow the order
  // of DeclareProperties in TTstView.
  const QStringList view = {"Name",    "Tag",   "Left",    "Visible",       "Count64",    "Letter",
                            "Caption", "Value", "Created", "Font",          "ParentFont", "Frame",
                            "Link",    "Lines", "Serial",  "OnBeforePrint", "OnClick"};
  EXPECT_EQ(Names(GetPropList(TTstView::StaticClass())), view);
  // Only WordWrap is added at the end, because the republished Visible takes over the entry that
  // is already there.
  EXPECT_EQ(Names(GetPropList(TTstMemo::StaticClass())), view + QStringList{"WordWrap"});
  // A class that declares nothing must still show the full list of its ancestors, including the
  // memo's changes.
  EXPECT_EQ(Names(GetPropList(TTstPlainMemo::StaticClass())), view + QStringList{"WordWrap"});
  EXPECT_EQ(Names(GetPropList(TComponent::StaticClass())), (QStringList{"Name", "Tag"}));
  EXPECT_EQ(GetPropList(TPersistent::StaticClass()).Count(), 0);

  // The republished Visible keeps its place, takes the new default and belongs to the memo.
  const TPropInfo* viewVisible = GetPropInfo(TTstView::StaticClass(), u"Visible");
  // Lookup ignores case, so VISIBLE finds the memo's entry for Visible.
  const TPropInfo* memoVisible = GetPropInfo(TTstMemo::StaticClass(), u"VISIBLE");
  ASSERT_NE(memoVisible, nullptr);
  EXPECT_EQ(memoVisible->Index(), viewVisible->Index());
  // Defaults are kept as ordinals, so True reads as 1 and False as 0. The view's entry must keep
  // its 1 after the memo has republished the property.
  EXPECT_EQ(viewVisible->Default(), 1);
  EXPECT_EQ(memoVisible->Default(), 0);
  EXPECT_EQ(memoVisible->OwnerClass(), TTstMemo::StaticClass());
  // Inherited entries are shared.
  EXPECT_EQ(GetPropInfo(TTstMemo::StaticClass(), u"caption"),
            GetPropInfo(TTstView::StaticClass(), u"Caption"));
  // Looking up an unknown name gives null and does not raise; the caller has to check.
  EXPECT_EQ(GetPropInfo(TTstMemo::StaticClass(), u"Nope"), nullptr);
}

TEST(TypInfoRegistry, KindsTypeNamesAndClassification)
{
  // One row per property: the kind groups similar types, while the type name keeps them apart.
  // Left and Created are both tkFloat but named Extended and TDateTime.
  struct Case {
    const char* name;
    TTypeKind kind;
    const char* typeName;
  };
  const Case cases[] = {
      {"Name", tkUString, "TComponentName"},
      {"Tag", tkInteger, "Integer"},
      {"Left", tkFloat, "Extended"},
      {"Visible", tkEnumeration, "Boolean"},
      {"Count64", tkInt64, "Int64"},
      {"Letter", tkWChar, "Char"},
      {"Caption", tkUString, "String"},
      {"Value", tkVariant, "Variant"},
      {"Created", tkFloat, "TDateTime"},
      {"Font", tkClass, "TTstFont"},
      {"Frame", tkClass, "TTstFrame"},
      {"Link", tkClass, "TTstView"},
      {"Serial", tkInteger, "Integer"},
      {"Lines", tkClass, "TStrings"},
      {"OnBeforePrint", tkUString, "TvlxTstNotifyEvent"},
      {"OnClick", tkMethod, "TNotifyEvent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPropInfo* prop = GetPropInfo(TTstView::StaticClass(), QString::fromLatin1(c.name));
    // Ends the test if the name is unknown, since the next lines read through the pointer.
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->Kind(), c.kind);
    EXPECT_EQ(prop->TypeName(), QLatin1String(c.typeName));
  }
  const TPropInfo* link = GetPropInfo(TTstView::StaticClass(), u"Link");
  // Link and Font share the kind tkClass, so these flags are what separates a reference to another
  // component from an object that belongs to the view.
  EXPECT_TRUE(link->IsComponentRef());
  EXPECT_FALSE(link->IsSubObject());
  EXPECT_TRUE(GetPropInfo(TTstView::StaticClass(), u"Font")->IsSubObject());
  EXPECT_TRUE(GetPropInfo(TTstView::StaticClass(), u"Lines")->IsStringList());
  EXPECT_FALSE(GetPropInfo(TTstView::StaticClass(), u"Font")->IsStringList());
  EXPECT_TRUE(GetPropInfo(TTstView::StaticClass(), u"OnBeforePrint")->IsScriptEvent());
  EXPECT_FALSE(GetPropInfo(TTstView::StaticClass(), u"Caption")->IsScriptEvent());
  EXPECT_FALSE(GetPropInfo(TTstView::StaticClass(), u"Serial")->IsWritable());
  EXPECT_EQ(GetPropInfo(TTstView::StaticClass(), u"Font")->PropType()->ClassType(), TTstFont::StaticClass());

  // Types are shared: both Style properties point at one enumeration, both colours at one alias.
  const TTypeInfo* lineStyle = GetPropInfo(TTstLine::StaticClass(), u"Style")->PropType();
  // Compares pointers, not names: two properties of the same type must share one type info object.
  EXPECT_EQ(lineStyle, GetPropInfo(TTstFrame::StaticClass(), u"Style")->PropType());
  EXPECT_EQ(lineStyle->EnumNames(), (QStringList{"tsSolid", "tsDash", "tsDot"}));
  EXPECT_EQ(GetPropInfo(TTstLine::StaticClass(), u"Color")->PropType(), TypeInfo_TTstColor());
  EXPECT_EQ(GetPropInfo(TTstFont::StaticClass(), u"Color")->PropType(), TypeInfo_TTstColor());
  const TTypeInfo* styles = GetPropInfo(TTstFont::StaticClass(), u"Style")->PropType();
  EXPECT_EQ(styles->Kind(), tkSet);
  EXPECT_EQ(styles->Name(), QStringLiteral("TTstFontStyles"));
  // A set's type info leads on to the enumeration of its members, which supplies the names for its
  // bits.
  EXPECT_EQ(styles->CompType()->Name(), QStringLiteral("TTstFontStyle"));
  // Boolean has the kind tkEnumeration like any enumeration, so code that treats it specially
  // needs this extra question.
  EXPECT_TRUE(GetPropInfo(TTstView::StaticClass(), u"Visible")->PropType()->IsBoolean());
  EXPECT_FALSE(lineStyle->IsBoolean());
}

TEST(TypInfoRegistry, EnumAndSetHelpers)
{
  // The null pointer only carries the C++ type that selects the type info; no enumeration value is
  // needed.
  const TTypeInfo* style = VelmoraTypeInfo(static_cast<TTstStyle*>(nullptr));
  EXPECT_EQ(GetEnumName(style, 2), QStringLiteral("tsDot"));
  // The ordinals end at 2. One past the end gives an empty name and no error.
  EXPECT_EQ(GetEnumName(style, 3), QString());
  EXPECT_EQ(GetEnumValue(style, u"TSDASH"), 1);
  // An unknown name gives -1, which cannot be mistaken for an ordinal because those start at 0.
  EXPECT_EQ(GetEnumValue(style, u"tsHeavy"), -1);
  const TTypeInfo* styles = VelmoraTypeInfo(static_cast<TTstFontStyles*>(nullptr));
  // Bits 1 and 3 are set, so the second and fourth names appear, in bit order. The third argument
  // turns the brackets off.
  EXPECT_EQ(SetToString(styles, 0b1010), QStringLiteral("[tfItalic,tfStrikeOut]"));
  EXPECT_EQ(SetToString(styles, 0b1010, false), QStringLiteral("tfItalic,tfStrikeOut"));
  EXPECT_EQ(SetToString(styles, 0), QStringLiteral("[]"));
  // Blanks around names are ignored: tfBold is 1 and tfUnderline is 4, together 0b101.
  EXPECT_EQ(StringToSet(styles, u"[ tfBold , tfUnderline ]"), 0b101u);
  EXPECT_EQ(StringToSet(styles, u"tfStrikeOut"), 0b1000u);
  EXPECT_EQ(StringToSet(styles, u"[]"), 0u);
  try {
    StringToSet(styles, u"[tfBold,tfHeavy]");
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid property element: tfHeavy"));
  }
  // Sets as Variants: bits, text, or a script's set constructor (members
  // as bits or names; an empty entry between two makes a range).
  const auto array = [](std::initializer_list<Variant> members) {
    // The bounds are a low and a high index, both included, so two members need 0 to 1. An empty
    // array is therefore written as 0 to -1, as in the last row of the table.
    Variant a = VarArrayCreate({0, int(members.size()) - 1}, varVariant);
    int i = 0;
    for (const Variant& m : members)
      a.SetElement({i++}, m);
    return a;
  };
  // Numbers are bit masks, not ordinals: 1 and 4 give 0b101. Text may hold a name or a number. In
  // the row with Null, the range runs from 2 to 8 and also takes in 4, which gives 0b1110.
  const struct {
    Variant value;
    quint32 bits;
  } sets[] = {
      {Variant(9), 0b1001u},
      {Variant("[tfItalic]"), 0b10u},
      {Variant("5"), 0b101u},
      {array({Variant(1), Variant(4)}), 0b101u},
      {array({Variant("tfItalic"), Variant(8)}), 0b1010u},
      {array({Variant(2), Variant::Null(), Variant(8)}), 0b1110u},
      {VarArrayCreate({0, -1}, varVariant), 0u},
  };
  for (std::size_t i = 0; i < std::size(sets); ++i)
    EXPECT_EQ(VariantToSet(styles, sets[i].value), sets[i].bits) << i;
  // An unknown name inside an array must raise just as it does in a text, so no member is dropped
  // silently.
  EXPECT_THROW(VariantToSet(styles, array({Variant("tfHeavy")})), EPropertyError);

  TTstFontStyles set{tfBold, tfUnderline};
  EXPECT_TRUE(set.Contains(tfUnderline));
  EXPECT_FALSE(set.Contains(tfItalic));
  // Minus removes members: {tfBold, tfUnderline} without tfBold leaves 4. The star on the next
  // line keeps the common ones, here only tfBold, which is 1.
  EXPECT_EQ((set - TTstFontStyles{tfBold}).ToInt(), 0b100u);
  EXPECT_EQ((set * TTstFontStyles{tfBold, tfItalic}).ToInt(), 0b1u);
}

TEST(TypInfoText, RoundTripsEveryKindByName)
{
  // Declared before the views and therefore destroyed after them, so both leave while their owner
  // still exists.
  TComponent owner(nullptr);
  TTstView view(&owner);
  TTstView other(&owner);
  // Gives the second view a name by which the Link row can find it; that row writes "other" in
  // lower case and reads back "Other".
  other.SetName(QStringLiteral("Other"));
  struct Case {
    const char* path;
    const char* text;
    const char* expected;
  };
  // The expected text is the normal form, not the input. "$FFFFFFFF" fills all 32 bits and reads
  // as -1, a decimal comma comes back as a point, and Letter comes back as its code, so "C" gives
  // 67. "3" for Font.Style is the mask 1 + 2.
  const Case cases[] = {
      {"Tag", "42", "42"},
      {"Tag", " -7 ", "-7"},
      {"Tag", "$FF", "255"},
      {"Tag", "$FFFFFFFF", "-1"},
      {"Tag", "-0x10", "-16"},
      {"Left", "12,5", "12.5"},
      {"Left", "12.25", "12.25"},
      {"Left", "1E20", "1E20"},
      {"Left", "0.1", "0.1"},
      {"Visible", "False", "False"},
      {"Visible", "1", "True"},
      {"Visible", "0", "False"},
      {"Visible", "true", "True"},
      {"Count64", "9000000000", "9000000000"},
      {"Letter", "65", "65"},
      {"Letter", "#66", "66"},
      {"Letter", "C", "67"},
      {"Caption", "Hello, world", "Hello, world"},
      {"Value", "abc", "abc"},
      {"Created", "45000.25", "45000.25"},
      {"ParentFont", "False", "False"},
      {"Font.Name", "Tahoma", "Tahoma"},
      {"font.style", "[tfBold,tfItalic]", "[tfBold,tfItalic]"},
      {"Font.Style", "3", "[tfBold,tfItalic]"},
      {"Font.Style", "[]", "[]"},
      {"Font.Color", "255", "255"},
      {"Frame.LeftLine.Style", "tsDot", "tsDot"},
      {"Frame.LeftLine.Style", "1", "tsDash"},
      {"Frame.LeftLine.Width", "0,75", "0.75"},
      {"Frame.LeftLine.Color", "16711680", "16711680"},
      {"OnBeforePrint", "View1OnBeforePrint", "View1OnBeforePrint"},
      {"Link", "other", "Other"},
      {"Link", "nil", ""},
      {"Name", "View1", "View1"},
  };
  // All rows act on the same view, so later rows overwrite earlier values and the checks after the
  // loop see the last one written.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.text);
    SetPropText(&view, QString::fromLatin1(c.path), QString::fromLatin1(c.text));
    EXPECT_EQ(GetPropText(&view, QString::fromLatin1(c.path)), QString::fromLatin1(c.expected));
  }
  EXPECT_EQ(view.Frame()->LeftLine()->Width(), 0.75);
  // The last row for Font.Style wrote "[]", which must have removed the members set by the rows
  // before it.
  EXPECT_EQ(view.Font()->Style(), TTstFontStyles());
  EXPECT_EQ(GetPropText(&view, u"Serial"), QStringLiteral("7"));

  // A string list is assigned through its text; the list object stays.
  const TStrings* lines = view.Lines();
  // Mixed line ends are accepted on input. Reading the text back gives CR LF after each line, the
  // last one included.
  SetPropText(&view, u"Lines", QStringLiteral("one\r\ntwo\nthree"));
  EXPECT_EQ(view.Lines(), lines);
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(GetPropText(&view, u"Lines"), QStringLiteral("one\r\ntwo\r\nthree\r\n"));
  // An object without a text form of its own is shown as its class name in parentheses.
  EXPECT_EQ(GetPropText(&view, u"Font"), QStringLiteral("(TTstFont)"));
}

TEST(TypInfoText, BadTextsRaiseClearErrors)
{
  TComponent owner(nullptr);
  TTstView view(&owner);
  struct Case {
    const char* path;
    const char* text;
    const char* message;
  };
  // Several rows sit just past a limit: 3000000000 exceeds the 32-bit maximum of 2147483647, 16 is
  // the first bit above the four font styles, and "AB" is one letter too many. The Tag row with
  // U+0663 holds a digit outside ASCII, which is refused.
  const Case cases[] = {
      {"Tag", "4x", "'4x' is not a valid integer value"},
      {"Tag", "3000000000", "'3000000000' is not a valid integer value"},
      {"Tag", "\u0663", "'\u0663' is not a valid integer value"},
      {"Tag", "$", "'$' is not a valid integer value"},
      {"Left", "1.2.3", "'1.2.3' is not a valid floating point value"},
      {"Visible", "Maybe", "Invalid property value"},
      {"Frame.Style", "tsHeavy", "Invalid property value"},
      {"Frame.Style", "5", "Invalid property value"},
      {"Font.Style", "[tfBold,tfHeavy]", "Invalid property element: tfHeavy"},
      {"Font.Style", "16", "Invalid property value"},
      {"Letter", "AB", "Invalid property value"},
      {"Serial", "3", "Property Serial is read-only"},
      {"Nope", "1", "Property Nope does not exist"},
      {"Font.Nope", "1", "Property Font.Nope does not exist"},
      {"Caption.Length", "1", "Property Caption.Length does not exist"},
      {"Link", "Missing", "Component Missing not found"},
      {"OnClick", "x", "Invalid property type: TNotifyEvent"},
      {"Name", "1View", "'1View' is not a valid component name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      // This table contains a non-ASCII character, so its texts are read as UTF-8 and not as
      // Latin-1 like those in the test above.
      SetPropText(&view, QString::fromUtf8(c.path), QString::fromUtf8(c.text));
      // Reached only if nothing was raised. It records the failure and lets the loop go on to the
      // next row.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
  // A refused text must leave the property as it was, so Tag and Frame.Style still have their
  // initial values after all the failed writes.
  EXPECT_EQ(view.Tag(), 0);
  EXPECT_EQ(view.Frame()->Style(), tsSolid);
}

TEST(TypInfoVariant, RoundTripsEveryKindByName)
{
  TComponent owner(nullptr);
  TTstView view(&owner);
  TTstView other(&owner);

  SetPropValue(&view, u"Tag", Variant(42));
  // Besides the value, the Variant's own type is checked, since it has to follow the kind of the
  // property.
  EXPECT_EQ(GetPropValue(&view, u"Tag").VarType(), varInteger);
  EXPECT_EQ(GetPropValue(&view, u"Tag").AsInteger(), 42);

  SetPropValue(&view, u"Visible", Variant(false));
  EXPECT_EQ(GetPropValue(&view, u"Visible").VarType(), varBoolean);
  EXPECT_FALSE(GetPropValue(&view, u"Visible").AsBoolean());
  SetPropValue(&view, u"Visible", Variant(5));  // any non-zero number is True
  EXPECT_TRUE(view.Visible());
  SetPropValue(&view, u"Visible", Variant("False"));
  EXPECT_FALSE(view.Visible());

  // An enumeration takes either an ordinal or a name; reading it back gives the ordinal.
  SetPropValue(&view, u"Frame.Style", Variant(2));
  EXPECT_EQ(view.Frame()->Style(), tsDot);
  SetPropValue(&view, u"Frame.Style", Variant("tsDash"));
  EXPECT_EQ(GetPropValue(&view, u"Frame.Style").AsInteger(), 1);

  SetPropValue(&view, u"Font.Style", Variant("[tfUnderline]"));
  EXPECT_EQ(GetPropValue(&view, u"Font.Style").AsInteger(), 4);
  // 9 is 1 + 8, the bits of tfBold and tfStrikeOut.
  SetPropValue(&view, u"Font.Style", Variant(9));
  EXPECT_EQ(view.Font()->Style(), (TTstFontStyles{tfBold, tfStrikeOut}));
  // A set may also come as an array mixing masks and names: 2 is tfItalic, and the name adds
  // tfUnderline. The style set just before is replaced, not extended.
  Variant members = VarArrayCreate({0, 1}, varVariant);
  members.SetElement({0}, Variant(2));
  members.SetElement({1}, Variant("tfUnderline"));
  SetPropValue(&view, u"Font.Style", members);
  EXPECT_EQ(view.Font()->Style(), (TTstFontStyles{tfItalic, tfUnderline}));

  SetPropValue(&view, u"Left", Variant(2.5));
  EXPECT_EQ(GetPropValue(&view, u"Left").VarType(), varDouble);
  EXPECT_EQ(view.Left(), 2.5);

  SetPropValue(&view, u"Created", Variant::FromDate(45000.5));
  EXPECT_EQ(GetPropValue(&view, u"Created").VarType(), varDate);
  EXPECT_EQ(view.Created(), 45000.5);

  // 2 to the power of 40 does not fit into 32 bits, so a path that narrowed the value on the way
  // would fail here.
  SetPropValue(&view, u"Count64", Variant(qint64(1) << 40));
  EXPECT_EQ(GetPropValue(&view, u"Count64").VarType(), varInt64);
  EXPECT_EQ(view.Count64(), qint64(1) << 40);

  SetPropValue(&view, u"Letter", Variant("Z"));
  EXPECT_EQ(GetPropValue(&view, u"Letter").AsString(), QStringLiteral("Z"));
  // A number is taken as a character code, so 97 becomes "a", while a text supplies the character
  // itself.
  SetPropValue(&view, u"Letter", Variant(97));
  EXPECT_EQ(view.Letter(), QChar(u'a'));

  SetPropValue(&view, u"Caption", Variant("Total"));
  EXPECT_EQ(GetPropValue(&view, u"Caption").AsString(), QStringLiteral("Total"));
  // Null is accepted for a string property and empties it.
  SetPropValue(&view, u"Caption", Variant::Null());
  EXPECT_EQ(view.Caption(), QString());

  SetPropValue(&view, u"Value", Variant(3.25));
  EXPECT_EQ(GetPropValue(&view, u"Value").VarType(), varDouble);
  // A Variant property hands back what was stored, with the same type and value, and without
  // conversion.
  EXPECT_TRUE(GetPropValue(&view, u"Value").IsIdentical(Variant(3.25)));

  SetPropValue(&view, u"Link", Variant(static_cast<TObject*>(&other)));
  EXPECT_EQ(view.Link(), &other);
  EXPECT_EQ(GetPropValue(&view, u"Link").AsObject(), &other);
  // The number 0 stands for no object and clears the link; reading it then gives a null object and
  // no error.
  SetPropValue(&view, u"Link", Variant(0));
  EXPECT_EQ(view.Link(), nullptr);
  EXPECT_EQ(GetPropValue(&view, u"Link").AsObject(), nullptr);

  TStringList source;
  source.Add(QStringLiteral("copied"));
  // For an object that the view owns, assignment copies the content. The view must not hold on to
  // source, which is a local variable.
  SetPropValue(&view, u"Lines", Variant(static_cast<TObject*>(&source)));
  EXPECT_NE(view.Lines(), &source);
  EXPECT_EQ(view.Lines()->Strings(0), QStringLiteral("copied"));

  // An object of the wrong class, a method property and an unknown property raise.
  TTstFont font;
  // A font is a valid object but not a TTstView, so the link must refuse it before storing the
  // pointer.
  EXPECT_THROW(SetPropValue(&view, u"Link", Variant(static_cast<TObject*>(&font))), EPropertyError);
  EXPECT_THROW(GetPropValue(&view, u"OnClick"), EPropertyError);
  EXPECT_THROW(SetPropValue(&view, u"Serial", Variant(1)), EPropertyError);
  EXPECT_THROW(GetPropValue(&view, u"Missing"), EPropertyError);
}

TEST(TypInfoVariant, FreedReferenceGivesAClearError)
{
  TComponent owner(nullptr);
  TTstView view(&owner);
  // Created with new, because the test ends its life early through Free().
  auto* other = new TTstView(&owner);
  const Variant reference = GetPropValue(&view, u"Link");  // none yet
  EXPECT_EQ(reference.AsObject(), nullptr);
  // Takes the reference while the view is still alive; the Variant itself does not keep it alive.
  const Variant held(static_cast<TObject*>(other));
  other->Free();
  // The Variant must notice that its object is gone and raise before a dead pointer reaches
  // SetLink. The link therefore stays null.
  EXPECT_THROW(SetPropValue(&view, u"Link", held), EInvalidPointer);
  EXPECT_EQ(view.Link(), nullptr);
}

TEST(TypInfoDefaults, StoredAndDefaultState)
{
  TComponent owner(nullptr);
  TTstView view(&owner);
  TTstMemo memo(&owner);
  // Looks up the entry through the object's own class, so the same name can give different
  // defaults for view and memo.
  auto prop = [](const TObject* o, const char* name) { return GetPropInfo(o, QString::fromLatin1(name)); };

  EXPECT_TRUE(IsDefaultPropValue(&view, prop(&view, "Tag")));
  view.SetTag(5);
  EXPECT_FALSE(IsDefaultPropValue(&view, prop(&view, "Tag")));
  EXPECT_TRUE(IsDefaultPropValue(&view, prop(&view, "Visible")));   // True, default True
  EXPECT_FALSE(IsDefaultPropValue(&memo, prop(&memo, "Visible")));  // True, default False
  memo.SetVisible(false);
  EXPECT_TRUE(IsDefaultPropValue(&memo, prop(&memo, "Visible")));
  EXPECT_FALSE(prop(&view, "Left")->HasDefault());
  EXPECT_FALSE(IsDefaultPropValue(&view, prop(&view, "Left")));     // floats are always written
  EXPECT_FALSE(IsDefaultPropValue(&view, prop(&view, "Count64")));  // no default declared
  // Strings have an implied default, the empty text, although none is declared. In the same way
  // null serves for Link, an empty list for Lines and no handler for OnClick.
  EXPECT_TRUE(IsDefaultPropValue(&view, prop(&view, "Caption")));
  view.SetCaption(QStringLiteral("x"));
  EXPECT_FALSE(IsDefaultPropValue(&view, prop(&view, "Caption")));
  EXPECT_TRUE(IsDefaultPropValue(&view, prop(&view, "Link")));
  // A memo is a TTstView and may be linked. Being declared later it is destroyed first, and the
  // notification requested in SetLink then clears the link.
  view.SetLink(&memo);
  EXPECT_FALSE(IsDefaultPropValue(&view, prop(&view, "Link")));
  // A Variant property does not count as being at its default, even when nothing has been assigned
  // to it yet.
  EXPECT_FALSE(IsDefaultPropValue(&view, prop(&view, "Value")));
  EXPECT_TRUE(IsDefaultPropValue(&view, prop(&view, "Lines")));
  view.Lines()->Add(QStringLiteral("x"));
  EXPECT_FALSE(IsDefaultPropValue(&view, prop(&view, "Lines")));
  EXPECT_TRUE(IsDefaultPropValue(&view, prop(&view, "OnClick")));

  const TObject* font = view.Font();
  EXPECT_TRUE(IsDefaultPropValue(font, prop(font, "Style")));
  EXPECT_TRUE(IsDefaultPropValue(font, prop(font, "Size")));

  // Name is published but reports itself as not stored, unlike Tag, which comes from the same base
  // class.
  EXPECT_FALSE(IsStoredProp(&view, prop(&view, "Name")));
  EXPECT_TRUE(IsStoredProp(&view, prop(&view, "Tag")));
  EXPECT_FALSE(IsStoredProp(&view, prop(&view, "Font")));  // follows the parent's font
  view.SetParentFont(false);
  EXPECT_TRUE(IsStoredProp(&view, prop(&view, "Font")));

  // A property of another class is refused, not misread.
  EXPECT_THROW(IsStoredProp(font, prop(&view, "Tag")), EPropertyError);
}

TEST(TypInfoPaths, DottedNamesResolveIntoSubObjects)
{
  TTstView view(nullptr);
  // The result pairs the last property with the object that holds it, here the line and not the
  // view where the path starts.
  const TPropTarget line = ResolvePropPath(&view, u"Frame.LeftLine.Color");
  ASSERT_TRUE(line);
  EXPECT_EQ(line.Instance, view.Frame()->LeftLine());
  EXPECT_EQ(line.Prop, GetPropInfo(TTstLine::StaticClass(), u"Color"));
  EXPECT_EQ(ResolvePropPath(&view, u"font.SIZE").Instance, view.Font());
  // A path that cannot be followed gives an empty target and does not raise. The cases are an
  // unknown name, a property that is not an object, a null link and an empty path.
  EXPECT_FALSE(ResolvePropPath(&view, u"Frame.Nope"));
  EXPECT_FALSE(ResolvePropPath(&view, u"Caption.Size"));
  EXPECT_FALSE(ResolvePropPath(&view, u"Link.Caption"));  // no linked view
  EXPECT_FALSE(ResolvePropPath(&view, u""));
}

TEST(TypInfoMethods, MethodPropertiesHoldComparableMethodPointers)
{
  TTstView view(nullptr);
  ClickTarget target;
  const TPropInfo* onClick = GetPropInfo(&view, u"OnClick");
  EXPECT_FALSE(GetMethodProp(&view, onClick).Assigned());

  const TNotifyEvent handler(&target, &ClickTarget::Click);
  SetMethodProp(&view, onClick, handler.Method());
  EXPECT_TRUE(view.OnClick() == handler);
  // The handler goes through the untyped TMethod and back. It must then equal a newly built one,
  // since equality depends on object and method and not on the wrapper.
  EXPECT_TRUE(TNotifyEvent::FromMethod(GetMethodProp(&view, onClick)) ==
              TNotifyEvent(&target, &ClickTarget::Click));
  EXPECT_FALSE(view.OnClick() == TNotifyEvent(&target, &ClickTarget::OtherClick));
  // Calls the stored handler with the view as sender; the two checks below show that it reached
  // Click on the right object.
  view.OnClick()(&view);
  EXPECT_EQ(target.Clicks, 1);
  EXPECT_EQ(target.LastSender, &view);

  // An empty method removes the handler, which leaves the event unassigned as in a new view.
  SetMethodProp(&view, onClick, TMethod());
  EXPECT_FALSE(view.OnClick());
  // A property needs writing only if it is stored and not at its default. A cleared event must
  // fail at least one of the two conditions.
  EXPECT_FALSE(IsStoredProp(&view, onClick) && !IsDefaultPropValue(&view, onClick));
}

TEST(TypInfoDeclaration, MismatchedDeclarationsAreRefused)
{
  // A local class with plain getters and setters is enough here, because Prop() takes the name and
  // the two member pointers directly.
  struct TBad : TPersistent {
    int Size() const { return 0; }
    void SetSize(int) {}
    double Width() const { return 0; }
    void SetWidth(double) {}
  };
  TPropList list;
  TPublisher P(TPersistent::StaticClass(), list);
  // The getter returns an int, so type info for a string contradicts it and must be refused at
  // declaration, before any value is read wrongly.
  EXPECT_THROW(P.Prop(QStringLiteral("Size"), &TBad::Size, &TBad::SetSize).Type(TypeInfo_String()),
               EPropertyError);
  // Defaults are ordinals, so a property of type double cannot take one, not even a whole number
  // such as 1.
  EXPECT_THROW(P.Prop(QStringLiteral("Width"), &TBad::Width, &TBad::SetWidth).Default(1), EPropertyError);
}
