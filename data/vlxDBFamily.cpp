#include "data/vlxDBFamily.h"

#include "core/vlxRegistries.h"
#include "platform/base/ProtectedStore.h"
#include "platform/data/ConnectionString.h"

namespace velmora {

// ---- holders -------------------------------------------------------------------------

TvlxFamilyComponents::TvlxFamilyComponents(TComponent* AOwner, TvlxFamilyComponents*& Head)
    : TvlxDBComponents(AOwner), FHead(Head), FOldComponents(Head)
{
  FHead = this;
}

TvlxFamilyComponents::~TvlxFamilyComponents()
{
  SetDefaultConnection(nullptr);
  if (FHead == this) {
    FHead = FOldComponents;
    return;
  }
  for (TvlxFamilyComponents* c = FHead; c; c = c->FOldComponents)
    if (c->FOldComponents == this) {
      c->FOldComponents = FOldComponents;
      break;
    }
}

void TvlxFamilyComponents::SetDefaultConnection(TComponent* Value)
{
  if (Value) Value->FreeNotification(this);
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

bool vlxProtectPasswordLines(TStrings& Lines, std::initializer_list<const char*> Keys)
{
  bool changed = false;
  for (int i = 0; i < Lines.Count(); ++i) {
    const QString name = Lines.Names(i).trimmed();
    bool secret = false;
    for (const char* key : Keys)
      secret = secret || name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
    const QString value = Lines.ValueFromIndex(i);
    if (!secret || value.isEmpty() || TProtectedStore::IsReference(value)) continue;
    Lines.SetValueFromIndex(i, TProtectedStore().Protect(value));
    changed = true;
  }
  return changed;
}

QString vlxProtectConnectionString(const QString& Text)
{
  TConnectionString pairs(Text);
  bool changed = false;
  for (const char* key : {"Password", "PWD"}) {
    const QString value = pairs.Values(QLatin1String(key));
    if (value.isEmpty() || TProtectedStore::IsReference(value)) continue;
    pairs.SetValue(QLatin1String(key), TProtectedStore().Protect(value));
    changed = true;
  }
  return changed ? pairs.Text() : Text;
}

// ---- engines ------------------------------------------------------------------------------

void vlxReadFieldList(TDataSet& Table, TtvkFieldList& AFieldList)
{
  AFieldList.Clear();
  try {
    Table.Open();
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
