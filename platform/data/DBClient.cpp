/*
 * Fills missing field definitions from the dataset's own fields, and empties the record store on
 * request.
 */
#include "platform/data/DBClient.h"

namespace velmora {

TClientDataSet::TClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

void TClientDataSet::DefsFromFields()
{
  // Existing definitions win, so repeated calls add no duplicates.
  if (FieldDefs().Count() > 0) return;
  for (int i = 0; i < Fields().Count(); ++i) {
    TField* field = Fields()[i];
    if (field->FieldKind() != fkData) continue;
    FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  }
}

void TClientDataSet::CreateDataSet()
{
  CheckInactive();
  DefsFromFields();
  if (FieldDefs().Count() == 0)
    throw EDatabaseError(QStringLiteral("Cannot create a dataset without fields"));
  // Records must go before Open, since closing keeps them and they would show up under the new
  // structure.
  StoreClear();
  Open();
}

void TClientDataSet::EmptyDataSet()
{
  CheckActive();
  // Drops a pending edit before its record disappears.
  Cancel();
  StoreClear();
  RebuildView();
  DataEvent(deDataSetChange);
}

void TClientDataSet::InternalOpen()
{
  DefsFromFields();
  if (FieldDefs().Count() == 0) throw EDatabaseError(QStringLiteral("Cannot open a dataset without fields"));
}

}  // namespace velmora
