/*
 * Keeps named values in flat lists and answers lookups by linear search, so an item's position,
 * not a field, decides which category it belongs to. Methods that read, extend or delete one
 * category rest on two private helpers: one finds the heading, the other where its run ends.
 * Loading passes from file to stream to XML item and saving goes the same way back, with the
 * template serializer turning items into attribute text and back.
 */
#include "core/vlxVariables.h"

#include <memory>

#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"

namespace velmora {

namespace {

bool isCategory(const QString& Name)
{
  return Name.startsWith(u' ');
}

// An item that ends the variables of a category before it.
bool endsCategory(const QString& Name)
{
  return Name.isEmpty() || isCategory(Name);
}

}  // namespace

// ---- TvlxVariable -----------------------------------------------------------

TvlxVariable::TvlxVariable(TCollection* Collection) : TCollectionItem(Collection) {}

void TvlxVariable::Assign(TPersistent* Source)
{
  if (auto* source = dynamic_cast<TvlxVariable*>(Source)) {
    FName = source->FName;
    FValue = source->FValue;
  }
}

// ---- TvlxVariables ----------------------------------------------------------

TvlxVariables::TvlxVariables() : TCollection(TvlxVariable::StaticClass()) {}

namespace {
std::unique_ptr<TvlxVariables>& GlobalVariables()
{
  static std::unique_ptr<TvlxVariables> variables;
  return variables;
}
}  // namespace

TvlxVariables& vlxGlobalVariables()
{
  std::unique_ptr<TvlxVariables>& variables = GlobalVariables();
  if (!variables) variables = std::make_unique<TvlxVariables>();
  return *variables;
}

// References taken from vlxGlobalVariables() dangle after this; a later call there makes a new,
// empty list.
void vlxFreeGlobalVariables()
{
  GlobalVariables().reset();
}

int TvlxVariables::IndexOf(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i)
    if (SameName(Items(i)->Name(), Name)) return i;
  return -1;
}

Variant TvlxVariables::Variables(const QString& Name) const
{
  const int index = IndexOf(Name);
  return index < 0 ? Variant::Null() : Items(index)->Value();
}

void TvlxVariables::SetVariables(const QString& Name, const Variant& Value)
{
  const int index = IndexOf(Name);
  TvlxVariable* item = index < 0 ? Add() : Items(index);
  // A new variable lands at the end of the list, so it joins the last category there unless an
  // item with an empty name closes that one.
  if (index < 0) item->SetName(Name);
  item->SetValue(Value);
}

int TvlxVariables::CategoryIndex(const QString& Name) const
{
  return IndexOf(u' ' + Name);
}

// With the names " A", "x", "y", " B" the category at 0 ends at 3; a category without variables
// gives Index + 1.
int TvlxVariables::CategoryEnd(int Index) const
{
  int end = Index + 1;
  while (end < Count() && !endsCategory(Items(end)->Name()))
    ++end;
  return end;
}

void TvlxVariables::GetCategoriesList(TStrings& List, bool ClearList) const
{
  List.BeginUpdate();
  if (ClearList) List.Clear();
  for (int i = 0; i < Count(); ++i) {
    const QString name = Items(i)->Name();
    if (isCategory(name)) List.Add(name.mid(1, 255));
  }
  List.EndUpdate();
}

void TvlxVariables::GetVariablesList(const QString& Category, TStrings& List) const
{
  List.BeginUpdate();
  List.Clear();
  // Equal bounds mean an empty range, which is what a missing category leaves behind: List is then
  // cleared and stays empty.
  int from = 0;
  int to = 0;
  if (Category.isEmpty()) {
    while (to < Count() && !endsCategory(Items(to)->Name()))
      ++to;
  } else {
    const int index = CategoryIndex(Category);
    if (index >= 0) {
      from = index + 1;
      to = CategoryEnd(index);
    }
  }
  for (int i = from; i < to; ++i)
    List.Add(Items(i)->Name());
  List.EndUpdate();
}

void TvlxVariables::DeleteCategory(const QString& Name)
{
  const int index = CategoryIndex(Name);
  if (index < 0) return;
  BeginUpdate();
  // From back to front, heading last, so that a deletion does not shift the indices still to come:
  // a heading at 2 with two variables goes as 4, 3, 2.
  for (int i = CategoryEnd(index) - 1; i >= index; --i)
    Delete(i);
  EndUpdate();
}

void TvlxVariables::DeleteVariable(const QString& Name)
{
  const int index = IndexOf(Name);
  if (index >= 0) Delete(index);
}

void TvlxVariables::AddVariable(const QString& ACategory, const QString& AName, const Variant& AValue)
{
  const int category = CategoryIndex(ACategory);
  if (category < 0) return;
  const int existing = IndexOf(AName);
  if (existing >= 0) {
    Items(existing)->SetValue(AValue);
    return;
  }
  // Inserting at the end of the run keeps later categories intact: in " A", "x", " B" the new item
  // takes index 2 and " B" moves to 3.
  TvlxVariable* item = Insert(CategoryEnd(category));
  item->SetName(AName);
  item->SetValue(AValue);
}

void TvlxVariables::LoadFromFile(const QString& FileName)
{
  // Opened before anything is cleared, so a file that cannot be opened leaves the list as it was.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TvlxVariables::LoadFromStream(TStream& Stream)
{
  // The old content goes first: a document that fails to parse, or has another root name, leaves
  // the list empty.
  Clear();
  TvlxXMLDocument document;
  document.LoadFromStream(Stream);
  if (document.Root()->Name().compare(QLatin1String("variables"), Qt::CaseInsensitive) == 0)
    LoadFromXMLItem(*document.Root(), document.OldVersion());
}

void TvlxVariables::LoadFromXMLItem(const TvlxXMLItem& Item, bool OldXMLFormat)
{
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  serializer.SetOldFormat(OldXMLFormat);
  BeginUpdate();
  Clear();
  for (int i = 0; i < Item.Count(); ++i) {
    const TvlxXMLItem* child = Item.GetItem(i);
    if (child->Name().compare(QLatin1String("item"), Qt::CaseInsensitive) == 0)
      serializer.XMLToObj(child->Text(), Add());
  }
  EndUpdate();
}

void TvlxVariables::SaveToFile(const QString& FileName) const
{
  // Built completely in memory first, so an error while serializing comes before the file on disk
  // is touched.
  TMemoryStream stream;
  SaveToStream(stream);
  SaveFileAtomic(FileName, stream.Bytes());
}

void TvlxVariables::SaveToStream(TStream& Stream) const
{
  TvlxXMLDocument document;
  document.SetAutoIndent(true);
  document.Root()->SetName(QStringLiteral("variables"));
  SaveToXMLItem(*document.Root());
  document.SaveToStream(Stream);
}

void TvlxVariables::SaveToXMLItem(TvlxXMLItem& Item) const
{
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  for (int i = 0; i < Count(); ++i)
    Item.Add(QStringLiteral("item"))->SetText(serializer.ObjToXML(Items(i)));
}

// ---- TvlxArray ---------------------------------------------------------------

TvlxArray::TvlxArray() : TCollection(TvlxVariable::StaticClass()) {}

// Keys meet as text, so the number 1 and the string "1" name the same item.
int TvlxArray::IndexOf(const Variant& Name) const
{
  const QString key = VarToStr(Name);
  for (int i = 0; i < Count(); ++i)
    if (SameName(Item(i)->Name(), key)) return i;
  return -1;
}

Variant TvlxArray::Items(const Variant& Key) const
{
  const int index = IndexOf(Key);
  return index < 0 ? Variant::Null() : Item(index)->Value();
}

void TvlxArray::SetItems(const Variant& Key, const Variant& Value)
{
  const int index = IndexOf(Key);
  TvlxVariable* item = index < 0 ? static_cast<TvlxVariable*>(Add()) : Item(index);
  if (index < 0) item->SetName(VarToStr(Key));
  item->SetValue(Value);
}

}  // namespace velmora
