// The report: the root of a template and the one object through which
// everything else is driven. It owns the template's pages (its children),
// its datasets, variables, styles, options and script, and reaches the
// engine, the prepared pages, the preview and the designer through the
// contracts of vlxContracts.h (created by the factories the later parts
// register; a missing factory means the part is not available).
//
// It resolves names and evaluates expressions for the rest of the system
// (ResolveValue, Calc), prepares its script and runs the engine
// (PrepareReport), shows the result, reports progress, and loads and saves
// its template, encrypted through the registered crypter and inherited from
// a parent template.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxVersion.h"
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
class TvlxVariables;
class TvlxDataSet;
class TvlxDrawText;
class TvlxCustomEngine;
class TvlxCustomPreviewPages;
class TvlxCustomPreview;
class TvlxCustomPreviewForm;
class TvlxCustomProgress;
class TvlxCustomDesigner;
class TWinControl;
class TvlxExpressionCache;
class TzsScript;
class TzsCustomVariable;
class TzsMethodHelper;
class TCollection;
class TCustomIniFile;
class TTimer;

// Evaluates the expressions of report objects (bracketed memo text, tags,
// URLs, picture links, highlight conditions) and keeps the script variables
// Self and Value that those expressions see. The report evaluates through
// its own script and expression cache unless something (a test, a host)
// installs another evaluator.
class TvlxExpressionEvaluator {
 public:
  virtual ~TvlxExpressionEvaluator() = default;
  virtual Variant Calc(const QString& Expression) = 0;
  // The object being printed (script variable Self).
  virtual void SetSelfValue(TObject* Value) { (void)Value; }
  // The value just read or computed by a memo (script variable Value).
  virtual void SetLocalValue(const Variant& Value) { (void)Value; }
};

VELMORA_ENUM(TvlxProgressType, ptRunning, ptExporting, ptPrinting)
VELMORA_ENUM(TvlxInheriteMode, imDefault, imDelete, imRename)

// The marker AScript of Calc takes for the script-call error mode (the
// object model's script binding): errors raise "clErrorInExp" + the text
// and are not listed.
TzsScript* vlxScriptCallMarker();

class TvlxReport : public TvlxComponent {
  VELMORA_CLASS(TvlxReport, TvlxComponent)

 public:
  explicit TvlxReport(TComponent* AOwner = nullptr);
  ~TvlxReport() override;

  static void DeclareProperties(TPublisher& P);

  // The report's stored lists: "Datasets", "Variables" and "Style", each a
  // block of item texts (none while the platform's streaming writes the
  // report with StoreInDFM off).
  void DefineProperties(TFiler* Filer) override;
  // Declares a stored collection block of a component of `Report` (none:
  // the platform's native form): written as the template serializer's text
  // of each item, read back in either form; `Loaded` runs after a read.
  static void DefineCollectionProperty(TvlxReport* Report, TFiler* Filer, const QString& Name,
                                       TCollection* Collection, bool Stored,
                                       const std::function<void()>& Loaded = {});

  // Empties the template: pages, datasets, variables, options, styles and
  // script ("begin" / "" / "end.", PascalScript).
  void Clear() override;
  QString GetDescription() const override;

  // ---- options, lists and stores
  TvlxEngineOptions* EngineOptions() const { return FEngineOptions; }
  void SetEngineOptions(TvlxEngineOptions* Value);
  TvlxPreviewOptions* PreviewOptions() const { return FPreviewOptions; }
  void SetPreviewOptions(TvlxPreviewOptions* Value);
  TvlxPrintOptions* PrintOptions() const { return FPrintOptions; }
  void SetPrintOptions(TvlxPrintOptions* Value);
  TvlxReportOptions* ReportOptions() const { return FReportOptions; }
  void SetReportOptions(TvlxReportOptions* Value);
  TvlxReportDataSets* DataSets() const { return FDataSets; }
  TvlxReportDataSets* EnabledDataSets() const { return FEnabledDataSets; }
  TvlxStyles* Styles() const { return FStyles; }
  // Copies the styles (none clears them) and applies them to the memos.
  void SetStyles(TvlxStyles* Value);
  TvlxVariables* Variables() const { return FVariables; }
  TzsScript* Script() const { return FScript.get(); }
  TvlxCustomEngine* Engine() const { return FEngine; }
  TvlxCustomPreviewPages* PreviewPages() const { return FPreviewPages; }
  TvlxDrawText* DrawText() const { return FDrawText.get(); }
  TStringList* DrillState() const { return FDrillState.get(); }
  TvlxExpressionCache* ExpressionCache() const { return FExpressionCache.get(); }

  // ---- published
  QString Version() const { return QString::fromLatin1(vlxVersion); }
  void SetVersion(const QString&) {}
  const QString& ParentReport() const { return FParentReport; }
  void SetParentReport(const QString& Value);
  TvlxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TvlxDataSet* Value);
  QString DataSetName() const;
  void SetDataSetName(const QString& Value);
  bool DotMatrixReport() const { return FDotMatrixReport; }
  void SetDotMatrixReport(bool Value) { FDotMatrixReport = Value; }
  const QString& IniFile() const { return FIniFile; }
  void SetIniFile(const QString& Value) { FIniFile = Value; }
  bool OldStyleProgress() const { return FOldStyleProgress; }
  void SetOldStyleProgress(bool Value) { FOldStyleProgress = Value; }
  TvlxCustomPreview* Preview() const { return FPreview; }
  void SetPreview(TvlxCustomPreview* Value);
  const QString& ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const QString& Value) { FScriptLanguage = Value; }
  // The script lines; an always empty list while a host's component
  // streaming writes the report with StoreInDFM off.
  TStringList* ScriptText() const;
  void SetScriptText(TStringList* Value);
  bool ShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool Value) { FShowProgress = Value; }
  bool StoreInDFM() const { return FStoreInDFM; }
  void SetStoreInDFM(bool Value) { FStoreInDFM = Value; }
  // Script events: names of script procedures the engine calls.
  const TvlxNotifyEvent& OnRunDialogs() const { return FOnRunDialogs; }
  void SetOnRunDialogs(const TvlxNotifyEvent& Value) { FOnRunDialogs = Value; }
  const TvlxNotifyEvent& OnStartReport() const { return FOnStartReport; }
  void SetOnStartReport(const TvlxNotifyEvent& Value) { FOnStartReport = Value; }
  const TvlxNotifyEvent& OnStopReport() const { return FOnStopReport; }
  void SetOnStopReport(const TvlxNotifyEvent& Value) { FOnStopReport = Value; }
  const TvlxNotifyEvent& OnReportPrint() const { return FOnReportPrint; }
  void SetOnReportPrint(const TvlxNotifyEvent& Value) { FOnReportPrint = Value; }

  // ---- state
  TStringList* Errors() const { return FErrors.get(); }
  // Reports the collected errors as NewSilentMode says: the text of
  // "clErrors", a line break and the error list.
  void ReportErrors();
  const QString& CurObject() const { return FCurObject; }
  void SetCurObject(const QString& Value) { FCurObject = Value; }
  TvlxXMLSerializer* XMLSerializer() const { return FXMLSerializer; }
  void SetXMLSerializer(TvlxXMLSerializer* Value) { FXMLSerializer = Value; }
  bool EnableThreadSafe() const;
  void SetEnableThreadSafe(bool Value);
  // Atomic: a signal handler or another thread may stop the report.
  bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
  // Setting it true also tells the script to stop.
  void SetTerminated(bool Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool Reloading() const { return FReloading; }
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& Value) { FFileName = Value; }
  TvlxCustomDesigner* Designer() const { return FDesigner; }
  void SetDesigner(TvlxCustomDesigner* Value) { FDesigner = Value; }
  TvlxCustomPreviewForm* PreviewForm() const { return FPreviewForm; }
  // The progress window while one is shown (between the start and the stop
  // of progress, when the progress operations show one).
  TvlxCustomProgress* Progress() const { return FProgress; }
  TvlxReport* ParentReportObject() const { return FParentReportObject.get(); }
  int PagesCount() const { return int(Objects().size()); }
  TvlxComponent* Pages(int Index) const { return Objects()[size_t(Index)]; }
  bool CaseSensitiveExpressions() const;
  void SetCaseSensitiveExpressions(bool Value);
  // The script variables Value and Self.
  Variant LocalValue() const;
  void SetLocalValue(const Variant& Value);
  TObject* SelfValue() const;
  void SetSelfValue(TObject* Value);
  // An evaluator that replaces the report's own (not owned; nullptr: the
  // report's script and expression cache).
  TvlxExpressionEvaluator* Evaluator() const { return FEvaluator; }
  void SetEvaluator(TvlxExpressionEvaluator* Value) { FEvaluator = Value; }

  // ---- data access
  TvlxDataSet* GetDataset(const QString& Alias) const;
  QString GetAlias(TvlxDataSet* DataSet) const;
  // Alias."Field" into the dataset and the field name; both empty otherwise.
  void GetDatasetAndField(const QString& ComplexName, TvlxDataSet*& Dataset, QString& Field) const;
  // Alias."Field" split into the alias before ." and the field after it
  // without its last character; false (both empty) without ." in the text.
  static bool SplitFieldReference(const QString& ComplexName, QString& Alias, QString& Field);
  // A field of Dataset as a field reference reads it (nulls converted when
  // the engine options say so).
  Variant FieldValue(TvlxDataSet* Dataset, const QString& Field) const;
  void GetDataSetList(TStrings& List, bool OnlyDB = false) const;
  void GetActiveDataSetList(TStrings& List) const;
  // The settings store (the caller frees it): the registry store for names
  // beginning with "\Software\", an ini file of that name otherwise.
  TCustomIniFile* GetIniFile() const;
  QString GetApplicationFolder() const;
  void SelectPrinter();

  // The object an inherited save compares the component named `Name` with.
  virtual TPersistent* GetAncestor(const QString& Name);

  // ---- script and expressions
  bool PrepareScript();
  // A bare name's value without compiling: field reference, system
  // variable, OnGetValue/OnNewGetValue, report variable (an expression),
  // global variable, script variable. False when nothing knows the name.
  bool ResolveValue(const QString& Name, Variant& Value);
  // The value of Expr: ResolveValue, else the expression cache in AScript
  // (nullptr: the report's script; vlxScriptCallMarker(): script-call mode).
  // An installed evaluator answers instead.
  Variant Calc(const QString& Expr, TzsScript* AScript = nullptr);
  void AddFunction(const QString& FuncName, const QString& Category = QString(),
                   const QString& Description = QString());
  virtual void DoNotifyEvent(TObject* Obj, const QString& EventName, bool RunAlways = false);
  virtual void DoParamEvent(const QString& EventName, std::vector<Variant>& Params, bool RunAlways = false);
  void DoBeforePrint(TvlxReportComponent* Component);
  void DoAfterPrint(TvlxReportComponent* Component);
  // A click on a view in the preview: its script handler (OnPreviewClick or
  // OnPreviewDblClick) runs with (view, button, shift byte, Modified) and may
  // set Modified; then the host's OnClickObject / OnDblClickObject. Button is
  // the TMouseButton ordinal, ShiftByte the vlxShiftStateByte of the shift
  // state (this header stays free of the window layer).
  void DoPreviewClick(TvlxReportComponent* v, int Button, quint8 ShiftByte, bool& Modified, bool DblClick);

  // ---- running
  bool PrepareReport(bool ClearLastReport = true);
  void ShowReport(bool ClearLastReport = true);
  void ShowPreparedReport();
  void DesignReport(bool Modal = true, bool MDIChild = false);
  // The designer inside a host's panel: its menus, bars and pages fill the
  // panel, the form around the panel stands for its window. It stays until
  // its Exit command or until the report goes.
  void DesignReportInPanel(TWinControl* Panel);
  bool DesignPreviewPage();
  bool Print();
  bool Export(TComponent* Filter);
  virtual void InternalOnProgressStart(TvlxProgressType ProgressType);
  virtual void InternalOnProgress(TvlxProgressType ProgressType, int Progress);
  virtual void InternalOnProgressStop(TvlxProgressType ProgressType);
  virtual void SetProgressMessage(const QString& Value, bool IsHint = false);

  // ---- templates
  bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound = false);
  void LoadFromStream(TStream& Stream) override;
  void SaveToFile(const QString& FileName);
  void SaveToStream(TStream& Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                    bool Streaming = false) override;
  bool InheritFromTemplate(const QString& templName, TvlxInheriteMode InheriteMode = imDefault);
  // Gives a report without a data page one ("Data", first among the pages)
  // and moves dialog components found elsewhere onto it.
  void CheckDataPage();

  // ---- code events
  using TGetValueEvent = TMethodPtr<void(const QString& VarName, Variant& Value)>;
  using TNewGetValueEvent = TMethodPtr<void(TObject* Sender, const QString& VarName, Variant& Value)>;
  using TProgressEvent = TMethodPtr<void(TvlxReport* Sender, TvlxProgressType ProgressType, int Progress)>;
  using TUserFunctionEvent = TMethodPtr<Variant(const QString& MethodName, Variant& Params)>;
  using TLoadTemplateEvent = TMethodPtr<void(TvlxReport* Report, const QString& TemplateName)>;
  using TBeforePrintEvent = TMethodPtr<void(TvlxReportComponent* Sender)>;
  using TConnectEvent = TMethodPtr<void(TObject* Sender, bool& Connected)>;
  using TSetConnectionEvent = TMethodPtr<void(const QString& ConnString)>;
  using TEditConnectionEvent = TMethodPtr<QString(const QString& ConnString)>;
  TGetValueEvent OnGetValue;
  TNewGetValueEvent OnNewGetValue;
  TProgressEvent OnProgressStart, OnProgress, OnProgressStop;
  TUserFunctionEvent OnUserFunction;
  TLoadTemplateEvent OnLoadTemplate;
  TBeforePrintEvent OnBeforePrint, OnAfterPrint;
  // Builds a report page's content instead of the data-band walk (the
  // handler prints bands through the engine's ShowBand, NewPage, NewColumn).
  using TManualBuildEvent = TMethodPtr<void(TvlxComponent* Page)>;
  TManualBuildEvent OnManualBuild;
  TNotifyEvent OnBeginDoc, OnEndDoc, OnPreview, OnAfterScriptCompile, OnClosePreview;
  TNotifyEvent OnPrintReport, OnAfterPrintReport;
  // A page is about to print (Page is the report page, CopyNo the copy
  // its memos show).
  using TPrintPageEvent = TMethodPtr<void(TvlxComponent* Page, int CopyNo)>;
  TPrintPageEvent OnPrintPage;
  TEditConnectionEvent OnEditConnection;
  using TClickObjectEvent =
      TMethodPtr<void(TvlxReportComponent* Sender, int Button, quint8 ShiftByte, bool& Modified)>;
  TClickObjectEvent OnClickObject, OnDblClickObject;
  // The mouse moved over a view of a page in the preview.
  using TMouseOverObjectEvent = TMethodPtr<void(TvlxReportComponent* Sender)>;
  TMouseOverObjectEvent OnMouseOverObject;
  const TConnectEvent& OnBeforeConnect() const { return FOnBeforeConnect; }
  void SetOnBeforeConnect(const TConnectEvent& Value) { FOnBeforeConnect = Value; }
  const TNotifyEvent& OnAfterDisconnect() const { return FOnAfterDisconnect; }
  void SetOnAfterDisconnect(const TNotifyEvent& Value) { FOnAfterDisconnect = Value; }
  const TSetConnectionEvent& OnSetConnection() const { return FOnSetConnection; }
  void SetOnSetConnection(const TSetConnectionEvent& Value) { FOnSetConnection = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The host's component streaming is writing the report and StoreInDFM is off.
  bool StreamingWithoutStore() const;
  Variant CallScriptMethod(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params);
  Variant CallUserFunction(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params);
  void DoTimer(TObject* Sender);
  // Every pulse of a long script run: the host hears of progress (and the
  // progress window's Cancel is read), so that it can stop a script that
  // runs without end; a run stopped here leaves an error.
  void ScriptPulse(TzsScript* Sender);
  // Between steps of long work (a script, a database waiting for its
  // server): the host hears of progress, the progress window's Cancel is
  // read and, while the engine runs, the windows answer.
  void KeepAnswering();
  // Whether progress of that type shows the progress window.
  bool ProgressWindowWanted(TvlxProgressType ProgressType) const;
  void FreeProgress();
  // Starts a design: the script items cleared, the database datasets told,
  // Modified cleared, the designer window made (not shown).
  void CreateDesigner();
  // Shows the designer modally; one that raises is freed and forgotten.
  void ShowDesignerModal();
  bool ResolveVariable(int Index, Variant& Value);
  bool LoadParentTemplate(const QString& Value);
  // A full copy of Source (ancestors included, nothing encrypted, no parent
  // template loaded, no password asked).
  void CopyFrom(TvlxReport* Source);

  TvlxEngineOptions* FEngineOptions;
  TvlxPreviewOptions* FPreviewOptions;
  TvlxPrintOptions* FPrintOptions;
  TvlxReportOptions* FReportOptions;
  TvlxReportDataSets* FDataSets;
  TvlxReportDataSets* FEnabledDataSets;
  TvlxStyles* FStyles;
  TvlxVariables* FVariables;
  std::unique_ptr<TStringList> FErrors;
  std::unique_ptr<TzsScript, TObjectFree> FScript;
  std::unique_ptr<TvlxExpressionCache> FExpressionCache;
  std::unique_ptr<TStringList> FScriptText;
  std::unique_ptr<TStringList> FFakeScriptText;
  std::unique_ptr<TStringList> FSysVariables;
  std::unique_ptr<TStringList> FDrillState;
  std::unique_ptr<TvlxDrawText> FDrawText;
  std::unique_ptr<TvlxReport, TObjectFree> FParentReportObject;
  TTimer* FTimer = nullptr;
  TvlxCustomEngine* FEngine = nullptr;
  TvlxCustomPreviewPages* FPreviewPages = nullptr;
  TvlxCustomPreview* FPreview = nullptr;
  TvlxCustomPreviewForm* FPreviewForm = nullptr;
  TvlxCustomProgress* FProgress = nullptr;
  TvlxCustomDesigner* FDesigner = nullptr;
  TvlxDataSet* FDataSet = nullptr;
  QString FDataSetName;
  TzsCustomVariable* FLocalValue = nullptr;
  TzsCustomVariable* FSelfValue = nullptr;
  QString FCurObject;
  QString FFileName;
  QString FIniFile;
  QString FParentReport;
  QString FScriptLanguage;
  TvlxNotifyEvent FOnRunDialogs, FOnStartReport, FOnStopReport, FOnReportPrint;
  TvlxXMLSerializer* FXMLSerializer = nullptr;
  TvlxExpressionEvaluator* FEvaluator = nullptr;
  TStream* FLoadStream = nullptr;
  TSetConnectionEvent FOnSetConnection;
  TConnectEvent FOnBeforeConnect;
  TNotifyEvent FOnAfterDisconnect;
  // Variables being evaluated by ResolveValue (a variable that refers to
  // itself gives an error instead of endless recursion).
  std::vector<int> FResolving;
  // Parent templates being loaded by this report's chain (cycle check).
  QStringList FLoadingParents;
  bool FDotMatrixReport = false;
  bool FModified = false;
  bool FOldStyleProgress = false;
  bool FReloading = false;
  bool FShowProgress = true;
  bool FStoreInDFM = true;
  std::atomic<bool> FTerminated = false;
  bool FStreamLoaded = false;
  bool FCopying = false;
};

// The one lock around template reading when EnableThreadSafe is set (and
// around the destruction of dialog pages).
std::recursive_mutex& vlxTemplateLock();

}  // namespace velmora
