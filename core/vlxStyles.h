// Named styles of memo views: a style item is a colour, a font and a frame
// under a name; a style set (TvlxStyles) is a named collection of them that
// a report holds and applies to its memos; a style sheet holds several
// style sets.
//
// Files: a style file holds one set, root "style" with attribute Name and
// one child "item" per style, whose attributes are the serializer's text of
// the item; a style sheet (vs3) has the root "stylesheet" with one "style"
// child per set.
#pragma once

#include <QString>
#include <vector>

#include "core/vlxClass.h"
#include "platform/base/Collection.h"

namespace velmora {

class TStream;
class TStrings;
class TvlxReport;
class TvlxXMLItem;

class TvlxStyleItem : public TCollectionItem {
  VELMORA_CLASS(TvlxStyleItem, TCollectionItem)

 public:
  explicit TvlxStyleItem(TCollection* Collection = nullptr);
  ~TvlxStyleItem() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).NoDefault();
    VELMORA_PROP(Font);
    VELMORA_PROP(Frame);
  }

  // Copies name, colour, font and frame.
  void Assign(TPersistent* Source) override;
  // Names the item "Style" + the smallest n >= 1 no item of its set has.
  void CreateUniqueName();

  const QString& Name() const { return FName; }
  // A name another item of the set has (ignoring case) raises "Duplicate
  // name" and the name stays.
  void SetName(const QString& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value);
  TvlxFrame* Frame() const { return FFrame; }
  void SetFrame(TvlxFrame* Value);

 protected:
  QString GetDisplayName() const override { return FName; }

 private:
  QString FName;
  TColor FColor;
  TFont* FFont;
  TvlxFrame* FFrame;
};

class TvlxStyles : public TCollection {
  VELMORA_CLASS(TvlxStyles, TCollection)

 public:
  // A set bound to a report styles that report's memos.
  explicit TvlxStyles(TvlxReport* AReport = nullptr);

  TvlxStyleItem* Add();
  TvlxStyleItem* GetItem(int Index) const { return static_cast<TvlxStyleItem*>(Items(Index)); }
  // The first item of that name (ignoring case); nullptr.
  TvlxStyleItem* Find(const QString& Name) const;
  // Clears List and adds the item names in order.
  void GetList(TStrings& List) const;
  // Assigns every memo of the report whose Style names an item that style
  // again; a memo whose Style names no item loses its style. Nothing
  // without a report.
  void Apply();

  void LoadFromXMLItem(TvlxXMLItem* Item, bool OldXMLFormat = false);
  void SaveToXMLItem(TvlxXMLItem* Item);
  // A whole document whose root is the set; another root leaves the set empty.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName);

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  TvlxReport* Report() const { return FReport; }

 protected:
  TPersistent* GetOwner() const override;

 private:
  QString FName;
  TvlxReport* FReport;
};

class TvlxStyleSheet : public TObject {
  VELMORA_CLASS(TvlxStyleSheet, TObject)

 public:
  TvlxStyleSheet();
  ~TvlxStyleSheet() override;

  void Clear();
  // Appends a new set without a report.
  TvlxStyles* Add();
  void Delete(int Index);
  int Count() const { return int(FItems.size()); }
  // Raises EListError for an index out of range.
  TvlxStyles* GetItem(int Index) const;
  // By name, ignoring case; nullptr / -1 when none.
  TvlxStyles* Find(const QString& Name) const;
  int IndexOf(const QString& Name) const;
  void GetList(TStrings& List) const;

  // A vs3 document; another root leaves the sheet empty; malformed XML
  // raises "Invalid file format".
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName);

 private:
  std::vector<TvlxStyles*> FItems;
};

}  // namespace velmora
