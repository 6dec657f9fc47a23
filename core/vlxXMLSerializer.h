// The template serializer: writes report components as XML elements whose
// attributes are their published properties, and reads them back, with the
// references between components resolved once the whole tree is read.
//
// The same attribute text serves templates (vl3), single objects for the
// clipboard and undo, the object texts and short difference attributes of
// prepared pages, and the items of report collections.
//
// Writing (ObjToXML): every stored published property in table order, by
// kind: ordinals in decimal (enumerations by member name, sets as their
// bits), floats in the general format with 15 digits, strings and variants
// escaped, component references by name, string lists as "Prefix.Text",
// other objects through their own properties under "Prefix.". A value is
// left out when it equals the declared default (no ancestor) or the
// ancestor's value; an empty value text is written only where it empties
// the ancestor's text or list (else reading would keep the ancestor's). A memo writes its
// text as "Text", and defined properties travel hex-encoded in "PropData".
//
// Reading never raises for the template's content: conversion errors,
// setters that refuse a value, unknown element classes and undecodable
// PropData each add one line to Errors (sorted, each distinct message once);
// unknown and read-only properties are skipped.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

#include "platform/base/Filer.h"
#include "platform/base/Object.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"

namespace velmora {

class TStream;
class TMemoryStream;
class TComponent;
class TvlxComponent;
class TvlxXMLItem;
class TvlxXMLWriter;

// A reference waiting to be resolved: Obj's property PropInfo names the
// component Value.
struct TvlxFixupItem {
  TObject* Obj = nullptr;
  const TPropInfo* PropInfo = nullptr;
  QString Value;
  // Obj's object handle: a reference whose object is gone by the time it
  // is resolved is dropped (0: not checked).
  qint64 Handle = 0;
};

// An attribute text parsed once, to be applied to many objects (the
// prepared copies of one source object): the names with their unescaped
// values, each remembering how it applies to the class it last met and its
// number once converted, so that applying it again parses nothing.
class TvlxAttributeList {
 public:
  TvlxAttributeList() = default;
  explicit TvlxAttributeList(QStringView Text);
  int Count() const { return int(FItems.size()); }

 private:
  friend class TvlxXMLSerializer;
  friend class TvlxAttributeRoutes;
  // How an attribute name applies to objects of one type, found once and
  // taken again for each object of that type.
  struct TRoute {
    // For a dotted name: the sub-object properties that lead from an
    // object of type PathOf to the one the last segment names (FinalName).
    const std::type_info* PathOf = nullptr;
    std::vector<const TPropInfo*> Path;
    QString FinalName;
    // How the attribute applies to an object of type Type (nullptr: not
    // resolved yet); see TvlxXMLSerializer::ResolveAttribute.
    const std::type_info* Type = nullptr;
    int Action = 0;
    const TPropInfo* Prop = nullptr;
    bool Dotted = false;  // the name has a dot
  };
  struct TItem : TRoute {
    QString Name;
    QString Value;
    QString Error;  // why the value could not be read
    // The value as a number, converted under the decimal separator
    // Separator (0: not converted, or not a number).
    char16_t Separator = 0;
    double Number = 0;
    // The value as the ordinal of property OrdinalOf (nullptr: not converted).
    const TPropInfo* OrdinalOf = nullptr;
    qint64 Ordinal = 0;
  };
  std::vector<TItem> FItems;
};

// How the names of one name table apply to objects, by name number: per
// number, one route for each type of object met (few: a name applies to
// objects of a few classes). Learnt by TvlxXMLSerializer::ApplyAttribute
// on first use; kept by whoever applies names of the table through many
// serializers, so that each name is looked up once, not once per serializer.
class TvlxAttributeRoutes {
 public:
  // Forgets every route (the name table changed).
  void Clear() { FRoutes.clear(); }

 private:
  friend class TvlxXMLSerializer;
  struct TIndexedRoute {
    const std::type_info* Of = nullptr;
    TvlxAttributeList::TRoute Route;
  };
  std::vector<std::vector<TIndexedRoute>> FRoutes;
};

// An attribute known by its number in a name table, with its name and its
// unescaped value (TvlxXMLSerializer::ApplyAttribute by number).
struct TvlxNumberedAttribute {
  int NameIndex = -1;
  QStringView Name;
  QString Value;
};

// Supplies the object a component named `Name` is compared with while it is
// written (nullptr: none).
using TvlxGetAncestorEvent = std::function<void(const QString& Name, TPersistent*& Ancestor)>;

class TvlxXMLSerializer : public TObject {
  VELMORA_CLASS(TvlxXMLSerializer, TObject)

 public:
  explicit TvlxXMLSerializer(TStream& Stream);
  ~TvlxXMLSerializer() override;

  // The attribute text of one object, each attribute with a leading blank;
  // `Add` prefixes the names (sub-objects), `Ancestor` is compared with.
  QString ObjToXML(TPersistent* Obj, const QString& Add = QString(), TPersistent* Ancestor = nullptr);
  // Sets an object's properties from an attribute text.
  void XMLToObj(QStringView Text, TPersistent* Obj);
  // The same from an attribute text parsed before.
  void XMLToObj(TvlxAttributeList& Attributes, TPersistent* Obj);

  // Writes Root (with its children when asked) as an element into XMLItem,
  // or as a whole document into Stream when XMLItem is nullptr. A tree
  // nested deeper than reading accepts (TvlxXMLReader::MaxDepth elements)
  // raises EWriteError and writes nothing.
  void WriteRootComponent(TvlxComponent* Root, bool SaveChildren = true, TvlxXMLItem* XMLItem = nullptr,
                          bool Streaming = false);
  // Reads the element XMLItem (the whole document in Stream when nullptr)
  // into Root, creating the components it names. A malformed document
  // raises "Invalid file format"; everything else goes to Errors.
  void ReadRootComponent(TvlxComponent* Root, TvlxXMLItem* XMLItem = nullptr);
  // The same for an element of Root's own class with no children whose
  // attributes are Attributes (parsed before).
  void ReadRootComponent(TvlxComponent* Root, TvlxAttributeList& Attributes);

  // Class name and attribute text of one component (no Name, no children).
  QString WriteComponentStr(TvlxComponent* Component);
  // "<", that text in UTF-8, "/>" into Stream.
  void WriteComponent(TvlxComponent* Component);
  // Creates a component of the class `s` names under Root and applies the
  // attributes; nullptr for an empty text. An unknown class raises
  // EClassNotFound.
  TvlxComponent* ReadComponentStr(TvlxComponent* Root, const QString& s, bool DontFixup);
  // The same for a component of the class named ClassName whose attributes
  // are Base (parsed before; may be nullptr) followed by Text.
  TvlxComponent* ReadComponentStr(TvlxComponent* Root, const QString& ClassName, TvlxAttributeList* Base,
                                  QStringView Text, bool DontFixup);
  // The same for a class found before (raises EClassNotFound for a class
  // that is not a creatable report component).
  TvlxComponent* ReadComponentStr(TvlxComponent* Root, TClass Class, TvlxAttributeList* Base,
                                  QStringView Text, bool DontFixup);
  // The same with the component's own attributes applied by Own (through
  // ApplyAttribute) instead of read from a text.
  TvlxComponent* ReadComponent(TvlxComponent* Root, TClass Class, TvlxAttributeList* Base,
                               const std::function<void(TvlxComponent*)>& Own, bool DontFixup);
  // The same with the component's own attributes given by number, each
  // applied as ApplyAttribute by number applies it. Base's memo text is
  // left out where an own attribute sets the memo's lines again (they
  // would be replaced whole).
  TvlxComponent* ReadComponent(TvlxComponent* Root, TClass Class, TvlxAttributeList* Base,
                               std::span<const TvlxNumberedAttribute> Own, bool DontFixup);
  // Applies one attribute (its value unescaped) as an attribute of a text is.
  void ApplyAttribute(TPersistent* Obj, QStringView Name, const QString& Value)
  {
    ApplyNamed(Obj, Name, Value, nullptr, nullptr, nullptr);
  }
  // The same for a name known by its number NameIndex in a name table
  // (one table for all such calls on this serializer): how each number
  // applies to each class is found once.
  void ApplyAttribute(TPersistent* Obj, int NameIndex, QStringView Name, const QString& Value);
  // The routes ApplyAttribute by number learns and takes: Routes, which
  // must outlive the calls (nullptr: the serializer's own).
  void SetAttributeRoutes(TvlxAttributeRoutes* Routes) { FRoutes = Routes ? Routes : &FOwnRoutes; }
  // The same for the next element of Stream (its children are ignored).
  TvlxComponent* ReadComponent(TvlxComponent* Root);
  // Applies an attribute text to Obj and resolves its references.
  void ReadPersistentStr(TvlxComponent* Root, TPersistent* Obj, const QString& s);

  // Whether CopyRootComponent can take Dest's properties from Source: a
  // component of Source's own class that is not Source, and no report.
  static bool CanCopy(TvlxComponent* Source, TvlxComponent* Dest);
  // Sets Root's properties from Source (no children) as writing Source with
  // its default values and reading that text into Root would, without the
  // text: each value goes straight to the property it was written for.
  void CopyRootComponent(TvlxComponent* Source, TvlxComponent* Root);

  // Resolves the queued references by name and empties the queue; drops them.
  void ResolveReferences();
  void ClearReferences();
  // Appends a copy of every pending reference (nothing for nullptr).
  void CopyFixupList(std::vector<TvlxFixupItem>* FixList) const;

  TStringList* Errors() const { return FErrors.get(); }
  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* Value) { FOwner = Value; }
  TStream& Stream() const { return FStream; }
  bool SerializeDefaultValues() const { return FSerializeDefaultValues; }
  void SetSerializeDefaultValues(bool Value) { FSerializeDefaultValues = Value; }
  bool OldFormat() const { return FOldFormat; }
  void SetOldFormat(bool Value) { FOldFormat = Value; }
  TvlxGetAncestorEvent OnGetAncestor;

  // Sub-objects deeper than this are neither written nor followed.
  static constexpr int MaxSubObjectDepth = 16;

 private:
  // How the objects of one class are written, found once per class: the
  // published properties ObjToXML visits, in table order, and what the
  // class is.
  struct TWriteProp;
  struct TWriteClass;
  const TWriteClass& WriteClassOf(TPersistent* Obj);
  static std::unique_ptr<TWriteClass> DescribeWriteClass(TPersistent* Obj);
  // ObjToXML and its parts hand each attribute to Out: a sink that appends
  // it to a text (TTextSink) or applies it to another object (TCopySink).
  struct TTextSink;
  struct TCopySink;
  template <class Sink>
  void AppendObj(Sink& Out, TPersistent* Obj, QStringView Add, TPersistent* Ancestor, int Depth);
  template <class Sink>
  void AppendProp(Sink& Out, TPersistent* Obj, const TWriteProp& Prop, TPersistent* Ancestor, QStringView Add,
                  int Depth);
  template <class Sink>
  void AppendPropData(Sink& Out, TPersistent* Obj, TPersistent* Ancestor, QStringView Add);
  // Writes Component's element and, when asked, its children's.
  void WriteElement(TvlxXMLWriter& Writer, QString& Text, TvlxComponent* Component, bool IsRoot,
                    bool SaveChildren, bool Streaming, int Depth);
  // Applies one attribute of a text (a dotted name walks into sub-objects
  // first); errors go to Errors, Error (a value that could not be read)
  // among them. Route, when given, caches how the name applies; Item, when
  // given, is the parsed attribute Value belongs to (its route and the
  // cache of its converted value).
  void ApplyNamed(TPersistent* Obj, QStringView Name, const QString& Value, TvlxAttributeList::TRoute* Route,
                  TvlxAttributeList::TItem* Item, const QString* Error);
  // Applies Attributes to Obj, leaving out the memo text when SkipMemoText.
  void ApplyAttributes(TvlxAttributeList& Attributes, TPersistent* Obj, bool SkipMemoText);
  // The route ApplyAttribute by number takes for NameIndex on objects of Obj's type.
  TvlxAttributeList::TRoute& IndexedRoute(TPersistent* Obj, int NameIndex, QStringView Name);
  // How an attribute named Name applies to objects of Obj's type.
  static int ResolveAttribute(TPersistent* Obj, QStringView Name, const TPropInfo*& Prop);
  void PerformAttribute(TPersistent* Obj, int Action, const TPropInfo* Prop, const QString& Value,
                        TvlxAttributeList::TItem* Item);
  void SetPropFromText(TPersistent* Obj, const TPropInfo* Prop, const QString& Value);
  // Integers, characters, sets and enumerations: read as ordinals.
  static bool IsOrdinalKind(TTypeKind Kind);
  // The ordinal a text gives such a property; raises EPropertyError for an invalid one.
  static qint64 OrdinalFromText(const TPropInfo* Prop, const QString& Value);
  void ReadPropData(TPersistent* Obj, const QString& Hex);
  void ReadPropData(TPersistent* Obj, TMemoryStream& Data);
  // Reads the tree (ReadTree fills the list of the components it read) with
  // Root's owner loading, then resolves references and ends the loading.
  void ReadTree(TvlxComponent* Root, const std::function<void(std::vector<TvlxComponent*>&)>& Read);
  // Applies an attribute a TCopySink was given to Target, or to Root by its
  // full name when Target is nullptr.
  void ApplyCopied(TPersistent* Root, TPersistent* Target, int Action, const TPropInfo* Prop, QStringView Add,
                   QStringView Name, QStringView Text);
  void ReadItem(TvlxXMLItem* Item, TvlxComponent* Root, TvlxComponent* ParentObj, bool IsRoot,
                std::vector<TvlxComponent*>& Loaded);
  void FillItem(TvlxXMLItem* Item, TvlxComponent* Component, bool IsRoot, bool SaveChildren, bool Streaming,
                int Depth);
  void FinishLoading(const std::vector<TvlxComponent*>& Loaded);
  void AddError(const QString& Text);

  std::unique_ptr<TStringList> FErrors;
  std::vector<TvlxFixupItem> FFixups;
  // The object and the (dotted) name of the attribute being applied, so
  // that an error about a value names the object it was read for.
  TPersistent* FAttributeOwner = nullptr;
  QStringView FAttributeName;
  TComponent* FOwner = nullptr;
  bool FSerializeDefaultValues = false;
  TStream& FStream;
  bool FOldFormat = false;
  int FPropDataDepth = 0;
  // The classes this serializer wrote (WriteClassOf keeps them for the process).
  std::vector<const TWriteClass*> FWriteClasses;
  // The routes of names applied by number (SetAttributeRoutes).
  TvlxAttributeRoutes FOwnRoutes;
  TvlxAttributeRoutes* FRoutes = &FOwnRoutes;
};

}  // namespace velmora
