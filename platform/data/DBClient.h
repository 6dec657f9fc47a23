// The in-memory client dataset: the host program defines its fields, appends
// records and sets their values; reports read it like any other dataset.
//
// Unlike a dataset over a server, closing a client dataset keeps its records:
// they belong to whoever filled it, and opening it again shows them again.
// EmptyDataSet removes them; CreateDataSet starts a new, empty structure.
#pragma once

#include "platform/data/DB.h"

namespace velmora {

class TClientDataSet : public TDataSet {
  VELMORA_CLASS(TClientDataSet, TDataSet)

 public:
  explicit TClientDataSet(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(IndexFieldNames);
    VELMORA_PROP(MasterFields);
    VELMORA_PROP(MasterSource);
  }

  // Makes the structure from FieldDefs (or, without definitions, from the
  // dataset's own fields), drops every record and opens the dataset.
  // Raises EDatabaseError when there is neither.
  void CreateDataSet();
  // Deletes every record; fields and state stay.
  void EmptyDataSet();

 protected:
  void InternalOpen() override;
  bool KeepsRecords() const override { return true; }

 private:
  void DefsFromFields();
};

}  // namespace velmora
