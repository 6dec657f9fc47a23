/*
 * Gives scripts access to the basic object, list, string list, stream, component and XML classes.
 * The module's constructor registers the members as declaration texts tied to three shared
 * callbacks, and these find the native call by comparing the registering class and the upper-case
 * member name, so a member needs both a registration and a matching branch. Objects made by script
 * constructors are recorded by handle in a process-wide set, which decides what a script may free
 * and how many objects it may hold. A second process-wide table remembers the handles of objects
 * that scripts put into lists.
 */
#include "script/zs_iclassesrtti.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/base/Collection.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Lists.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "script/zs_designators.h"
#include "script/zs_rttiobjects.h"
#include "script/zs_xml.h"

namespace velmora {

namespace {

// Handles of the objects script constructors created (handles are never
// reused, so a freed object's entry can never name another object).
std::unordered_set<qint64>& ScriptObjects()
{
  static std::unordered_set<qint64> objects;  // process-wide: objects outlive the script that made them
  return objects;
}

// Looks the object up by handle rather than by address, because an address can be used again after
// a free.
bool IsScriptObject(TObject* Obj)
{
  return ScriptObjects().count(ObjectToHandle(Obj)) != 0;
}

// The top of an XML tree belongs to the script when the script created it or
// created the document whose root it is.
bool ScriptOwnsXmlTop(TzsXMLItem* top)
{
  if (IsScriptObject(top)) return true;
  // The document itself is what was recorded, not its root, so the recorded handles are walked to
  // find a document with this root. A handle whose object is gone yields no document and is passed
  // over.
  for (qint64 handle : ScriptObjects())
    if (auto* doc = dynamic_cast<TzsXMLDocument*>(TryHandleToObject(handle)))
      if (doc->Root() == top) return true;
  return false;
}

// Pointer lists and string lists hold raw pointers. What a script puts in is
// remembered with its handle, so that reading it back after the object was
// freed raises instead of reaching freed memory.
std::unordered_map<const void*, qint64>& StoredPointers()
{
  static std::unordered_map<const void*, qint64> pointers;  // process-wide, like the lists' contents
  return pointers;
}

// Put around an object argument on its way into a list or a string list. Storing at an address
// seen before replaces the older handle, so the entry describes the latest object there; nil is
// passed on without an entry.
TObject* StoredObject(const Variant& value)
{
  TObject* obj = value.AsObject();
  if (obj) StoredPointers()[obj] = ObjectToHandle(obj);
  return obj;
}

Variant StoredValue(const void* pointer)
{
  auto* obj = static_cast<TObject*>(const_cast<void*>(pointer));
  auto found = StoredPointers().find(pointer);
  if (found != StoredPointers().end() && TryHandleToObject(found->second) != obj) {
    StoredPointers().erase(found);
    throw EInvalidPointer(QStringLiteral("Invalid object reference: the object in the list has been freed"));
  }
  return Variant(obj);
}

// Casts the instance or raises EInvalidCast. A nil instance fails as well, since dynamic_cast
// gives null for it, and is named "nil" in the message, so callers can use the result without a
// test.
template <class T>
T* As(TObject* Instance)
{
  auto* result = dynamic_cast<T*>(Instance);
  if (!result)
    throw EInvalidCast(
        QStringLiteral("%1 is not a %2")
            .arg(Instance ? Instance->ClassName() : QStringLiteral("nil"), T::StaticClass()->ClassName()));
  return result;
}

// Returns the class a constructor call refers to and raises when the call was not made on a class.
// The constructor branches of CallMethod use it, once for the check alone.
TClass NamedClass(TObject* Instance)
{
  TClass cls = zsConstructedClass(Instance);
  if (!cls) throw EInvalidOperation(QStringLiteral("A constructor is called on a class"));
  return cls;
}

// Wraps the result of a script constructor. Recording can free the object and raise when the
// allocation bound is reached, so the object must not be touched before this returns.
TObject* Created(TObject* Obj)
{
  zsRecordScriptObject(Obj);
  return Obj;
}

// Stream text: two bytes per character, as the characters are stored.
Variant StreamWrite(TStream& stream, const QString& text, qint64 count)
{
  // The count is in bytes and is held to what the text has: for "abc", which takes 6 bytes, a
  // count of 10 writes 6 and a count of -1 writes none.
  count = std::clamp<qint64>(count, 0, qint64(text.size()) * 2);
  return qint32(stream.Write(text.utf16(), count));
}

Variant StreamRead(TStream& stream, TzsMethodHelper* Caller, qint64 count)
{
  if (count < 0) count = 0;
  // Tests the smaller of the request and what is left in the stream, so a generous count alone
  // does not hit the bound: asking for 1000 with 10 bytes left tests 10. A position past the end
  // counts as 0 left.
  zsCheckScriptAllocation(std::min(count, std::max<qint64>(stream.Size() - stream.Position(), 0)));
  QByteArray bytes = stream.ReadBytes(count);
  const qint64 read = bytes.size();
  // Characters take two bytes, so an odd tail is filled up with a zero byte. With 5 bytes read the
  // buffer grows to 6 and the script gets 3 characters, while the returned count stays 5.
  if (read % 2) bytes.append('\0');
  // Argument 0 is the var parameter Buffer of Read; the text reaches the script through it and the
  // byte count through the result.
  Caller->SetArgValue(0, QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2));
  return qint32(read);
}

}  // namespace

void zsRecordScriptObject(TObject* Obj)
{
  if (!Obj) return;
  // Every object that scripts made and did not free counts toward the script
  // allocation bound, so that creating objects in a loop stops with an error
  // instead of taking the host's memory. Objects freed by their owners are
  // dropped from the count when the bound is reached.
  std::unordered_set<qint64>& objects = ScriptObjects();
  // Asks whether one more object would still fit, so the new one is counted before it is inserted.
  // As a lambda it reads the current size again after the sweep below.
  const auto full = [&] { return qint64(objects.size() + 1) * kScriptObjectCost > zsMaxScriptAllocation(); };
  // Handles of objects freed elsewhere stay in the set until this sweep. It walks the whole set,
  // which is why it runs at the bound and not on each creation.
  if (full()) std::erase_if(objects, [](qint64 handle) { return !TryHandleToObject(handle); });
  if (full()) {
    // The class name is needed for the message and has to be read before the object is freed.
    const QString kind = Obj->ClassName();
    Obj->Free();
    throw EOutOfMemory(QStringLiteral("Out of memory: scripts hold %1 objects; no %2 is created")
                           .arg(objects.size())
                           .arg(kind));
  }
  // Done after the bound check, so a refused object leaves no handle behind.
  objects.insert(ObjectToHandle(Obj));
  // What a script keeps in memory is bounded like its strings and arrays.
  if (auto* stream = dynamic_cast<TMemoryStream*>(Obj)) stream->SetMaxSize(zsMaxScriptAllocation());
}

// Answers whether a script may free the object: nil, an object it created, or an XML item below a
// top that belongs to the script. Anything else is left to its owner.
bool zsScriptMayFree(TObject* Obj)
{
  if (!Obj) return true;
  if (IsScriptObject(Obj)) return true;
  if (auto* item = dynamic_cast<TzsXMLItem*>(Obj)) {
    // A top item reaching this point was not created by a script. This also covers the root of a
    // script's own document: its descendants may be freed, but not the root itself.
    if (!item->Parent()) return false;
    // Climbs to the top because ownership is settled for the tree as a whole; items between the
    // top and this one need no record of their own.
    TzsXMLItem* top = item;
    while (top->Parent())
      top = top->Parent();
    return ScriptOwnsXmlTop(top);
  }
  return false;
}

void zsFreeScriptObject(TObject* Obj)
{
  if (!Obj) return;
  if (!zsScriptMayFree(Obj))
    throw EInvalidOperation(
        QStringLiteral("A script cannot free this %1: the script did not create it").arg(Obj->ClassName()));
  // The handle is removed while the object still exists, as it is obtained from the object. For an
  // XML item that was allowed because of its tree there is usually no entry, and erasing does
  // nothing.
  ScriptObjects().erase(ObjectToHandle(Obj));
  Obj->Free();
}

// File names that scripts pass to the members of this module go through here, so path delimiters
// are treated alike for streams, string lists and XML documents.
QString zsScriptFileName(const Variant& Value)
{
  return NormalizePathDelimiters(VarToStr(Value));
}

// Registers constants, enumerations and classes with the script. Each class comes after the
// ancestor it names, and members are declared once, on the class that introduces them, so a
// TStringList gets Add from TStrings. When AddClass returns null, the members of that class are
// skipped.
TzsClassesModule::TzsClassesModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  // The callbacks are bound to this module and shared by the registrations below. Methods,
  // constructors and index properties go to CallMethod, plain properties to GetProp and SetProp.
  const TzsCallMethodNewEvent call(this, &TzsClassesModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsClassesModule::GetProp);
  const TzsSetValueEvent set(this, &TzsClassesModule::SetProp);

  // The soFrom values are what Seek later casts to TSeekOrigin, and the file modes go to
  // TFileStream as a 16-bit number, into which the largest one, 0xFF00 or 65280, fits.
  static const struct {
    const char* Name;
    int Value;
  } constants[] = {
      {"fmCreate", 0xFF00},     {"fmOpenRead", 0},        {"fmOpenWrite", 1},      {"fmOpenReadWrite", 2},
      {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32}, {"fmShareDenyNone", 64}, {"soFromBeginning", 0},
      {"soFromCurrent", 1},     {"soFromEnd", 2},
  };
  for (const auto& c : constants)
    s->AddConst(QString::fromLatin1(c.Name), QStringLiteral("Integer"), Variant(c.Value));
  // GetProp and SetProp exchange Duplicates as a plain number, so the order of the names has to
  // agree with the native enumeration.
  s->AddEnum(QStringLiteral("TDuplicates"), QStringLiteral("dupIgnore, dupAccept, dupError"));
  s->AddEnum(QStringLiteral("TPrinterOrientation"), QStringLiteral("poPortrait, poLandscape"));

  TzsClassVariable* c = s->AddClass(TObject::StaticClass(), QString());
  if (c) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    c->AddMethod(QStringLiteral("procedure Free"), call);
    c->AddMethod(QStringLiteral("function ClassName: String"), call);
  }
  if ((c = s->AddClass(TPersistent::StaticClass(), QStringLiteral("TObject"))))
    c->AddMethod(QStringLiteral("procedure Assign(Source: TPersistent)"), call);
  s->AddClass(TCollectionItem::StaticClass(), QStringLiteral("TPersistent"));
  if ((c = s->AddClass(TCollection::StaticClass(), QStringLiteral("TPersistent")))) {
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    // Registered with a getter alone, as SetProp has no branch for it. The same holds for the
    // other properties below that pass no setter.
    c->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), get);
    // The closing true goes with index properties for which CallMethod has a ".GET" branch but no
    // ".SET"; those registered with false have both.
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"),
                          QStringLiteral("TCollectionItem"), call, true);
  }
  if ((c = s->AddClass(TList::StaticClass(), QStringLiteral("TObject")))) {
    c->AddMethod(QStringLiteral("function Add(Item: TObject): Integer"), call);
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    c->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), call);
    c->AddMethod(QStringLiteral("function IndexOf(Item: TObject): Integer"), call);
    c->AddMethod(QStringLiteral("procedure Insert(Index: Integer; Item: TObject)"), call);
    c->AddMethod(QStringLiteral("function Remove(Item: TObject): Integer"), call);
    c->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), get);
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TObject"), call,
                          false);
  }
  if ((c = s->AddClass(TStrings::StaticClass(), QStringLiteral("TPersistent")))) {
    // The first entry has to stay the constructor: it is registered on its own and the loop for
    // methods starts at 1.
    static const char* const members[] = {
        "constructor Create",
        "function Add(const S: string): Integer",
        "function AddObject(const S: string; AObject: TObject): Integer",
        "procedure Clear",
        "procedure Delete(Index: Integer)",
        "function IndexOf(const S: string): Integer",
        "function IndexOfName(const Name: string): Integer",
        "function IndexOfObject(AObject: TObject): Integer",
        "procedure Insert(Index: Integer; const S: string)",
        "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
        "procedure LoadFromFile(const FileName: string)",
        "procedure LoadFromStream(Stream: TStream)",
        "procedure SaveToFile(const FileName: string)",
        "procedure Move(CurIndex, NewIndex: Integer)",
        "procedure SaveToStream(Stream: TStream)",
    };
    c->AddConstructor(QString::fromLatin1(members[0]), call);
    for (size_t i = 1; i < std::size(members); ++i)
      c->AddMethod(QString::fromLatin1(members[i]), call);
    c->AddProperty(QStringLiteral("CommaText"), QStringLiteral("string"), get, set);
    c->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), get);
    c->AddIndexProperty(QStringLiteral("Names"), QStringLiteral("Integer"), QStringLiteral("string"), call,
                        true);
    c->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"), call,
                        false);
    c->AddIndexProperty(QStringLiteral("Values"), QStringLiteral("String"), QStringLiteral("string"), call,
                        false);
    c->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                          call, false);
    c->AddProperty(QStringLiteral("Text"), QStringLiteral("string"), get, set);
  }
  if ((c = s->AddClass(TStringList::StaticClass(), QStringLiteral("TStrings")))) {
    // Index is a var parameter, which CallMethod fills by writing argument 1 back.
    c->AddMethod(QStringLiteral("function Find(s: String; var Index: Integer): Boolean"), call);
    c->AddMethod(QStringLiteral("procedure Sort"), call);
    c->AddProperty(QStringLiteral("Duplicates"), QStringLiteral("TDuplicates"), get, set);
    c->AddProperty(QStringLiteral("Sorted"), QStringLiteral("Boolean"), get, set);
  }
  if ((c = s->AddClass(TStream::StaticClass(), QStringLiteral("TObject")))) {
    c->AddMethod(QStringLiteral("function Read(var Buffer: string; Count: Longint): Longint"), call);
    c->AddMethod(QStringLiteral("function Write(Buffer: string; Count: Longint): Longint"), call);
    c->AddMethod(QStringLiteral("function Seek(Offset: Longint; Origin: Word): Longint"), call);
    c->AddMethod(QStringLiteral("function CopyFrom(Source: TStream; Count: Longint): Longint"), call);
    c->AddProperty(QStringLiteral("Position"), QStringLiteral("Longint"), get, set);
    c->AddProperty(QStringLiteral("Size"), QStringLiteral("Longint"), get);
  }
  // Declares its own constructor because a file stream needs a name and a mode, which the
  // parameterless Create of TObject does not take.
  if ((c = s->AddClass(TFileStream::StaticClass(), QStringLiteral("TStream"))))
    c->AddConstructor(QStringLiteral("constructor Create(Filename: String; Mode: Word)"), call);
  if ((c = s->AddClass(TMemoryStream::StaticClass(), QStringLiteral("TStream")))) {
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    c->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), call);
    c->AddMethod(QStringLiteral("procedure LoadFromFile(Filename: String)"), call);
    c->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), call);
    c->AddMethod(QStringLiteral("procedure SaveToFile(Filename: String)"), call);
  }
  if ((c = s->AddClass(TComponent::StaticClass(), QStringLiteral("TPersistent")))) {
    c->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), call);
    c->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"), get);
  }
  if ((c = s->AddClass(TzsXMLItem::StaticClass(), QStringLiteral("TObject")))) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    c->AddMethod(QStringLiteral("procedure AddItem(Item: TzsXMLItem)"), call);
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    c->AddMethod(QStringLiteral("procedure InsertItem(Index: Integer; Item: TzsXMLItem)"), call);
    c->AddMethod(QStringLiteral("function Add: TzsXMLItem"), call);
    c->AddMethod(QStringLiteral("function Find(const Name: String): Integer"), call);
    c->AddMethod(QStringLiteral("function FindItem(const Name: String): TzsXMLItem"), call);
    c->AddMethod(QStringLiteral("function Root: TzsXMLItem"), call);
    c->AddProperty(QStringLiteral("Data"), QStringLiteral("Integer"), get, set);
    c->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), get);
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TzsXMLItem"),
                          call, true);
    c->AddIndexProperty(QStringLiteral("Prop"), QStringLiteral("String"), QStringLiteral("String"), call,
                        false);
    c->AddProperty(QStringLiteral("Name"), QStringLiteral("String"), get, set);
    c->AddProperty(QStringLiteral("Parent"), QStringLiteral("TzsXMLItem"), get);
    c->AddProperty(QStringLiteral("Text"), QStringLiteral("String"), get, set);
  }
  if ((c = s->AddClass(TzsXMLDocument::StaticClass(), QStringLiteral("TObject")))) {
    c->AddConstructor(QStringLiteral("constructor Create"), call);
    c->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), call);
    c->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), call);
    c->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String)"), call);
    c->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: String)"), call);
    c->AddProperty(QStringLiteral("Root"), QStringLiteral("TzsXMLItem"), get);
  }
}

// Runs a method, constructor or index property for a script. ClassType is compared for equality,
// so it has to be the class the member was registered on and not the instance's own: Add on a
// TStringList is served by the TStrings branch. Names are matched in upper case, index properties
// with ".GET" or ".SET" at the end.
Variant TzsClassesModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                     TzsMethodHelper* Caller)
{
  // Procedures, and names that match no branch, return this 0.
  Variant result(0);
  const QString& m = MethodName;
  // In a ".SET" call the assigned value follows the indices: for Items[2] := Obj, arg(0) is 2 and
  // arg(1) is Obj.
  auto arg = [Caller](int n) { return Caller->ArgValue(n); };

  if (ClassType == TObject::StaticClass()) {
    if (m == u"CREATE") {
      // Creates the class named in the script, not TObject, so classes that declare no constructor
      // of their own can be created through this branch.
      result = Created(NamedClass(Instance)->Create());
    } else if (m == u"FREE") {
      zsFreeScriptObject(Instance);
    } else if (m == u"CLASSNAME") {
      // A nil instance gives an empty name instead of an error.
      result = Instance ? Instance->ClassName() : QString();
    }
  } else if (ClassType == TPersistent::StaticClass()) {
    if (m == u"ASSIGN") As<TPersistent>(Instance)->Assign(zsArgAs<TPersistent>(Caller, 0));
  } else if (ClassType == TCollection::StaticClass()) {
    // The cast comes before the names are compared, so an instance of the wrong class raises
    // whatever member was asked for.
    auto* collection = As<TCollection>(Instance);
    if (m == u"CLEAR")
      collection->Clear();
    else if (m == u"ITEMS.GET")
      result = collection->Items(arg(0).AsInteger());
  } else if (ClassType == TList::StaticClass()) {
    auto* list = As<TList>(Instance);
    // Calls that put an object into the list use StoredObject and reading an item uses
    // StoredValue, so that the handle table follows the contents. IndexOf and Remove just compare
    // pointers and record nothing.
    if (m == u"ADD")
      result = list->Add(StoredObject(arg(0)));
    else if (m == u"CLEAR")
      list->Clear();
    else if (m == u"DELETE")
      list->Delete(arg(0).AsInteger());
    else if (m == u"INDEXOF")
      result = list->IndexOf(arg(0).AsObject());
    else if (m == u"INSERT")
      list->Insert(arg(0).AsInteger(), StoredObject(arg(1)));
    else if (m == u"REMOVE")
      result = list->Remove(arg(0).AsObject());
    else if (m == u"ITEMS.GET")
      result = StoredValue(list->Items(arg(0).AsInteger()));
    else if (m == u"ITEMS.SET")
      list->SetItems(arg(0).AsInteger(), StoredObject(arg(1)));
  } else if (ClassType == TStrings::StaticClass()) {
    // Has to come before the cast below: in a constructor call Instance stands for a class and is
    // not yet a TStrings. The named class is created, so TStringList.Create gives a TStringList.
    if (m == u"CREATE") return Created(NamedClass(Instance)->Create());
    auto* list = As<TStrings>(Instance);
    // Objects attached to strings follow the same rule as list items: AddObject, InsertObject and
    // the Objects setter record them, and the Objects getter checks them.
    if (m == u"ADD")
      result = list->Add(VarToStr(arg(0)));
    else if (m == u"ADDOBJECT")
      result = list->AddObject(VarToStr(arg(0)), StoredObject(arg(1)));
    else if (m == u"CLEAR")
      list->Clear();
    else if (m == u"DELETE")
      list->Delete(arg(0).AsInteger());
    else if (m == u"INDEXOF")
      result = list->IndexOf(VarToStr(arg(0)));
    else if (m == u"INDEXOFNAME")
      result = list->IndexOfName(VarToStr(arg(0)));
    else if (m == u"INDEXOFOBJECT")
      result = list->IndexOfObject(arg(0).AsObject());
    else if (m == u"INSERT")
      list->Insert(arg(0).AsInteger(), VarToStr(arg(1)));
    else if (m == u"INSERTOBJECT")
      list->InsertObject(arg(0).AsInteger(), VarToStr(arg(1)), StoredObject(arg(2)));
    else if (m == u"LOADFROMFILE")
      list->LoadFromFile(zsScriptFileName(arg(0)));
    else if (m == u"LOADFROMSTREAM")
      list->LoadFromStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"SAVETOFILE")
      list->SaveToFile(zsScriptFileName(arg(0)));
    else if (m == u"MOVE")
      list->Move(arg(0).AsInteger(), arg(1).AsInteger());
    else if (m == u"SAVETOSTREAM")
      list->SaveToStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"NAMES.GET")
      result = list->Names(arg(0).AsInteger());
    else if (m == u"OBJECTS.GET")
      result = StoredValue(list->Objects(arg(0).AsInteger()));
    else if (m == u"OBJECTS.SET")
      list->SetObjects(arg(0).AsInteger(), StoredObject(arg(1)));
    else if (m == u"VALUES.GET")
      result = list->Values(VarToStr(arg(0)));
    else if (m == u"VALUES.SET")
      list->SetValues(VarToStr(arg(0)), VarToStr(arg(1)));
    else if (m == u"STRINGS.GET")
      result = list->Strings(arg(0).AsInteger());
    else if (m == u"STRINGS.SET")
      list->SetStrings(arg(0).AsInteger(), VarToStr(arg(1)));
  } else if (ClassType == TStringList::StaticClass()) {
    auto* list = As<TStringList>(Instance);
    if (m == u"FIND") {
      // The index is written back whether or not the string was found, so the script's variable is
      // overwritten in both cases.
      int index = 0;
      result = list->Find(VarToStr(arg(0)), index);
      Caller->SetArgValue(1, index);
    } else if (m == u"SORT") {
      list->Sort();
    }
  } else if (ClassType == TStream::StaticClass()) {
    auto* stream = As<TStream>(Instance);
    if (m == u"WRITE") {
      result = StreamWrite(*stream, VarToStr(arg(0)), arg(1).AsInt64());
    } else if (m == u"READ") {
      result = StreamRead(*stream, Caller, arg(1).AsInt64());
    } else if (m == u"SEEK") {
      // Checked before the cast, so a number outside soBeginning to soEnd raises instead of
      // becoming an enumeration value that does not exist.
      const qint32 origin = arg(1).AsInteger();
      if (origin < soBeginning || origin > soEnd)
        throw EStreamError(QStringLiteral("Invalid seek origin %1").arg(origin));
      result = qint64(stream->Seek(arg(0).AsInt64(), TSeekOrigin(origin)));
    } else if (m == u"COPYFROM") {
      result = qint64(stream->CopyFrom(zsArgRef<TStream>(Caller, 0), arg(1).AsInt64()));
    }
  } else if (ClassType == TFileStream::StaticClass()) {
    if (m == u"CREATE") {
      // Called for its check alone: it raises when Create is used on something other than a class.
      // The stream made next is a plain TFileStream.
      NamedClass(Instance);
      // The mode is cut to its low 16 bits, the width of the Word parameter in the declaration.
      result = Created(new TFileStream(zsScriptFileName(arg(0)), quint16(arg(1).AsInteger())));
    }
  } else if (ClassType == TMemoryStream::StaticClass()) {
    auto* stream = As<TMemoryStream>(Instance);
    if (m == u"CLEAR")
      stream->Clear();
    else if (m == u"LOADFROMSTREAM")
      stream->LoadFromStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"LOADFROMFILE")
      stream->LoadFromFile(zsScriptFileName(arg(0)));
    else if (m == u"SAVETOSTREAM")
      stream->SaveToStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"SAVETOFILE")
      stream->SaveToFile(zsScriptFileName(arg(0)));
  } else if (ClassType == TComponent::StaticClass()) {
    // The new component is recorded like other script objects even when it has an owner. If the
    // owner frees it, its handle stays until the sweep in zsRecordScriptObject.
    if (m == u"CREATE") result = Created(NamedClass(Instance)->Create(zsArgAs<TComponent>(Caller, 0)));
  } else if (ClassType == TzsXMLItem::StaticClass()) {
    // Returns before the cast, because no item exists yet in a constructor call.
    if (m == u"CREATE") return Created(new TzsXMLItem());
    auto* item = As<TzsXMLItem>(Instance);
    // The child that ADD returns is not passed through Created, so it has no record of its own;
    // whether a script may free it depends on the top of its tree, as zsScriptMayFree finds it.
    if (m == u"ADDITEM")
      item->AddItem(&zsArgRef<TzsXMLItem>(Caller, 0));
    else if (m == u"CLEAR")
      item->Clear();
    else if (m == u"INSERTITEM")
      item->InsertItem(arg(0).AsInteger(), &zsArgRef<TzsXMLItem>(Caller, 1));
    else if (m == u"ADD")
      result = item->Add();
    else if (m == u"FIND")
      result = item->Find(VarToStr(arg(0)));
    else if (m == u"FINDITEM")
      result = item->FindItem(VarToStr(arg(0)));
    else if (m == u"ROOT")
      result = item->Root();
    else if (m == u"ITEMS.GET") {
      // Valid indices run from 0 to Count - 1. Testing here turns a bad one, such as 3 in an item
      // with 3 children, into a list error that the script sees.
      const qint32 index = arg(0).AsInteger();
      if (index < 0 || index >= item->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
      result = item->Items(index);
    } else if (m == u"PROP.GET")
      result = item->Prop(VarToStr(arg(0)));
    else if (m == u"PROP.SET")
      item->SetProp(VarToStr(arg(0)), VarToStr(arg(1)));
  } else if (ClassType == TzsXMLDocument::StaticClass()) {
    // Recording the document also settles its tree: ScriptOwnsXmlTop finds the root through it.
    if (m == u"CREATE") return Created(new TzsXMLDocument());
    auto* doc = As<TzsXMLDocument>(Instance);
    if (m == u"SAVETOSTREAM")
      doc->SaveToStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"LOADFROMSTREAM")
      doc->LoadFromStream(zsArgRef<TStream>(Caller, 0));
    else if (m == u"SAVETOFILE")
      doc->SaveToFile(zsScriptFileName(arg(0)));
    else if (m == u"LOADFROMFILE")
      doc->LoadFromFile(zsScriptFileName(arg(0)));
  }
  return result;
}

// Reads a plain property. As in CallMethod, ClassType is the registering class, so Text of a
// TStringList arrives with TStrings and only Duplicates and Sorted with TStringList. A name
// without a branch gives 0.
Variant TzsClassesModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  const QString& p = PropName;
  if (ClassType == TCollection::StaticClass()) {
    if (p == u"COUNT") return As<TCollection>(Instance)->Count();
  } else if (ClassType == TList::StaticClass()) {
    if (p == u"COUNT") return As<TList>(Instance)->Count();
  } else if (ClassType == TStrings::StaticClass()) {
    auto* list = As<TStrings>(Instance);
    if (p == u"COMMATEXT") return list->CommaText();
    if (p == u"COUNT") return list->Count();
    if (p == u"TEXT") return list->Text();
  } else if (ClassType == TStringList::StaticClass()) {
    auto* list = As<TStringList>(Instance);
    // Passed as a number, the form in which SetProp takes it back.
    if (p == u"DUPLICATES") return qint32(list->Duplicates());
    if (p == u"SORTED") return list->Sorted();
  } else if (ClassType == TStream::StaticClass()) {
    auto* stream = As<TStream>(Instance);
    if (p == u"POSITION") return qint64(stream->Position());
    if (p == u"SIZE") return qint64(stream->Size());
  } else if (ClassType == TComponent::StaticClass()) {
    if (p == u"OWNER") return As<TComponent>(Instance)->Owner();
  } else if (ClassType == TzsXMLItem::StaticClass()) {
    auto* item = As<TzsXMLItem>(Instance);
    // Data is a pointer-sized slot that scripts use as an Integer, so they see its low 32 bits. A
    // number stored by SetProp comes back unchanged.
    if (p == u"DATA") return qint32(reinterpret_cast<intptr_t>(item->Data()));
    if (p == u"COUNT") return item->Count();
    if (p == u"NAME") return item->Name();
    if (p == u"PARENT") return item->Parent();
    if (p == u"TEXT") return item->Text();
  } else if (ClassType == TzsXMLDocument::StaticClass()) {
    if (p == u"ROOT") return As<TzsXMLDocument>(Instance)->Root();
  }
  return 0;
}

// Assigns a plain property, with the same choice by class and upper-case name as GetProp. A pair
// without a branch is ignored without an error.
void TzsClassesModule::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                               const Variant& Value)
{
  const QString& p = PropName;
  if (ClassType == TStrings::StaticClass()) {
    auto* list = As<TStrings>(Instance);
    if (p == u"COMMATEXT")
      list->SetCommaText(VarToStr(Value));
    else if (p == u"TEXT")
      list->SetText(VarToStr(Value));
  } else if (ClassType == TStringList::StaticClass()) {
    auto* list = As<TStringList>(Instance);
    if (p == u"DUPLICATES") {
      const qint32 mode = Value.AsInteger();
      // The range test has to precede the cast, since the script can assign any integer and the
      // list should receive one of the three modes.
      if (mode < dupIgnore || mode > dupError)
        throw ERangeError(QStringLiteral("Invalid TDuplicates value %1").arg(mode));
      list->SetDuplicates(TDuplicates(mode));
    } else if (p == u"SORTED") {
      list->SetSorted(Value.AsBoolean());
    }
  } else if (ClassType == TStream::StaticClass()) {
    if (p == u"POSITION") As<TStream>(Instance)->SetPosition(Value.AsInt64());
  } else if (ClassType == TzsXMLItem::StaticClass()) {
    auto* item = As<TzsXMLItem>(Instance);
    // The number itself is kept in the pointer slot and is not an address to follow. It is widened
    // with its sign, so -1 is read back as -1.
    if (p == u"DATA")
      item->SetData(reinterpret_cast<void*>(intptr_t(Value.AsInteger())));
    else if (p == u"NAME")
      item->SetName(VarToStr(Value));
    else if (p == u"TEXT")
      item->SetText(VarToStr(Value));
  }
}

}  // namespace velmora
