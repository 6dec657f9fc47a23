#include "core/vlxXMLSerializer.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "core/vlxChecksum.h"
#include "core/vlxClass.h"
#include "core/vlxHex.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxWideStrings.h"
#include "core/vlxXML.h"
#include "platform/base/CodePages.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// A text read from an old (ANSI) template holding UTF-8: taken back to the
// ANSI bytes it was read from and decoded as UTF-8.
QString DecodeOldFormatText(const QString& Text)
{
  return QString::fromUtf8(TextToAnsi(Text));
}

// Defined-property blocks nested inside defined-property blocks (collection
// items carrying their own PropData) deeper than this are refused.
constexpr int kMaxPropDataDepth = 8;

bool IsMemo(const TObject* Obj)
{
  return Obj->ClassType()->InheritsFrom(u"TvlxCustomMemoView");
}

// The line list of a memo (its "Memo" property).
TStrings* MemoLines(TObject* Memo)
{
  // The property of the last class asked for is kept: objects of one class
  // come in long runs while a tree or prepared page is read.
  thread_local struct {
    TClass Class = nullptr;
    const TPropInfo* Prop = nullptr;
  } last;
  if (Memo->ClassType() != last.Class) {
    last.Prop = GetPropInfo(Memo, u"Memo");
    last.Class = Memo->ClassType();
  }
  const TPropInfo* prop = last.Prop;
  if (!prop || prop->Kind() != tkClass) return nullptr;
  // Told by the class registry: this runs for every memo read.
  TObject* lines = GetObjectProp(Memo, prop);
  return lines && lines->InheritsFrom(TStrings::StaticClass()) ? static_cast<TStrings*>(lines) : nullptr;
}

// A list's text without its final line break.
QString ListText(const TStrings* List)
{
  QString text = List->Text();
  if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  return text;
}

// Appends an attribute, its name prefixed with Add: ' Add+Name="Value"'.
void AppendAttribute(QString& Out, QStringView Add, QStringView Name, QStringView Value)
{
  Out += QLatin1Char(' ');
  Out += Add;
  Out += Name;
  Out += QLatin1String("=\"");
  Out += Value;
  Out += QLatin1Char('"');
}

// FloatToStr's text of a float attribute; whole numbers (most positions
// and sizes) are written as FloatToStr writes them without its general
// conversion.
QString FloatText(double Value)
{
  if (Value == std::trunc(Value) && std::fabs(Value) < 1e15 && !(Value == 0 && std::signbit(Value)))
    return QString::number(qint64(Value));
  return FloatToStr(Value);
}

bool IsBlank(QChar c)
{
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

qint64 ParseInteger(const QString& Text)
{
  qint64 value = 0;
  if (!TryStrToInt64(Text, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
  return value;
}

[[noreturn]] void InvalidValue(const QString& Name, const QString& Text)
{
  throw EPropertyError(QStringLiteral("Invalid property value %1=\"%2\"").arg(Name, Text));
}

// A number read for a position, a size or any other measure of a report
// object: finite and within vlxMaxCoordinate, so that device positions
// computed from it stay integers. The error names the object.
double Measure(TPersistent* Owner, QStringView Name, const QString& Text, double Value)
{
  if (std::isfinite(Value) && std::abs(Value) <= vlxMaxCoordinate) return Value;
  QString owner = Owner->GetNamePath();
  if (owner.isEmpty()) owner = Owner->ClassName();
  throw EPropertyError(QStringLiteral("%1: invalid property value %2=\"%3\" (at most %4)")
                           .arg(owner, Name.toString(), Text)
                           .arg(vlxMaxCoordinate, 0, 'f', 0));
}

// Keeps a component's IsWriting set while it is written.
class TWritingGuard {
 public:
  explicit TWritingGuard(TvlxComponent* Component) : FComponent(Component)
  {
    if (FComponent) {
      FPrevious = FComponent->IsWriting();
      FComponent->SetIsWriting(true);
    }
  }
  ~TWritingGuard()
  {
    if (FComponent) FComponent->SetIsWriting(FPrevious);
  }
  TWritingGuard(const TWritingGuard&) = delete;
  TWritingGuard& operator=(const TWritingGuard&) = delete;

 private:
  TvlxComponent* FComponent;
  bool FPrevious = false;
};

// Reading refuses deeper documents: such a tree cannot be saved at all.
void CheckWriteDepth(const TvlxComponent* Component, int Depth)
{
  if (Depth + 1 >= TvlxXMLReader::MaxDepth)
    throw EWriteError(QStringLiteral("Cannot save %1: objects are nested deeper than %2 levels")
                          .arg(Component->Name())
                          .arg(TvlxXMLReader::MaxDepth));
}

// True when Obj and Ancestor are frame lines whose frames differ in the
// value named PropName.
bool FrameValueChanged(const TPersistent* Obj, const TPersistent* Ancestor, const QString& PropName)
{
  auto* line = dynamic_cast<const TvlxFrameLine*>(Obj);
  auto* ancestorLine = dynamic_cast<const TvlxFrameLine*>(Ancestor);
  if (!line || !ancestorLine || !line->Frame() || !ancestorLine->Frame()) return false;
  const TvlxFrame* frame = line->Frame();
  const TvlxFrame* ancestorFrame = ancestorLine->Frame();
  if (SameName(PropName, u"Color")) return frame->Color() != ancestorFrame->Color();
  if (SameName(PropName, u"Style")) return frame->Style() != ancestorFrame->Style();
  if (SameName(PropName, u"Width")) return frame->Width() != ancestorFrame->Width();
  return false;
}

QString ObjectName(const TPersistent* Obj)
{
  if (auto* component = dynamic_cast<const TComponent*>(Obj)) return component->Name();
  return Obj->ClassName();
}

QString PropDataError(const TPersistent* Obj, const QString& Text)
{
  return QStringLiteral("PropData of %1: ").arg(ObjectName(Obj)) + Text;
}

}  // namespace

struct TvlxXMLSerializer::TWriteProp {
  const TPropInfo* Info = nullptr;
  // A reference, a string list or a sub-object (class-typed properties).
  bool IsReference = false;
  bool IsStringList = false;
  // "Name." (the prefix of a sub-object's attributes).
  QString SubPrefix;
  // How the attribute applies to an object of the class it was written
  // from (ResolveAttribute), and the property a dotted name's segment of
  // this name leads through there (nullptr: none).
  int ReadAction = 0;
  const TPropInfo* ReadProp = nullptr;
  const TPropInfo* WalkProp = nullptr;
};

struct TvlxXMLSerializer::TWriteClass {
  const std::type_info* Type = nullptr;
  std::vector<TWriteProp> Props;
  bool IsComponent = false;
  bool IsReportComponent = false;
  bool IsMemo = false;
};

TvlxXMLSerializer::TvlxXMLSerializer(TStream& Stream)
    : FErrors(std::make_unique<TStringList>()), FStream(Stream)
{
  FErrors->SetSorted(true);
  FErrors->SetDuplicates(dupIgnore);
}

TvlxXMLSerializer::~TvlxXMLSerializer() = default;

void TvlxXMLSerializer::AddError(const QString& Text)
{
  FErrors->Add(Text);
}

// ---------------------------------------------------------------- writing

// Appends each attribute to a text: ' Name="Value"'.
struct TvlxXMLSerializer::TTextSink {
  QString& Out;

  void Property(const TWriteProp& Prop, QStringView Add, QStringView Value)
  {
    AppendAttribute(Out, Add, Prop.Info->Name(), Value);
  }
  void ListText(const TWriteProp& Prop, QStringView Add, QStringView Value)
  {
    AppendAttribute(Out, Add, Prop.SubPrefix + QStringLiteral("Text"), Value);
  }
  void Attribute(QStringView Add, QStringView Name, QStringView Value)
  {
    AppendAttribute(Out, Add, Name, Value);
  }
  // The digits go straight into the text: a large block (an embedded
  // document) is not copied on the way.
  void PropData(QStringView Add, TMemoryStream& Data)
  {
    Out += QLatin1Char(' ');
    Out += Add;
    Out += QLatin1String("PropData=\"");
    vlxAppendHex(Out, Data.Memory(), qsizetype(Data.Size()));
    Out += QLatin1Char('"');
  }
  bool EnterSub(const TWriteProp&, TPersistent*) { return true; }
  void LeaveSub() {}
};

// Applies each attribute to the object that reading it would set: the same
// property of the copy, or of the copy's sub-object for a dotted name.
struct TvlxXMLSerializer::TCopySink {
  TvlxXMLSerializer& Reader;
  TPersistent* Root;
  // The object attributes go to, one per sub-object level; nullptr where
  // that object's class is not the class written (there an attribute is
  // applied by its full name, as from a text).
  std::vector<TPersistent*> Targets;

  void Property(const TWriteProp& Prop, QStringView Add, QStringView Value)
  {
    Reader.ApplyCopied(Root, Targets.back(), Prop.ReadAction, Prop.ReadProp, Add, Prop.Info->Name(), Value);
  }
  void ListText(const TWriteProp& Prop, QStringView Add, QStringView Value)
  {
    const QString name = Prop.SubPrefix + QStringLiteral("Text");
    TPersistent* target = Targets.back();
    if (!target) return Reader.ApplyCopied(Root, nullptr, 0, nullptr, Add, name, Value);
    // The list, as a dotted name walks to it.
    TPersistent* list = SubObject(target, Prop);
    if (!list) return;
    const TPropInfo* prop = nullptr;
    const int action = ResolveAttribute(list, u"Text", prop);
    Reader.ApplyCopied(Root, list, action, prop, Add, name, Value);
  }
  void Attribute(QStringView Add, QStringView Name, QStringView Value)
  {
    TPersistent* target = Targets.back();
    const TPropInfo* prop = nullptr;
    const int action = target ? ResolveAttribute(target, Name, prop) : 0;
    Reader.ApplyCopied(Root, target, action, prop, Add, Name, Value);
  }
  void PropData(QStringView Add, TMemoryStream& Data)
  {
    TPersistent* target = Targets.back();
    if (!target) return Reader.ApplyCopied(Root, nullptr, 0, nullptr, Add, u"PropData", vlxStreamToHex(Data));
    Reader.FAttributeOwner = Root;
    Reader.ReadPropData(target, Data);
  }
  bool EnterSub(const TWriteProp& Prop, TPersistent* Source)
  {
    TPersistent* target = Targets.back();
    if (!target) {
      Targets.push_back(nullptr);
      return true;
    }
    TPersistent* sub = SubObject(target, Prop);
    if (!sub) return false;
    Targets.push_back(typeid(*sub) == typeid(*Source) ? sub : nullptr);
    return true;
  }
  void LeaveSub() { Targets.pop_back(); }

  // The sub-object a dotted name's segment leads to (nullptr: the name's
  // attributes are skipped).
  static TPersistent* SubObject(TPersistent* Obj, const TWriteProp& Prop)
  {
    const TPropInfo* prop = Prop.WalkProp;
    return prop && prop->Kind() == tkClass && !prop->IsComponentRef()
               ? dynamic_cast<TPersistent*>(GetObjectProp(Obj, prop))
               : nullptr;
  }
};

QString TvlxXMLSerializer::ObjToXML(TPersistent* Obj, const QString& Add, TPersistent* Ancestor)
{
  QString result;
  TTextSink sink{result};
  AppendObj(sink, Obj, Add, Ancestor, 0);
  return result;
}

const TvlxXMLSerializer::TWriteClass& TvlxXMLSerializer::WriteClassOf(TPersistent* Obj)
{
  const std::type_info* type = &typeid(*Obj);
  for (const TWriteClass* c : FWriteClasses)
    if (c->Type == type) return *c;
  // A class is described once for the process (every prepared object is
  // written by a serializer of its own); the descriptions are never changed
  // nor freed, so a reference stays valid after the lock.
  static std::mutex lock;
  static std::unordered_map<const std::type_info*, std::unique_ptr<TWriteClass>> classes;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<TWriteClass>& known = classes[type];
  if (!known) known = DescribeWriteClass(Obj);
  FWriteClasses.push_back(known.get());
  return *known;
}

std::unique_ptr<TvlxXMLSerializer::TWriteClass> TvlxXMLSerializer::DescribeWriteClass(TPersistent* Obj)
{
  const std::type_info* type = &typeid(*Obj);
  auto c = std::make_unique<TWriteClass>();
  c->Type = type;
  c->IsComponent = dynamic_cast<TComponent*>(Obj) != nullptr;
  c->IsReportComponent = dynamic_cast<TvlxComponent*>(Obj) != nullptr;
  c->IsMemo = IsMemo(Obj);
  for (const auto& prop : GetPropList(Obj)) {
    if (prop->Kind() == tkMethod) continue;
    if (c->IsComponent && SameName(prop->Name(), u"Name")) continue;
    // A memo's lines go into its Text attribute.
    if (c->IsMemo && SameName(prop->Name(), u"Memo")) continue;
    TWriteProp p;
    p.Info = prop.get();
    p.IsReference = prop->IsComponentRef();
    p.IsStringList = prop->IsStringList();
    if (prop->Kind() == tkClass) p.SubPrefix = prop->Name() + QLatin1Char('.');
    p.ReadAction = ResolveAttribute(Obj, prop->Name(), p.ReadProp);
    p.WalkProp = GetPropInfo(Obj, prop->Name());
    c->Props.push_back(std::move(p));
  }
  return c;
}

template <class Sink>
void TvlxXMLSerializer::AppendObj(Sink& Out, TPersistent* Obj, QStringView Add, TPersistent* Ancestor,
                                  int Depth)
{
  if (!Obj) return;
  const TWriteClass& cls = WriteClassOf(Obj);
  TWritingGuard writing(cls.IsReportComponent ? static_cast<TvlxComponent*>(Obj) : nullptr);
  if (!Ancestor && Depth == 0 && OnGetAncestor && cls.IsComponent)
    OnGetAncestor(static_cast<TComponent*>(Obj)->Name(), Ancestor);
  TWritingGuard ancestorWriting(Ancestor ? dynamic_cast<TvlxComponent*>(Ancestor) : nullptr);

  for (const TWriteProp& prop : cls.Props) {
    if (!prop.Info->IsStored(Obj)) continue;
    AppendProp(Out, Obj, prop, Ancestor, Add, Depth);
  }

  if (cls.IsMemo) {
    if (TStrings* lines = MemoLines(Obj)) {
      const QString text = ListText(lines);
      TStrings* ancestorLines = Ancestor && IsMemo(Ancestor) ? MemoLines(Ancestor) : nullptr;
      if (!ancestorLines || ListText(ancestorLines) != text)
        Out.Attribute(Add, u"Text", vlxEscapeXMLText(text));
    }
  }
  AppendPropData(Out, Obj, Ancestor, Add);
}

template <class Sink>
void TvlxXMLSerializer::AppendProp(Sink& Out, TPersistent* Obj, const TWriteProp& WriteProp,
                                   TPersistent* Ancestor, QStringView Add, int Depth)
{
  const TPropInfo* Prop = WriteProp.Info;
  // The property belongs to Obj's class: read through its access directly.
  const TPropAccess& access = Prop->Access();
  const TPropInfo* ancestorProp = nullptr;
  if (Ancestor) {
    ancestorProp = Ancestor->ClassType() == Obj->ClassType() ? Prop : GetPropInfo(Ancestor, Prop->Name());
    if (ancestorProp && ancestorProp->Kind() != Prop->Kind()) ancestorProp = nullptr;
  }
  // Reading Frame.Color, Frame.Style or Frame.Width sets all four lines, so
  // where the frame's value changed from the ancestor's, a line is compared
  // with its own frame (its stored rule) instead of the ancestor's line.
  if (ancestorProp && FrameValueChanged(Obj, Ancestor, Prop->Name())) ancestorProp = nullptr;
  const bool compare = !FSerializeDefaultValues;
  QString text;
  switch (Prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64: {
      const qint64 value = access.GetOrd(Obj);
      if (compare) {
        if (ancestorProp) {
          if (value == GetOrdProp(Ancestor, ancestorProp)) return;
        } else if (Prop->HasDefault() && value == Prop->Default()) {
          return;
        }
      }
      if (Prop->Kind() == tkEnumeration) {
        text = GetEnumName(Prop->PropType(), int(value));
        if (text.isEmpty()) text = IntToStr(value);
      } else if (Prop->Kind() == tkSet) {
        text = IntToStr(qint64(quint32(value)));
      } else {
        text = IntToStr(value);
      }
      break;
    }
    case tkFloat: {
      const double value = access.GetFloat(Obj);
      if (compare && ancestorProp && std::fabs(value - GetFloatProp(Ancestor, ancestorProp)) < 0.000001)
        return;
      text = FloatText(value);
      break;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: {
      const QString value = access.GetStr(Obj);
      if (ancestorProp) {
        const QString ancestorValue = GetStrProp(Ancestor, ancestorProp);
        if (compare && value == ancestorValue) return;
        // A text emptied here is written, or reading would keep the ancestor's.
        if (value.isEmpty() && !ancestorValue.isEmpty()) return Out.Property(WriteProp, Add, QString());
      }
      text = vlxEscapeXMLText(value);
      break;
    }
    case tkVariant: {
      auto textOf = [](const Variant& v) {
        try {
          return VarToStr(v);
        } catch (const Exception&) {
          return QString();
        }
      };
      const QString value = textOf(access.GetVariant(Obj));
      if (ancestorProp) {
        const QString ancestorValue = textOf(GetVariantProp(Ancestor, ancestorProp));
        if (compare && value == ancestorValue) return;
        if (value.isEmpty() && !ancestorValue.isEmpty()) return Out.Property(WriteProp, Add, QString());
      }
      text = vlxEscapeXMLText(value);
      break;
    }
    case tkClass: {
      TObject* value = access.GetObject(Obj);
      TObject* ancestorValue = ancestorProp ? GetObjectProp(Ancestor, ancestorProp) : nullptr;
      if (WriteProp.IsReference) {
        auto* component = static_cast<TComponent*>(value);
        auto* ancestorComponent = static_cast<TComponent*>(ancestorValue);
        if (ancestorProp) {
          if (!component && !ancestorComponent) return;
          if (component && ancestorComponent && SameName(component->Name(), ancestorComponent->Name()))
            return;
          text = component ? vlxComponentFullName(FOwner, component) : QStringLiteral("nil");
        } else {
          if (!component) return;
          text = vlxComponentFullName(FOwner, component);
        }
        break;
      }
      if (WriteProp.IsStringList) {
        auto* list = dynamic_cast<TStrings*>(value);
        if (!list) return;
        const QString listText = ListText(list);
        auto* ancestorList = dynamic_cast<TStrings*>(ancestorValue);
        if (ancestorList && ListText(ancestorList) == listText) return;
        // An emptied list is written only where the ancestor's has lines.
        if (listText.isEmpty() && !ancestorList) return;
        return Out.ListText(WriteProp, Add, vlxEscapeXMLText(listText));
      }
      // Sub-objects are persistent objects by their class (cheaper to ask
      // than a cast that fails).
      const auto persistent = [](TObject* o) {
        return o && o->InheritsFrom(TPersistent::StaticClass()) ? static_cast<TPersistent*>(o) : nullptr;
      };
      TPersistent* sub = persistent(value);
      if (!sub || Depth >= MaxSubObjectDepth || !Out.EnterSub(WriteProp, sub)) return;
      if (Add.isEmpty())
        AppendObj(Out, sub, WriteProp.SubPrefix, persistent(ancestorValue), Depth + 1);
      else
        AppendObj(Out, sub, Add.toString() + WriteProp.SubPrefix, persistent(ancestorValue), Depth + 1);
      return Out.LeaveSub();
    }
    default:
      return;
  }
  if (!text.isEmpty()) Out.Property(WriteProp, Add, text);
}

template <class Sink>
void TvlxXMLSerializer::AppendPropData(Sink& Out, TPersistent* Obj, TPersistent* Ancestor, QStringView Add)
{
  auto writeDefined = [this](TMemoryStream& Stream, TPersistent* Instance, TPersistent* Compared) {
    TWriter writer(Stream);
    writer.SetRoot(FOwner);
    writer.SetAncestor(Compared);
    writer.WriteDefinedProperties(Instance);
  };
  TMemoryStream bytes;
  writeDefined(bytes, Obj, Ancestor);
  if (bytes.Size() == 0) return;
  if (Ancestor) {
    TMemoryStream ancestorBytes;
    writeDefined(ancestorBytes, Ancestor, nullptr);
    if (vlxCRC32(bytes.Memory(), size_t(bytes.Size())) ==
        vlxCRC32(ancestorBytes.Memory(), size_t(ancestorBytes.Size())))
      return;
  }
  Out.PropData(Add, bytes);
}

void TvlxXMLSerializer::FillItem(TvlxXMLItem* Item, TvlxComponent* Component, bool IsRoot, bool SaveChildren,
                                 bool Streaming, int Depth)
{
  Item->SetName(Component->IsAncestor() && !Streaming ? QStringLiteral("inherited") : Component->ClassName());
  QString text;
  if (!IsRoot) AppendAttribute(text, QStringView(), u"Name", Component->Name());
  TTextSink sink{text};
  AppendObj(sink, Component, QStringView(), nullptr, 0);
  Item->SetText(text);
  if (!SaveChildren || Component->Objects().empty()) return;
  CheckWriteDepth(Component, Depth);
  for (TvlxComponent* child : Component->Objects())
    FillItem(Item->Add(), child, false, true, Streaming, Depth + 1);
}

void TvlxXMLSerializer::WriteElement(TvlxXMLWriter& Writer, QString& Text, TvlxComponent* Component,
                                     bool IsRoot, bool SaveChildren, bool Streaming, int Depth)
{
  const QString name =
      Component->IsAncestor() && !Streaming ? QStringLiteral("inherited") : Component->ClassName();
  // One text serves every element: its room is kept from one to the next.
  Text.resize(0);
  if (!IsRoot) AppendAttribute(Text, QStringView(), u"Name", Component->Name());
  TTextSink sink{Text};
  AppendObj(sink, Component, QStringView(), nullptr, 0);
  const bool children = SaveChildren && !Component->Objects().empty();
  const int indent = 2 * Depth;
  Writer.WriteStartElement(name, Text, children, indent);
  if (!children) return;
  CheckWriteDepth(Component, Depth);
  for (TvlxComponent* child : Component->Objects())
    WriteElement(Writer, Text, child, false, true, Streaming, Depth + 1);
  Writer.WriteEndElement(name, indent);
}

void TvlxXMLSerializer::WriteRootComponent(TvlxComponent* Root, bool SaveChildren, TvlxXMLItem* XMLItem,
                                           bool Streaming)
{
  if (!FOwner) FOwner = Root;
  if (XMLItem) {
    FillItem(XMLItem, Root, true, SaveChildren, Streaming, 0);
    return;
  }
  // A whole document goes straight to text, element by element, as a
  // document of items would write it. It reaches Stream only once complete,
  // so that a failed write leaves nothing there.
  TMemoryStream text;
  {
    TvlxXMLWriter writer(text);
    writer.SetAutoIndent(true);
    writer.WriteHeader();
    QString attributes;
    WriteElement(writer, attributes, Root, true, SaveChildren, Streaming, 0);
    writer.Flush();
  }
  FStream.WriteBuffer(text.Memory(), text.Size());
}

QString TvlxXMLSerializer::WriteComponentStr(TvlxComponent* Component)
{
  return Component->ClassName() + ObjToXML(Component);
}

void TvlxXMLSerializer::WriteComponent(TvlxComponent* Component)
{
  QByteArray bytes("<");
  bytes += WriteComponentStr(Component).toUtf8();
  bytes += "/>";
  FStream.WriteBytes(bytes);
}

// ---------------------------------------------------------------- reading

namespace {

// Calls Visit(name, raw value) for each attribute of an attribute text, up
// to the first malformed one.
template <class F>
void ForEachAttribute(QStringView Text, F Visit)
{
  const qsizetype n = Text.size();
  qsizetype i = 0;
  while (i < n) {
    while (i < n && IsBlank(Text[i]))
      ++i;
    const qsizetype eq = Text.indexOf(QLatin1Char('='), i);
    if (eq < 0) break;
    const QStringView name = Text.mid(i, eq - i).trimmed();
    if (name.isEmpty()) break;
    const qsizetype open = Text.indexOf(QLatin1Char('"'), eq + 1);
    if (open < 0) break;
    const qsizetype close = Text.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0) break;
    i = close + 1;
    Visit(name, Text.mid(open + 1, close - open - 1));
  }
}

// The unescaped value of a raw attribute value; false, with why in Error,
// when it cannot be read.
bool UnescapeAttribute(QStringView Raw, QString& Value, QString& Error)
{
  try {
    Value = vlxUnescapeXMLText(Raw.toString());
    return true;
  } catch (const Exception& e) {
    Error = e.Message();
  } catch (const std::exception& e) {
    Error = QString::fromUtf8(e.what());
  }
  return false;
}

// How an attribute applies to an object (TvlxXMLSerializer::ResolveAttribute).
enum TAttributeAction {
  aaLeft,
  aaTop,
  aaWidth,
  aaHeight,
  aaMemoText,     // "x": the memo's lines as they are
  aaMemoTextOld,  // "u", "Text": the memo's lines, decoded from an old template
  aaListText,     // "Text" of a string list
  aaPropData,
  aaProperty,  // a writable published property
  aaSkip,
};

}  // namespace

TvlxAttributeList::TvlxAttributeList(QStringView Text)
{
  ForEachAttribute(Text, [this](QStringView Name, QStringView Raw) {
    TItem item;
    item.Name = Name.toString();
    item.Dotted = item.Name.contains(QLatin1Char('.'));
    UnescapeAttribute(Raw, item.Value, item.Error);
    FItems.push_back(std::move(item));
  });
}

void TvlxXMLSerializer::XMLToObj(QStringView Text, TPersistent* Obj)
{
  if (!Obj) return;
  ForEachAttribute(Text, [&](QStringView Name, QStringView Raw) {
    QString value, error;
    // A value that cannot be read is reported only for an attribute that
    // would be applied.
    const bool read = UnescapeAttribute(Raw, value, error);
    ApplyNamed(Obj, Name, value, nullptr, nullptr, read ? nullptr : &error);
  });
}

void TvlxXMLSerializer::XMLToObj(TvlxAttributeList& Attributes, TPersistent* Obj)
{
  if (!Obj) return;
  ApplyAttributes(Attributes, Obj, false);
}

void TvlxXMLSerializer::ApplyAttributes(TvlxAttributeList& Attributes, TPersistent* Obj, bool SkipMemoText)
{
  const std::type_info* type = &typeid(*Obj);
  for (TvlxAttributeList::TItem& item : Attributes.FItems) {
    // An undotted name resolved for this type goes straight to its property.
    if (!item.Dotted && item.Type == type && item.Error.isEmpty()) {
      if (SkipMemoText && (item.Action == aaMemoText || item.Action == aaMemoTextOld)) continue;
      FAttributeOwner = Obj;
      FAttributeName = item.Name;
      try {
        PerformAttribute(Obj, item.Action, item.Prop, item.Value, &item);
      } catch (const Exception& e) {
        AddError(e.Message());
      } catch (const std::exception& e) {
        AddError(QString::fromUtf8(e.what()));
      }
      continue;
    }
    ApplyNamed(Obj, item.Name, item.Value, &item, &item, item.Error.isEmpty() ? nullptr : &item.Error);
  }
}

void TvlxXMLSerializer::ApplyAttribute(TPersistent* Obj, int NameIndex, QStringView Name,
                                       const QString& Value)
{
  if (NameIndex < 0) return ApplyAttribute(Obj, Name, Value);
  TvlxAttributeList::TRoute& route = IndexedRoute(Obj, NameIndex, Name);
  // An undotted name resolved before for this type goes straight to its property.
  if (!route.Dotted && route.Type == &typeid(*Obj)) {
    FAttributeOwner = Obj;
    FAttributeName = Name;
    try {
      PerformAttribute(Obj, route.Action, route.Prop, Value, nullptr);
    } catch (const Exception& e) {
      AddError(e.Message());
    } catch (const std::exception& e) {
      AddError(QString::fromUtf8(e.what()));
    }
    return;
  }
  ApplyNamed(Obj, Name, Value, &route, nullptr, nullptr);
}

TvlxAttributeList::TRoute& TvlxXMLSerializer::IndexedRoute(TPersistent* Obj, int NameIndex, QStringView Name)
{
  std::vector<std::vector<TvlxAttributeRoutes::TIndexedRoute>>& table = FRoutes->FRoutes;
  if (size_t(NameIndex) >= table.size()) table.resize(size_t(NameIndex) + 1);
  std::vector<TvlxAttributeRoutes::TIndexedRoute>& routes = table[size_t(NameIndex)];
  const std::type_info* type = &typeid(*Obj);
  auto found = std::find_if(routes.begin(), routes.end(),
                            [&](const TvlxAttributeRoutes::TIndexedRoute& r) { return r.Of == type; });
  if (found == routes.end()) {
    TvlxAttributeRoutes::TIndexedRoute route;
    route.Of = type;
    route.Route.Dotted = Name.contains(QLatin1Char('.'));
    routes.push_back(std::move(route));
    found = routes.end() - 1;
  }
  return found->Route;
}

void TvlxXMLSerializer::ApplyNamed(TPersistent* Obj, QStringView Name, const QString& Value,
                                   TvlxAttributeList::TRoute* Route, TvlxAttributeList::TItem* Item,
                                   const QString* Error)
{
  FAttributeOwner = Obj;
  FAttributeName = Name;
  // Dotted names walk into sub-objects from the left.
  TPersistent* target = Obj;
  QStringView finalName = Name;
  QString rest;  // holds the unfollowed tail of a dotted name
  // A route walks the way it found for this type of object before.
  if (Route && Route->PathOf == &typeid(*Obj)) {
    for (const TPropInfo* prop : Route->Path) {
      // Sub-objects are persistent objects by their class (cheaper to ask
      // than a cast that fails).
      TObject* sub = GetObjectProp(target, prop);
      if (!sub || !sub->InheritsFrom(TPersistent::StaticClass())) return;
      target = static_cast<TPersistent*>(sub);
    }
    finalName = Route->FinalName;
  }
  // Most names have no dot: no list of segments for them.
  const QStringList segments = target == Obj && (Route ? Route->Dotted : Name.contains(QLatin1Char('.')))
                                   ? Name.toString().split(QLatin1Char('.'))
                                   : QStringList();
  std::vector<const TPropInfo*> path;
  for (qsizetype k = 0; k + 1 < segments.size(); ++k) {
    const TPropInfo* prop = GetPropInfo(target, segments[k]);
    if (!prop) {
      rest = segments.mid(k).join(QLatin1Char('.'));
      finalName = rest;
      path.clear();
      break;
    }
    auto* sub = prop->Kind() == tkClass && !prop->IsComponentRef()
                    ? dynamic_cast<TPersistent*>(GetObjectProp(target, prop))
                    : nullptr;
    // A segment that holds no object cannot be followed: the attribute is skipped.
    if (!sub) return;
    target = sub;
    finalName = segments[k + 1];
    path.push_back(prop);
  }
  if (Route && !path.empty() && rest.isEmpty()) {
    Route->PathOf = &typeid(*Obj);
    Route->Path = std::move(path);
    Route->FinalName = finalName.toString();
  }
  if (Error) {
    AddError(*Error);
    return;
  }
  try {
    if (Route && Route->Type == &typeid(*target)) {
      PerformAttribute(target, Route->Action, Route->Prop, Value, Item);
      return;
    }
    const TPropInfo* prop = nullptr;
    int action = 0;
    if (!Route && segments.isEmpty() && target == Obj) {
      // Texts read one by one (prepared objects' own attributes) repeat a
      // few names on a few classes: their last resolutions are kept.
      struct TResolved {
        const std::type_info* Type = nullptr;
        QString Name;
        int Action = 0;
        const TPropInfo* Prop = nullptr;
      };
      thread_local std::array<TResolved, 16> resolved;
      thread_local std::size_t next = 0;
      const std::type_info* type = &typeid(*target);
      const auto found = std::find_if(resolved.begin(), resolved.end(), [&](const TResolved& r) {
        return r.Type == type && r.Name == finalName;
      });
      if (found != resolved.end()) {
        PerformAttribute(target, found->Action, found->Prop, Value, nullptr);
        return;
      }
      action = ResolveAttribute(target, finalName, prop);
      resolved[next] = TResolved{type, finalName.toString(), action, prop};
      next = (next + 1) % resolved.size();
      PerformAttribute(target, action, prop, Value, nullptr);
      return;
    }
    action = ResolveAttribute(target, finalName, prop);
    if (Route) {
      Route->Type = &typeid(*target);
      Route->Action = action;
      Route->Prop = prop;
    }
    PerformAttribute(target, action, prop, Value, Item);
  } catch (const Exception& e) {
    AddError(e.Message());
  } catch (const std::exception& e) {
    AddError(QString::fromUtf8(e.what()));
  }
}

int TvlxXMLSerializer::ResolveAttribute(TPersistent* Obj, QStringView Name, const TPropInfo*& Prop)
{
  // Depends only on the object's type and the name: the result may be
  // kept for other objects of that type.
  Prop = nullptr;
  auto* component = dynamic_cast<TvlxComponent*>(Obj);
  if (Name.size() == 1 && component) {
    switch (Name[0].unicode()) {
      case u'l':
        return aaLeft;
      case u't':
        return aaTop;
      case u'w':
        return aaWidth;
      case u'h':
        return aaHeight;
      case u'u':
        if (IsMemo(component)) return aaMemoTextOld;
        break;
      case u'x':
        if (IsMemo(component)) return aaMemoText;
        break;
      default:
        break;
    }
  }
  if (SameName(Name, u"Text")) {
    if (dynamic_cast<TStrings*>(Obj)) return aaListText;
    if (IsMemo(Obj)) return aaMemoTextOld;
  }
  if (SameName(Name, u"PropData")) return aaPropData;
  if (SameName(Name, u"Name") && dynamic_cast<TvlxReport*>(Obj)) return aaSkip;
  const TPropInfo* prop = GetPropInfo(Obj, Name);
  if (!prop || !prop->IsWritable() || prop->Kind() == tkMethod) return aaSkip;
  Prop = prop;
  return aaProperty;
}

void TvlxXMLSerializer::PerformAttribute(TPersistent* Obj, int Action, const TPropInfo* Prop,
                                         const QString& Value, TvlxAttributeList::TItem* Item)
{
  // A number kept with the item serves while the decimal separator is the
  // one it was read under.
  const auto number = [&] {
    if (!Item) return double(vlxParseFloat(Value));
    const char16_t separator = FormatSettings().DecimalSeparator.unicode();
    if (Item->Separator != separator) {
      Item->Number = vlxParseFloat(Value);
      Item->Separator = separator;
    }
    return Item->Number;
  };
  switch (Action) {
    case aaLeft:
      static_cast<TvlxComponent*>(Obj)->SetLeft(Measure(FAttributeOwner, FAttributeName, Value, number()));
      return;
    case aaTop:
      static_cast<TvlxComponent*>(Obj)->SetTop(Measure(FAttributeOwner, FAttributeName, Value, number()));
      return;
    case aaWidth:
      static_cast<TvlxComponent*>(Obj)->SetWidth(Measure(FAttributeOwner, FAttributeName, Value, number()));
      return;
    case aaHeight:
      static_cast<TvlxComponent*>(Obj)->SetHeight(Measure(FAttributeOwner, FAttributeName, Value, number()));
      return;
    case aaMemoText:
      if (TStrings* lines = MemoLines(Obj)) lines->SetText(Value);
      return;
    case aaMemoTextOld:
      if (TStrings* lines = MemoLines(Obj)) lines->SetText(FOldFormat ? DecodeOldFormatText(Value) : Value);
      return;
    case aaListText:
      if (auto* list = dynamic_cast<TStrings*>(Obj)) list->SetText(Value);
      return;
    case aaPropData:
      ReadPropData(Obj, Value);
      return;
    case aaProperty:
      if (Item && Prop->Kind() == tkFloat) {
        // Prop was found on Obj's own class as a writable float: no checks again.
        Prop->Access().SetFloat(Obj, Measure(FAttributeOwner, FAttributeName, Value, number()));
        return;
      }
      if (Item && IsOrdinalKind(Prop->Kind())) {
        if (Item->OrdinalOf != Prop) {
          Item->Ordinal = OrdinalFromText(Prop, Value);
          Item->OrdinalOf = Prop;
        }
        SetOrdProp(Obj, Prop, Item->Ordinal);
        return;
      }
      SetPropFromText(Obj, Prop, Value);
      return;
    default:
      return;
  }
}

bool TvlxXMLSerializer::IsOrdinalKind(TTypeKind Kind)
{
  return Kind == tkInteger || Kind == tkInt64 || Kind == tkChar || Kind == tkWChar || Kind == tkSet ||
         Kind == tkEnumeration;
}

qint64 TvlxXMLSerializer::OrdinalFromText(const TPropInfo* Prop, const QString& Value)
{
  switch (Prop->Kind()) {
    case tkInteger: {
      const qint64 value = ParseInteger(Value);
      if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        InvalidValue(Prop->Name(), Value);
      return value;
    }
    case tkInt64:
      return ParseInteger(Value);
    case tkChar:
    case tkWChar: {
      const qint64 value = ParseInteger(Value);
      if (value < 0 || value > 0xFFFF) InvalidValue(Prop->Name(), Value);
      return value;
    }
    case tkSet: {
      const qint64 value = ParseInteger(Value);
      const TTypeInfo* element = Prop->PropType()->CompType();
      const int members = element ? element->MaxValue() + 1 : 32;
      const quint64 valid = members >= 32 ? 0xFFFFFFFFull : (1ull << members) - 1;
      if (value < 0 || quint64(value) & ~valid) InvalidValue(Prop->Name(), Value);
      return value;
    }
    default: {
      const TTypeInfo* type = Prop->PropType();
      qint64 value = 0;
      if (TryStrToInt64(Value, value)) {
        if (value < type->MinValue() || value > type->MaxValue()) InvalidValue(Prop->Name(), Value);
      } else {
        value = GetEnumValue(type, Value);
        if (value < 0) InvalidValue(Prop->Name(), Value);
      }
      return value;
    }
  }
}

void TvlxXMLSerializer::SetPropFromText(TPersistent* Obj, const TPropInfo* Prop, const QString& Value)
{
  if (IsOrdinalKind(Prop->Kind())) {
    SetOrdProp(Obj, Prop, OrdinalFromText(Prop, Value));
    return;
  }
  switch (Prop->Kind()) {
    case tkFloat: {
      Prop->Access().SetFloat(Obj, Measure(FAttributeOwner, FAttributeName, Value, vlxParseFloat(Value)));
      return;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(Obj, Prop, Value);
      return;
    case tkVariant:
      SetVariantProp(Obj, Prop, Variant(Value));
      return;
    case tkClass:
      if (Prop->IsComponentRef()) FFixups.push_back(TvlxFixupItem{Obj, Prop, Value, ObjectToHandle(Obj)});
      return;
    default:
      return;
  }
}

void TvlxXMLSerializer::ReadPropData(TPersistent* Obj, const QString& Hex)
{
  TMemoryStream stream;
  if (!vlxHexToMemory(Hex, stream)) {
    AddError(PropDataError(Obj, QStringLiteral("invalid hexadecimal text")));
    return;
  }
  ReadPropData(Obj, stream);
}

void TvlxXMLSerializer::ReadPropData(TPersistent* Obj, TMemoryStream& Data)
{
  if (FPropDataDepth >= kMaxPropDataDepth) {
    AddError(PropDataError(Obj, QStringLiteral("nested too deeply")));
    return;
  }
  // A reader of its own: collection items read from this block may carry
  // PropData blocks of their own.
  Data.SetPosition(0);
  TReader reader(Data);
  reader.SetRoot(FOwner);
  ++FPropDataDepth;
  try {
    while (!reader.EndOfStream())
      reader.ReadProperty(Obj);
  } catch (const Exception& e) {
    AddError(PropDataError(Obj, e.Message()));
  }
  // References among the block's published values wait with the others
  // until the whole tree is read: they may name components read later.
  for (const TReader::TFixup& fixup : reader.TakeReferences())
    FFixups.push_back(TvlxFixupItem{fixup.Instance, fixup.Prop, fixup.Name, fixup.Handle});
  --FPropDataDepth;
}

void TvlxXMLSerializer::ReadItem(TvlxXMLItem* Item, TvlxComponent* Root, TvlxComponent* ParentObj,
                                 bool IsRoot, std::vector<TvlxComponent*>& Loaded)
{
  const bool inherited = SameName(Item->Name(), u"inherited");
  TClass cls = nullptr;
  if (!inherited) {
    cls = GetClass(Item->Name());
    if (!cls) {
      AddError(vlxGlobalResources().Get(QStringLiteral("xrCantFindClass")) + QLatin1Char(' ') + Item->Name());
      return;
    }
  }
  TvlxComponent* obj = nullptr;
  if (IsRoot) {
    obj = Root;
  } else {
    QString name;
    try {
      name = Item->GetProp(QStringLiteral("Name"));
    } catch (const Exception& e) {
      AddError(e.Message());
      return;
    }
    TComponent* found = name.isEmpty() || !FOwner ? nullptr : FOwner->FindComponent(name);
    obj = dynamic_cast<TvlxComponent*>(found);
    if (!obj) {
      if (inherited) return;
      // Only report components can stand in the tree, and only one report at its root.
      if (!cls->InheritsFrom(TvlxComponent::StaticClass()) || !cls->CanCreate() ||
          cls->InheritsFrom(TvlxReport::StaticClass())) {
        AddError(vlxGlobalResources().Get(QStringLiteral("xrCantFindClass")) + QLatin1Char(' ') +
                 Item->Name());
        return;
      }
      obj = static_cast<TvlxComponent*>(cls->Create(ParentObj));
    }
  }
  obj->SetIsLoading(true);
  Loaded.push_back(obj);
  XMLToObj(Item->Text(), obj);
  for (int i = 0; i < Item->Count(); ++i)
    ReadItem(Item->GetItem(i), Root, obj, false, Loaded);
}

void TvlxXMLSerializer::FinishLoading(const std::vector<TvlxComponent*>& Loaded)
{
  for (TvlxComponent* obj : Loaded) {
    obj->SetIsLoading(false);
    if (dynamic_cast<TvlxReport*>(obj)) continue;
    try {
      obj->Loaded();
    } catch (const Exception& e) {
      AddError(e.Message());
    }
  }
}

void TvlxXMLSerializer::ReadRootComponent(TvlxComponent* Root, TvlxXMLItem* XMLItem)
{
  if (!FOwner) FOwner = Root;
  std::unique_ptr<TvlxXMLDocument> document;
  if (!XMLItem) {
    document = std::make_unique<TvlxXMLDocument>();
    document->LoadFromStream(FStream);
    FOldFormat = document->OldVersion();
    XMLItem = document->Root();
  }
  ReadTree(Root,
           [&](std::vector<TvlxComponent*>& Loaded) { ReadItem(XMLItem, Root, nullptr, true, Loaded); });
}

void TvlxXMLSerializer::ReadRootComponent(TvlxComponent* Root, TvlxAttributeList& Attributes)
{
  if (!FOwner) FOwner = Root;
  ReadTree(Root, [&](std::vector<TvlxComponent*>& Loaded) {
    Root->SetIsLoading(true);
    Loaded.push_back(Root);
    XMLToObj(Attributes, Root);
  });
}

void TvlxXMLSerializer::ReadTree(TvlxComponent* Root,
                                 const std::function<void(std::vector<TvlxComponent*>&)>& Read)
{
  // While the tree is read, its owner does not tell every component about
  // each new one (that costs the square of their number).
  TComponent* owner = Root->Report() ? static_cast<TComponent*>(Root->Report()) : Root;
  const bool ownerWasLoading = owner->ComponentState().Contains(csLoading);
  owner->SetComponentState(csLoading, true);
  TFinally restore([&] { owner->SetComponentState(csLoading, ownerWasLoading); });
  std::vector<TvlxComponent*> loaded;
  Read(loaded);
  ResolveReferences();
  FinishLoading(loaded);
}

bool TvlxXMLSerializer::CanCopy(TvlxComponent* Source, TvlxComponent* Dest)
{
  // A report is written with its ancestor's values left out; an element
  // whose class is not registered is not read at all.
  return Source != Dest && typeid(*Source) == typeid(*Dest) && !dynamic_cast<TvlxReport*>(Source) &&
         (Source->IsAncestor() || GetClass(Source->ClassName()));
}

void TvlxXMLSerializer::CopyRootComponent(TvlxComponent* Source, TvlxComponent* Root)
{
  if (!FOwner) FOwner = Root;
  ReadTree(Root, [&](std::vector<TvlxComponent*>& Loaded) {
    Root->SetIsLoading(true);
    Loaded.push_back(Root);
    // Written as a template of Source alone would be, default values included.
    TMemoryStream unused;
    TvlxXMLSerializer writer(unused);
    writer.SetOwner(Source->Report() ? static_cast<TComponent*>(Source->Report()) : Source);
    writer.SetSerializeDefaultValues(true);
    TCopySink sink{*this, Root, {Root}};
    writer.AppendObj(sink, Source, QStringView(), nullptr, 0);
  });
}

void TvlxXMLSerializer::ApplyCopied(TPersistent* Root, TPersistent* Target, int Action, const TPropInfo* Prop,
                                    QStringView Add, QStringView Name, QStringView Text)
{
  QString value, error;
  const bool read = UnescapeAttribute(Text, value, error);
  QString dotted;
  if (!Add.isEmpty()) dotted = Add.toString() + Name.toString();
  const QStringView name = Add.isEmpty() ? Name : QStringView(dotted);
  if (!Target) return ApplyNamed(Root, name, value, nullptr, nullptr, read ? nullptr : &error);
  FAttributeOwner = Root;
  FAttributeName = name;
  if (!read) return AddError(error);
  try {
    PerformAttribute(Target, Action, Prop, value, nullptr);
  } catch (const Exception& e) {
    AddError(e.Message());
  } catch (const std::exception& e) {
    AddError(QString::fromUtf8(e.what()));
  }
}

TvlxComponent* TvlxXMLSerializer::ReadComponentStr(TvlxComponent* Root, const QString& s, bool DontFixup)
{
  const QString text = s.trimmed();
  if (text.isEmpty()) {
    FOwner = Root;
    return nullptr;
  }
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  // The attributes are read in place, not copied out of the element text.
  return ReadComponentStr(Root, blank < 0 ? text : text.left(blank), nullptr,
                          blank < 0 ? QStringView() : QStringView(text).mid(blank + 1), DontFixup);
}

TvlxComponent* TvlxXMLSerializer::ReadComponentStr(TvlxComponent* Root, const QString& ClassName,
                                                   TvlxAttributeList* Base, QStringView Text, bool DontFixup)
{
  FOwner = Root;
  return ReadComponentStr(Root, FindClass(ClassName), Base, Text, DontFixup);
}

TvlxComponent* TvlxXMLSerializer::ReadComponentStr(TvlxComponent* Root, TClass Class, TvlxAttributeList* Base,
                                                   QStringView Text, bool DontFixup)
{
  return ReadComponent(
      Root, Class, Base, [&](TvlxComponent* Obj) { XMLToObj(Text, Obj); }, DontFixup);
}

TvlxComponent* TvlxXMLSerializer::ReadComponent(TvlxComponent* Root, TClass Class, TvlxAttributeList* Base,
                                                const std::function<void(TvlxComponent*)>& Own,
                                                bool DontFixup)
{
  FOwner = Root;
  if (!Class->InheritsFrom(TvlxComponent::StaticClass()) || !Class->CanCreate())
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(Class->ClassName()));
  auto* obj = static_cast<TvlxComponent*>(Class->Create(Root));
  obj->SetIsLoading(true);
  auto finish = [&] {
    if (DontFixup)
      ClearReferences();
    else
      ResolveReferences();
    obj->SetIsLoading(false);
    // By the class registry: this runs for every object read.
    if (!obj->InheritsFrom(TvlxReport::StaticClass())) obj->Loaded();
  };
  try {
    if (Base) XMLToObj(*Base, obj);
    Own(obj);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return obj;
}

TvlxComponent* TvlxXMLSerializer::ReadComponent(TvlxComponent* Root, TClass Class, TvlxAttributeList* Base,
                                                std::span<const TvlxNumberedAttribute> Own, bool DontFixup)
{
  return ReadComponent(
      Root, Class, nullptr,
      [&](TvlxComponent* Obj) {
        if (Base) {
          // An own attribute resolved before as the memo's text replaces
          // the lines whole: the base's text is not set first. Only where
          // setting them has no other effect (plain memo lines).
          const std::type_info* type = &typeid(*Obj);
          bool skipMemoText = false;
          for (const TvlxNumberedAttribute& own : Own) {
            if (own.NameIndex < 0) continue;
            const TvlxAttributeList::TRoute& route = IndexedRoute(Obj, own.NameIndex, own.Name);
            if (!route.Dotted && route.Type == type &&
                (route.Action == aaMemoText || route.Action == aaMemoTextOld))
              skipMemoText = true;
          }
          if (skipMemoText && !FOldFormat) {
            TStrings* lines = MemoLines(Obj);
            skipMemoText = lines && lines->ClassType() == TvlxWideStrings::StaticClass();
          } else {
            skipMemoText = false;
          }
          ApplyAttributes(*Base, Obj, skipMemoText);
        }
        for (const TvlxNumberedAttribute& own : Own)
          ApplyAttribute(Obj, own.NameIndex, own.Name, own.Value);
      },
      DontFixup);
}

TvlxComponent* TvlxXMLSerializer::ReadComponent(TvlxComponent* Root)
{
  TvlxXMLItem item;
  {
    TvlxXMLReader reader(FStream);
    reader.ReadRootItem(&item, true);
  }
  return ReadComponentStr(Root, item.Name() + QLatin1Char(' ') + item.Text(), false);
}

void TvlxXMLSerializer::ReadPersistentStr(TvlxComponent* Root, TPersistent* Obj, const QString& s)
{
  if (!FOwner) FOwner = Root;
  XMLToObj(s, Obj);
  ResolveReferences();
}

void TvlxXMLSerializer::ResolveReferences()
{
  const std::vector<TvlxFixupItem> fixups = std::move(FFixups);
  FFixups.clear();
  auto* owner = dynamic_cast<TvlxComponent*>(FOwner);
  // The tree's objects by name (ASCII case folded; the first in tree order
  // wins, as FindObject finds it), made once: searching the tree for each
  // reference costs the square of the number of objects.
  QHash<QString, TvlxComponent*> byName;
  const auto key = [](QStringView name) {
    QString folded = name.toString();
    for (QChar& c : folded)
      if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - 32));
    return folded;
  };
  if (owner && !fixups.empty())
    for (TvlxComponent* c : owner->AllObjects()) {
      QString k = key(c->Name());
      if (!byName.contains(k)) byName.insert(std::move(k), c);
    }
  for (const TvlxFixupItem& fixup : fixups) {
    // The object may have been freed since (a collection read again).
    if (fixup.Handle && TryHandleToObject(fixup.Handle) != fixup.Obj) continue;
    TComponent* component = nullptr;
    if (owner) component = byName.value(key(fixup.Value), nullptr);
    try {
      if (!component) component = vlxLocateComponent(FOwner, fixup.Value);
      // "nil" records a reference cleared in an inherited template.
      if (!component && !SameName(fixup.Value, u"nil")) continue;
      SetObjectProp(fixup.Obj, fixup.PropInfo, component);
    } catch (const Exception& e) {
      AddError(e.Message());
    }
  }
}

void TvlxXMLSerializer::ClearReferences()
{
  FFixups.clear();
}

void TvlxXMLSerializer::CopyFixupList(std::vector<TvlxFixupItem>* FixList) const
{
  if (!FixList) return;
  FixList->insert(FixList->end(), FFixups.begin(), FFixups.end());
}

}  // namespace velmora
