#include "adapter/Clasevelmora.h"

#include <QIcon>
#include <QWidget>
#include <array>
#include <unordered_set>

#include "adapter/vlxApiSupport.h"
#include "adapter/vlxHostDataSets.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxDBXComponents.h"
#include "data/vlxIBXComponents.h"
#include "core/vlxContracts.h"
#include "designer/vlxDesigner.h"
#include "core/vlxCrypt.h"
#include "core/vlxDBDataset.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "export/biff/vlxExportBIFF.h"
#include "export/html/vlxExportHTML.h"
#include "export/mail/vlxExportMail.h"
#include "export/office/vlxExportODF.h"
#include "export/office/vlxExportXLS.h"
#include "export/office/vlxExportXML.h"
#include "export/image/vlxExportImage.h"
#include "export/pdf/vlxExportPDF.h"
#include "export/rtf/vlxExportRTF.h"
#include "export/vlxExportCSV.h"
#include "export/vlxExportDotMatrix.h"
#include "export/vlxExportText.h"
#include "platform/base/CodePages.h"
#include "platform/base/Finally.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCase.h"
#include "platform/data/DBClient.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

namespace {
std::array<THarbourVL*, vlxInstanceSlots> InstanceTable{};
// Every instance Init made and Destroy has not freed (a slot may be taken
// over by a later Init while its first instance lives on).
std::unordered_set<const THarbourVL*> LiveInstances;
bool HostIsGUI = false;
THarbourVL* LatestInstance = nullptr;

// The names under which property paths address the instance's own objects.
const QStringList& ObjectNames()
{
  static const QStringList names{
      "REPORT",           "DESIGNER",        "PDFEXPORT", "HTMLEXPORT", "RTFEXPORT",  "CSVEXPORT",
      "XLSEXPORT",        "DOTMATRIXEXPORT", "BMPEXPORT", "JPEGEXPORT", "TIFFEXPORT", "GIFEXPORT",
      "SIMPLETEXTEXPORT", "MAILEXPORT",      "ODTEXPORT", "ODSEXPORT",  "XMLEXPORT",  "EMFEXPORT",
      "BIFFEXPORT",       "PREVIEWFORM",     "FONT",      "DATA",       "ENGINE"};
  return names;
}
}  // namespace

bool vlxInstanceIsLive(const THarbourVL* Instance)
{
  return Instance && LiveInstances.count(Instance) != 0;
}

THarbourVL* vlxInstanceInSlot(int Handle)
{
  if (Handle < 0 || Handle >= vlxInstanceSlots) return nullptr;
  return InstanceTable[size_t(Handle)];
}

bool vlxHostIsGUI()
{
  return HostIsGUI;
}

THarbourVL* vlxLatestInstance()
{
  return LatestInstance;
}

void vlxSetInstanceSlot(int Handle, THarbourVL* Instance, bool GUI)
{
  HostIsGUI = GUI;
  LatestInstance = Instance;
  InstanceTable[size_t(Handle)] = Instance;
  LiveInstances.insert(Instance);
}

void vlxClearInstanceSlot(THarbourVL* Instance)
{
  LiveInstances.erase(Instance);
  if (LatestInstance == Instance) LatestInstance = nullptr;
  const int handle = Instance->Handle();
  if (handle >= 0 && handle < vlxInstanceSlots && InstanceTable[size_t(handle)] == Instance)
    InstanceTable[size_t(handle)] = nullptr;
}

THarbourVL::THarbourVL()
{
  // Numbers written by the host and by templates use a decimal point until
  // the host sets other format settings.
  FormatSettings().DecimalSeparator = u'.';
  FCategory = QStringLiteral("From user");

  FReport = new TvlxReport(nullptr);
  FReport->SetName(QStringLiteral("Report"));
  FReport->OnAfterPrint = TvlxReport::TBeforePrintEvent(this, &THarbourVL::ReportAfterPrint);
  FReport->OnAfterPrintReport = TNotifyEvent(this, &THarbourVL::ReportAfterPrintReport);
  FReport->SetOnBeforeConnect(TvlxReport::TConnectEvent(this, &THarbourVL::ReportBeforeConnect));
  FReport->OnBeforePrint = TvlxReport::TBeforePrintEvent(this, &THarbourVL::ReportBeforePrint);
  FReport->OnBeginDoc = TNotifyEvent(this, &THarbourVL::ReportBeginDoc);
  FReport->OnEndDoc = TNotifyEvent(this, &THarbourVL::ReportEndDoc);
  FReport->OnGetValue = TvlxReport::TGetValueEvent(this, &THarbourVL::ReportGetValue);
  FReport->OnPreview = TNotifyEvent(this, &THarbourVL::ReportPreview);
  FReport->OnPrintPage = TvlxReport::TPrintPageEvent(this, &THarbourVL::ReportPrintPage);
  FReport->OnPrintReport = TNotifyEvent(this, &THarbourVL::ReportPrintReport);
  FReport->OnProgress = TvlxReport::TProgressEvent(this, &THarbourVL::ReportProgress);
  FReport->OnProgressStart = TvlxReport::TProgressEvent(this, &THarbourVL::ReportProgressStart);
  FReport->OnProgressStop = TvlxReport::TProgressEvent(this, &THarbourVL::ReportProgressStop);
  FReport->OnClosePreview = TNotifyEvent(this, &THarbourVL::ReportClosePreview);
  FReport->OnClickObject = TvlxReport::TClickObjectEvent(this, &THarbourVL::ReportClickObject);
  FReport->OnDblClickObject = TvlxReport::TClickObjectEvent(this, &THarbourVL::ReportDblClickObject);
  FReport->OnMouseOverObject = TvlxReport::TMouseOverObjectEvent(this, &THarbourVL::ReportMouseOverObject);
  FReport->OnUserFunction = TvlxReport::TUserFunctionEvent(this, &THarbourVL::ReportUserFunction);

  FDesigner = new TvlxDesigner(nullptr);
  FDesigner->SetName(QStringLiteral("vlxDesigner"));
  // This instance's designer windows follow this component, whatever other
  // instances or the host create.
  FDesigner->SetReport(FReport);

  FScript = new TzsScript(nullptr);
  FScript->SetName(QStringLiteral("zsScript"));
  FScript->SetParent(zsGlobalBindingsScript());
  FScript->SetSyntaxType(QStringLiteral("PascalScript"));

  // Creating a filter registers it, so the registry lists this instance's
  // filters in slot order after those registered before.
  FFilters[0] = new TvlxPDFExport(nullptr);
  FFilters[1] = new TvlxHTMLExport(nullptr);
  FFilters[2] = new TvlxRTFExport(nullptr);
  FFilters[3] = new TvlxCSVExport(nullptr);
  FFilters[4] = new TvlxXLSExport(nullptr);
  FFilters[5] = new TvlxDotMatrixExport(nullptr);
  // This instance's dot-matrix reports print through this instance's export.
  FFilters[5]->Report = FReport;
  FFilters[6] = new TvlxBMPExport(nullptr);
  FFilters[7] = new TvlxJPEGExport(nullptr);
  FFilters[8] = new TvlxTIFFExport(nullptr);
  FFilters[9] = new TvlxGIFExport(nullptr);
  FFilters[10] = new TvlxSimpleTextExport(nullptr);
  FFilters[11] = new TvlxMailExport(nullptr);
  FFilters[12] = new TvlxODSExport(nullptr);
  FFilters[13] = new TvlxODTExport(nullptr);
  FFilters[14] = new TvlxXMLExport(nullptr);
  FFilters[15] = new TvlxEMFExport(nullptr);
  FFilters[16] = new TvlxBIFFExport(nullptr);

  FCrypt = new TvlxCrypt(nullptr);
  FDBComponents = {new TvlxDBXComponents(nullptr), new TvlxIBXComponents(nullptr), new TvlxADOComponents(nullptr),
                   new TvlxBDEComponents(nullptr)};
  CreateEmbeddedForm();
  FNamedObjects = ObjectNames();
  RegisterHostFunctions();
}

THarbourVL::~THarbourVL()
{
  ReleaseHostWindow();
  if (FEmbeddedForm) {
    if (FReport->Preview() == FEmbeddedForm->Preview()) FReport->SetPreview(nullptr);
    delete FEmbeddedForm;
    FEmbeddedForm = nullptr;
  }
  FDataSets.clear();
  FNamedObjects.clear();
  delete FScript;
  delete FDesigner;
  FDesigner = nullptr;
  for (TvlxCustomExportFilter*& filter : FFilters) {
    delete filter;
    filter = nullptr;
  }
  delete FCrypt;
  for (TvlxDBComponents*& holder : FDBComponents) {
    delete holder;
    holder = nullptr;
  }
  delete FReport;
}

TvlxCustomExportFilter* THarbourVL::Filter(int Index) const
{
  if (Index < 0 || Index >= vlxInstanceFilterCount) return nullptr;
  return FFilters[size_t(Index)];
}

int THarbourVL::FilterSlot(const QString& Name)
{
  static const char* const names[vlxInstanceFilterCount] = {
      "PDFEXPORT", "HTMLEXPORT", "RTFEXPORT",  "CSVEXPORT", "XLSEXPORT",        "DOTMATRIXEXPORT",
      "BMPEXPORT", "JPEGEXPORT", "TIFFEXPORT", "GIFEXPORT", "SIMPLETEXTEXPORT", "MAILEXPORT",
      "ODSEXPORT", "ODTEXPORT",  "XMLEXPORT",  "EMFEXPORT", "BIFFEXPORT"};
  for (int i = 0; i < vlxInstanceFilterCount; ++i)
    if (Name == QLatin1String(names[i])) return i;
  return -1;
}

int THarbourVL::DoCallback(int Event, int Param)
{
  if (!FCallback) return 0;
  FEvents.push_back(Event);
  const TFinally pop([this] { FEvents.pop_back(); });
  return FCallback(FUserData, Event, Param);
}

int THarbourVL::DoCallback(int Event, int Param, const Variant& CargoBefore)
{
  if (!FCallback) return 0;
  SetCargo(CargoBefore);
  return DoCallback(Event, Param);
}

void THarbourVL::BeginCall(const TvlxCall& Call)
{
  // Inside a callback the report is running: its list is its own until
  // it ends, and a call made there belongs to the running one.
  if (FCallDepth++ > 0 || !FEvents.empty()) return;
  // What the report did since the last call (a preview of its own, a
  // preparation its show started) belongs to that call.
  FHostErrors.Collect(*FReport->Errors());
  QString key = QLatin1String(Call.Name);
  if (!Call.Target.isEmpty()) key += u'\n' + Call.Target;
  FHostErrors.Begin(Call.Scope, key);
}

void THarbourVL::EndCall()
{
  if (--FCallDepth > 0 || !FEvents.empty()) return;
  FHostErrors.Collect(*FReport->Errors());
  FHostErrors.End();
}

namespace {
// Events of a preview window or the designer: the report is showing, not
// preparing, exporting or printing, while the host handles them.
bool IsViewerEvent(int Event)
{
  return Event == 6 || Event == 9 || Event == 10 || (Event >= 17 && Event <= 24);
}
}  // namespace

bool THarbourVL::Refuses(TvlxReentry Reentry) const
{
  if (Reentry == TvlxReentry::Free) return false;
  const int inner = FEvents.empty() ? 0 : FEvents.back();
  // The designer asks the host to save or to open a template.
  if (inner == 23 || inner == 24) return false;
  if (Reentry == TvlxReentry::Restart) return FCallDepth > 0 || !FEvents.empty();
  if (FEvents.empty()) return FCallDepth > 0;
  return !IsViewerEvent(inner);
}

void THarbourVL::SetCargo(const Variant& Value)
{
  FCargo = Value;
  FReportedCargoSize = -1;
}

QByteArray THarbourVL::CargoText() const
{
  QByteArray text;
  try {
    if (!FCargo.IsArray()) text = TextToAnsi(FCargo.AsString());
  } catch (const std::exception&) {
    text.clear();
  }
  const qsizetype zero = text.indexOf('\0');
  if (zero >= 0) text.truncate(zero);
  return text;
}

void THarbourVL::AddError(const QString& Message)
{
  // A call made inside another call or inside a callback does not change
  // what the running report reports about itself.
  if (FCallDepth > 1 || (FCallDepth == 1 && !FEvents.empty()))
    FHostErrors.Add(Message);
  else if (FReport)
    FReport->Errors()->Add(Message);
}

QByteArray THarbourVL::ErrorsText() const
{
  QByteArray text;
  for (const QString& line : FHostErrors.Lines())
    text += TextToAnsi(line) + "\r\n";
  // What the running report collected so far.
  TStringList* errors = FReport->Errors();
  for (int i = 0; i < errors->Count(); ++i)
    text += TextToAnsi(errors->Strings(i)) + "\r\n";
  return text;
}

namespace {
QString NameOf(const TObject* Sender)
{
  const auto* component = dynamic_cast<const TComponent*>(Sender);
  return component ? component->Name() : QString();
}
}  // namespace

void THarbourVL::ReportAfterPrint(TvlxReportComponent* Sender)
{
  // Called for every object printed: nothing to build without a callback.
  if (FCallback) DoCallback(1, 5, Variant(NameOf(Sender)));
}

void THarbourVL::ReportAfterPrintReport(TObject*)
{
  DoCallback(2, 0);
}

void THarbourVL::ReportBeforeConnect(TObject* Sender, bool&)
{
  DoCallback(3, 5, Variant(NameOf(Sender)));
}

void THarbourVL::ReportBeforePrint(TvlxReportComponent* Sender)
{
  // Called for every object printed: nothing to build without a callback.
  if (FCallback) DoCallback(4, 5, Variant(NameOf(Sender)));
}

void THarbourVL::ReportBeginDoc(TObject*)
{
  DoCallback(5, 0);
}

void THarbourVL::ReportEndDoc(TObject*)
{
  DoCallback(7, 0);
}

void THarbourVL::ReportGetValue(const QString& VarName, Variant& Value)
{
  // The host supplies the value by leaving it in the cargo and answering non-zero.
  if (DoCallback(8, 5, Variant(VarName)) != 0) Value = FCargo;
}

void THarbourVL::ReportPreview(TObject*)
{
  // The report's own preview window hands its commands to the host and
  // takes the host's icon and bounds first.
  TvlxCustomPreviewForm* form = FReport->PreviewForm();
  if (form && form != FEmbeddedForm) {
    HookPreviewForm(form, false);
    // The host's icon, else the library's own.
    if (form->Widget())
      form->Widget()->setWindowIcon(
          QIcon(FIconFile.isEmpty() ? QStringLiteral(":/images/aaa.png") : FIconFile));
    if (FPreviewWidth > 0) {
      form->SetPosition(poDesigned);
      form->SetBounds(FPreviewLeft, FPreviewTop, FPreviewWidth, FPreviewHeight);
    }
  }
  DoCallback(10, 0);
}

void THarbourVL::ReportPrintPage(TvlxComponent*, int CopyNo)
{
  DoCallback(11, 1, Variant(CopyNo));
}

void THarbourVL::ReportPrintReport(TObject*)
{
  DoCallback(12, 0);
}

void THarbourVL::SendProgress(int Event, int ProgressType, int Progress)
{
  DoCallback(Event, 5, Variant(QStringLiteral("%1;%2").arg(ProgressType).arg(Progress)));
}

void THarbourVL::ReportProgress(TvlxReport*, TvlxProgressType ProgressType, int Progress)
{
  SendProgress(13, int(ProgressType), Progress);
}

void THarbourVL::ReportProgressStop(TvlxReport*, TvlxProgressType ProgressType, int Progress)
{
  SendProgress(14, int(ProgressType), Progress);
}

void THarbourVL::ReportProgressStart(TvlxReport*, TvlxProgressType ProgressType, int Progress)
{
  SendProgress(15, int(ProgressType), Progress);
}

void THarbourVL::ReportClosePreview(TObject*)
{
  DoCallback(17, 0);
}

void THarbourVL::SetDesignerEvents(bool Save, bool Load)
{
  FDesigner->OnSaveReport =
      Save ? TvlxCustomDesignerSettings::TvlxSaveReportEvent(this, &THarbourVL::DesignerSaveReport) : nullptr;
  FDesigner->OnLoadReport =
      Load ? TvlxCustomDesignerSettings::TvlxLoadReportEvent(this, &THarbourVL::DesignerLoadReport) : nullptr;
}

bool THarbourVL::DesignerSaveReport(TvlxReport*, bool SaveAs)
{
  return DoCallback(23, 4, Variant(SaveAs)) != 0;
}

bool THarbourVL::DesignerLoadReport(TvlxReport*)
{
  return DoCallback(24, 0) != 0;
}

TMiDatasets* THarbourVL::DataSetAt(int Index) const
{
  if (Index < 0 || Index >= int(FDataSets.size())) return nullptr;
  return FDataSets[size_t(Index)].get();
}

TMiDatasets* THarbourVL::FindDataSet(const QString& Name) const
{
  const QString wanted = AnsiUpperCase(Name);
  for (const auto& ds : FDataSets)
    if (ds->Name() == wanted) return ds.get();
  return nullptr;
}

int THarbourVL::AddDataSet(const QString& Name)
{
  const int index = int(FDataSets.size());
  FDataSets.push_back(std::make_unique<TMiDatasets>(this, Name, index));
  return index;
}

void THarbourVL::ClearDataSets()
{
  // Details first: a detail refers to its master's data source.
  while (!FDataSets.empty())
    FDataSets.pop_back();
}

void THarbourVL::PrepareDatasets()
{
  TvlxReportDataSets* list = FReport->DataSets();
  for (const auto& ds : FDataSets) {
    // A dataset declared without fields has no structure to create: the
    // report does without it.
    if (ds->StructurePending() && ds->ClientDataSet()->FieldDefs().Count() == 0) continue;
    ds->EnsureStructure();
    if (ds->ClientDataSet()->FieldCount() == 0) continue;
    bool listed = false;
    for (int i = 0; i < list->Count(); ++i)
      if (list->GetItem(i)->DataSetName() == ds->Name()) {
        listed = true;
        break;
      }
    // A blank name cannot be a user name; such a dataset stays unattached.
    if (listed || ds->Name().trimmed().isEmpty()) continue;
    ds->ReportDataSet()->SetUserName(ds->Name());
    list->Add(ds->ReportDataSet());
  }
  for (int i = 0; i < list->Count();)
    if (!list->GetItem(i)->DataSet())
      list->Delete(i);
    else
      ++i;
  for (const auto& ds : FDataSets)
    if (!ds->StructurePending()) ds->PostPending();
}

}  // namespace velmora
