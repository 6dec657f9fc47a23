// What the four database families share: the family holders and their
// chain (the most recent living holder of a family names its default
// connection), the rule that keeps passwords out of templates, the field
// list that the query-builder engines read, and the look-up of a report's
// first database object of a family.
#pragma once

#include <QString>

#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "data/querybuilder/tvkEngine.h"
#include "platform/base/StringList.h"
#include "platform/data/DB.h"

namespace velmora {

// A family holder. Each family keeps one head: a new holder records the
// head and becomes it; a holder that goes unlinks itself wherever it
// stands, so the head is always a living holder or nothing. The default
// connection is not owned: the holder forgets it when it is freed.
class TvlxFamilyComponents : public TvlxDBComponents {
  VELMORA_CLASS(TvlxFamilyComponents, TvlxDBComponents)

 public:
  ~TvlxFamilyComponents() override;

  TvlxFamilyComponents* OldComponents() const { return FOldComponents; }

 protected:
  TvlxFamilyComponents(TComponent* AOwner, TvlxFamilyComponents*& Head);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TComponent* DefaultConnection() const { return FDefault; }
  void SetDefaultConnection(TComponent* Value);

 private:
  TvlxFamilyComponents*& FHead;
  TvlxFamilyComponents* FOldComponents;
  TComponent* FDefault = nullptr;
};

// Passwords never stay in clear in what a template stores: the value of a
// password key goes into the user's protected store and the key holds the
// reference to it (platform/base/ProtectedStore.h); the connection looks
// the reference up when it connects. Values that already are references,
// and empty ones, stay as they are. Keys match whole and without case.
// True when the list changed.
bool vlxProtectPasswordLines(TStrings& Lines, std::initializer_list<const char*> Keys);
// The same on a connection string ("Password", "PWD" and their quoted forms).
QString vlxProtectConnectionString(const QString& Text);

// The engines' field list: "*", then the field definitions of the table,
// which the caller made on the engine's connection; a table that cannot be
// opened gives no fields (and no error), one that fails half way the fields
// read so far.
void vlxReadFieldList(TDataSet& Table, TtvkFieldList& AFieldList);

// A family's database, table and query classes in the object registry,
// under consecutive image indices from FirstImageIndex, and out again.
void vlxRegisterFamilyObjects(std::initializer_list<TClass> Classes, int FirstImageIndex);
void vlxUnregisterFamilyObjects(std::initializer_list<TClass> Classes);

// The report's first database object of class T (objects inserted in the
// designer link to it).
template <class T>
T* vlxFirstDatabase(TvlxComponent* Component)
{
  TvlxReport* report = Component->Report();
  if (!report) return nullptr;
  for (TvlxComponent* c : report->AllObjects())
    if (auto* db = dynamic_cast<T*>(c)) return db;
  return nullptr;
}

// Points a table's or query's Link at Value, moving the free notification
// that tells Owner when the database goes.
template <class T>
void vlxLinkDatabase(TComponent* Owner, T*& Link, T* Value)
{
  if (Link && Link != Value) Link->RemoveFreeNotification(Owner);
  Link = Value;
  if (Link) Link->FreeNotification(Owner);
}

// True when the notification is the linked database going; Link is then
// cleared.
template <class T>
bool vlxLinkedDatabaseRemoved(T*& Link, TComponent* AComponent, TOperation Operation)
{
  if (Operation != opRemove || !AComponent || AComponent != Link) return false;
  Link = nullptr;
  return true;
}

}  // namespace velmora
