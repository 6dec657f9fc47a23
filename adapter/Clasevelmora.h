// One report instance of the host adapter: the report with everything the
// flat API needs around it (the host's callback and handle, the cargo, the
// host-fed datasets), and the process-wide table of instances by handle.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "adapter/vlxHostErrors.h"
#include "core/vlxReport.h"
#include "platform/base/Variant.h"
#include "velmora.h"

class QWindow;

namespace velmora {

class TvlxCustomExportFilter;
class TvlxCrypt;
class TvlxDBComponents;
class TzsScript;
class TMiDatasets;
class TvlxCustomPreviewForm;
class TvlxCustomPreview;
class TvlxCustomDesignerSettings;
class TvlxPreview;
struct TvlxCall;
enum class TvlxReentry;

// The export filters an instance creates, in this order; a slot stays empty
// while its filter class does not exist.
inline constexpr int vlxInstanceFilterCount = 17;

class THarbourVL {
 public:
  // The report and the datasets list are created; callback null, no bounds.
  THarbourVL();
  ~THarbourVL();
  THarbourVL(const THarbourVL&) = delete;
  THarbourVL& operator=(const THarbourVL&) = delete;

  // The filter of slot Index (field order), nullptr when not created.
  TvlxCustomExportFilter* Filter(int Index) const;
  // The slot of an export name in upper case ("PDFEXPORT"...), -1 for none.
  static int FilterSlot(const QString& Name);
  // The private script of property access and evaluation by text.
  TzsScript* Script() const { return FScript; }

  // --- callback and cargo ---
  VlCallback Callback() const { return FCallback; }
  void SetCallback(VlCallback Value) { FCallback = Value; }
  int UserData() const { return FUserData; }
  void SetUserData(int Value) { FUserData = Value; }
  int Handle() const { return FHandle; }
  void SetHandle(int Value) { FHandle = Value; }
  // Calls the host when a callback is set; 0 without one. An exception
  // cannot come back from a C function, so nothing is caught here. The
  // event stays known while the host handles it (see Refuses).
  int DoCallback(int Event, int Param);
  // Puts the value into the cargo and calls the host.
  int DoCallback(int Event, int Param, const Variant& CargoBefore);

  const Variant& Cargo() const { return FCargo; }
  // Every change of the cargo forgets the text size reported to the host.
  void SetCargo(const Variant& Value);
  // The cargo as bytes of the ANSI code page, cut at a zero byte; empty
  // when the cargo has no text form.
  QByteArray CargoText() const;
  // The size GetCargoC last reported for the current cargo; -1 when none.
  int ReportedCargoSize() const { return FReportedCargoSize; }
  void SetReportedCargoSize(int Value) { FReportedCargoSize = Value; }

  // --- the report and its neighbours ---
  TvlxReport* Report() const { return FReport; }
  // The designer settings of this instance's report ("vlxDesigner").
  TvlxCustomDesignerSettings* Designer() const { return FDesigner; }
  // Hands the designer's saving (event 23) and opening (event 24) to the
  // host, or gives them back to the designer.
  void SetDesignerEvents(bool Save, bool Load);
  const QString& Category() const { return FCategory; }
  void SetCategory(const QString& Value) { FCategory = Value; }
  // Upper-case names of the instance's own objects for property paths.
  const QStringList& NamedObjects() const { return FNamedObjects; }

  // --- preview window bounds and icon ---
  // A width of 0 means the bounds are not set.
  void SetPreviewBounds(int Left, int Top, int Width, int Height);
  int PreviewWidth() const { return FPreviewWidth; }
  // The icon file the report's own preview windows show; empty for the
  // library's own.
  const QString& IconFile() const { return FIconFile; }
  void SetIconFile(const QString& Value) { FIconFile = Value; }

  // The byte count SaveToString last reported; -1 when none.
  int ReportedTemplateSize() const { return FReportedTemplateSize; }
  void SetReportedTemplateSize(int Value) { FReportedTemplateSize = Value; }

  // Whether the template loaded without errors; otherwise an entry says
  // that Function prepared nothing (the earlier pages go with ClearPages).
  bool TemplateLoaded(const QString& Function, bool ClearPages);
  // Whether the report may open a preview window of its own: not in a
  // console host, where nobody could close it (an entry says so); a preview
  // embedded earlier shows the pages instead.
  bool CanShowOwnPreview(const QString& Function);

  // --- embedded preview ---
  // The form shown inside a host window: created hidden with the instance
  // (nullptr when the library has no preview).
  TvlxCustomPreviewForm* EmbeddedForm() const { return FEmbeddedForm; }
  // Shows the preview inside the host window: the report's pages go there
  // from now on. The form's window id; 0 when no preview is available.
  quint32 EmbedPreview(quint32 HostWindow);
  // Takes the embedded form's window out of the host's window and frees the
  // instance's wrapper of the host window (the host's window stays).
  void ReleaseHostWindow();

  // --- preview window hooks ---
  // Routes the e-mail, print and PDF commands of a preview window (its
  // buttons, export menu items and right-click menu items) to events 18,
  // 19 and 20 and its page change to event 21, keeping the handlers they
  // had for the host to fall back on. Embedded is the instance's own
  // embedded form; otherwise the form is the report's own window (whose
  // earlier routes are forgotten).
  void HookPreviewForm(TvlxCustomPreviewForm* Form, bool Embedded);
  // Enables the embedded form's commands for the pages it now shows.
  void UpdateEmbeddedControls();
  // The preview a DoExport exports from: the embedded form's while it is
  // visible, else that of the report's own visible window; nullptr for none.
  TvlxCustomPreview* ExportingPreview() const;

  // --- variables store ---
  QByteArray& VariablesStore() { return FVariablesStore; }

  // --- scripts ---
  // Declares the six host functions in the report's script.
  void RegisterHostFunctions();
  // Clears the private script and registers the instance's classes, methods
  // and objects in it (before every Calc, GetProperty and SetProperty).
  void RegisterPrivateScript();

  // --- host datasets ---
  int DataSetCount() const { return int(FDataSets.size()); }
  // nullptr for an index outside the list.
  TMiDatasets* DataSetAt(int Index) const;
  // The first dataset whose stored name equals the upper-cased Name.
  TMiDatasets* FindDataSet(const QString& Name) const;
  // Creates a dataset named Name at the end of the list; its index.
  int AddDataSet(const QString& Name);
  // Destroys every host dataset; numbering starts again at 0.
  void ClearDataSets();
  // Attaches the host datasets to the report (before a load, design or run).
  void PrepareDatasets();

  // --- calls and errors ---
  // An exported call starts and ends (TvlxCallScope): the outermost call
  // of the instance starts its part of the error list and, when it ends,
  // hands the report's errors to it.
  void BeginCall(const TvlxCall& Call);
  void EndCall();
  // Whether a call of that kind must be refused now: the report is running
  // (the host is inside one of its callbacks, or in a handler of its own
  // that a call of the instance ran by pumping messages).
  bool Refuses(TvlxReentry Reentry) const;
  // Records an error of the running call (GetErrors lists it); while the
  // report runs it joins the report's own list.
  void AddError(const QString& Message);
  // The error list as the host sees it.
  TvlxHostErrors& HostErrors() { return FHostErrors; }
  // The error list as bytes of the ANSI code page, each line ending in CR LF.
  QByteArray ErrorsText() const;
  // The byte count GetErrors last reported; -1 when none.
  int ReportedErrorsSize() const { return FReportedErrorsSize; }
  void SetReportedErrorsSize(int Value) { FReportedErrorsSize = Value; }

 private:
  // The report's events, sent to the host as events 1 to 17.
  void ReportAfterPrint(TvlxReportComponent* Sender);
  void ReportAfterPrintReport(TObject* Sender);
  void ReportBeforeConnect(TObject* Sender, bool& Connected);
  void ReportBeforePrint(TvlxReportComponent* Sender);
  void ReportBeginDoc(TObject* Sender);
  void ReportEndDoc(TObject* Sender);
  void ReportGetValue(const QString& VarName, Variant& Value);
  void ReportPreview(TObject* Sender);
  void ReportPrintPage(TvlxComponent* Page, int CopyNo);
  void ReportPrintReport(TObject* Sender);
  void ReportProgress(TvlxReport* Sender, TvlxProgressType ProgressType, int Progress);
  void ReportProgressStart(TvlxReport* Sender, TvlxProgressType ProgressType, int Progress);
  void ReportProgressStop(TvlxReport* Sender, TvlxProgressType ProgressType, int Progress);
  void ReportClosePreview(TObject* Sender);
  void ReportClickObject(TvlxReportComponent* Sender, int Button, quint8 ShiftByte, bool& Modified);
  void ReportDblClickObject(TvlxReportComponent* Sender, int Button, quint8 ShiftByte, bool& Modified);
  void ReportMouseOverObject(TvlxReportComponent* Sender);
  void SendClick(int Event, TvlxReportComponent* Sender, int Button);
  Variant ReportUserFunction(const QString& MethodName, Variant& Params);
  // FIELDVALUE(t, f) of the private script's DATA object.
  Variant CallDataSetsMethod(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params);
  void SendProgress(int Event, int ProgressType, int Progress);
  // Events 23 and 24: the host saves or opens the template.
  bool DesignerSaveReport(TvlxReport* Report, bool SaveAs);
  bool DesignerLoadReport(TvlxReport* Report);
  // The embedded form set up as the instance keeps it: hidden, the host's
  // buttons and routes in place.
  void CreateEmbeddedForm();
  // Event 18, 19 or 20 of a routed command; the command's earlier handler
  // runs when the host left the cargo at 0.
  void RoutedClick(TObject* Sender);
  // Event 21 with the new page number.
  void RoutedPageChanged(TvlxPreview* Sender, int PageNo);
  // A click on the embedded preview gives it the keyboard focus.
  void EmbeddedPreviewClick(TObject* Sender);
  // The sixteen PREVIEWFORM methods of the private script.
  Variant CallPreviewFormMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                Variant& Params);

  struct TPreviewRoute {
    int Event = 0;
    TNotifyEvent Previous;
    // Exported through in place of Previous: this instance's own filter
    // when the window's button would use another instance's.
    TvlxCustomExportFilter* Filter = nullptr;
  };
  struct TPreviewHooks {
    // Each routed button or menu item with its event and earlier handler.
    std::map<TObject*, TPreviewRoute> Routes;
    TvlxCustomPreview* Preview = nullptr;
    TMethodPtr<void(TvlxPreview*, int)> PageChanged;
  };
  TPreviewHooks FOwnHooks;
  // The holders of the database families: dbExpress, InterBase, ADO, BDE.
  std::array<TvlxDBComponents*, 4> FDBComponents{};
  TPreviewHooks FEmbeddedHooks;

  TvlxHostErrors FHostErrors;
  // Exported calls of this instance in progress.
  int FCallDepth = 0;
  // The events the host is handling, innermost last.
  std::vector<int> FEvents;
  int FUserData = 0;
  VlCallback FCallback = nullptr;
  int FPreviewLeft = 0, FPreviewTop = 0, FPreviewWidth = 0, FPreviewHeight = 0;
  std::vector<std::unique_ptr<TMiDatasets>> FDataSets;
  int FHandle = 0;
  QStringList FNamedObjects;
  Variant FCargo;
  int FReportedCargoSize = -1;
  int FReportedErrorsSize = -1;
  int FReportedTemplateSize = -1;
  TvlxCustomPreviewForm* FEmbeddedForm = nullptr;
  // Qt's wrapper of the host window the form is embedded in (not the host's
  // window itself, which the host owns).
  QWindow* FHostWindow = nullptr;
  QString FCategory;
  QString FIconFile;
  QByteArray FVariablesStore;
  TzsScript* FScript = nullptr;
  std::array<TvlxCustomExportFilter*, vlxInstanceFilterCount> FFilters{};
  TvlxCrypt* FCrypt = nullptr;
  TvlxReport* FReport = nullptr;
  TvlxCustomDesignerSettings* FDesigner = nullptr;
};

// Whether Init made the instance and Destroy has not freed it yet (any
// other pointer, a freed one too, is never dereferenced).
bool vlxInstanceIsLive(const THarbourVL* Instance);

// The instance table: one slot per handle 0 .. vlxInstanceSlots - 1.
inline constexpr int vlxInstanceSlots = 10000;
// The instance in a slot; nullptr for an empty slot or a handle outside the table.
THarbourVL* vlxInstanceInSlot(int Handle);
// The instance the most recent Init created while it lives (nullptr after
// its Destroy): it lists what functions without an instance report.
THarbourVL* vlxLatestInstance();
// The GUI flag of the most recent Init (non-zero: the host is a GUI program).
bool vlxHostIsGUI();

}  // namespace velmora
