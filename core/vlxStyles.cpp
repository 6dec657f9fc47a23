/*
 * Keeps named looks for memos and moves them to and from XML. A style set turns each item into
 * serializer text on an "item" child and reads it back into a freshly added item; a style sheet
 * nests whole sets under one root. Loading a set ends by applying it, so a report's memos take the
 * new looks at once, while the sets a sheet creates have no report and touch no memo. Files go
 * through the stream methods, so both ways use the same document layout.
 */
#include "core/vlxStyles.h"

#include <memory>

#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"

namespace velmora {

namespace {

// Callers serialize into memory first, so an exception while the XML is being built is raised
// before the writer for FileName even exists.
void SaveBytesToFile(const QString& FileName, TMemoryStream& Stream)
{
  TAtomicFileWriter file(FileName);
  file.Write(Stream.Bytes());
  file.Commit();
}

}  // namespace

// ---------------------------------------------------------------- TvlxStyleItem

TvlxStyleItem::TvlxStyleItem(TCollection* Collection)
    : TCollectionItem(Collection), FColor(clNone), FFont(new TFont()), FFrame(new TvlxFrame())
{
  FFont->SetPixelsPerInch(96);
  FFont->SetName(QStringLiteral("Arial"));
  FFont->SetSize(10);
  FFont->SetCharset(DEFAULT_CHARSET);
}

TvlxStyleItem::~TvlxStyleItem()
{
  FFont->Free();
  FFrame->Free();
}

// A source of another class is left to the inherited Assign. Within one set the copy raises
// "Duplicate name", because the source itself already holds the name.
void TvlxStyleItem::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TvlxStyleItem*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The name goes first because it is the step with a check: on a duplicate the colour, font and
  // frame are still the old ones.
  SetName(source->FName);
  FColor = source->FColor;
  FFont->Assign(source->FFont);
  FFrame->Assign(source->FFrame);
}

// The check runs only for an item that sits in a TvlxStyles; a free item takes any name. The item
// itself is skipped, so "Title" can be renamed to "TITLE".
void TvlxStyleItem::SetName(const QString& Value)
{
  if (auto* styles = dynamic_cast<TvlxStyles*>(Collection())) {
    for (int i = 0; i < styles->Count(); ++i) {
      TvlxStyleItem* other = styles->GetItem(i);
      if (other != this && SameName(other->FName, Value))
        throw Exception(vlxResourceText(QStringLiteral("clDupName"), QStringLiteral("Duplicate name")));
    }
  }
  FName = Value;
}

// Copies into the item's own font, so pointers handed out by Font() stay valid and the caller
// keeps Value. SetFrame works the same way.
void TvlxStyleItem::SetFont(TFont* Value)
{
  FFont->Assign(Value);
}

void TvlxStyleItem::SetFrame(TvlxFrame* Value)
{
  FFrame->Assign(Value);
}

// The item's present name counts as taken: in a set holding "Style1" and "style3" the result is
// "Style2", and an item already called "Style1" gets another number. Without a set the first
// candidate is taken.
void TvlxStyleItem::CreateUniqueName()
{
  auto* styles = dynamic_cast<TvlxStyles*>(Collection());
  for (int n = 1;; ++n) {
    const QString candidate = QStringLiteral("Style") + QString::number(n);
    if (!styles || !styles->Find(candidate)) {
      SetName(candidate);
      return;
    }
  }
}

// ---------------------------------------------------------------- TvlxStyles

TvlxStyles::TvlxStyles(TvlxReport* AReport) : TCollection(TvlxStyleItem::StaticClass()), FReport(AReport) {}

TPersistent* TvlxStyles::GetOwner() const
{
  return FReport;
}

// The constructor registers TvlxStyleItem as the item class, which is what makes this downcast
// hold.
TvlxStyleItem* TvlxStyles::Add()
{
  return static_cast<TvlxStyleItem*>(TCollection::Add());
}

TvlxStyleItem* TvlxStyles::Find(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i)
    if (SameName(GetItem(i)->Name(), Name)) return GetItem(i);
  return nullptr;
}

void TvlxStyles::GetList(TStrings& List) const
{
  List.Clear();
  for (int i = 0; i < Count(); ++i)
    List.Add(GetItem(i)->Name());
}

void TvlxStyles::Apply()
{
  if (!FReport) return;
  // Runs over a copy of the object list, so a change to the report's list during the loop cannot
  // break the iteration.
  for (TvlxComponent* c : std::vector<TvlxComponent*>(FReport->AllObjects())) {
    auto* memo = dynamic_cast<TvlxCustomMemoView*>(c);
    if (!memo) continue;
    // Assigning the style again copies the item's colour, font and frame.
    memo->SetStyle(Find(memo->Style()) ? memo->Style() : QString());
  }
}

void TvlxStyles::SaveToXMLItem(TvlxXMLItem* Item)
{
  Item->SetName(QStringLiteral("style"));
  Item->SetText(QString());
  Item->SetProp(QStringLiteral("Name"), FName);
  // The serializer is constructed on a stream, but only its text conversion is called here.
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  for (int i = 0; i < Count(); ++i) {
    TvlxXMLItem* child = Item->Add(QStringLiteral("item"));
    child->SetText(serializer.ObjToXML(GetItem(i)).trimmed());
  }
}

// Replaces the whole set. If an item's text raises, the items read so far stay and Apply is not
// reached.
void TvlxStyles::LoadFromXMLItem(TvlxXMLItem* Item, bool OldXMLFormat)
{
  Clear();
  FName = Item->GetProp(QStringLiteral("Name"));
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  serializer.SetOldFormat(OldXMLFormat);
  for (int i = 0; i < Item->Count(); ++i) {
    TvlxXMLItem* child = Item->GetItem(i);
    // Children with another tag are passed over without adding an item.
    if (!SameName(child->Name(), u"item")) continue;
    serializer.XMLToObj(child->Text(), Add());
  }
  // Only now are all items present; applying earlier would strip the style from memos whose item
  // had not been read yet.
  Apply();
}

void TvlxStyles::SaveToStream(TStream& Stream)
{
  TvlxXMLDocument document;
  document.SetAutoIndent(true);
  SaveToXMLItem(document.Root());
  document.SaveToStream(Stream);
}

// Clearing before parsing means that a failed parse or a foreign root leaves no old items behind.
// In both cases the set keeps its old name and the memos are not restyled.
void TvlxStyles::LoadFromStream(TStream& Stream)
{
  Clear();
  TvlxXMLDocument document;
  document.LoadFromStream(Stream);
  if (SameName(document.Root()->Name(), u"style")) LoadFromXMLItem(document.Root(), document.OldVersion());
}

void TvlxStyles::LoadFromFile(const QString& FileName)
{
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TvlxStyles::SaveToFile(const QString& FileName)
{
  TMemoryStream stream;
  SaveToStream(stream);
  SaveBytesToFile(FileName, stream);
}

// ---------------------------------------------------------------- TvlxStyleSheet

TvlxStyleSheet::TvlxStyleSheet() = default;

TvlxStyleSheet::~TvlxStyleSheet()
{
  Clear();
}

void TvlxStyleSheet::Clear()
{
  while (!FItems.empty())
    Delete(0);
}

// The sheet owns the set until Delete or Clear frees it.
TvlxStyles* TvlxStyleSheet::Add()
{
  auto* styles = new TvlxStyles(nullptr);
  FItems.push_back(styles);
  return styles;
}

// GetItem checks the index before the list is touched. The pointer leaves the list before the set
// is freed, so the list never holds a dead one.
void TvlxStyleSheet::Delete(int Index)
{
  TvlxStyles* styles = GetItem(Index);
  FItems.erase(FItems.begin() + Index);
  styles->Free();
}

TvlxStyles* TvlxStyleSheet::GetItem(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FItems[size_t(Index)];
}

TvlxStyles* TvlxStyleSheet::Find(const QString& Name) const
{
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : FItems[size_t(i)];
}

// The sheet does not check for equal names; the first match wins.
int TvlxStyleSheet::IndexOf(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i)
    if (SameName(FItems[size_t(i)]->Name(), Name)) return i;
  return -1;
}

void TvlxStyleSheet::GetList(TStrings& List) const
{
  List.Clear();
  for (TvlxStyles* styles : FItems)
    List.Add(styles->Name());
}

void TvlxStyleSheet::SaveToStream(TStream& Stream)
{
  TvlxXMLDocument document;
  document.SetAutoIndent(true);
  TvlxXMLItem* root = document.Root();
  root->SetName(QStringLiteral("stylesheet"));
  for (TvlxStyles* styles : FItems)
    styles->SaveToXMLItem(root->Add());
  document.SaveToStream(Stream);
}

// Each "style" child fills a set of its own, added just before it is read.
void TvlxStyleSheet::LoadFromStream(TStream& Stream)
{
  Clear();
  TvlxXMLDocument document;
  document.LoadFromStream(Stream);
  TvlxXMLItem* root = document.Root();
  if (!SameName(root->Name(), u"stylesheet")) return;
  for (int i = 0; i < root->Count(); ++i) {
    TvlxXMLItem* child = root->GetItem(i);
    if (SameName(child->Name(), u"style")) Add()->LoadFromXMLItem(child, document.OldVersion());
  }
}

void TvlxStyleSheet::LoadFromFile(const QString& FileName)
{
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TvlxStyleSheet::SaveToFile(const QString& FileName)
{
  TMemoryStream stream;
  SaveToStream(stream);
  SaveBytesToFile(FileName, stream);
}

}  // namespace velmora
