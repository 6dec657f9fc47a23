#include "core/vlxReport.h"

#include "core/vlxDataSet.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxUtils.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"

namespace velmora {

TvlxReport::TvlxReport(TComponent* AOwner)
    : TvlxComponent(AOwner),
      FEngineOptions(new TvlxEngineOptions()),
      FPreviewOptions(new TvlxPreviewOptions()),
      FPrintOptions(new TvlxPrintOptions()),
      FReportOptions(new TvlxReportOptions(this)),
      FDataSets(new TvlxReportDataSets(this)),
      FEnabledDataSets(new TvlxReportDataSets(this)),
      FStyles(new TvlxStyles(this)),
      FErrors(std::make_unique<TStringList>())
{
  FErrors->SetSorted(true);
  FErrors->SetDuplicates(dupIgnore);
}

TvlxReport::~TvlxReport()
{
  // The tree goes first, while the error list and the rest still stand.
  Clear();
  FStyles->Free();
  FEnabledDataSets->Free();
  FDataSets->Free();
  FReportOptions->Free();
  FPrintOptions->Free();
  FPreviewOptions->Free();
  FEngineOptions->Free();
}

void TvlxReport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(EngineOptions);
  VELMORA_PROP(PreviewOptions);
  VELMORA_PROP(PrintOptions);
  VELMORA_PROP(ReportOptions);
}

bool TvlxReport::EnableThreadSafe() const
{
  return FEngineOptions->EnableThreadSafe();
}

void TvlxReport::SetEnableThreadSafe(bool Value)
{
  FEngineOptions->SetEnableThreadSafe(Value);
}

void TvlxReport::SetEngineOptions(TvlxEngineOptions* Value)
{
  FEngineOptions->Assign(Value);
}

void TvlxReport::SetPreviewOptions(TvlxPreviewOptions* Value)
{
  FPreviewOptions->Assign(Value);
}

void TvlxReport::SetPrintOptions(TvlxPrintOptions* Value)
{
  FPrintOptions->Assign(Value);
}

void TvlxReport::SetReportOptions(TvlxReportOptions* Value)
{
  FReportOptions->Assign(Value);
}

void TvlxReport::SetStyles(TvlxStyles* Value)
{
  if (!Value) {
    FStyles->Clear();
    return;
  }
  FStyles->Assign(Value);
  FStyles->SetName(Value->Name());
  FStyles->Apply();
}

void TvlxReport::ReportErrors()
{
  vlxHandleReportError(FEngineOptions->NewSilentMode(), vlxGlobalResources().Get(QStringLiteral("clErrors")) +
                                                            QStringLiteral("\r\n") + FErrors->Text());
}

void TvlxReport::Notification(TComponent* AComponent, TOperation Operation)
{
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (auto* ds = dynamic_cast<TvlxDataSet*>(AComponent)) {
    FDataSets->RemoveDataSet(ds);
    FEnabledDataSets->RemoveDataSet(ds);
  }
}

void TvlxReport::DefineProperties(TFiler* Filer)
{
  inherited::DefineProperties(Filer);
  const TvlxObjToXML objToXML = [](TPersistent* Item) {
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    return serializer.ObjToXML(Item);
  };
  // Items read while the report loads queue their references with the
  // serializer reading the report, which resolves them with the rest.
  const TvlxXMLToObj xmlToObj = [this](const QString& Text, TPersistent* Item) {
    if (FXMLSerializer) {
      FXMLSerializer->XMLToObj(Text, Item);
      return;
    }
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    serializer.SetOwner(this);
    serializer.XMLToObj(Text, Item);
    serializer.ResolveReferences();
  };
  Filer->DefineProperty(
      QStringLiteral("Datasets"),
      [this, xmlToObj](TReader& Reader) { vlxReadCollectionXML(*FDataSets, Reader, xmlToObj); },
      [this, objToXML](TWriter& Writer) { vlxWriteCollectionXML(*FDataSets, Writer, objToXML); },
      FDataSets->Count() > 0);
  Filer->DefineProperty(
      QStringLiteral("Style"),
      [this, xmlToObj](TReader& Reader) { vlxReadCollectionXML(*FStyles, Reader, xmlToObj); },
      [this, objToXML](TWriter& Writer) { vlxWriteCollectionXML(*FStyles, Writer, objToXML); },
      FStyles->Count() > 0);
}

TPersistent* TvlxReport::GetAncestor(const QString&)
{
  return nullptr;
}

void TvlxReport::DoNotifyEvent(TObject*, const QString&, bool) {}

void TvlxReport::DoParamEvent(const QString&, std::vector<Variant>&, bool) {}

void TvlxReport::SetProgressMessage(const QString&, bool) {}

void TvlxReport::SetTerminated(bool Value)
{
  FTerminated = Value;
}

void TvlxReport::SetTerminated(bool Value)
{
  FTerminated = Value;
}

std::recursive_mutex& vlxTemplateLock()
{
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace velmora
