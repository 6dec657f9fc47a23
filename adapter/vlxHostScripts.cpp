// The instance's scripts: the host functions declared in the report's
// script (sent to the host as event 16, argument by argument), the private
// script of property access and evaluation by text, and the preview click
// events.
#include <QByteArray>

#include "adapter/Clasevelmora.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxView.h"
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
#include "export/vlxExportText.h"
#include "platform/base/Streams.h"
#include "platform/base/TextCase.h"
#include "platform/base/TypInfo.h"
#include "preview/vlxPreviewForm.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

namespace {

struct THostFunction {
  const char* Declaration;
  const char* Description;
};

const THostFunction HostFunctions[] = {
    {"function CallHBFunc(HBFunc: string; AParam: Variant = EmptyVar): Variant",
     "Call any [x]Harbour procedure or function"},
    {"function EvalMacro(Macro: string): Variant", "Execution of [x]Harbour macro expression in a string"},
    {"function LoadImageFromHbRes(Picture: TvlxPictureView; HbResName: string; IsBitmap: Boolean): Variant",
     "Load image to TvlxPictureView from exe-resource. If IsBitmap is true RT_BITMAP type uses else "
     "RT_RCDATA "
     "type uses."},
    {"function LoadImageFromHbVar(Picture: TvlxPictureView; HbVar: string): Variant",
     "Load image to TvlxPictureView from [x]Harbour variable."},
    {"function GetHbVar(HbVar: string): Variant", "Retrieves the value of a [x]Harbour variable."},
    {"function GetHbArrayVar(HbVar: string, i: Integer): Variant",
     "Retrieves the value of a [x]Harbour array variable."},
};

// The bytes of a byte array (or of any one-dimensional array of small
// integers); false for anything else.
bool BytesOf(const Variant& Value, QByteArray& Bytes)
{
  if (!Value.IsArray() || Value.DimCount() != 1) return false;
  const int low = Value.LowBound(1), high = Value.HighBound(1);
  Bytes.clear();
  Bytes.reserve(qMax(0, high - low + 1));
  for (int i = low; i <= high; ++i) {
    const Variant element = Value.GetElement({i});
    if (!element.IsOrdinal()) return false;
    const int byte = element.AsInteger();
    if (byte < 0 || byte > 255) return false;
    Bytes.append(char(byte));
  }
  return true;
}

// Makes the member names of an enumeration or a set type known to the
// script, so that a value may name them (PDFExport.ProtectionFlags :=
// [ePrint]); names the script or its parents know already stay as they are.
void EnsureMembers(TzsScript* Script, const TTypeInfo* Type)
{
  const bool set = Type->Kind() == tkSet;
  const TTypeInfo* members = set ? Type->CompType() : Type;
  if (!members || members->IsBoolean() || Script->Find(Type->Name())) return;
  Script->Add(Type->Name(), new TzsVariable(Type->Name(), fvtEnum, Type->Name()));
  const QStringList& names = members->EnumNames();
  for (int ordinal = 0; ordinal < names.size(); ++ordinal) {
    if (Script->Find(names[ordinal])) continue;
    auto* value = new TzsVariable(names[ordinal], fvtEnum, Type->Name());
    value->SetValue(Variant(qint32(set ? 1u << ordinal : quint32(ordinal))));
    value->SetIsReadOnly(true);
    Script->Add(names[ordinal], value);
  }
}

// The member names of the enumeration and set properties of a class.
void EnsurePropertyMembers(TzsScript* Script, TClass Class)
{
  for (const auto& prop : GetPropList(Class))
    if (prop->Kind() == tkSet || prop->Kind() == tkEnumeration) EnsureMembers(Script, prop->PropType());
}

// Makes the class known to the script with its ancestors, the classes of
// its class-typed published properties (whose members a path may go on
// to) and the member names of their enumeration and set properties, unless
// the script or its parents know the class already.
void EnsureClass(TzsScript* Script, TClass Class, int Depth = 0)
{
  if (!Class || Depth > 16 || Script->FindClass(Class->ClassName())) return;
  TClass parent = Class->ClassParent();
  EnsureClass(Script, parent, Depth + 1);
  Script->AddClass(Class, parent ? parent->ClassName() : QString());
  for (const auto& prop : GetPropList(Class))
    if (prop->Kind() == tkClass) EnsureClass(Script, prop->PropType()->ClassType(), Depth + 1);
  EnsurePropertyMembers(Script, Class);
}

void AddObjectOfClass(TzsScript* Script, const QString& Name, TObject* Object)
{
  if (!Object) return;
  EnsureClass(Script, Object->ClassType());
  // A class the script was given before (the export filters) names the
  // members of its sets too.
  EnsurePropertyMembers(Script, Object->ClassType());
  Script->AddObject(Name, Object);
}

}  // namespace

void THarbourVL::RegisterHostFunctions()
{
  // The default of CallHBFunc's second parameter: an Empty value (not
  // Null, which would make the parameter required), so that a call with the
  // name alone sends the host the name and an empty value. It stays through
  // every preparation, as the functions do.
  TzsScript* script = FReport->Script();
  script->SetAddedBy(nullptr);
  script->AddConst(QStringLiteral("EmptyVar"), QStringLiteral("Variant"), Variant());
  for (const THostFunction& f : HostFunctions)
    FReport->AddFunction(QString::fromLatin1(f.Declaration), QStringLiteral("[x]Xarbour"),
                         QString::fromLatin1(f.Description));
}

Variant THarbourVL::ReportUserFunction(const QString& MethodName, Variant& Params)
{
  QString name = AnsiUpperCase(MethodName);
  if (!FCallback) return Variant(0);

  // The arguments to send: the report's array, or in the array form of
  // CallHBFunc (a name and an array) the elements of that array.
  const bool hasArgs = Params.IsArray() && Params.DimCount() == 1;
  const int low = hasArgs ? Params.LowBound(1) : 0;
  const int count = hasArgs ? Params.HighBound(1) - low + 1 : 0;
  Variant args = Params;
  int argLow = low, argHigh = low + count - 1, first = low;
  bool arrayForm = false;
  if (count >= 2) {
    const Variant second = Params.GetElement({low + 1});
    if (second.IsArray() && second.DimCount() == 1) {
      name = VarToStr(Params.GetElement({low}));
      args = second;
      argLow = second.LowBound(1);
      argHigh = second.HighBound(1);
      first = argLow;
      arrayForm = true;
    }
    // The picture view itself is not the host's business.
    if (name.left(15) == QLatin1String("LOADIMAGEFROMHB")) first = argLow + 1;
  }

  DoCallback(16, 2, Variant(name));
  for (int i = first; i <= argHigh; ++i)
    DoCallback(16, 1, args.GetElement({i}));
  DoCallback(16, 0);
  const Variant result = FCargo;
  for (int i = first; i <= argHigh; ++i)
    if (DoCallback(16, 3) != 0) args.SetElement({i}, FCargo);
  if (arrayForm)
    Params.SetElement({low + 1}, args);
  else if (hasArgs)
    Params = args;

  if (first == argLow + 1 && count >= 2) {
    QByteArray bytes;
    TvlxPictureView* picture = nullptr;
    try {
      picture = dynamic_cast<TvlxPictureView*>(Params.GetElement({low}).AsObject());
    } catch (const Exception&) {
      picture = nullptr;
    }
    if (picture && BytesOf(result, bytes)) {
      TMemoryStream stream;
      stream.Write(bytes.constData(), bytes.size());
      try {
        picture->LoadPictureFromStream(stream, true);
      } catch (const Exception& e) {
        AddError(e.Message());
      }
    }
  }
  return result;
}

void THarbourVL::SendClick(int Event, TvlxReportComponent* Sender, int Button)
{
  // Only named views reach the host; the view stays unmodified.
  if (!Sender || Sender->Name().isEmpty()) return;
  DoCallback(Event, 0, Variant(QStringLiteral("%1;%2").arg(Sender->Name()).arg(Button)));
}

void THarbourVL::ReportClickObject(TvlxReportComponent* Sender, int Button, quint8, bool&)
{
  SendClick(6, Sender, Button);
}

void THarbourVL::ReportDblClickObject(TvlxReportComponent* Sender, int Button, quint8, bool&)
{
  SendClick(22, Sender, Button);
}

void THarbourVL::ReportMouseOverObject(TvlxReportComponent* Sender)
{
  if (Sender && !Sender->Name().isEmpty()) DoCallback(9, 0, Variant(Sender->Name()));
}

void THarbourVL::SetPreviewBounds(int Left, int Top, int Width, int Height)
{
  FPreviewLeft = Left;
  FPreviewTop = Top;
  FPreviewWidth = Width;
  FPreviewHeight = Height;
}

// ---------------------------------------------------------------- private script

Variant THarbourVL::CallDataSetsMethod(TObject*, TClass, const QString& MethodName, Variant& Params)
{
  if (MethodName != QLatin1String("FIELDVALUE") || !Params.IsArray()) return Variant::Null();
  const int low = Params.LowBound(1);
  const QString table = AnsiUpperCase(VarToStr(Params.GetElement({low})));
  const QString field = VarToStr(Params.GetElement({low + 1}));
  TvlxReportDataSets* list = FReport->DataSets();
  for (int i = 0; i < list->Count(); ++i) {
    TvlxDataSetItem* item = list->GetItem(i);
    if (item->DataSetName() != table || !item->DataSet()) continue;
    if (!item->DataSet()->HasField(field)) continue;
    return Variant(VarToStr(item->DataSet()->Value(field)));
  }
  return Variant(QStringLiteral("Error!"));
}

void THarbourVL::RegisterPrivateScript()
{
  FScript->Clear();
  // Base classes that only give the chain of members a place to continue.
  FScript->AddClass(TvlxCustomExportFilter::StaticClass(), QStringLiteral("TComponent"));
  FScript->AddClass(TvlxPDFExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxHTMLExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxRTFExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxBIFFExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxODFExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxODSExport::StaticClass(), QStringLiteral("TvlxODFExport"));
  FScript->AddClass(TvlxODTExport::StaticClass(), QStringLiteral("TvlxODFExport"));
  FScript->AddClass(TvlxXMLExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxXLSExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxCSVExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxSimpleTextExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxMailExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  FScript->AddClass(TvlxCustomImageExport::StaticClass(), QStringLiteral("TvlxCustomExportFilter"));
  for (TClass image : {TvlxBMPExport::StaticClass(), TvlxJPEGExport::StaticClass(), TvlxTIFFExport::StaticClass(),
                       TvlxGIFExport::StaticClass(), TvlxEMFExport::StaticClass()})
    FScript->AddClass(image, QStringLiteral("TvlxCustomImageExport"));
  if (TzsClassVariable* data =
          FScript->AddClass(TvlxReportDataSets::StaticClass(), QStringLiteral("TCollection")))
    data->AddMethod(QStringLiteral("function FIELDVALUE(t: string; f: string):string"),
                    TzsCallMethodEvent(this, &THarbourVL::CallDataSetsMethod));

  if (TzsClassVariable* form = FScript->AddClass(TvlxPreviewForm::StaticClass(), QStringLiteral("TForm")))
    for (const char* method : {"TOOLBAR", "STATUSBAR", "PREVIEWCLOSE", "OPEN", "SAVE", "PRINT", "EXPORT",
                               "FIND", "PAGE", "EDIT", "NAV", "ZOOM", "EMAIL", "PDF", "OUTLINE", "THUMB"})
      form->AddMethod(QStringLiteral("function %1(i: integer):integer").arg(QLatin1String(method)),
                      TzsCallMethodEvent(this, &THarbourVL::CallPreviewFormMethod));

  AddObjectOfClass(FScript, QStringLiteral("Report"), FReport);
  AddObjectOfClass(FScript, QStringLiteral("DESIGNER"), FDesigner);
  static const char* const filterNames[vlxInstanceFilterCount] = {
      "PDFExport", "HTMLExport", "RTFExport",  "CSVExport", "XLSExport",        "DotMatrixExport",
      "BMPExport", "JPEGExport", "TIFFExport", "GIFExport", "SimpleTextExport", "MailExport",
      "ODSExport", "ODTExport",  "XMLExport",  "EMFExport", "BIFFExport"};
  for (int i = 0; i < vlxInstanceFilterCount; ++i)
    AddObjectOfClass(FScript, QString::fromLatin1(filterNames[i]), FFilters[size_t(i)]);
  if (dynamic_cast<TvlxPreviewForm*>(FEmbeddedForm))
    FScript->AddObject(QStringLiteral("PREVIEWFORM"), FEmbeddedForm);
  AddObjectOfClass(FScript, QStringLiteral("FONT"), FReport->Font());
  AddObjectOfClass(FScript, QStringLiteral("DATA"), FReport->DataSets());
  AddObjectOfClass(FScript, QStringLiteral("ENGINE"), FReport->Engine());
  // The report's objects by their names (a property path to one of them
  // names it directly).
  for (TvlxComponent* c : FReport->AllObjects())
    if (!c->Name().isEmpty() && !FNamedObjects.contains(AnsiUpperCase(c->Name())))
      AddObjectOfClass(FScript, c->Name(), c);
}

}  // namespace velmora
