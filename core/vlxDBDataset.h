// The report dataset over a platform dataset: presents a TDataSet (bound
// directly or through a TDataSource) to the report engine through the
// dataset contract. Report field names go through the field aliases to the
// platform fields; values come back as report values; the record ranges
// "from the current record" and "up to the current record" work through a
// bookmark of the record that was current when the report opened the data.
//
// While a report uses the dataset (Initialize to Finalize) the platform
// dataset's AfterOpen and BeforeClose handlers are ours; the host's own
// handlers are kept and still run when the host opens or closes its dataset
// (not when the report itself opens it), and they are put back afterwards.
#pragma once

#include <QString>
#include <vector>

#include "core/vlxDataSet.h"
#include "platform/data/DB.h"

namespace velmora {

class TvlxDBDataset : public TvlxCustomDBDataSet {
  VELMORA_CLASS(TvlxDBDataset, TvlxCustomDBDataSet)

 public:
  explicit TvlxDBDataset(TComponent* AOwner = nullptr);
  // Gives the platform dataset its own handlers back when it still holds ours.
  ~TvlxDBDataset() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BCDToCurrency).NoDefault();
    VELMORA_PROP(DataSet).Stored(&TvlxDBDataset::IsBindingStored);
    VELMORA_PROP(DataSource).Stored(&TvlxDBDataset::IsBindingStored);
  }

  // Binding one of them clears the other.
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  // FMT BCD values as currency instead of floats.
  bool BCDToCurrency() const { return FBCDToCurrency; }
  void SetBCDToCurrency(bool Value) { FBCDToCurrency = Value; }
  // The platform dataset in use: the bound dataset, else the data source's.
  TDataSet* GetDataSet() const;

  // Raises "DataSet %s is not connected to data" without a platform dataset.
  void Initialize() override;
  void Finalize() override;
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  // With the platform dataset's current record and end flags while open.
  TvlxDataSetPosition SavePosition() override;
  void RestorePosition(const TvlxDataSetPosition& Position) override;
  QString DisplayText(const QString& FieldName) override;
  int DisplayWidth(const QString& FieldName) override;
  // The kind of a field's values (by report name): the field's when it
  // exists, else its definition's, read from the database when not known
  // yet; ftUnknown without either.
  TFieldType FieldDataType(const QString& FieldName);
  // The display format of an existing field (by report name); empty
  // without one.
  QString FieldDisplayFormat(const QString& FieldName) const;
  // Orders the records by these fields (report names) ahead of any order
  // of their own, in a way the template keeps; false when the dataset
  // cannot (a host's dataset comes in the host's order).
  virtual bool OrderBy(const QStringList& Fields)
  {
    (void)Fields;
    return false;
  }
  TvlxFieldType FieldType(const QString& FieldName) override;
  Variant Value(const QString& FieldName) override;
  bool IsBlobField(const QString& FieldName) override;
  bool IsDateTimeField(const QString& FieldName) override;
  int RecordCount() override;
  // Into a TvlxWideStrings (its lines) or a TStream (the bytes; a wide memo
  // into a TStringStream as its text); other targets are left alone.
  void AssignBlobTo(const QString& FieldName, TObject* Obj) override;
  // The aliases not hidden by a leading "-" when there are aliases; the
  // platform dataset's field names (and aggregates) otherwise.
  void GetFieldList(TStrings& List) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool IsBindingStored() const;
  // The definition of a field (by report name), read from the database when
  // not known yet; nullptr without one.
  TFieldDef* FindFieldDef(const QString& FieldName);
  // The platform dataset's AfterOpen / BeforeClose while hooked.
  void DataSetAfterOpen(TDataSet* DataSet);
  void DataSetBeforeClose(TDataSet* DataSet);
  void Hook(TDataSet* DataSet);
  void Unhook();
  void OpenIfNeeded();
  // The field map entry of a report field name; nullptr when absent.
  TField* MappedField(const QString& FieldName, bool& Found) const;
  // How Value reads a field, worked out once per field.
  enum class TRead : quint8 { Plain, FMTBCD, Largeint, TimeStamp, WideBlob, Blob };
  struct TMapped {
    QString Name;  // the report field name as it was asked for
    TField* Field;
    TRead Read;
  };
  // The field map entry of a report field name, remembered by the name as
  // asked for (a report reads the same names record after record); nullptr
  // when the map has no such name. Forgotten whenever the map changes.
  const TMapped* Mapped(const QString& FieldName) const;
  void ClearFieldMap();
  // "Field not found: UserName."Name"" (also added to the report's errors).
  QString FieldNotFound(const QString& FieldName);

  TBookmark FBookmark;
  TDataSet* FDataSet = nullptr;
  TDataSource* FDataSource = nullptr;
  TDataSet* FDS = nullptr;  // the hooked platform dataset
  bool FRangeEof = false;   // the stop of a current-record range was reached
  bool FBCDToCurrency = false;
  bool FOwnOpen = false;  // the report itself is opening the platform dataset
  TDataSetNotifyEvent FSaveOpenEvent;
  TDataSetNotifyEvent FSaveCloseEvent;
  mutable std::vector<TMapped> FMapped;
};

}  // namespace velmora
