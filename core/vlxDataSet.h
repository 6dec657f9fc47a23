// The dataset contract of reports and the bases of the database objects.
//
// Reports read data only through TvlxDataSet: a cursor over records with
// named fields that the engine opens, walks with First/Next until Eof and
// closes. The base class counts records for the range end reCount, which is
// how a data band without a dataset runs RowCount times. TvlxUserDataSet
// gets its fields and values from code events; TvlxCustomDBDataSet is the
// base of datasets over a database layer, with field aliases.
//
// Every dataset joins the process-wide dataset list while it lives; reports
// find datasets there by user name (vlxLookupGlobalDataSet). A dataset
// belongs to at most one report instance (InstanceReport): the report that
// owns it, the report of the tree it stands in, or the report a host program
// attached it to. A look-up made for one report never binds a dataset that
// belongs to another.
#pragma once

#include <QString>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/vlxClass.h"
#include "platform/base/Method.h"
#include "platform/base/StringList.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxReport;

VELMORA_ENUM(TvlxRangeBegin, rbFirst, rbCurrent)
VELMORA_ENUM(TvlxRangeEnd, reLast, reCurrent, reCount)
VELMORA_ENUM(TvlxFieldType, fftNumeric, fftString, fftBoolean)

// Code events of datasets (set by code, never stored in templates).
using TvlxCheckEOFEvent = TMethodPtr<void(TObject* Sender, bool& Eof)>;
using TvlxGetValueEvent = TMethodPtr<void(const QString& VarName, Variant& Value)>;
using TvlxNewGetValueEvent = TMethodPtr<void(TObject* Sender, const QString& VarName, Variant& Value)>;

// Where a dataset's cursor stands, so that a second walk over the same
// dataset (a chart gathering its values inside a band over that dataset)
// can put it back: the record number and end flag of the report cursor, and
// for datasets over a platform dataset the current record and end flags.
struct TvlxDataSetPosition {
  int RecNo = 0;
  bool Eof = false;
  bool Saved = false;  // the dataset's own part was taken (it was open)
  QByteArray Bookmark;
  bool PlatformEof = false;
  bool RangeEof = false;
};

class TvlxDataSet : public TvlxDialogComponent {
  VELMORA_CLASS(TvlxDataSet, TvlxDialogComponent)

 public:
  // Joins the process-wide dataset list.
  explicit TvlxDataSet(TComponent* AOwner);
  // Leaves the list; the list's lock is held until destruction is over.
  ~TvlxDataSet() override;
  // Leaves the list before any part of the dataset is destroyed.
  void BeforeDestruction() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Enabled).Default(true);
    VELMORA_PROP(RangeBegin).Default(rbFirst);
    VELMORA_PROP(RangeEnd).Default(reLast);
    VELMORA_PROP(RangeEndCount).Default(0);
    VELMORA_PROP(UserName);
    VELMORA_PROP(OnCheckEOF).Stored(false);
    VELMORA_PROP(OnFirst).Stored(false);
    VELMORA_PROP(OnNext).Stored(false);
    VELMORA_PROP(OnPrior).Stored(false);
  }

  // Renames; a dataset without a user name takes the new name as its user name.
  void SetName(const QString& Value) override;

  // Field access by name; the base gives neutral answers.
  virtual QString DisplayText(const QString& FieldName);
  virtual int DisplayWidth(const QString& FieldName);
  virtual TvlxFieldType FieldType(const QString& FieldName);
  virtual Variant Value(const QString& FieldName);

  // Called on every dataset of a report's list before and after a run.
  virtual void Initialize() {}
  virtual void Finalize() {}
  // The base fires OnOpen / OnClose.
  virtual void Open();
  virtual void Close();
  // The counting cursor of the base class (range end reCount).
  virtual void First();
  virtual void Next();
  virtual void Prior();
  virtual bool Eof();
  // The cursor's place now, and back to such a place afterwards.
  virtual TvlxDataSetPosition SavePosition();
  virtual void RestorePosition(const TvlxDataSetPosition& Position);
  virtual int FieldsCount() { return 0; }
  virtual bool IsBlobField(const QString& FieldName);
  // A date, time or date-and-time field (none here).
  virtual bool IsDateTimeField(const QString& FieldName);
  virtual int RecordCount();
  // Copies a blob field into an object such as a picture (nothing here).
  virtual void AssignBlobTo(const QString& FieldName, TObject* Obj);
  // Fills List with the field names (nothing here).
  virtual void GetFieldList(TStrings& List);
  // The field list holds the name, ignoring case.
  bool HasField(const QString& FieldName);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  TvlxRangeBegin RangeBegin() const { return FRangeBegin; }
  void SetRangeBegin(TvlxRangeBegin Value) { FRangeBegin = Value; }
  TvlxRangeEnd RangeEnd() const { return FRangeEnd; }
  void SetRangeEnd(TvlxRangeEnd Value) { FRangeEnd = Value; }
  int RangeEndCount() const { return FRangeEndCount; }
  void SetRangeEndCount(int Value) { FRangeEndCount = Value; }
  const QString& UserName() const { return FUserName; }
  // A name that is blank after trimming raises "Invalid property value".
  virtual void SetUserName(const QString& Value);
  bool CloseDataSource() const { return FCloseDataSource; }
  void SetCloseDataSource(bool Value) { FCloseDataSource = Value; }
  bool OpenDataSource() const { return FOpenDataSource; }
  void SetOpenDataSource(bool Value) { FOpenDataSource = Value; }
  int RecNo() const { return FRecNo; }
  // The report that uses the dataset during a run.
  TvlxReport* ReportRef() const { return FReportRef; }
  void SetReportRef(TvlxReport* Value) { FReportRef = Value; }

  // The report instance the dataset belongs to: the one set here (a host
  // program's dataset), else the report that owns it, else the report of
  // the tree it stands in; nullptr for a dataset shared by every instance.
  TvlxReport* InstanceReport() const;
  // Binds the dataset to a report instance. Once bound, it never serves
  // another instance, also after that report is gone.
  void SetInstanceReport(TvlxReport* Value);
  // True when a look-up made for `Report` may bind this dataset.
  bool ServesReport(const TvlxReport* Report) const;

  const TvlxCheckEOFEvent& OnCheckEOF() const { return FOnCheckEOF; }
  void SetOnCheckEOF(const TvlxCheckEOFEvent& Value) { FOnCheckEOF = Value; }
  const TNotifyEvent& OnFirst() const { return FOnFirst; }
  void SetOnFirst(const TNotifyEvent& Value) { FOnFirst = Value; }
  const TNotifyEvent& OnNext() const { return FOnNext; }
  void SetOnNext(const TNotifyEvent& Value) { FOnNext = Value; }
  const TNotifyEvent& OnPrior() const { return FOnPrior; }
  void SetOnPrior(const TNotifyEvent& Value) { FOnPrior = Value; }
  const TNotifyEvent& OnOpen() const { return FOnOpen; }
  void SetOnOpen(const TNotifyEvent& Value) { FOnOpen = Value; }
  const TNotifyEvent& OnClose() const { return FOnClose; }
  void SetOnClose(const TNotifyEvent& Value) { FOnClose = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  bool FInitialized = false;
  int FRecNo = 0;
  bool FEof = false;

 private:
  bool FCloseDataSource = false;
  bool FEnabled = true;
  bool FOpenDataSource = true;
  TvlxRangeBegin FRangeBegin = rbFirst;
  TvlxRangeEnd FRangeEnd = reLast;
  int FRangeEndCount = 0;
  TvlxReport* FReportRef = nullptr;
  QString FUserName;
  TvlxReport* FInstanceReport = nullptr;
  bool FInstanceBound = false;
  TvlxCheckEOFEvent FOnCheckEOF;
  TNotifyEvent FOnFirst;
  TNotifyEvent FOnNext;
  TNotifyEvent FOnPrior;
  TNotifyEvent FOnOpen;
  TNotifyEvent FOnClose;
};

// A dataset whose field names are a list and whose values come from code events.
class TvlxUserDataSet : public TvlxDataSet {
  VELMORA_CLASS(TvlxUserDataSet, TvlxDataSet)

 public:
  explicit TvlxUserDataSet(TComponent* AOwner);
  ~TvlxUserDataSet() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Fields);
    VELMORA_PROP(OnGetValue).Stored(false);
    VELMORA_PROP(OnNewGetValue).Stored(false);
  }

  // Null, then OnGetValue, then OnNewGetValue may set the value.
  Variant Value(const QString& FieldName) override;
  // The text of the value each event gives; the second event's text wins.
  QString DisplayText(const QString& FieldName) override;
  int FieldsCount() override;
  void GetFieldList(TStrings& List) override;

  TStringList* Fields() const { return FFields; }
  // Copies the list.
  void SetFields(TStringList* Value) { FFields->Assign(Value); }
  const TvlxGetValueEvent& OnGetValue() const { return FOnGetValue; }
  void SetOnGetValue(const TvlxGetValueEvent& Value) { FOnGetValue = Value; }
  const TvlxNewGetValueEvent& OnNewGetValue() const { return FOnNewGetValue; }
  void SetOnNewGetValue(const TvlxNewGetValueEvent& Value) { FOnNewGetValue = Value; }

 private:
  TStringList* FFields;
  TvlxGetValueEvent FOnGetValue;
  TvlxNewGetValueEvent FOnNewGetValue;
};

// Base of datasets over a database layer: the subclass fills the sorted
// field-name list; FieldAliases holds lines Field=Alias.
class TvlxCustomDBDataSet : public TvlxDataSet {
  VELMORA_CLASS(TvlxCustomDBDataSet, TvlxDataSet)

 public:
  explicit TvlxCustomDBDataSet(TComponent* AOwner);
  ~TvlxCustomDBDataSet() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(CloseDataSource).NoDefault();
    VELMORA_PROP(FieldAliases);
    VELMORA_PROP(OpenDataSource).Default(true);
    VELMORA_PROP(OnClose).Stored(false);
    VELMORA_PROP(OnOpen).Stored(false);
  }

  // The real field name of an alias; the name itself without one.
  QString ConvertAlias(const QString& FieldName) const;
  // The alias of a real field name; the name itself without one.
  QString GetAlias(const QString& FieldName) const;
  // The number of names GetFieldList gives.
  int FieldsCount() override;

  TStringList* FieldAliases() const { return FAliases; }
  void SetFieldAliases(TStringList* Value) { FAliases->Assign(Value); }

 protected:
  // Sorted, duplicates ignored; subclasses fill it.
  TStringList* FFields;

 private:
  TStringList* FAliases;
};

// The descriptor of one database family; GetDescription is its display name.
class TvlxDBComponents : public TComponent {
  VELMORA_CLASS(TvlxDBComponents, TComponent)

 public:
  explicit TvlxDBComponents(TComponent* AOwner) : TComponent(AOwner) {}
  virtual QString GetDescription() { return QString(); }
};

// The connection of a database family, placed on a report's data page.
class TvlxCustomDatabase : public TvlxDialogComponent {
  VELMORA_CLASS(TvlxCustomDatabase, TvlxDialogComponent)

 public:
  explicit TvlxCustomDatabase(TComponent* AOwner);
  ~TvlxCustomDatabase() override;

  virtual void SetConnected(bool Value) { (void)Value; }
  virtual void SetDatabaseName(const QString& Value) { (void)Value; }
  virtual void SetLoginPrompt(bool Value) { (void)Value; }
  virtual void SetParams(TStrings* Value) { (void)Value; }
  virtual bool Connected() const { return false; }
  virtual QString DatabaseName() const { return QString(); }
  virtual bool LoginPrompt() const { return false; }
  virtual TStrings* Params() const { return nullptr; }
  // The connection as one text, and back (nothing in the base).
  virtual QString ToString() const { return QString(); }
  virtual void FromString(const QString& Connection) { (void)Connection; }
  virtual void SetLogin(const QString& Login, const QString& Password) { (void)Login, (void)Password; }
  // The database a person names when connecting (the connection wizard's
  // field): DatabaseName, unless the family reads it another way.
  virtual QString DatabaseChoice() const { return DatabaseName(); }
  virtual void SetDatabaseChoice(const QString& Value) { SetDatabaseName(Value); }

  // The report's OnBeforeConnect / OnAfterDisconnect, when the connection
  // belongs to a report that has them.
  void DoBeforeConnect(bool& AConnected);
  void DoAfterDisconnect();
};

// A component's reference to a dataset, by object and by name, as data
// bands and report pages hold it. The holder is told when the dataset is
// freed and passes the notification on to Removed.
class TvlxDataSetLink {
 public:
  explicit TvlxDataSetLink(TvlxComponent* AHolder) : FHolder(AHolder) {}
  ~TvlxDataSetLink();
  TvlxDataSetLink(const TvlxDataSetLink&) = delete;
  TvlxDataSetLink& operator=(const TvlxDataSetLink&) = delete;

  TvlxDataSet* DataSet() const { return FDataSet; }
  // Stores the dataset and takes its user name as the name.
  void SetDataSet(TvlxDataSet* Value);
  // The dataset's user name with a dataset, else the stored name.
  QString Name() const;
  // Stores the name and looks the dataset up for the holder's report (an
  // unknown name may keep the dataset).
  void SetName(const QString& Value);
  // Clears the reference when AComponent is the dataset.
  void Removed(TComponent* AComponent);

 private:
  void Bind(TvlxDataSet* Value);

  TvlxComponent* FHolder;
  TvlxDataSet* FDataSet = nullptr;
  QString FName;
};

// ---- the process-wide dataset list ----------------------------------------

// Every living report dataset, in creation order, with the lock that guards
// the list: each TvlxDataSet joins it in its constructor and leaves it when
// it is freed, both under the lock, and the look-ups read it under the lock.
// A dataset leaves in constant time (its place is indexed), so freeing the
// datasets of many bands costs time linear in their number.
class TvlxGlobalDataSetList {
 public:
  // Enter and leave the list's critical section (recursive).
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }

  void Add(TvlxDataSet* DataSet);
  // Nothing happens for a dataset that is not listed.
  void Remove(TvlxDataSet* DataSet);
  bool Contains(const TvlxDataSet* DataSet);
  int Count();
  // Calls Visit for each dataset in creation order, under the lock, until it
  // returns false.
  template <class F>
  void ForEach(F&& Visit)
  {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    for (TvlxDataSet* ds : FItems)
      if (!Visit(ds)) break;
  }

 private:
  std::recursive_mutex FLock;
  std::list<TvlxDataSet*> FItems;
  std::unordered_map<const TvlxDataSet*, std::list<TvlxDataSet*>::iterator> FPlaces;
};

// The one process-wide list (it lives as long as the process).
TvlxGlobalDataSetList& vlxGlobalDataSets();

// The first dataset of the list whose user name is `Name` (ignoring case)
// and that may serve the report `Owner` (ServesReport). An empty name gives
// nullptr; no owner gives Fallback; no match gives Fallback (a reference
// that cannot be resolved keeps its dataset).
TvlxDataSet* vlxLookupGlobalDataSet(TvlxDataSet* Fallback, const QString& Name, TComponent* Owner);
// Clears List and adds the user name and object of every enabled dataset
// with a user name. With `Owner`, datasets of other report instances are
// left out.
void vlxListGlobalDataSets(TStrings& List, TComponent* Owner = nullptr);

}  // namespace velmora
