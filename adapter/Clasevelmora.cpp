#include "adapter/Clasevelmora.h"

#include <array>

#include "adapter/vlxHostDataSets.h"
#include "core/vlxDBDataset.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "platform/base/CodePages.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCase.h"
#include "platform/data/DBClient.h"

namespace velmora {

namespace {
std::array<THarbourVL*, vlxInstanceSlots> InstanceTable{};
bool HostIsGUI = false;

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

THarbourVL* vlxInstanceInSlot(int Handle)
{
  if (Handle < 0 || Handle >= vlxInstanceSlots) return nullptr;
  return InstanceTable[size_t(Handle)];
}

bool vlxHostIsGUI()
{
  return HostIsGUI;
}

void vlxSetInstanceSlot(int Handle, THarbourVL* Instance, bool GUI)
{
  HostIsGUI = GUI;
  InstanceTable[size_t(Handle)] = Instance;
}

void vlxClearInstanceSlot(THarbourVL* Instance)
{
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
  FReport->SetOnBeforeConnect(TvlxReport::TConnectEvent(this, &THarbourVL::ReportBeforeConnect));
  FNamedObjects = ObjectNames();
}

THarbourVL::~THarbourVL()
{
  FDataSets.clear();
  delete FReport;
}

int THarbourVL::DoCallback(int Event, int Param)
{
  if (!FCallback) return 0;
  return FCallback(FUserData, Event, Param);
}

int THarbourVL::DoCallback(int Event, int Param, const Variant& CargoBefore)
{
  if (!FCallback) return 0;
  SetCargo(CargoBefore);
  return FCallback(FUserData, Event, Param);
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
  if (FReport) FReport->Errors()->Add(Message);
}

void THarbourVL::ReportBeforeConnect(TObject* Sender, bool&)
{
  const auto* component = dynamic_cast<TComponent*>(Sender);
  DoCallback(3, 5, Variant(component ? component->Name() : QString()));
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
    ds->PostPending();
}

}  // namespace velmora
