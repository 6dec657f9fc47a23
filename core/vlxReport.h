// The report as the component tree and the template serializer see it: the
// root of a template, the owner of every component in it, with the error
// list that loading fills, the slot of the serializer reading it, the
// ancestor lookup of inherited saves and the script entry points of dialog
// controls.
//
// This is the part of the report that the tree relies on; the report
// facade (options, datasets, variables, styles, script, engine, preview)
// builds on it.
#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "core/vlxClass.h"
#include "platform/base/Method.h"
#include "platform/base/StringList.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxXMLSerializer;
class TvlxEngineOptions;
class TvlxPrintOptions;
class TvlxPreviewOptions;
class TvlxReportOptions;
class TvlxReportDataSets;
class TvlxStyles;

class TvlxReport : public TvlxComponent {
  VELMORA_CLASS(TvlxReport, TvlxComponent)

 public:
  explicit TvlxReport(TComponent* AOwner = nullptr);
  ~TvlxReport() override;

  // EngineOptions, PreviewOptions, PrintOptions, ReportOptions.
  static void DeclareProperties(TPublisher& P);

  // The report's stored lists: "Datasets" (the datasets it uses) and
  // "Style" (its style set), each a block of item texts.
  void DefineProperties(TFiler* Filer) override;

  // The option objects; the setters copy the given object's contents.
  TvlxEngineOptions* EngineOptions() const { return FEngineOptions; }
  void SetEngineOptions(TvlxEngineOptions* Value);
  TvlxPreviewOptions* PreviewOptions() const { return FPreviewOptions; }
  void SetPreviewOptions(TvlxPreviewOptions* Value);
  TvlxPrintOptions* PrintOptions() const { return FPrintOptions; }
  void SetPrintOptions(TvlxPrintOptions* Value);
  TvlxReportOptions* ReportOptions() const { return FReportOptions; }
  void SetReportOptions(TvlxReportOptions* Value);
  // The datasets the report uses, and those enabled for it.
  TvlxReportDataSets* DataSets() const { return FDataSets; }
  TvlxReportDataSets* EnabledDataSets() const { return FEnabledDataSets; }
  // The report's style set; the setter copies the styles (none clears them)
  // and applies them to the memos.
  TvlxStyles* Styles() const { return FStyles; }
  void SetStyles(TvlxStyles* Value);

  // Reports the collected errors as NewSilentMode says: the text of
  // "clErrors", a line break and the error list.
  void ReportErrors();

  // Loading errors (and later preparation and export errors): sorted,
  // duplicates ignored.
  TStringList* Errors() const { return FErrors.get(); }
  // The name of the object being processed; error lines of expressions and
  // datasets begin with it.
  const QString& CurObject() const { return FCurObject; }
  void SetCurObject(const QString& Value) { FCurObject = Value; }
  // The serializer reading the report right now (collection items read from
  // PropData queue their references in its list); nullptr otherwise.
  TvlxXMLSerializer* XMLSerializer() const { return FXMLSerializer; }
  void SetXMLSerializer(TvlxXMLSerializer* Value) { FXMLSerializer = Value; }
  // Template reading holds the process-wide template lock when set (the
  // engine option of the same name).
  bool EnableThreadSafe() const;
  void SetEnableThreadSafe(bool Value);

  // The object an inherited save compares the component named `Name` with:
  // the same-named object of the parent template, or none. No parent
  // template here.
  virtual TPersistent* GetAncestor(const QString& Name);

  // Runs the script procedure `Handler` for `Sender` (nothing without a
  // script here).
  virtual void DoNotifyEvent(TObject* Sender, const QString& Handler, bool Force);
  // Runs the script procedure `Handler` with the values of `Params`, which
  // the procedure may change.
  virtual void DoParamEvent(const QString& Handler, std::vector<Variant>& Params, bool Force);
  // The message shown while the report runs.
  virtual void SetProgressMessage(const QString& Value, bool Ext);

  // The stop request: setting it true also tells the script to stop.
  bool Terminated() const { return FTerminated; }
  void SetTerminated(bool Value);
  // Set by the designer.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // The stop request: setting it true also tells the script to stop.
  bool Terminated() const { return FTerminated; }
  void SetTerminated(bool Value);
  // Set by the designer.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // Code events around the connections of the template's databases.
  using TConnectEvent = TMethodPtr<void(TObject* Sender, bool& Connected)>;
  const TConnectEvent& OnBeforeConnect() const { return FOnBeforeConnect; }
  void SetOnBeforeConnect(const TConnectEvent& Value) { FOnBeforeConnect = Value; }
  const TNotifyEvent& OnAfterDisconnect() const { return FOnAfterDisconnect; }
  void SetOnAfterDisconnect(const TNotifyEvent& Value) { FOnAfterDisconnect = Value; }
  // Receives the named connection strings when ReportOptions.ConnectionName is set.
  using TSetConnectionEvent = TMethodPtr<void(const QString& ConnString)>;
  const TSetConnectionEvent& OnSetConnection() const { return FOnSetConnection; }
  void SetOnSetConnection(const TSetConnectionEvent& Value) { FOnSetConnection = Value; }

 protected:
  // A dataset being destroyed leaves the dataset lists.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TvlxEngineOptions* FEngineOptions;
  TvlxPreviewOptions* FPreviewOptions;
  TvlxPrintOptions* FPrintOptions;
  TvlxReportOptions* FReportOptions;
  TvlxReportDataSets* FDataSets;
  TvlxReportDataSets* FEnabledDataSets;
  TvlxStyles* FStyles;
  TSetConnectionEvent FOnSetConnection;
  TConnectEvent FOnBeforeConnect;
  TNotifyEvent FOnAfterDisconnect;
  std::unique_ptr<TStringList> FErrors;
  QString FCurObject;
  TvlxXMLSerializer* FXMLSerializer = nullptr;
  bool FTerminated = false;
  bool FModified = false;
};

// The one lock around template reading when EnableThreadSafe is set (and
// around the destruction of dialog pages).
std::recursive_mutex& vlxTemplateLock();

}  // namespace velmora
