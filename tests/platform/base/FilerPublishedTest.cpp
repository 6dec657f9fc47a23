// Published properties, sub-objects, collections and component references in
// the binary property stream.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "platform/base/Collection.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"

using namespace velmora;

namespace {

// The enumerator names themselves go into the stream: faCenter is written as 07 08 followed by its
// eight letters. Renaming an enumerator therefore breaks the byte literals below, while reordering
// the list does not change what is written for a given name.
VELMORA_ENUM(TFlrAlign, faLeft, faRight, faCenter)
VELMORA_ENUM(TFlrStyle, fsBold, fsItalic, fsUnderline)
VELMORA_SET(TFlrStyles, TFlrStyle)

QByteArray Hex(const char* text)
{
  return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A sub-object with properties of its own. In the stream these are not nested but flattened under
// a dotted name, such as Font.Size, and then applied to the font the view already holds.
class TFlrFont : public TPersistent {
  VELMORA_CLASS(TFlrFont, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name);
    // Must agree with the initial value of FSize. A size equal to the default is left out of the
    // stream, so a reader ends up with whatever the constructor set.
    VELMORA_PROP(Size).Default(10);
    VELMORA_PROP(Style).Default(TFlrStyles());
  }
  void Assign(TPersistent* Source) override
  {
    // A source of another class, or a null one, fails the cast and goes on to the base class,
    // which decides what to do with it.
    if (auto* font = dynamic_cast<TFlrFont*>(Source)) {
      FName = font->FName;
      FSize = font->FSize;
      FStyle = font->FStyle;
      return;
    }
    TPersistent::Assign(Source);
  }

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  TFlrStyles Style() const { return FStyle; }
  void SetStyle(TFlrStyles Value) { FStyle = Value; }

 private:
  QString FName;
  int FSize = 10;
  TFlrStyles FStyle;
};

// The items are created by the collection through the class reference given to it, both on Add and
// while a stream is read, which is why the inherited constructors are exposed.
class TFlrItem : public TCollectionItem {
  VELMORA_CLASS(TFlrItem, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Caption);
    VELMORA_PROP(Value);
  }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value) { FCaption = Value; }
  double Value() const { return FValue; }
  void SetValue(double Value) { FValue = Value; }

 private:
  QString FCaption;
  double FValue = 0;
};

class TFlrView : public TComponent {
  VELMORA_CLASS(TFlrView, TComponent)

 public:
  explicit TFlrView(TComponent* AOwner) : TComponent(AOwner) {}

  // The declaration order is also the order of writing. The byte comparisons below depend on it,
  // so a new property has to go where its bytes are expected, or have a value that is left out.
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Left);
    VELMORA_PROP(Visible).Default(true);
    VELMORA_PROP(Align).Default(faLeft);
    VELMORA_PROP(Big);
    // Without a default even the zero character is written, as 02 00. That is why Letter appears
    // in the hand-written stream although nothing sets it.
    VELMORA_PROP(Letter);
    VELMORA_PROP(Caption);
    VELMORA_PROP(Data);
    VELMORA_PROP(Width);
    VELMORA_PROP(Created).Type(TypeInfo_TDateTime());
    VELMORA_PROP(Font);
    VELMORA_PROP(Lines);
    VELMORA_PROP(Items);
    VELMORA_PROP(Buddy);
    // Never written, and a stream that names it raises an error instead of being ignored.
    VELMORA_PROP_READONLY(Serial);
    VELMORA_PROP(OnClick).Type(TypeInfo_TNotifyEvent());
  }

  int Left() const { return FLeft; }
  void SetLeft(int Value) { FLeft = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  TFlrAlign Align() const { return FAlign; }
  void SetAlign(TFlrAlign Value) { FAlign = Value; }
  qint64 Big() const { return FBig; }
  void SetBig(qint64 Value) { FBig = Value; }
  QChar Letter() const { return FLetter; }
  void SetLetter(QChar Value) { FLetter = Value; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value) { FCaption = Value; }
  Variant Data() const { return FData; }
  void SetData(const Variant& Value) { FData = Value; }
  double Width() const { return FWidth; }
  void SetWidth(double Value) { FWidth = Value; }
  TDateTime Created() const { return FCreated; }
  void SetCreated(TDateTime Value) { FCreated = Value; }
  TFlrFont* Font() const { return FFont.get(); }
  // Copies the values into the font the view owns instead of taking over the pointer, so ownership
  // never moves and a pointer got earlier from Font() stays valid. Lines and Items work the same
  // way.
  void SetFont(TFlrFont* Value) { FFont->Assign(Value); }
  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  TCollection* Items() const { return FItems.get(); }
  void SetItems(TCollection* Value) { FItems->Assign(Value); }
  TFlrView* Buddy() const { return FBuddy; }
  // Unlike the font, lines and items this is a plain reference: the view stores the pointer and
  // does not own the target. It is also the one property here that travels as a component name.
  void SetBuddy(TFlrView* Value) { FBuddy = Value; }
  int Serial() const { return 7; }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent Value) { FOnClick = Value; }

  // A value of its own beside the published ones.
  int Extra = 0;
  // Runs for reading and for writing, with the filer choosing the callback it needs. The last
  // argument decides whether the value is written, so an Extra of 0 leaves no trace in the stream.
  // The base class goes first to define its own values.
  void DefineProperties(TFiler* Filer) override
  {
    TComponent::DefineProperties(Filer);
    Filer->DefineProperty(
        QStringLiteral("Extra"), [this](TReader& R) { Extra = R.ReadInteger(); },
        [this](TWriter& W) { W.WriteInteger(Extra); }, Extra != 0);
  }

 private:
  int FLeft = 0;
  bool FVisible = true;
  TFlrAlign FAlign = faLeft;
  qint64 FBig = 0;
  QChar FLetter;
  QString FCaption;
  Variant FData;
  double FWidth = 0;
  TDateTime FCreated = 0;
  // The sub-objects must exist from construction on, since the setters dereference them and the
  // reader fills them in place.
  std::unique_ptr<TFlrFont, TObjectFree> FFont{new TFlrFont};
  std::unique_ptr<TStringList, TObjectFree> FLines{new TStringList};
  std::unique_ptr<TCollection, TObjectFree> FItems{new TCollection(TFlrItem::StaticClass())};
  TFlrView* FBuddy = nullptr;
  TNotifyEvent FOnClick;
};

QByteArray WriteObject(TPersistent* object, TComponent* root = nullptr, TPersistent* ancestor = nullptr)
{
  TMemoryStream stream;
  TWriter writer(stream);
  // Root and ancestor have to be set before the properties are written. The root gives component
  // references their context; with an ancestor, a property is compared with the ancestor's value,
  // and equal ones are left out.
  writer.SetRoot(root);
  writer.SetAncestor(ancestor);
  writer.WriteProperties(object);
  return stream.Bytes();
}

void ReadObject(const QByteArray& bytes, TPersistent* object, TComponent* root = nullptr)
{
  TBytesStream stream(bytes);
  TReader reader(stream);
  reader.SetRoot(root);
  reader.ReadProperties(object);
  // Reading merely queues references to components by name. Without this last step a property such
  // as Buddy would keep its old value.
  reader.FixupReferences();
}

}  // namespace

// An entry is a length-prefixed name followed by a tagged value. The first one reads 04 "Left",
// then 03 for a 16-bit integer and 2C 01, low byte first, which is 0x012C = 300. The entries stand
// in declaration order with the defined property last, as the final comparison needs.
TEST(FilerPublished, HandWrittenStreamReads)
{
  // Left 300, Visible False, Align faCenter, Letter #0 (a character has no
  // default), Font.Style [fsBold,fsUnderline],
  // Lines.Strings ("a"), Items (one item Caption "x"), Extra 5.
  const QByteArray bytes =
      Hex("04 4C 65 66 74 03 2C 01"
          " 07 56 69 73 69 62 6C 65 08"
          " 05 41 6C 69 67 6E 07 08 66 61 43 65 6E 74 65 72"
          " 06 4C 65 74 74 65 72 02 00"
          " 0A 46 6F 6E 74 2E 53 74 79 6C 65 0B 06 66 73 42 6F 6C 64 0B 66 73 55 6E 64 65 72 6C 69 6E 65 00"
          " 0D 4C 69 6E 65 73 2E 53 74 72 69 6E 67 73 01 06 01 61 00"
          " 05 49 74 65 6D 73 0E 01 07 43 61 70 74 69 6F 6E 06 01 78 00 00"
          " 05 45 78 74 72 61 02 05");
  TFlrView view(nullptr);
  ReadObject(bytes, &view);
  EXPECT_EQ(view.Left(), 300);
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(view.Align(), faCenter);
  EXPECT_EQ(view.Font()->Style(), TFlrStyles({fsBold, fsUnderline}));
  // The stream holds the lines as a list of strings without line breaks; Text adds one after each
  // line, the last included.
  EXPECT_EQ(view.Lines()->Text(), QStringLiteral("a\r\n"));
  ASSERT_EQ(view.Items()->Count(), 1);
  EXPECT_EQ(static_cast<TFlrItem*>(view.Items()->Items(0))->Caption(), QStringLiteral("x"));
  EXPECT_EQ(view.Extra, 5);

  // Writing gives the same bytes: defaults and empty values are left out.
  EXPECT_EQ(WriteObject(&view).toHex(' ').toStdString(), bytes.toHex(' ').toStdString());
}

TEST(FilerPublished, EveryKindRoundTrips)
{
  TFlrView source(nullptr);
  source.SetName(QStringLiteral("Source"));
  // Too large for 16 bits, so the 32-bit form is used; the shift by 40 below needs the 64-bit one.
  source.SetLeft(-70000);
  source.SetAlign(faRight);
  source.SetBig(Q_INT64_C(1) << 40);
  source.SetLetter(QChar(0x416));
  source.SetCaption(QString::fromUtf8("Grüße"));
  source.SetData(Variant(QStringLiteral("text")));
  // The floating-point values in this test are sums of powers of two, so they can be compared
  // exactly after the round trip.
  source.SetWidth(12.75);
  source.SetCreated(45000.5);
  source.Font()->SetName(QStringLiteral("Arial"));
  source.Font()->SetSize(12);
  // Given without a final line break, yet read back with one, because the break is added per line
  // when the text is put together again.
  source.Lines()->SetText(QStringLiteral("one\r\ntwo"));
  for (int i = 0; i < 3; ++i) {
    auto* item = static_cast<TFlrItem*>(source.Items()->Add());
    item->SetCaption(QStringLiteral("item %1").arg(i));
    item->SetValue(i + 0.5);
  }
  source.Extra = -3;
  const QByteArray bytes = WriteObject(&source);

  TFlrView copy(nullptr);
  // Reading a collection starts by emptying it. If this item survived, the count checked below
  // would be 4 and not 3.
  copy.Items()->Add();  // replaced
  ReadObject(bytes, &copy);
  EXPECT_EQ(copy.Name(), QString());  // the name is not one of the values
  EXPECT_EQ(copy.Left(), -70000);
  EXPECT_EQ(copy.Align(), faRight);
  EXPECT_EQ(copy.Big(), Q_INT64_C(1) << 40);
  EXPECT_EQ(copy.Letter(), QChar(0x416));
  EXPECT_EQ(copy.Caption(), QString::fromUtf8("Grüße"));
  EXPECT_EQ(copy.Data().AsString(), QStringLiteral("text"));
  EXPECT_EQ(copy.Width(), 12.75);
  EXPECT_EQ(copy.Created(), 45000.5);
  EXPECT_EQ(copy.Font()->Name(), QStringLiteral("Arial"));
  EXPECT_EQ(copy.Font()->Size(), 12);
  EXPECT_EQ(copy.Lines()->Text(), QStringLiteral("one\r\ntwo\r\n"));
  ASSERT_EQ(copy.Items()->Count(), 3);
  EXPECT_EQ(static_cast<TFlrItem*>(copy.Items()->Items(2))->Value(), 2.5);
  EXPECT_EQ(copy.Extra, -3);
  // Covers what is not compared one by one, such as the item captions. The source has a name and
  // the copy has none, so equal bytes also show that the name is not written here.
  EXPECT_EQ(WriteObject(&copy), bytes);

  // Against an equal ancestor only what differs is written.
  copy.SetLeft(1);
  // Left is written as 02 01. Extra is still there as 02 FD, which is -3, although both objects
  // have the same value: its write condition looks at the value alone and not at the ancestor.
  EXPECT_EQ(WriteObject(&copy, nullptr, &source), Hex("04 4C 65 66 74 02 01 05 45 78 74 72 61 02 FD"));
  copy.Font()->SetSize(14);
  // Sub-objects are compared property by property with the ancestor's. The size becomes 02 0E,
  // which is 14, while the unchanged font name stays out.
  EXPECT_EQ(WriteObject(&copy, nullptr, &source),
            Hex("04 4C 65 66 74 02 01 09 46 6F 6E 74 2E 53 69 7A 65 02 0E 05 45 78 74 72 61 02 FD"));
}

TEST(FilerPublished, VariantValues)
{
  const Variant values[] = {Variant(),
                            Variant::Null(),
                            Variant(true),
                            Variant(static_cast<int>(123456)),
                            Variant(static_cast<long long>(Q_INT64_C(1) << 50)),
                            Variant(2.5),
                            Variant(1.25f),
                            Variant::FromCurrencyScaled(12345),
                            Variant::FromDate(40000.25),
                            Variant(QStringLiteral("s"))};
  for (const Variant& value : values) {
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteVariant(value);
    // The reader works on the stream just written, so it has to go back to the start first.
    stream.SetPosition(0);
    TReader reader(stream);
    const Variant back = reader.ReadVariant();
    EXPECT_EQ(back.VarType() == varInt64 ? varInt64 : back.VarType(), value.VarType()) << value.VarType();
    // Empty and null values are told apart by the type check above, so their text is not compared.
    EXPECT_TRUE(back.IsNull() || back.IsEmpty() || back.AsString() == value.AsString()) << value.VarType();
  }
  TMemoryStream stream;
  TWriter writer(stream);
  // An error value has no form in the stream and must be refused rather than written as something
  // else.
  EXPECT_THROW(writer.WriteVariant(Variant::FromError(5)), EWriteError);
}

TEST(FilerPublished, ComponentReferences)
{
  TComponent root(nullptr);
  root.SetName(QStringLiteral("Root"));
  auto* first = new TFlrView(&root);
  first->SetName(QStringLiteral("First"));
  auto* second = new TFlrView(&root);
  second->SetName(QStringLiteral("Second"));
  first->SetBuddy(second);
  const QByteArray bytes = WriteObject(first, &root);
  // The reference is stored as an identifier, tag 07, with the target's name: 06 "Second". No
  // pointer and no properties of the target are written.
  EXPECT_TRUE(bytes.contains(Hex("05 42 75 64 64 79 07 06 53 65 63 6F 6E 64")));

  auto* third = new TFlrView(&root);
  {
    TBytesStream stream(bytes);
    TReader reader(stream);
    reader.SetRoot(&root);
    third->SetName(QStringLiteral("Third"));
    // The stream names the component "First": rename the target first.
    reader.ReadProperties(third);
    // After reading, the reference is only pending. The target may come later in a stream, so the
    // name is looked up under the root when the fixup runs.
    EXPECT_EQ(third->Buddy(), nullptr);
    EXPECT_EQ(reader.PendingReferences(), 1);
    reader.FixupReferences();
    EXPECT_EQ(third->Buddy(), second);
  }

  // Unknown names stay unresolved unless the find hook knows them; nil clears.
  TFlrView outside(nullptr);
  outside.SetName(QStringLiteral("Outside"));
  {
    TBytesStream stream(Hex("05 42 75 64 64 79 07 07 4F 75 74 73 69 64 65"));
    TReader reader(stream);
    reader.SetRoot(&root);
    reader.ReadProperties(first);
    reader.FixupReferences();
    // The outside view does not belong to the root, so the name is not found. That neither raises
    // nor clears the property: the earlier target stays.
    EXPECT_EQ(first->Buddy(), second);
    stream.SetPosition(0);
    // The same bytes are read once more, now with a hook that supplies the component the root does
    // not have.
    reader.SetOnFindComponent([&](const QString& name) -> TComponent* {
      return name == QStringLiteral("Outside") ? &outside : nullptr;
    });
    reader.ReadProperties(first);
    reader.FixupReferences();
    EXPECT_EQ(first->Buddy(), &outside);
  }
  // The value here is tag 0D, nil, which carries no name to look up.
  ReadObject(Hex("05 42 75 64 64 79 0D"), first, &root);
  EXPECT_EQ(first->Buddy(), nullptr);

  // A reference whose object is freed before the fixup is dropped.
  {
    TBytesStream stream(Hex("05 42 75 64 64 79 07 06 53 65 63 6F 6E 64"));
    TReader reader(stream);
    reader.SetRoot(&root);
    auto* doomed = new TFlrView(nullptr);
    reader.ReadProperties(doomed);
    EXPECT_EQ(reader.PendingReferences(), 1);
    // Must happen before the fixup. The pending entry points at this object, so the reader has to
    // learn that it is gone, or the fixup would write into freed memory.
    doomed->Free();
    reader.FixupReferences();
    EXPECT_EQ(reader.PendingReferences(), 0);
  }
}

TEST(FilerPublished, BadPropertiesRaise)
{
  // A dotted name must lead through a sub-object: Buddy is a reference and Left an integer, so
  // neither can be followed. An enumeration is accepted by name alone, which is why 02 01 fails
  // for Align although 1 is the position of faRight. The error inside a collection item names the
  // item's property, without the collection.
  const struct {
    const char* bytes;
    const char* message;
  } cases[] = {
      {"09 46 6F 6E 74 2E 4E 6F 70 65 02 01", "Property Font.Nope does not exist"},
      {"0A 42 75 64 64 79 2E 4C 65 66 74 02 01", "Property Buddy.Left does not exist"},
      {"09 4C 65 66 74 2E 53 69 7A 65 02 01", "Property Left.Size does not exist"},
      {"05 41 6C 69 67 6E 07 03 66 61 58", "Invalid property value"},
      {"05 41 6C 69 67 6E 02 01", "Invalid property value"},
      {"0A 46 6F 6E 74 2E 53 74 79 6C 65 0B 02 66 78 00", "Invalid property element: fx"},
      {"06 53 65 72 69 61 6C 02 01", "Property Serial is read-only"},
      {"05 49 74 65 6D 73 06 01 78", "Invalid property value"},
      {"04 46 6F 6E 74 0D", "Invalid property value"},
      {"05 49 74 65 6D 73 0E 01 04 4E 6F 70 65 02 01 00 00", "Property Nope does not exist"},
  };
  for (const auto& c : cases) {
    // A new view for each case, so values set before one error cannot influence the next.
    TFlrView view(nullptr);
    TBytesStream stream(Hex(c.bytes));
    TReader reader(stream);
    try {
      reader.ReadProperties(&view);
      // Reached only when no error was raised.
      ADD_FAILURE() << c.bytes;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.bytes;
    }
  }
  // A code event's value is skipped.
  TFlrView view(nullptr);
  // Left follows the event in the stream. Reading 2 for it shows that the handler name was
  // consumed completely, since leftover bytes would be taken for the next property name.
  ReadObject(Hex("07 4F 6E 43 6C 69 63 6B 07 07 48 61 6E 64 6C 65 72 04 4C 65 66 74 02 02"), &view);
  EXPECT_EQ(view.Left(), 2);
}

TEST(FilerPublished, MutatedStreamsRaiseCleanly)
{
  TFlrView source(nullptr);
  source.SetLeft(5);
  source.SetCaption(QStringLiteral("caption"));
  source.Font()->SetStyle(TFlrStyles({fsItalic}));
  source.Lines()->SetText(QStringLiteral("x\r\ny"));
  static_cast<TFlrItem*>(source.Items()->Add())->SetCaption(QStringLiteral("i"));
  source.SetData(Variant(3.5));
  const QByteArray valid = WriteObject(&source);

  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    QByteArray mutated = valid;
    for (int e = 0; e < 3; ++e) {
      const qsizetype at = qsizetype(random() % mutated.size());
      // Half of the edits overwrite a byte and half remove one. Removing shifts what follows, so
      // lengths and tags no longer line up with their data.
      if (random() % 2)
        mutated[at] = char(random());
      else
        mutated.remove(at, 1);
      // The next position is taken modulo the size, which must not be zero.
      if (mutated.isEmpty()) mutated = valid;
    }
    TFlrView view(nullptr);
    TBytesStream stream(mutated);
    TReader reader(stream);
    try {
      // Success is allowed too, as an edit may only change a letter in a caption. What must not
      // happen is a crash, an endless read or an exception of a foreign type.
      reader.ReadProperties(&view);
    } catch (const Exception&) {
      // Every failure is one of ours, with a message.
    }
  }
}
