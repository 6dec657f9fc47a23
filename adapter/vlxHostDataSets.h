// A dataset the host program fills record by record: an in-memory client
// dataset with a data source (the master source of its details) wrapped in
// the report dataset that templates see under the dataset's name. While the
// report walks it, its moves are reported to the host as events 101 to 105.
#pragma once

#include <QString>

#include "platform/base/Object.h"
#include "platform/data/DB.h"

namespace velmora {

class THarbourVL;
class TClientDataSet;
class TvlxDBDataset;

class TMiDatasets {
 public:
  // The report dataset belongs to the owner's report only.
  TMiDatasets(THarbourVL* Owner, const QString& Name, int Index);
  // Frees the data source, the client dataset, then the report dataset.
  ~TMiDatasets();
  TMiDatasets(const TMiDatasets&) = delete;
  TMiDatasets& operator=(const TMiDatasets&) = delete;

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  TClientDataSet* ClientDataSet() const { return FClient; }
  TvlxDBDataset* ReportDataSet() const { return FReportDataSet; }
  TDataSource* DataSource() const { return FSource; }
  bool StructurePending() const { return FStructurePending; }
  bool Complete() const { return FComplete; }
  int Index() const { return FIndex; }

  // Adds a field definition by the host's type code (1 large integer,
  // 2 float, 3 date-time, 4 logical, 5 text up to 32,768 characters, else
  // blob, 6 blob); other codes add nothing. False once the structure exists.
  bool AddField(const QString& FieldName, int TypeCode, int Size);
  // Creates the structure when pending, opens, posts, appends a record.
  void AddRecord();
  // Creates the structure when pending, opens and posts a pending record.
  void EnsureStructure();
  // Posts a record that is being edited or inserted.
  void PostPending();
  // Marks the dataset complete (only once its structure exists).
  void SetComplete();
  // Deletes every record when the structure exists.
  void Empty();
  // The host's basic type code of a field (0 for an unknown field).
  int BasicType(const QString& FieldName) const;
  // True while a record is being inserted or edited (a value can be set).
  bool Editing() const;

 private:
  void CheckEOF(TObject* Sender, bool& Eof);
  void DoClose(TObject* Sender);
  void DoFirst(TObject* Sender);
  void DoNext(TObject* Sender);
  void DoOpen(TObject* Sender);
  void DoPrior(TObject* Sender);

  QString FName;
  TClientDataSet* FClient = nullptr;
  TvlxDBDataset* FReportDataSet = nullptr;
  TDataSource* FSource = nullptr;
  bool FStructurePending = true;
  bool FComplete = false;
  int FIndex = 0;
  THarbourVL* FOwner = nullptr;
};

// The host's basic type code of a platform field type: 1 integer, 2 number,
// 3 date, 4 logical, 6 blob, 5 anything else.
int vlxBasicTypeOfField(TFieldType FieldType);

}  // namespace velmora
