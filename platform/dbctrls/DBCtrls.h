// Data-aware controls: controls that show the records of a dataset through
// a data source.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/base/Variant.h"
#include "platform/data/DB.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

// A drop-down list of the ListField values of the list source's records;
// choosing one sets KeyValue to that record's KeyField value. The list is
// read again whenever the list dataset opens, closes or changes.
class TDBLookupComboBox : public TCustomComboBox {
  VELMORA_CLASS(TDBLookupComboBox, TCustomComboBox)

 public:
  explicit TDBLookupComboBox(TComponent* AOwner);
  ~TDBLookupComboBox() override;

  TDataSource* ListSource() const;
  void SetListSource(TDataSource* Value);
  const QString& KeyField() const { return FKeyField; }
  void SetKeyField(const QString& Value);
  const QString& ListField() const { return FListField; }
  void SetListField(const QString& Value);
  // Null when nothing is chosen; a value no record has chooses nothing.
  const Variant& KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& Value);
  // Rows the open list shows (the combo box's drop-down count).
  int DropDownRows() const { return DropDownCount(); }
  void SetDropDownRows(int Value) { SetDropDownCount(Value); }
  // Width of the open list in pixels; 0: the control's width.
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int Value);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Select() override;

 private:
  class TListLink;
  // Reads the keys and texts of the list dataset's records.
  void LoadList();
  void ShowKeyValue();

  std::unique_ptr<TListLink> FListLink;
  QString FKeyField;
  QString FListField;
  Variant FKeyValue = Variant::Null();
  std::vector<Variant> FKeys;
  int FDropDownWidth = 0;
  bool FLoading = false;
};

}  // namespace velmora
