// The bases through which the report talks to the parts built after the
// object model: the engine, the prepared pages with their outline, the
// preview control and window, the designer, export filters and wizards;
// the expression cache that compiles report expressions into small script
// functions; and the factories the later parts register at start-up.
//
// An operation a base declares without a body raises EAbstractError when a
// class does not provide it. A factory that is not registered means "not
// available": the report then runs without that part.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/vlxClass.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"
#include "platform/base/StringList.h"
#include "platform/base/Variant.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TvlxReport;
class TvlxCustomPreviewPages;
class TvlxXMLItem;
class TvlxDialogPage;
class TvlxPictureView;
class TvlxPage;
class TzsScript;

VELMORA_ENUM(TvlxAddPageAction, apWriteOver, apAdd)

// Ends an export quietly: raised by the export driver after an object when
// the report was stopped (and by a filter that stops on its own); the driver
// absorbs it and the export counts as done.
VELMORA_DECLARE_EXCEPTION(EExportTerminated, Exception)

// Raises EAbstractError: the body of operations the bases leave abstract.
[[noreturn]] void vlxAbstractCall();

class TvlxCustomEngine : public TPersistent {
  VELMORA_CLASS(TvlxCustomEngine, TPersistent)

 public:
  using TvlxRunDialogEvent = std::function<void(TvlxDialogPage* Page)>;

  explicit TvlxCustomEngine(TvlxReport* AReport);
  ~TvlxCustomEngine() override;

  virtual Extended PageHeight() const { return FPageHeight; }
  virtual void EndPage() { vlxAbstractCall(); }
  virtual void BreakAllKeep() {}
  virtual void NewColumn() { vlxAbstractCall(); }
  virtual void NewPage() { vlxAbstractCall(); }
  virtual void ShowBand(TvlxComponent* Band) { (void)Band, vlxAbstractCall(); }
  virtual void ShowBand(TClass BandClass) { (void)BandClass, vlxAbstractCall(); }
  virtual Extended HeaderHeight() { vlxAbstractCall(); }
  virtual Extended FooterHeight() { vlxAbstractCall(); }
  virtual Extended FreeSpace() { vlxAbstractCall(); }
  virtual Variant GetAggregateValue(const QString& Name, const QString& Expression, TvlxComponent* Band,
                                    int Flags)
  {
    (void)Name, (void)Expression, (void)Band, (void)Flags;
    vlxAbstractCall();
  }
  virtual bool Run() { vlxAbstractCall(); }

  // ShowBand of the report's object of that name.
  void ShowBandByName(const QString& BandName);
  // Sets the report's Terminated.
  void StopReport();
  // The report's engine option DoublePass.
  bool DoublePass() const;

  int CurColumn = 0;
  int CurVColumn = 0;
  int CurLine = 0;
  int CurLineThrough = 0;
  Extended CurX = 0;
  Extended CurY = 0;
  bool FinalPass = false;
  TList* NotifyList() const { return FNotifyList.get(); }
  void SetPageHeight(Extended Value) { FPageHeight = Value; }
  Extended PageWidth = 0;
  TvlxCustomPreviewPages* PreviewPages = nullptr;
  TvlxReport* Report() const { return FReport; }
  bool Running = false;
  TDateTime StartDate = 0;
  TDateTime StartTime = 0;
  int TotalPages = 0;
  TvlxRunDialogEvent OnRunDialog;
  bool SecondScriptCall = false;

 private:
  std::unique_ptr<TList> FNotifyList;
  Extended FPageHeight = 0;
  TvlxReport* FReport;
};

class TvlxCustomOutline : public TPersistent {
  VELMORA_CLASS(TvlxCustomOutline, TPersistent)

 public:
  explicit TvlxCustomOutline(TvlxCustomPreviewPages* APreviewPages) : PreviewPages(APreviewPages) {}

  virtual int Count() { vlxAbstractCall(); }
  virtual void AddItem(const QString& Text, int Top) { (void)Text, (void)Top, vlxAbstractCall(); }
  virtual void LevelDown(int Index) { (void)Index, vlxAbstractCall(); }
  virtual void LevelRoot() { vlxAbstractCall(); }
  virtual void LevelUp() { vlxAbstractCall(); }
  virtual void GetItem(int Index, QString& Text, int& Page, int& Top)
  {
    (void)Index, (void)Text, (void)Page, (void)Top;
    vlxAbstractCall();
  }
  virtual void ShiftItems(TvlxXMLItem* From, int NewTop) { (void)From, (void)NewTop, vlxAbstractCall(); }
  virtual TvlxXMLItem* GetCurPosition() { vlxAbstractCall(); }

  // The engine of the prepared pages.
  TvlxCustomEngine* Engine() const;

  TvlxXMLItem* CurItem = nullptr;
  TvlxCustomPreviewPages* PreviewPages;
};

class TvlxCustomPreviewPages : public TObject {
  VELMORA_CLASS(TvlxCustomPreviewPages, TObject)

 public:
  // Creates the outline through the registered outline factory (none
  // without one).
  explicit TvlxCustomPreviewPages(TvlxReport* AReport);
  ~TvlxCustomPreviewPages() override;

  virtual int Count() { vlxAbstractCall(); }
  virtual TvlxComponent* GetPage(int Index) { (void)Index, vlxAbstractCall(); }
  virtual TPoint GetPageSize(int Index) { (void)Index, vlxAbstractCall(); }
  virtual void Clear() { vlxAbstractCall(); }
  virtual void Initialize() { vlxAbstractCall(); }
  virtual void AddObject(TvlxComponent* Obj) { (void)Obj, vlxAbstractCall(); }
  virtual void AddPage(TvlxComponent* Page) { (void)Page, vlxAbstractCall(); }
  virtual void AddSourcePage(TvlxComponent* Page) { (void)Page, vlxAbstractCall(); }
  virtual void AddToSourcePage(TvlxComponent* Obj) { (void)Obj, vlxAbstractCall(); }
  virtual void BeginPass() { vlxAbstractCall(); }
  virtual void ClearFirstPassPages() { vlxAbstractCall(); }
  virtual void CutObjects(int APosition) { (void)APosition, vlxAbstractCall(); }
  virtual void Finish() { vlxAbstractCall(); }
  virtual void IncLogicalPageNumber() { vlxAbstractCall(); }
  virtual void ResetLogicalPageNumber() { vlxAbstractCall(); }
  virtual void PasteObjects(Extended X, Extended Y) { (void)X, (void)Y, vlxAbstractCall(); }
  virtual void ShiftAnchors(int From, int NewTop) { (void)From, (void)NewTop, vlxAbstractCall(); }
  virtual void AddPicture(TvlxPictureView* Picture) { (void)Picture, vlxAbstractCall(); }
  virtual bool BandExists(TvlxComponent* Band) { (void)Band, vlxAbstractCall(); }
  virtual int GetCurPosition() { vlxAbstractCall(); }
  virtual int GetAnchorCurPosition() { vlxAbstractCall(); }
  virtual Extended GetLastY(Extended ColumnPosition) { (void)ColumnPosition, vlxAbstractCall(); }
  virtual int GetLogicalPageNo() { vlxAbstractCall(); }
  virtual int GetLogicalTotalPages() { vlxAbstractCall(); }
  virtual void AddEmptyPage(int Index) { (void)Index, vlxAbstractCall(); }
  virtual void DeletePage(int Index) { (void)Index, vlxAbstractCall(); }
  virtual void ModifyPage(int Index, TvlxComponent* Page) { (void)Index, (void)Page, vlxAbstractCall(); }
  virtual void DrawPage(int Index, TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                        Extended OffsetY)
  {
    (void)Index, (void)Canvas, (void)ScaleX, (void)ScaleY, (void)OffsetX, (void)OffsetY;
    vlxAbstractCall();
  }
  virtual void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift, Extended Scale,
                          Extended OffsetX, Extended OffsetY, bool Click, TCursor& Cursor, bool DBClick)
  {
    (void)Index, (void)X, (void)Y, (void)Button, (void)Shift, (void)Scale, (void)OffsetX, (void)OffsetY,
        (void)Click, (void)Cursor, (void)DBClick;
    vlxAbstractCall();
  }
  virtual void AddFrom(TvlxReport* Report) { (void)Report, vlxAbstractCall(); }
  virtual void LoadFromStream(TStream& Stream, bool AllowPartialLoading)
  {
    (void)Stream, (void)AllowPartialLoading;
    vlxAbstractCall();
  }
  virtual void SaveToStream(TStream& Stream) { (void)Stream, vlxAbstractCall(); }
  virtual bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound)
  {
    (void)FileName, (void)ExceptionIfNotFound;
    vlxAbstractCall();
  }
  virtual void SaveToFile(const QString& FileName) { (void)FileName, vlxAbstractCall(); }
  virtual bool Print() { vlxAbstractCall(); }
  virtual bool Export(TComponent* Filter) { (void)Filter, vlxAbstractCall(); }
  // The last anchor of that text (ignoring case), an item with the
  // attributes "page" (0-based) and "top" (pixels); nullptr when none.
  virtual TvlxXMLItem* FindAnchor(const QString& Text) { (void)Text, vlxAbstractCall(); }
  // The 1-based page of that anchor; 1 when there is none.
  virtual int GetAnchorPage(const QString& Text) { (void)Text, vlxAbstractCall(); }

  TvlxAddPageAction AddPageAction = apWriteOver;
  int CurPage = 0;
  int CurPreviewPage = 0;
  TvlxCustomEngine* Engine = nullptr;
  // True while the pages are what a preparation left when it stopped part
  // way (an error in an expression or the script, a missing dataset, a
  // dialog cancelled): they are no report, so no export writes them.
  // Clearing or loading the pages resets it.
  bool Incomplete = false;
  int FirstPage = 0;
  TvlxCustomOutline* Outline() const { return FOutline; }
  TvlxReport* Report() const { return FReport; }

 private:
  TvlxCustomOutline* FOutline = nullptr;
  TvlxReport* FReport;
};

class TvlxCustomPreview : public TCustomControl {
  VELMORA_CLASS(TvlxCustomPreview, TCustomControl)

 public:
  explicit TvlxCustomPreview(TComponent* AOwner) : TCustomControl(AOwner) {}

  virtual void Init() { vlxAbstractCall(); }
  virtual void Lock() { vlxAbstractCall(); }
  virtual void Unlock() { vlxAbstractCall(); }
  virtual void RefreshReport() { vlxAbstractCall(); }
  virtual void InternalOnProgressStart(TvlxReport* Sender, int ProgressType, int Progress)
  {
    (void)Sender, (void)ProgressType, (void)Progress;
    vlxAbstractCall();
  }
  virtual void InternalOnProgress(TvlxReport* Sender, int ProgressType, int Progress)
  {
    (void)Sender, (void)ProgressType, (void)Progress;
    vlxAbstractCall();
  }
  virtual void InternalOnProgressStop(TvlxReport* Sender, int ProgressType, int Progress)
  {
    (void)Sender, (void)ProgressType, (void)Progress;
    vlxAbstractCall();
  }

  // What the prepared pages' drivers (print, export, clicks on objects) ask
  // of an attached preview. The bases do nothing; the preview control
  // answers them.
  // The current page, 1-based (0 without pages).
  virtual int PageNo() const { return 0; }
  // Clamped to 1 .. the page count.
  virtual void SetPageNo(int Value) { (void)Value; }
  // Scrolls page PageN so that the point Top pixels below its top margin
  // shows near the window's top.
  virtual void SetPosition(int PageN, int Top) { (void)PageN, (void)Top; }
  // The centred message box of the control, and hiding it again.
  virtual void ShowMessage(const QString& S) { (void)S; }
  virtual void HideMessage() {}
  // Repaints the pages.
  virtual void RefreshPages() {}

  TvlxCustomPreviewPages* PreviewPages = nullptr;
  TvlxReport* Report = nullptr;
  bool UseReportHints = false;
};

// The modeless progress box the report shows while it prepares with
// old-style progress, prints or exports (export filters use it the same
// way): a message, an optional bar and an optional Cancel button whose
// press is read back as Terminated.
class TvlxCustomProgress : public TForm {
  VELMORA_CLASS(TvlxCustomProgress, TForm)

 public:
  explicit TvlxCustomProgress(TComponent* AOwner) : TForm(AOwner) {}

  // Shows the box (not modally) with the bar reset to 0 .. MaxValue.
  virtual void Execute(int MaxValue, const QString& Msg, bool Canceled, bool Progress)
  {
    (void)MaxValue, (void)Msg, (void)Canceled, (void)Progress;
    vlxAbstractCall();
  }
  virtual bool Terminated() const { vlxAbstractCall(); }
  // True closes the box.
  virtual void SetTerminated(bool Value) { (void)Value, vlxAbstractCall(); }
  virtual QString Message() const { vlxAbstractCall(); }
  virtual void SetMessage(const QString& Value) { (void)Value, vlxAbstractCall(); }
  virtual int Position() const { vlxAbstractCall(); }
  virtual void SetPosition(int Value) { (void)Value, vlxAbstractCall(); }
  virtual bool ShowProgress() const { vlxAbstractCall(); }
  virtual void SetShowProgress(bool Value) { (void)Value, vlxAbstractCall(); }
  // One step forward, never past the bar's maximum.
  virtual void Tick() { vlxAbstractCall(); }
  virtual void Reset() { vlxAbstractCall(); }
};

// The preview window the report opens when no preview control is attached
// (the preview subsystem provides it through its factory).
class TvlxCustomPreviewForm : public TForm {
  VELMORA_CLASS(TvlxCustomPreviewForm, TForm)

 public:
  explicit TvlxCustomPreviewForm(TComponent* AOwner) : TForm(AOwner) {}

  // The window's preview control.
  virtual TvlxCustomPreview* Preview() { vlxAbstractCall(); }
  virtual void Init() { vlxAbstractCall(); }
  virtual void SetMessageText(const QString& Value, bool IsHint) { (void)Value, (void)IsHint; }

  // A window of its own with a task bar button (the non-modal preview that
  // is not an MDI child).
  virtual void SetAppWindow(bool Value) { FAppWindow = Value; }
  bool AppWindow() const { return FAppWindow; }
  // Closing frees the window, whatever the form's own close handling chose
  // (unless it refused to close).
  void SetFreeOnClose(bool Value) { FFreeOnClose = Value; }
  bool FreeOnClose() const { return FFreeOnClose; }

 protected:
  void DoClose(TCloseAction& Action) override
  {
    TForm::DoClose(Action);
    if (FFreeOnClose && Action != caNone) Action = caFree;
  }

 private:
  bool FAppWindow = false;
  bool FFreeOnClose = false;
};

class TvlxCustomDesigner : public TForm {
  VELMORA_CLASS(TvlxCustomDesigner, TForm)

 public:
  TvlxCustomDesigner(TComponent* AOwner, TvlxReport* AReport, bool APreviewDesigner);
  ~TvlxCustomDesigner() override;

  // True also sets the report's Modified.
  virtual void SetModified(bool Value);
  bool Modified() const { return FModified; }
  virtual void SetPage(TvlxPage* Value) { FPage = Value; }
  TvlxPage* Page() const { return FPage; }
  virtual QStringList Code() { vlxAbstractCall(); }
  virtual QString InsertExpression(const QString& Expr) { (void)Expr, vlxAbstractCall(); }
  virtual void Lock() { vlxAbstractCall(); }
  virtual void ReloadPages(int Index) { (void)Index, vlxAbstractCall(); }
  virtual void ReloadReport() { vlxAbstractCall(); }
  virtual void UpdateDataTree() { vlxAbstractCall(); }
  virtual void UpdatePage() { vlxAbstractCall(); }

  // Runs the show handler and moves every control of the window into Panel,
  // which then holds the designer.
  virtual void ShowInPanel(TWinControl* Panel);

  TvlxReport* Report() const { return FReport; }
  bool IsPreviewDesigner() const { return FIsPreviewDesigner; }
  QString MemoFontName;
  int MemoFontSize = 0;
  bool UseObjectFont = false;
  TCustomForm* ParentForm = nullptr;
  TList* Objects() const { return FObjects.get(); }
  TList* SelectedObjects() const { return FSelectedObjects.get(); }

 private:
  TvlxReport* FReport;
  bool FIsPreviewDesigner;
  bool FModified = false;
  TvlxPage* FPage = nullptr;
  std::unique_ptr<TList> FObjects;
  std::unique_ptr<TList> FSelectedObjects;
};

// The part of the designer's settings component that designer windows and
// the host adapter share: the events through which a host takes over
// opening and saving templates in the designer. The most recently created
// one is the active one; one bound to a report serves that report's
// designer windows instead, so that host instances keep their own.
class TvlxCustomDesignerSettings : public TComponent {
  VELMORA_CLASS(TvlxCustomDesignerSettings, TComponent)

 public:
  // The host loads a template into the report itself (replacing the open
  // dialog); true: the designer reloads the whole report, false only its
  // pages.
  using TvlxLoadReportEvent = TMethodPtr<bool(TvlxReport* Report)>;
  // The host saves the report itself (SaveAs: the user asked for a new
  // name); true: the designer records the file name among the recent files
  // and clears the modified mark.
  using TvlxSaveReportEvent = TMethodPtr<bool(TvlxReport* Report, bool SaveAs)>;

  // Becomes the active settings component.
  explicit TvlxCustomDesignerSettings(TComponent* AOwner);
  // Leaves no active component when it was the active one.
  ~TvlxCustomDesignerSettings() override;

  // The report it serves; nullptr: the reports without one of their own.
  TvlxReport* Report() const { return FReport; }
  void SetReport(TvlxReport* Value) { FReport = Value; }

  TvlxLoadReportEvent OnLoadReport;
  TvlxSaveReportEvent OnSaveReport;

 private:
  TvlxReport* FReport = nullptr;
};

// The settings a designer window on Report follows: the component bound to
// that report, else the active unbound one; nullptr when there is none.
TvlxCustomDesignerSettings* vlxDesignerSettingsFor(TvlxReport* Report);

class TvlxCustomExportFilter : public TComponent {
  VELMORA_CLASS(TvlxCustomExportFilter, TComponent)

 public:
  // Adds itself to the export filter registry.
  explicit TvlxCustomExportFilter(TComponent* AOwner);
  // Stays out of the registry.
  static TvlxCustomExportFilter* CreateNoRegister();
  ~TvlxCustomExportFilter() override;
  static void DeclareProperties(TPublisher& P);

  virtual QString GetDescription() { return QString(); }
  virtual TModalResult ShowModal() { return mrOk; }
  virtual bool Start() { return true; }
  virtual void ExportObject(TvlxComponent* Obj) { (void)Obj, vlxAbstractCall(); }
  virtual void Finish() {}
  virtual void FinishPage(TvlxComponent* Page, int Index) { (void)Page, (void)Index; }
  virtual void StartPage(TvlxComponent* Page, int Index) { (void)Page, (void)Index; }
  // Asked by the export driver once the filter started, when no preview
  // shows the pages: true when the filter takes every page of Pages by its
  // index and rebuilds it itself. StartPage and FinishPage then get no page
  // object, and ExportObject is not called.
  virtual bool ExportsPagesByIndex(TvlxCustomPreviewPages* Pages)
  {
    (void)Pages;
    return false;
  }

  bool CurPage = false;
  bool ExportNotPrintable() const { return FExportNotPrintable; }
  void SetExportNotPrintable(bool Value) { FExportNotPrintable = Value; }
  const QString& FileName() const { return FName; }
  void SetFileName(const QString& Value) { FName = Value; }
  bool NoRegister() const { return FNoRegister; }
  QString PageNumbers;
  TvlxReport* Report = nullptr;
  bool ShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool Value) { FShowDialog = Value; }
  TStream* Stream = nullptr;
  bool UseFileCache() const { return FUseFileCache; }
  void SetUseFileCache(bool Value) { FUseFileCache = Value; }
  const QString& DefaultPath() const { return FDefaultPath; }
  void SetDefaultPath(const QString& Value) { FDefaultPath = Value; }
  bool SlaveExport = false;
  bool ShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool Value) { FShowProgress = Value; }
  // Whether the filter shows progress windows: its ShowProgress, its
  // report's ShowProgress, and a host that shows windows (a console host
  // never gets one).
  bool ProgressWindows() const;
  // A new progress window of the registered kind; nullptr where
  // ProgressWindows is false or no kind is registered.
  TvlxCustomProgress* NewProgressWindow() const;
  QString DefaultExt;
  QString FilterDesc;
  bool SuppressPageHeadersFooters = false;
  QString ExportTitle;
  bool OverwritePrompt() const { return FOverwritePrompt; }
  void SetOverwritePrompt(bool Value) { FOverwritePrompt = Value; }
  std::unique_ptr<TStringList> Files;
  TDateTime CreationTime() const { return FCreationTime; }
  void SetCreationTime(TDateTime Value) { FCreationTime = Value; }
  bool DataOnly() const { return FDataOnly; }
  void SetDataOnly(bool Value) { FDataOnly = Value; }
  const TNotifyEvent& OnBeginExport() const { return FOnBeginExport; }
  void SetOnBeginExport(const TNotifyEvent& Value) { FOnBeginExport = Value; }

 protected:
  struct TNoRegisterTag {};
  explicit TvlxCustomExportFilter(TNoRegisterTag);

 private:
  bool FExportNotPrintable = false;
  QString FName;
  bool FNoRegister = false;
  bool FShowDialog = true;
  bool FUseFileCache = true;
  QString FDefaultPath;
  bool FShowProgress = true;
  bool FOverwritePrompt = false;
  TDateTime FCreationTime = 0;
  bool FDataOnly = false;
  TNotifyEvent FOnBeginExport;
};

// A filter option: Name() and SetName(Value) over the field FName, which
// starts as Default. Leaves the class's declarations private.
#define VLX_EXPORT_OPTION(Type, Name, Default) \
 public:                                       \
  Type Name() const                            \
  {                                            \
    return F##Name;                            \
  }                                            \
  void Set##Name(const Type& Value)            \
  {                                            \
    F##Name = Value;                           \
  }                                            \
                                               \
 private:                                      \
  Type F##Name = Default;

class TvlxCustomWizard : public TComponent {
  VELMORA_CLASS(TvlxCustomWizard, TComponent)

 public:
  // AOwner is the designer window; Designer and Report follow from it.
  explicit TvlxCustomWizard(TComponent* AOwner);

  virtual QString GetDescription() { return QString(); }
  virtual bool Execute() { vlxAbstractCall(); }

  TvlxCustomDesigner* Designer = nullptr;
  TvlxReport* Report = nullptr;
};

// Compiles each distinct expression text once into a function "vl3f<N>" of
// its own script (whose parent is the report's script) and evaluates it by
// calling that function.
class TvlxExpressionCache : public TObject {
  VELMORA_CLASS(TvlxExpressionCache, TObject)

 public:
  explicit TvlxExpressionCache(TzsScript* AScript);
  ~TvlxExpressionCache() override;

  // Drops every compiled expression; numbering restarts at 0.
  void Clear();
  // The value of Expression evaluated in AScript (the report's script when
  // nullptr). Compile and run-time errors come back in ErrorMsg (the result
  // is then Null or what the evaluation left); an expression that does not
  // compile is not kept. An unregistered dialect raises.
  Variant Calc(const QString& Expression, QString& ErrorMsg, TzsScript* AScript);

  // Whether the error of the last Calc was a floating-point division by
  // zero (EZeroDivide), told by the exception's kind.
  bool LastErrorWasZeroDivide() const { return FLastZeroDivide; }

  bool CaseSensitive() const;
  void SetCaseSensitive(bool Value);
  const QString& ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const QString& Value) { FScriptLanguage = Value; }
  TzsScript* MainScript() const { return FMainScript; }
  TzsScript* Script() const { return FScript.get(); }
  // The compiled texts (each entry's object is its function).
  TStringList* Expressions() const { return FExpressions.get(); }

 private:
  std::unique_ptr<TStringList> FExpressions;
  TzsScript* FMainScript;
  std::unique_ptr<TzsScript, TObjectFree> FScript;
  QString FScriptLanguage = QStringLiteral("PascalScript");
  bool FLastZeroDivide = false;
};

// ---- factories of the later parts ---------------------------------------------------
using TvlxEngineFactory = std::function<TvlxCustomEngine*(TvlxReport* Report)>;
using TvlxPreviewPagesFactory = std::function<TvlxCustomPreviewPages*(TvlxReport* Report)>;
using TvlxOutlineFactory = std::function<TvlxCustomOutline*(TvlxCustomPreviewPages* Pages)>;
using TvlxDesignerFactory =
    std::function<TvlxCustomDesigner*(TComponent* AOwner, TvlxReport* Report, bool PreviewDesigner)>;
using TvlxPreviewFormFactory = std::function<TvlxCustomPreviewForm*(TComponent* AOwner)>;
using TvlxProgressFactory = std::function<TvlxCustomProgress*(TComponent* AOwner)>;

// Each setter returns the factory it replaces; an empty one unregisters.
TvlxEngineFactory vlxSetEngineFactory(TvlxEngineFactory Factory);
TvlxPreviewPagesFactory vlxSetPreviewPagesFactory(TvlxPreviewPagesFactory Factory);
TvlxOutlineFactory vlxSetOutlineFactory(TvlxOutlineFactory Factory);
TvlxDesignerFactory vlxSetDesignerFactory(TvlxDesignerFactory Factory);
TvlxPreviewFormFactory vlxSetPreviewFormFactory(TvlxPreviewFormFactory Factory);
TvlxProgressFactory vlxSetProgressFactory(TvlxProgressFactory Factory);
const TvlxEngineFactory& vlxEngineFactory();
const TvlxPreviewPagesFactory& vlxPreviewPagesFactory();
const TvlxOutlineFactory& vlxOutlineFactory();
const TvlxDesignerFactory& vlxDesignerFactory();
const TvlxPreviewFormFactory& vlxPreviewFormFactory();
const TvlxProgressFactory& vlxProgressFactory();

// Raises Exception "The designer is not available in this build" when no
// designer factory is registered (commands that open the designer say so
// instead of doing nothing).
void vlxRequireDesigner();

}  // namespace velmora
