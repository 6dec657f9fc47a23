// The four option objects of a report (engine, print, preview, report
// information) and the report's lists of the datasets it uses.
//
// The options are written into the template as nested properties of the
// report element (EngineOptions.DoublePass, PreviewOptions.Zoom, ...). Each
// class has Clear, which resets a subset of its options (the report's Clear
// runs it), and Assign, which copies a subset from an object of the same
// class.
#pragma once

#include <QString>

#include "core/vlxDataSet.h"
#include "core/vlxUtils.h"
#include "platform/base/Collection.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

class TvlxReport;

VELMORA_ENUM(TvlxPrintMode, pmDefault, pmSplit, pmJoin, pmScale)
VELMORA_ENUM(TvlxPrintPages, ppAll, ppOdd, ppEven)
VELMORA_ENUM(TvlxZoomMode, zmDefault, zmWholePage, zmPageWidth, zmManyPages)
VELMORA_ENUM(TvlxDuplexMode, dmNone, dmVertical, dmHorizontal, dmSimplex)
VELMORA_ENUM(TvlxPreviewButton, pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup,
             pbTools, pbEdit, pbNavigator, pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail)
VELMORA_SET(TvlxPreviewButtons, TvlxPreviewButton)

class TvlxEngineOptions : public TPersistent {
  VELMORA_CLASS(TvlxEngineOptions, TPersistent)

 public:
  TvlxEngineOptions();

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(ConvertNulls).Default(true);
    VELMORA_PROP(DoublePass).Default(false);
    VELMORA_PROP(MaxMemSize).Default(10);
    VELMORA_PROP(PrintIfEmpty).Default(true);
    VELMORA_PROP(SilentMode).Default(false);
    VELMORA_PROP(NewSilentMode).Default(simMessageBoxes);
    VELMORA_PROP(TempDir);
    VELMORA_PROP(UseFileCache).Default(false);
    VELMORA_PROP(IgnoreDevByZero).Default(false);
  }

  // Copies ConvertNulls, DoublePass, MaxMemSize, PrintIfEmpty,
  // NewSilentMode, TempDir, UseFileCache and IgnoreDevByZero.
  void Assign(TPersistent* Source) override;
  // Resets ConvertNulls (True), IgnoreDevByZero and DoublePass (False).
  void Clear();

  bool ConvertNulls() const { return FConvertNulls; }
  void SetConvertNulls(bool Value) { FConvertNulls = Value; }
  bool DestroyForms() const { return FDestroyForms; }
  void SetDestroyForms(bool Value) { FDestroyForms = Value; }
  bool DoublePass() const { return FDoublePass; }
  void SetDoublePass(bool Value) { FDoublePass = Value; }
  int MaxMemSize() const { return FMaxMemSize; }
  void SetMaxMemSize(int Value) { FMaxMemSize = Value; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool Value) { FPrintIfEmpty = Value; }
  bool EnableThreadSafe() const { return FEnableThreadSafe; }
  void SetEnableThreadSafe(bool Value) { FEnableThreadSafe = Value; }
  // The Boolean face of NewSilentMode: True is simSilent.
  bool SilentMode() const { return FSilentMode == simSilent; }
  void SetSilentMode(bool Value) { FSilentMode = Value ? simSilent : simMessageBoxes; }
  TvlxSilentMode NewSilentMode() const { return FSilentMode; }
  void SetNewSilentMode(TvlxSilentMode Value) { FSilentMode = Value; }
  const QString& TempDir() const { return FTempDir; }
  void SetTempDir(const QString& Value) { FTempDir = Value; }
  bool UseFileCache() const { return FUseFileCache; }
  void SetUseFileCache(bool Value) { FUseFileCache = Value; }
  bool UseGlobalDataSetList() const { return FUseGlobalDataSetList; }
  void SetUseGlobalDataSetList(bool Value) { FUseGlobalDataSetList = Value; }
  bool IgnoreDevByZero() const { return FIgnoreDevByZero; }
  void SetIgnoreDevByZero(bool Value) { FIgnoreDevByZero = Value; }
  // The thread object that runs the report, none by default; not owned.
  TObject* ReportThread() const { return FReportThread; }
  void SetReportThread(TObject* Value) { FReportThread = Value; }

 private:
  bool FConvertNulls = true;
  bool FDestroyForms = true;
  bool FDoublePass = false;
  int FMaxMemSize = 10;
  bool FPrintIfEmpty = true;
  TObject* FReportThread = nullptr;
  bool FEnableThreadSafe = false;
  TvlxSilentMode FSilentMode = simMessageBoxes;
  QString FTempDir;
  bool FUseFileCache = false;
  bool FUseGlobalDataSetList = true;
  bool FIgnoreDevByZero = false;
};

class TvlxPrintOptions : public TPersistent {
  VELMORA_CLASS(TvlxPrintOptions, TPersistent)

 public:
  TvlxPrintOptions();

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Copies).Default(1);
    VELMORA_PROP(Collate).Default(true);
    VELMORA_PROP(PageNumbers);
    VELMORA_PROP(Printer);
    VELMORA_PROP(PrintMode).Default(pmDefault);
    VELMORA_PROP(PrintOnSheet).NoDefault();
    VELMORA_PROP(PrintPages).Default(ppAll);
    VELMORA_PROP(Reverse).Default(false);
    VELMORA_PROP(ShowDialog).Default(true);
    VELMORA_PROP(SwapPageSize).Stored(false);
  }

  // Copies Copies, Collate, PageNumbers, Printer, PrintMode, PrintOnSheet,
  // PrintPages, Reverse, ShowDialog and SplicingLine.
  void Assign(TPersistent* Source) override;
  // Every option but SwapPageSize and PrnOutFileName to its default.
  void Clear();

  int Copies() const { return FCopies; }
  void SetCopies(int Value) { FCopies = Value; }
  bool Collate() const { return FCollate; }
  void SetCollate(bool Value) { FCollate = Value; }
  const QString& PageNumbers() const { return FPageNumbers; }
  void SetPageNumbers(const QString& Value) { FPageNumbers = Value; }
  int PagesOnSheet() const { return FPagesOnSheet; }
  void SetPagesOnSheet(int Value) { FPagesOnSheet = Value; }
  const QString& Printer() const { return FPrinter; }
  void SetPrinter(const QString& Value) { FPrinter = Value; }
  TvlxPrintMode PrintMode() const { return FPrintMode; }
  void SetPrintMode(TvlxPrintMode Value) { FPrintMode = Value; }
  int PrintOnSheet() const { return FPrintOnSheet; }
  void SetPrintOnSheet(int Value) { FPrintOnSheet = Value; }
  TvlxPrintPages PrintPages() const { return FPrintPages; }
  void SetPrintPages(TvlxPrintPages Value) { FPrintPages = Value; }
  bool Reverse() const { return FReverse; }
  void SetReverse(bool Value) { FReverse = Value; }
  bool ShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool Value) { FShowDialog = Value; }
  bool SwapPageSize() const { return FSwapPageSize; }
  void SetSwapPageSize(bool Value) { FSwapPageSize = Value; }
  const QString& PrnOutFileName() const { return FPrnOutFileName; }
  void SetPrnOutFileName(const QString& Value) { FPrnOutFileName = Value; }
  TvlxDuplexMode Duplex() const { return FDuplex; }
  void SetDuplex(TvlxDuplexMode Value) { FDuplex = Value; }
  int SplicingLine() const { return FSplicingLine; }
  void SetSplicingLine(int Value) { FSplicingLine = Value; }

 private:
  int FCopies = 1;
  bool FCollate = true;
  QString FPageNumbers;
  int FPagesOnSheet = 0;
  QString FPrinter;
  TvlxPrintMode FPrintMode = pmDefault;
  int FPrintOnSheet = 0;
  TvlxPrintPages FPrintPages = ppAll;
  bool FReverse = false;
  bool FShowDialog = true;
  bool FSwapPageSize = false;
  QString FPrnOutFileName;
  TvlxDuplexMode FDuplex = dmNone;
  int FSplicingLine = 3;
};

class TvlxPreviewOptions : public TPersistent {
  VELMORA_CLASS(TvlxPreviewOptions, TPersistent)

 public:
  // Every button from pbPrint to pbExportQuick.
  static constexpr quint32 DefaultButtons = 4095;

  TvlxPreviewOptions();

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowEdit).Default(true);
    VELMORA_PROP(Buttons).NoDefault();
    VELMORA_PROP(DoubleBuffered).Default(true);
    VELMORA_PROP(Maximized).Default(true);
    VELMORA_PROP(MDIChild).Default(false);
    VELMORA_PROP(Modal).Default(true);
    VELMORA_PROP(OutlineExpand).Default(true);
    VELMORA_PROP(OutlineVisible).Default(false);
    VELMORA_PROP(OutlineWidth).Default(120);
    VELMORA_PROP(PagesInCache).Default(50);
    VELMORA_PROP(ThumbnailVisible).Default(false);
    VELMORA_PROP(ShowCaptions).Default(false);
    VELMORA_PROP(Zoom);
    VELMORA_PROP(ZoomMode).Default(zmDefault);
    VELMORA_PROP(PictureCacheInFile).Default(false);
  }

  // Copies every option.
  void Assign(TPersistent* Source) override;
  // Resets OutlineExpand, OutlineVisible, OutlineWidth, PagesInCache and
  // ThumbnailVisible.
  void Clear();

  bool AllowEdit() const { return FAllowEdit; }
  void SetAllowEdit(bool Value) { FAllowEdit = Value; }
  TvlxPreviewButtons Buttons() const { return FButtons; }
  void SetButtons(TvlxPreviewButtons Value) { FButtons = Value; }
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
  bool Maximized() const { return FMaximized; }
  void SetMaximized(bool Value) { FMaximized = Value; }
  bool MDIChild() const { return FMDIChild; }
  void SetMDIChild(bool Value) { FMDIChild = Value; }
  bool Modal() const { return FModal; }
  void SetModal(bool Value) { FModal = Value; }
  bool OutlineExpand() const { return FOutlineExpand; }
  void SetOutlineExpand(bool Value) { FOutlineExpand = Value; }
  bool OutlineVisible() const { return FOutlineVisible; }
  void SetOutlineVisible(bool Value) { FOutlineVisible = Value; }
  int OutlineWidth() const { return FOutlineWidth; }
  void SetOutlineWidth(int Value) { FOutlineWidth = Value; }
  int PagesInCache() const { return FPagesInCache; }
  void SetPagesInCache(int Value) { FPagesInCache = Value; }
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value) { FShowCaptions = Value; }
  bool ThumbnailVisible() const { return FThumbnailVisible; }
  void SetThumbnailVisible(bool Value) { FThumbnailVisible = Value; }
  Extended Zoom() const { return FZoom; }
  void SetZoom(Extended Value) { FZoom = Value; }
  TvlxZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TvlxZoomMode Value) { FZoomMode = Value; }
  bool PictureCacheInFile() const { return FPictureCacheInFile; }
  void SetPictureCacheInFile(bool Value) { FPictureCacheInFile = Value; }
  bool RTLPreview() const { return FRTLPreview; }
  void SetRTLPreview(bool Value) { FRTLPreview = Value; }

 private:
  bool FAllowEdit = true;
  TvlxPreviewButtons FButtons = TvlxPreviewButtons::FromInt(DefaultButtons);
  bool FDoubleBuffered = true;
  bool FMaximized = true;
  bool FMDIChild = false;
  bool FModal = true;
  bool FOutlineExpand = true;
  bool FOutlineVisible = false;
  int FOutlineWidth = 120;
  int FPagesInCache = 50;
  bool FShowCaptions = false;
  bool FThumbnailVisible = false;
  Extended FZoom = 1;
  TvlxZoomMode FZoomMode = zmDefault;
  bool FPictureCacheInFile = false;
  bool FRTLPreview = false;
};

class TvlxReportOptions : public TPersistent {
  VELMORA_CLASS(TvlxReportOptions, TPersistent)

 public:
  // Sets CreateDate and LastChange to now.
  explicit TvlxReportOptions(TvlxReport* AReport = nullptr);
  ~TvlxReportOptions() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Author);
    VELMORA_PROP(Compressed).Default(false);
    VELMORA_PROP(ConnectionName);
    VELMORA_PROP(CreateDate).Type(TypeInfo_TDateTime());
    VELMORA_PROP(Description);
    VELMORA_PROP(InitString);
    VELMORA_PROP(Name);
    VELMORA_PROP(LastChange).Type(TypeInfo_TDateTime());
    VELMORA_PROP(Password);
    VELMORA_PROP(Picture);
    VELMORA_PROP(VersionBuild);
    VELMORA_PROP(VersionMajor);
    VELMORA_PROP(VersionMinor);
    VELMORA_PROP(VersionRelease);
  }

  // Copies the published options (the connection name without its look-up).
  void Assign(TPersistent* Source) override;
  // Without Info: the information fields too; always: the connection name
  // (without look-up), InitString, Name, Password and PrevPassword.
  void Clear();
  // True when the template may be used: no password, the password accepted
  // before or supplied by the host, or typed correctly into the password
  // dialog. Otherwise "Invalid password" goes to the report's errors, which
  // the report reports as its silent mode says, and the result is False.
  bool CheckPassword();

  TvlxReport* Report() const { return FReport; }
  void SetReport(TvlxReport* Value) { FReport = Value; }

  const QString& Author() const { return FAuthor; }
  void SetAuthor(const QString& Value) { FAuthor = Value; }
  bool Compressed() const { return FCompressed; }
  void SetCompressed(bool Value) { FCompressed = Value; }
  const QString& ConnectionName() const { return FConnectionName; }
  // Stores the name; with a name and the report's OnSetConnection, the
  // named connection strings of the settings store are passed to it
  // (local machine, current user, then the same with "FIB" appended).
  void SetConnectionName(const QString& Value);
  double CreateDate() const { return FCreateDate; }
  void SetCreateDate(double Value) { FCreateDate = Value; }
  TStringList* Description() const { return FDescription; }
  void SetDescription(TStringList* Value) { FDescription->Assign(Value); }
  const QString& InitString() const { return FInitString; }
  void SetInitString(const QString& Value) { FInitString = Value; }
  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  double LastChange() const { return FLastChange; }
  void SetLastChange(double Value) { FLastChange = Value; }
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }
  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* Value);
  const QString& VersionBuild() const { return FVersionBuild; }
  void SetVersionBuild(const QString& Value) { FVersionBuild = Value; }
  const QString& VersionMajor() const { return FVersionMajor; }
  void SetVersionMajor(const QString& Value) { FVersionMajor = Value; }
  const QString& VersionMinor() const { return FVersionMinor; }
  void SetVersionMinor(const QString& Value) { FVersionMinor = Value; }
  const QString& VersionRelease() const { return FVersionRelease; }
  void SetVersionRelease(const QString& Value) { FVersionRelease = Value; }
  void SetPrevPassword(const QString& Value) { FPrevPassword = Value; }
  const QString& HiddenPassword() const { return FHiddenPassword; }
  void SetHiddenPassword(const QString& Value) { FHiddenPassword = Value; }
  bool Info() const { return FInfo; }
  void SetInfo(bool Value) { FInfo = Value; }

  // The registry key of the named connection strings.
  static QString ConnectionsKey() { return QStringLiteral("\\Software\\Kavrin\\Connections"); }

 private:
  QString FAuthor;
  bool FCompressed = false;
  QString FConnectionName;
  double FCreateDate = 0;
  TStringList* FDescription;
  QString FInitString;
  QString FName;
  double FLastChange = 0;
  QString FPassword;
  TPicture* FPicture;
  TvlxReport* FReport;
  QString FVersionBuild;
  QString FVersionMajor;
  QString FVersionMinor;
  QString FVersionRelease;
  QString FPrevPassword;
  QString FHiddenPassword;
  bool FInfo = false;
};

class TvlxReportDataSets;

// One dataset a report uses: a reference and the name it was found by.
class TvlxDataSetItem : public TCollectionItem {
  VELMORA_CLASS(TvlxDataSetItem, TCollectionItem)

 public:
  explicit TvlxDataSetItem(TCollection* Collection = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
  }

  TvlxDataSet* DataSet() const { return FDataSet; }
  // Stores the dataset and takes its user name as the name.
  void SetDataSet(TvlxDataSet* Value);
  // The dataset's user name when there is a dataset, else the stored name.
  QString DataSetName() const;
  // Stores the name; an empty one clears the dataset; otherwise, in a list
  // of a report, the dataset is looked up for that report.
  void SetDataSetName(const QString& Value);

 private:
  TvlxReportDataSets* List() const;

  TvlxDataSet* FDataSet = nullptr;
  QString FDataSetName;
};

class TvlxReportDataSets : public TCollection {
  VELMORA_CLASS(TvlxReportDataSets, TCollection)

 public:
  explicit TvlxReportDataSets(TvlxReport* AReport = nullptr);

  TvlxReport* Report() const { return FReport; }
  // The datasets' ReportRef := the report, then their Initialize, in order.
  void Initialize();
  // Every dataset's Finalize.
  void Finalize();
  TvlxDataSetItem* Add(TvlxDataSet* ds);
  TvlxDataSetItem* GetItem(int Index) const { return static_cast<TvlxDataSetItem*>(Items(Index)); }
  // The item holding the dataset; nullptr.
  TvlxDataSetItem* Find(const TvlxDataSet* ds) const;
  // The first item whose dataset's user name is Name (ignoring case); nullptr.
  TvlxDataSetItem* Find(const QString& Name) const;
  // Frees the first item Find(Name) gives.
  void Delete(const QString& Name);
  using TCollection::Delete;
  // Frees every item that refers to the dataset (it is being destroyed).
  void RemoveDataSet(const TvlxDataSet* ds);

 protected:
  TPersistent* GetOwner() const override;

 private:
  TvlxReport* FReport;
};

}  // namespace velmora
