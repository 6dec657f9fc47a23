/*
 * Holds the parts of the database families that need no template: the chain of holders, object
 * registration, password protection and field reading. Each family has one head pointer, shared by
 * reference among its holders, which link back through FOldComponents.
 */
#include "data/vlxDBFamily.h"

#include "core/vlxRegistries.h"
#include "platform/base/ProtectedStore.h"
#include "platform/data/ConnectionString.h"

namespace velmora {

// ---- holders -------------------------------------------------------------------------

TvlxFamilyComponents::TvlxFamilyComponents(TComponent* AOwner, TvlxFamilyComponents*& Head)
    : TvlxDBComponents(AOwner), FHead(Head), FOldComponents(Head)
{
  // FHead is a reference, so this writes the family's own head pointer; FOldComponents took the
  // earlier head before that.
  FHead = this;
}

TvlxFamilyComponents::~TvlxFamilyComponents()
{
  SetDefaultConnection(nullptr);
  if (FHead == this) {
    FHead = FOldComponents;
    return;
  }
  // With A, B and C created in that order, C is the head; when B goes, C's link is moved from B to
  // A.
  for (TvlxFamilyComponents* c = FHead; c; c = c->FOldComponents)
    if (c->FOldComponents == this) {
      c->FOldComponents = FOldComponents;
      break;
    }
}

void TvlxFamilyComponents::SetDefaultConnection(TComponent* Value)
{
  if (Value) Value->FreeNotification(this);
  // Skipped when the same connection is set again, as that would cancel the notification requested
  // just above.
  if (FDefault && FDefault != Value) FDefault->RemoveFreeNotification(this);
  FDefault = Value;
}

void TvlxFamilyComponents::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxDBComponents::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FDefault) FDefault = nullptr;
}

void vlxRegisterFamilyObjects(std::initializer_list<TClass> Classes, int FirstImageIndex)
{
  // Images follow the order of Classes: starting at 10, three classes get 10, 11 and 12.
  int image = FirstImageIndex;
  for (TClass c : Classes)
    vlxObjectRegistry()->RegisterObject1(c, nullptr, QString(), QString(), 0, image++,
                                         TvlxObjectCategories());
}

void vlxUnregisterFamilyObjects(std::initializer_list<TClass> Classes)
{
  for (TClass c : Classes)
    vlxObjectRegistry()->Unregister(c);
}

QString vlxFamilyText(const TvlxFamilyText& Text)
{
  return vlxResourceText(QLatin1String(Text.Key), QLatin1String(Text.English));
}

// ---- passwords --------------------------------------------------------------------------

bool vlxProtectPasswordLines(TStrings& Lines)
{
  bool changed = false;
  TProtectedStore store;
  for (int i = 0; i < Lines.Count(); ++i) {
    const QString value = Lines.ValueFromIndex(i);
    // Skipping references keeps a second pass from protecting a reference as if it were a
    // password.
    if (value.isEmpty() || TProtectedStore::IsReference(value)) continue;
    // A password line, or a value that holds a password of its own (the
    // database or the options of a driver as a connection string).
    const QString kept = TConnectionString::IsPasswordKey(Lines.Names(i))
                             ? store.Protect(value)
                             : TConnectionString::ProtectPasswords(value, store);
    // Only lines that differ are written back, so a pass over protected lines leaves the list
    // untouched.
    if (kept == value) continue;
    Lines.SetValueFromIndex(i, kept);
    changed = true;
  }
  return changed;
}

QString vlxProtectConnectionString(const QString& Text)
{
  TProtectedStore store;
  return TConnectionString::ProtectPasswords(Text, store);
}

// ---- engines ------------------------------------------------------------------------------

void vlxReadFieldList(TDataSet& Table, TtvkFieldList& AFieldList)
{
  // Cleared outside the try block, so entries of an earlier table are gone even when opening
  // fails.
  AFieldList.Clear();
  try {
    Table.Open();
    // Added only once the table is open; a table with ID and NAME gives "*", ID and NAME.
    AFieldList.Add()->SetFieldName(QStringLiteral("*"));
    TFieldDefs& defs = Table.FieldDefs();
    for (int i = 0; i < defs.Count(); ++i) {
      TtvkField* field = AFieldList.Add();
      field->SetFieldName(defs.Items(i)->Name());
      field->SetFieldType(int(defs.Items(i)->DataType()));
    }
  } catch (...) {
    // A table that cannot be read has no fields to offer.
  }
}

}  // namespace velmora
