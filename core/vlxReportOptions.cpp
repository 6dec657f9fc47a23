/*
 * Holds the settings that travel with a report and the links from a report to its datasets. The
 * option objects mostly store values; the report information object also passes stored connection
 * strings to a report handler and asks for the template password. The dataset list holds items
 * that pair a dataset pointer with a name. Setting one side of the pair can update the other and
 * ask the dataset to notify the report of its destruction, so that RemoveDataSet can drop the item
 * before its pointer dangles. Initialize and Finalize skip items that have no dataset.
 */
#include "core/vlxReportOptions.h"

#include "core/vlxConnectionString.h"
#include "core/vlxCrypt.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Registry.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

// ---------------------------------------------------------------- TvlxEngineOptions

TvlxEngineOptions::TvlxEngineOptions()
{
  Clear();
}

// Touches three options only; the constructor relies on the member initializers for the rest, and
// a later call leaves those as the user set them.
void TvlxEngineOptions::Clear()
{
  FConvertNulls = true;
  FIgnoreDevByZero = false;
  FDoublePass = false;
}

void TvlxEngineOptions::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TvlxEngineOptions*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FConvertNulls = source->FConvertNulls;
  FDoublePass = source->FDoublePass;
  FMaxMemSize = source->FMaxMemSize;
  FPrintIfEmpty = source->FPrintIfEmpty;
  // This one field backs both SilentMode and NewSilentMode, so the copy keeps the exact mode, not
  // just its Boolean face.
  FSilentMode = source->FSilentMode;
  FTempDir = source->FTempDir;
  FUseFileCache = source->FUseFileCache;
  FIgnoreDevByZero = source->FIgnoreDevByZero;
}

// ---------------------------------------------------------------- TvlxPrintOptions

TvlxPrintOptions::TvlxPrintOptions()
{
  Clear();
}

void TvlxPrintOptions::Clear()
{
  FCopies = 1;
  FCollate = true;
  FPageNumbers.clear();
  FPagesOnSheet = 0;
  // The printer name has no member initializer, so it gets its starting value from this resource
  // text through the constructor's call to Clear.
  FPrinter = vlxResourceText(QStringLiteral("prDefault"), QStringLiteral("Default"));
  FPrintMode = pmDefault;
  FPrintOnSheet = 0;
  FPrintPages = ppAll;
  FReverse = false;
  FShowDialog = true;
  FSplicingLine = 3;
  FDuplex = dmNone;
}

void TvlxPrintOptions::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TvlxPrintOptions*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FCopies = source->FCopies;
  FCollate = source->FCollate;
  FPageNumbers = source->FPageNumbers;
  FPrinter = source->FPrinter;
  FPrintMode = source->FPrintMode;
  FPrintOnSheet = source->FPrintOnSheet;
  FPrintPages = source->FPrintPages;
  FReverse = source->FReverse;
  FShowDialog = source->FShowDialog;
  FSplicingLine = source->FSplicingLine;
}

// ---------------------------------------------------------------- TvlxPreviewOptions

TvlxPreviewOptions::TvlxPreviewOptions()
{
  Clear();
}

void TvlxPreviewOptions::Clear()
{
  FOutlineExpand = true;
  FOutlineVisible = false;
  FOutlineWidth = 120;
  FPagesInCache = 50;
  FThumbnailVisible = false;
}

void TvlxPreviewOptions::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TvlxPreviewOptions*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FAllowEdit = source->FAllowEdit;
  FButtons = source->FButtons;
  FDoubleBuffered = source->FDoubleBuffered;
  FMaximized = source->FMaximized;
  FMDIChild = source->FMDIChild;
  FModal = source->FModal;
  FOutlineExpand = source->FOutlineExpand;
  FOutlineVisible = source->FOutlineVisible;
  FOutlineWidth = source->FOutlineWidth;
  FPagesInCache = source->FPagesInCache;
  FShowCaptions = source->FShowCaptions;
  FThumbnailVisible = source->FThumbnailVisible;
  FZoom = source->FZoom;
  FZoomMode = source->FZoomMode;
  FPictureCacheInFile = source->FPictureCacheInFile;
  FRTLPreview = source->FRTLPreview;
}

// ---------------------------------------------------------------- TvlxReportOptions

TvlxReportOptions::TvlxReportOptions(TvlxReport* AReport)
    : FDescription(new TStringList()), FPicture(new TPicture()), FReport(AReport)
{
  // Now is read once, so both dates of a new object are exactly equal. Clear does the same.
  FCreateDate = Now();
  FLastChange = FCreateDate;
}

TvlxReportOptions::~TvlxReportOptions()
{
  // The description and picture are created by the constructor and owned here; the report is only
  // referenced.
  FDescription->Free();
  FPicture->Free();
}

void TvlxReportOptions::SetPicture(TPicture* Value)
{
  // Copies the contents into the owned picture, so the FPicture pointer stays the same and the
  // caller keeps Value.
  FPicture->Assign(Value);
}

void TvlxReportOptions::Clear()
{
  // With Info set, the descriptive fields survive a Clear, while the connection, name and password
  // fields below are still emptied.
  if (!FInfo) {
    FAuthor.clear();
    FCompressed = false;
    FCreateDate = Now();
    FLastChange = FCreateDate;
    FDescription->Clear();
    FPicture->Clear();
    FVersionBuild.clear();
    FVersionMajor.clear();
    FVersionMinor.clear();
    FVersionRelease.clear();
  }
  // Written directly, because a reset must not go through the registry look-up in
  // SetConnectionName.
  FConnectionName.clear();
  FInitString.clear();
  FName.clear();
  FPassword.clear();
  // Forgetting the accepted password means that a password set later is not taken as already
  // confirmed.
  FPrevPassword.clear();
}

void TvlxReportOptions::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TvlxReportOptions*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FAuthor = source->FAuthor;
  FCompressed = source->FCompressed;
  FConnectionName = source->FConnectionName;
  FCreateDate = source->FCreateDate;
  FDescription->Assign(source->FDescription);
  FInitString = source->FInitString;
  FLastChange = source->FLastChange;
  FName = source->FName;
  FPassword = source->FPassword;
  FPicture->Assign(source->FPicture);
  FVersionBuild = source->FVersionBuild;
  FVersionMajor = source->FVersionMajor;
  FVersionMinor = source->FVersionMinor;
  FVersionRelease = source->FVersionRelease;
}

void TvlxReportOptions::SetConnectionName(const QString& Value)
{
  FConnectionName = Value;
  if (Value.isEmpty() || !FReport || !FReport->OnSetConnection()) return;
  struct Place {
    HKEY Root;
    QString Key;
  };
  const QString key = ConnectionsKey();
  const Place places[] = {{HKEY_LOCAL_MACHINE, key},
                          {HKEY_CURRENT_USER, key},
                          {HKEY_LOCAL_MACHINE, key + QStringLiteral("FIB")},
                          {HKEY_CURRENT_USER, key + QStringLiteral("FIB")}};
  // The loop does not stop at the first match: a name stored under the first and the last place
  // makes the handler run twice, the local machine's string first. Keys that can't be opened,
  // missing names and empty strings are skipped.
  for (const Place& place : places) {
    QString connection;
    {
      TRegistry registry;
      registry.SetRootKey(place.Root);
      if (!registry.OpenKeyReadOnly(place.Key)) continue;
      // Passwords are kept in the user's protected store.
      connection = registry.ValueExists(Value) ? vlxRevealConnectionString(registry.ReadString(Value)) : QString();
      registry.CloseKey();
    }
    // The handler may change the report; it runs after the key is closed.
    if (!connection.isEmpty() && FReport && FReport->OnSetConnection())
      FReport->OnSetConnection()(connection);
  }
}

bool TvlxReportOptions::CheckPassword()
{
  // Leaving here on an empty password also ensures that the comparisons below can't succeed just
  // because PrevPassword or HiddenPassword is unset.
  if (FPassword.isEmpty()) return true;
  if (FPassword == FPrevPassword || FPassword == FHiddenPassword) return true;
  TvlxPasswordForm form;
  // Cancelling the dialog counts the same as typing a wrong password; there is one attempt per
  // call.
  if (form.ShowModal() == mrOk && form.Password() == FPassword) {
    // Remembered so that further checks pass without the dialog until the password changes or
    // Clear runs.
    FPrevPassword = FPassword;
    return true;
  }
  if (FReport) {
    FReport->Errors()->Add(vlxGlobalResources().Get(QStringLiteral("Invalid password")));
    FReport->ReportErrors();
  }
  return false;
}

// ---------------------------------------------------------------- TvlxDataSetItem

TvlxDataSetItem::TvlxDataSetItem(TCollection* Collection) : TCollectionItem(Collection) {}

TvlxReportDataSets* TvlxDataSetItem::List() const
{
  return dynamic_cast<TvlxReportDataSets*>(Collection());
}

void TvlxDataSetItem::SetDataSet(TvlxDataSet* Value)
{
  // Passing null clears both the reference and the name.
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : QString();
  // The report drops the item when the dataset is destroyed.
  if (Value && List() && List()->Report()) Value->FreeNotification(List()->Report());
}

QString TvlxDataSetItem::DataSetName() const
{
  // The live user name wins, so renaming the dataset shows here at once even though FDataSetName
  // still holds the older text.
  return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TvlxDataSetItem::SetDataSetName(const QString& Value)
{
  // Stored before the look-up, so if no dataset is found DataSetName still returns the requested
  // name.
  FDataSetName = Value;
  if (Value.isEmpty()) {
    FDataSet = nullptr;
    return;
  }
  TvlxReportDataSets* list = List();
  if (!list || !list->Report()) return;
  TvlxDataSet* found = list->Report()->FindDataSet(FDataSet, Value);
  // A failed look-up replaces the earlier dataset with null, so the item never keeps a dataset
  // that the look-up rejected.
  FDataSet = found;
  if (found) found->FreeNotification(list->Report());
}

// ---------------------------------------------------------------- TvlxReportDataSets

TvlxReportDataSets::TvlxReportDataSets(TvlxReport* AReport)
    : TCollection(TvlxDataSetItem::StaticClass()), FReport(AReport)
{
}

TPersistent* TvlxReportDataSets::GetOwner() const
{
  return FReport;
}

void TvlxReportDataSets::Initialize()
{
  for (int i = 0; i < Count(); ++i) {
    TvlxDataSet* ds = GetItem(i)->DataSet();
    if (!ds) continue;
    // The report reference is set first so that the dataset's Initialize can already reach the
    // report it runs for.
    ds->SetReportRef(FReport);
    ds->Initialize();
  }
}

void TvlxReportDataSets::Finalize()
{
  for (int i = 0; i < Count(); ++i)
    if (TvlxDataSet* ds = GetItem(i)->DataSet()) ds->Finalize();
}

TvlxDataSetItem* TvlxReportDataSets::Add(TvlxDataSet* ds)
{
  // The item joins the collection before it gets its dataset, since SetDataSet finds the report
  // through the list to register the destruction notice. The cast holds because the constructor
  // gave the collection this item class. Duplicates aren't checked: adding a dataset twice gives
  // two items.
  auto* item = static_cast<TvlxDataSetItem*>(TCollection::Add());
  item->SetDataSet(ds);
  return item;
}

TvlxDataSetItem* TvlxReportDataSets::Find(const TvlxDataSet* ds) const
{
  // Searching for null returns the first item without a dataset, if there is one.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->DataSet() == ds) return GetItem(i);
  return nullptr;
}

TvlxDataSetItem* TvlxReportDataSets::Find(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i) {
    TvlxDataSet* ds = GetItem(i)->DataSet();
    // Compares the dataset's current user name, not the item's stored name, so an item whose name
    // is stored but whose dataset was not found can't be matched.
    if (ds && SameName(ds->UserName(), Name)) return GetItem(i);
  }
  return nullptr;
}

void TvlxReportDataSets::Delete(const QString& Name)
{
  // An unknown name does nothing. If two items match, the second remains.
  if (TvlxDataSetItem* item = Find(Name)) item->Free();
}

void TvlxReportDataSets::RemoveDataSet(const TvlxDataSet* ds)
{
  // Freeing an item takes it out of the collection and shifts later ones down, so the walk runs
  // backwards. With matches at 1 and 2, freeing 2 leaves 1 in place; going forwards, freeing 1
  // would move the other match to 1 and skip it. A null argument would free the items that have no
  // dataset.
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->DataSet() == ds) GetItem(i)->Free();
}

}  // namespace velmora
