/*
 * Implements the root object of a report template, which owns the options, data set lists, styles,
 * variables and script, plus an engine and preview pages made by registered factories. A run goes
 * from ShowReport or PrepareReport through PrepareScript and the script's main block into the
 * engine, and ShowPreparedReport puts the pages into a preview. Expressions pass through Calc,
 * which tries ResolveValue before the expression cache; the script calls back through
 * CallScriptMethod. Loading a template that names a parent first loads that parent into the same
 * object, so the load methods nest and save the fields they share. Failures gather in FErrors,
 * which a load clears, so callers that still need earlier messages put them back themselves.
 */
#include "core/vlxReport.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/vlxContracts.h"
#include "core/vlxCustomCrypter.h"
#include "core/vlxDataSet.h"
#include "core/vlxDrawText.h"
#include "core/vlxInheritError.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxSubreport.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/data/SqlWait.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

namespace {

QString Text(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

// The fixed shift of the stored password of templates written without a
// crypter (a substitution, no protection).
constexpr int kPasswordShift = 10;

// Adds Shift to each UTF-16 unit and wraps at 65536, so a shift by -10 undoes a shift by 10: "ab"
// (97, 98) becomes "kl" (107, 108) and comes back. SaveToStream and LoadFromStream must use the
// same amount with opposite signs.
QString ShiftPassword(const QString& Value, int Shift)
{
  QString result = Value;
  for (QChar& c : result)
    c = QChar(char16_t(c.unicode() + Shift));
  return result;
}

// The result is detached from the list, so a caller can let the list be cleared or overwritten and
// still add the old lines again.
QStringList Lines(const TStrings& List)
{
  QStringList result;
  for (int i = 0; i < List.Count(); ++i)
    result << List.Strings(i);
  return result;
}

// The nearest class of Cls the script knows ("Variant" when it knows none):
// objects whose classes the script binding does not register yet are still
// reachable by name.
QString ScriptTypeOf(TzsScript& Script, TClass Cls)
{
  for (; Cls; Cls = Cls->ClassParent())
    if (Script.FindClass(Cls->ClassName())) return Cls->ClassName();
  return QStringLiteral("Variant");
}

// Obj must not be null, because its class is read here to choose the script type.
void AddScriptObject(TzsScript& Script, const QString& Name, TObject* Obj)
{
  Script.AddVariable(Name, ScriptTypeOf(Script, Obj->ClassType()), Variant(Obj));
}

// How deep parent templates may chain.
constexpr int kMaxParentChain = 32;

// Returns null when no crypter class is registered; loading and saving then work on the caller's
// stream directly, with the shifted password. CreateStream has to run before the crypter is handed
// out, since SaveToStream writes to its Stream() straight away. The caller owns the result.
TvlxCustomCrypter* NewCrypter()
{
  TClass cls = vlxCrypterClass();
  if (!cls) return nullptr;
  auto* crypter = dynamic_cast<TvlxCustomCrypter*>(cls->Create(nullptr));
  if (crypter) crypter->CreateStream();
  return crypter;
}

}  // namespace

// A marker value to compare with, not an object to use. Calc recognises it, passes null to the
// expression cache in its place and throws a failure without adding it to FErrors.
TzsScript* vlxScriptCallMarker()
{
  return reinterpret_cast<TzsScript*>(quintptr(1));
}

// ---------------------------------------------------------------- life

TvlxReport::TvlxReport(TComponent* AOwner)
    : TvlxComponent(AOwner),
      FEngineOptions(new TvlxEngineOptions()),
      FPreviewOptions(new TvlxPreviewOptions()),
      FPrintOptions(new TvlxPrintOptions()),
      FReportOptions(new TvlxReportOptions(this)),
      FDataSets(new TvlxReportDataSets(this)),
      FEnabledDataSets(new TvlxReportDataSets(this)),
      FStyles(new TvlxStyles(this)),
      FVariables(new TvlxVariables()),
      FErrors(std::make_unique<TStringList>()),
      FScript(new TzsScript(nullptr)),
      FScriptText(std::make_unique<TStringList>()),
      FFakeScriptText(std::make_unique<TStringList>()),
      FSysVariables(std::make_unique<TStringList>()),
      FDrillState(std::make_unique<TStringList>()),
      FDrawText(std::make_unique<TvlxDrawText>()),
      FIniFile(QStringLiteral("\\Software\\Kavrin")),
      FScriptLanguage(QStringLiteral("PascalScript"))
{
  MarkAsReport();
  // Ignoring duplicates works only on a sorted list. An error raised again for each record is
  // therefore listed once, and messages stand in sort order, not in the order they happened.
  FErrors->SetSorted(true);
  FErrors->SetDuplicates(dupIgnore);
  FScript->SetExtendedCharset(true);
  FScript->AddRTTI();
  FScript->SetOnPulse(TzsPulseEvent(this, &TvlxReport::ScriptPulse));
  // The cache is given the bare script pointer, so it must be destroyed before FScript; the
  // destructor keeps to that order.
  FExpressionCache = std::make_unique<TvlxExpressionCache>(FScript.get());
  // Used as a one-shot: ShowReport enables the timer and DoTimer disables it, so preparation
  // starts about 50 ms later, from the event loop.
  FTimer = new TTimer(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(50);
  FTimer->SetOnTimer(TNotifyEvent(this, &TvlxReport::DoTimer));
  // Without a registered factory these pointers stay null, which is why the methods below test
  // them before use. The two objects refer to each other, so they are linked once both exist.
  if (vlxEngineFactory()) FEngine = vlxEngineFactory()(this);
  if (vlxPreviewPagesFactory()) FPreviewPages = vlxPreviewPagesFactory()(this);
  if (FEngine) FEngine->PreviewPages = FPreviewPages;
  if (FPreviewPages) FPreviewPages->Engine = FEngine;
  // Clear also builds the initial state: it adds the empty script body and the system variable
  // names that ResolveValue relies on.
  Clear();
}

TvlxReport::~TvlxReport()
{
  // A designer still open (in a panel, or a window of its own) goes before
  // the objects it shows.
  if (FDesigner) FDesigner->Free();
  // Marked as being destroyed first, as Free() does: a report destroyed
  // directly would otherwise pass each leaving object's notification on to
  // all of its objects, which costs the square of their number.
  Destroying();
  // The tree goes first, while the lists and the rest still stand.
  DestroyChildren();
  if (FPreviewForm) {
    FPreviewForm->Free();
    FPreviewForm = nullptr;
  }
  // Cuts a preview that belongs to the host loose from this report and its pages before both are
  // gone.
  SetPreview(nullptr);
  FreeProgress();
  FParentReportObject.reset();
  FTimer->Free();
  if (FPreviewPages) FPreviewPages->Free();
  if (FEngine) FEngine->Free();
  // The cache goes before the script whose pointer it was given.
  FExpressionCache.reset();
  FScript.reset();
  FVariables->Free();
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
  VELMORA_PROP(Version);
  VELMORA_PROP(ParentReport);
  VELMORA_PROP(DataSet);
  VELMORA_PROP(DataSetName);
  VELMORA_PROP(DotMatrixReport).Default(false);
  VELMORA_PROP(EngineOptions);
  VELMORA_PROP(IniFile);
  VELMORA_PROP(OldStyleProgress).Default(false);
  VELMORA_PROP(PreviewOptions);
  VELMORA_PROP(PrintOptions);
  VELMORA_PROP(ReportOptions);
  VELMORA_PROP(ScriptLanguage);
  VELMORA_PROP(ScriptText);
  VELMORA_PROP(ShowProgress).Default(true);
  VELMORA_PROP(StoreInDFM).Default(true);
  VELMORA_PROP(OnRunDialogs).Type(TypeInfo_TvlxNotifyEvent());
  VELMORA_PROP(OnStartReport).Type(TypeInfo_TvlxNotifyEvent());
  VELMORA_PROP(OnStopReport).Type(TypeInfo_TvlxNotifyEvent());
  VELMORA_PROP(OnReportPrint).Type(TypeInfo_TvlxNotifyEvent());
}

// Resets the template's content but does not touch FFileName, FIniFile, FErrors or the progress
// settings here; LoadFromFile clears the file name itself.
void TvlxReport::Clear()
{
  inherited::Clear();
  FDataSets->Clear();
  FVariables->Clear();
  FEngineOptions->Clear();
  FPreviewOptions->Clear();
  FPrintOptions->Clear();
  FReportOptions->Clear();
  FStyles->Clear();
  FDataSet = nullptr;
  FDataSetName.clear();
  FDotMatrixReport = false;
  // The empty name takes the short path in SetParentReport: the parent copy is freed and the
  // ancestor flags are dropped, and no template is loaded.
  SetParentReport(QString());
  FScriptLanguage = QStringLiteral("PascalScript");
  FScriptText->Clear();
  FScriptText->Add(QStringLiteral("begin"));
  FScriptText->Add(QString());
  FScriptText->Add(QStringLiteral("end."));
  FSysVariables->Clear();
  // The positions matter: ResolveValue switches on the index in this list, so "Date" is case 0,
  // "Page#" is case 3 and "CopyName#" is case 8. Inserting or reordering a name means renumbering
  // those cases, and sorting the list would break them.
  for (const char* name :
       {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#", "CopyName#"})
    FSysVariables->Add(QString::fromLatin1(name));
  FOnRunDialogs.clear();
  FOnStartReport.clear();
  FOnStopReport.clear();
}

QString TvlxReport::GetDescription() const
{
  return Text("obReport");
}

// Clears the report's plain pointers to an object that is being destroyed. This works for objects
// that were asked to notify the report, so code that stores such a pointer must also call
// FreeNotification.
void TvlxReport::Notification(TComponent* AComponent, TOperation Operation)
{
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (auto* ds = dynamic_cast<TvlxDataSet*>(AComponent)) {
    FDataSets->RemoveDataSet(ds);
    FEnabledDataSets->RemoveDataSet(ds);
    if (FDataSet == ds) FDataSet = nullptr;
    if (FDesigner) FDesigner->UpdateDataTree();
  }
  if (AComponent == FPreview) FPreview = nullptr;
  if (AComponent == FPreviewForm) FPreviewForm = nullptr;
  if (AComponent == FProgress) FProgress = nullptr;
}

// ---------------------------------------------------------------- properties

bool TvlxReport::EnableThreadSafe() const
{
  return FEngineOptions->EnableThreadSafe();
}

void TvlxReport::SetEnableThreadSafe(bool Value)
{
  FEngineOptions->SetEnableThreadSafe(Value);
}

// Copies the settings from Value. The report keeps its own options object, and Value stays with
// the caller; the next three setters work the same way.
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

// Null empties the styles here, whereas SetScriptText ignores a null.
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

// True while the component is being written with StoreInDFM off. ScriptText then hands out the
// substitute list, and DefineProperties leaves out the collections.
bool TvlxReport::StreamingWithoutStore() const
{
  return ComponentState().Contains(csWriting) && !FStoreInDFM;
}

TStringList* TvlxReport::ScriptText() const
{
  // A host form that streams the report with StoreInDFM off stores no script.
  return StreamingWithoutStore() ? FFakeScriptText.get() : FScriptText.get();
}

void TvlxReport::SetScriptText(TStringList* Value)
{
  if (Value) FScriptText->Assign(Value);
}

// The name is stored beside the pointer, so DataSetName still has an answer after the data set is
// destroyed and Notification has cleared FDataSet.
void TvlxReport::SetDataSet(TvlxDataSet* Value)
{
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : QString();
  if (Value) Value->FreeNotification(this);
}

// A live data set's current name wins over the stored one, so a renamed data set is reported under
// its new name.
QString TvlxReport::DataSetName() const
{
  return FDataSet ? FDataSet->UserName() : FDataSetName;
}

// The name is kept even when no data set is found for it, so the reference is not lost.
void TvlxReport::SetDataSetName(const QString& Value)
{
  FDataSetName = Value;
  FDataSet = FindDataSet(FDataSet, Value);
  if (FDataSet) FDataSet->FreeNotification(this);
}

// Setting true also asks the script to stop; setting false merely clears the flag.
void TvlxReport::SetTerminated(bool Value)
{
  FTerminated = Value;
  if (Value) FScript->Terminate();
}

// Called from script pulses and from the database wait in PrepareReport. It does nothing in
// thread-safe mode, because it calls the host's event and pumps window messages. The host gets the
// current page count as its progress.
void TvlxReport::KeepAnswering()
{
  if (FEngineOptions->EnableThreadSafe() || Terminated()) return;
  if (OnProgress) OnProgress(this, ptRunning, FPreviewPages ? FPreviewPages->Count() : 0);
  // Turns a cancel in the progress box into the report's own flag, which both callers test right
  // after this call.
  if (FProgress && FProgress->Terminated()) SetTerminated(true);
  // Only while preparing, as the engine itself does between rows.
  if (FEngine && FEngine->Running && Application()) Application()->ProcessMessages();
}

// Called by the script while it runs, which gives a long script a point where it can be cancelled.
// The message appears once however many pulses find the flag set, since FErrors drops duplicates.
void TvlxReport::ScriptPulse(TzsScript*)
{
  if (FEngineOptions->EnableThreadSafe()) return;
  KeepAnswering();
  if (Terminated()) {
    FScript->Terminate();
    FErrors->Add(QStringLiteral("The script was terminated"));
  }
}

// A null Value detaches the present preview and clears its links to the report and the pages. For
// a new preview, Init comes last because both links must be in place by then.
void TvlxReport::SetPreview(TvlxCustomPreview* Value)
{
  // The report's own window stays known when its control is detached: it
  // is freed with the report, and closing it clears the link.
  if (FPreview && !Value) {
    FPreview->Report = nullptr;
    FPreview->PreviewPages = nullptr;
  }
  FPreview = Value;
  if (FPreview) {
    FPreview->Report = this;
    FPreview->PreviewPages = FPreviewPages;
    FPreview->FreeNotification(this);
    FPreview->Init();
  }
}

bool TvlxReport::CaseSensitiveExpressions() const
{
  return FExpressionCache->CaseSensitive();
}

void TvlxReport::SetCaseSensitiveExpressions(bool Value)
{
  FExpressionCache->SetCaseSensitive(Value);
}

Variant TvlxReport::LocalValue() const
{
  return FLocalValue ? FLocalValue->Value() : Variant::Null();
}

// Passes the value to an installed evaluator and to the script variable "Value". FLocalValue is
// null until PrepareScript has looked it up, and then the script part is skipped.
void TvlxReport::SetLocalValue(const Variant& Value)
{
  if (FEvaluator) FEvaluator->SetLocalValue(Value);
  if (FLocalValue) FLocalValue->SetValue(Value);
}

// Null and Empty both mean that no object is set, so they are sorted out before the variant is
// read as an object.
TObject* TvlxReport::SelfValue() const
{
  if (!FSelfValue) return nullptr;
  const Variant v = FSelfValue->Value();
  if (v.IsNull() || v.IsEmpty()) return nullptr;
  return v.AsObject();
}

void TvlxReport::SetSelfValue(TObject* Value)
{
  if (FEvaluator) FEvaluator->SetSelfValue(Value);
  if (FSelfValue) FSelfValue->SetValue(Variant(Value));
}

// ---------------------------------------------------------------- data access

TvlxDataSet* TvlxReport::GetDataset(const QString& Alias) const
{
  // A listed item can exist without a live data set, so a null result means either an unknown
  // alias or an item that is not resolved.
  TvlxDataSetItem* item = FDataSets->Find(Alias);
  return item ? item->DataSet() : nullptr;
}

// A data set missing from the list yields a message text for display, so the result cannot be
// taken as a lookup key without a check.
QString TvlxReport::GetAlias(TvlxDataSet* DataSet) const
{
  if (!DataSet) return QString();
  if (FDataSets->Find(DataSet)) return DataSet->UserName();
  return Text("clDSNotIncl");
}

// Field can be filled while Dataset stays null, namely when the reference is well formed but its
// alias is unknown. Callers therefore test both.
void TvlxReport::GetDatasetAndField(const QString& ComplexName, TvlxDataSet*& Dataset, QString& Field) const
{
  Dataset = nullptr;
  QString alias;
  if (SplitFieldReference(ComplexName, alias, Field)) Dataset = GetDataset(alias);
}

// Splits at the first dot followed by a quote. For Orders."Total" the dot is at 6, so Alias is the
// first 6 characters, Field starts at 8 as Total" and loses its last character. That character is
// not looked at, so the reference must end with the closing quote.
bool TvlxReport::SplitFieldReference(const QString& ComplexName, QString& Alias, QString& Field)
{
  Alias.clear();
  Field.clear();
  const qsizetype p = ComplexName.indexOf(QStringLiteral(".\""));
  if (p < 0) return false;
  Alias = ComplexName.left(p);
  Field = ComplexName.mid(p + 2);
  Field.chop(1);
  return true;
}

// Dataset must not be null. With ConvertNulls on, a null becomes 0, an empty string or false
// according to the field type; a field of another type keeps its null.
Variant TvlxReport::FieldValue(TvlxDataSet* Dataset, const QString& Field) const
{
  Variant value = Dataset->Value(Field);
  // An empty date stays empty: as 0 it would print as 0 or 30.12.1899.
  if (FEngineOptions->ConvertNulls() && value.IsNull() && !Dataset->IsDateTimeField(Field)) {
    switch (Dataset->FieldType(Field)) {
      case fftNumeric:
        return Variant(0);
      case fftString:
        return Variant(QString());
      case fftBoolean:
        return Variant(false);
    }
  }
  return value;
}

// Items without a live data set are skipped, and OnlyDB also leaves out TvlxUserDataSet objects.
// The list's object pointers are borrowed from the report.
void TvlxReport::GetDataSetList(TStrings& List, bool OnlyDB) const
{
  List.Clear();
  for (int i = 0; i < FDataSets->Count(); ++i) {
    TvlxDataSet* ds = FDataSets->GetItem(i)->DataSet();
    if (!ds) continue;
    if (OnlyDB && dynamic_cast<TvlxUserDataSet*>(ds)) continue;
    List.AddObject(ds->UserName(), ds);
  }
}

void TvlxReport::GetActiveDataSetList(TStrings& List) const
{
  if (FEngineOptions->UseGlobalDataSetList()) {
    vlxListGlobalDataSets(List, Owner());
    return;
  }
  List.Clear();
  for (int i = 0; i < FEnabledDataSets->Count(); ++i)
    if (TvlxDataSet* ds = FEnabledDataSets->GetItem(i)->DataSet()) List.AddObject(ds->UserName(), ds);
}

// The caller owns the returned object. The prefix test is case-sensitive: a value that starts with
// \Software\, as the constructor's default does, opens the registry, and anything else is taken as
// a file name.
TCustomIniFile* TvlxReport::GetIniFile() const
{
  if (FIniFile.startsWith(QStringLiteral("\\Software\\"))) return new TRegistryIniFile(FIniFile);
  return new TIniFile(FIniFile);
}

// The result ends with a path delimiter, so LoadParentTemplate can append a file name directly.
QString TvlxReport::GetApplicationFolder() const
{
  if (ComponentState().Contains(csDesigning)) return IncludeTrailingPathDelimiter(QDir::currentPath());
  return IncludeTrailingPathDelimiter(ExecutableFolder());
}

// A printer name that is not known leaves the present selection as it is.
void TvlxReport::SelectPrinter()
{
  TvlxPrinters& printers = vlxGlobalPrinters();
  const int index = printers.IndexOf(FPrintOptions->Printer());
  if (index >= 0) printers.SetPrinterIndex(index);
}

// Looks in the copy of the parent template that SetParentReport keeps. The report's own name
// stands for that copy itself, other names for objects inside it; without a parent the result is
// null.
TPersistent* TvlxReport::GetAncestor(const QString& Name)
{
  if (!FParentReportObject) return nullptr;
  if (Name.compare(this->Name(), Qt::CaseInsensitive) == 0) return FParentReportObject.get();
  return FParentReportObject->FindObject(Name);
}

void TvlxReport::ReportErrors()
{
  vlxHandleReportError(FEngineOptions->NewSilentMode(),
                       Text("clErrors") + QStringLiteral("\r\n") + FErrors->Text());
}

// ---------------------------------------------------------------- names and expressions

bool TvlxReport::ResolveValue(const QString& Name, Variant& Value)
{
  // The sources are asked in a fixed order and the first that knows the name wins: data field,
  // system variable, host events, report variables, global variables, script variables. A report
  // variable named "Page" is thus hidden by the system variable. True can come with a Null value,
  // so callers must test the result, not the value.
  Value = Variant::Null();
  TvlxDataSet* ds = nullptr;
  QString field;
  GetDatasetAndField(Name, ds, field);
  if (ds && !field.isEmpty()) {
    Value = FieldValue(ds, field);
    return true;
  }

  const int sys = FSysVariables->IndexOf(Name);
  if (sys >= 0) {
    // The cases are positions in the list that Clear fills. Without an engine or pages the name
    // still counts as resolved and Value stays Null.
    switch (sys) {
      case 0:
        if (FEngine) Value = Variant::FromDate(FEngine->StartDate);
        break;
      case 1:
        if (FEngine) Value = Variant::FromDate(FEngine->StartTime);
        break;
      case 2:
        if (FPreviewPages) Value = FPreviewPages->GetLogicalPageNo();
        break;
      case 3:
        // CurPage counts from zero, so 0 is reported as 1.
        if (FPreviewPages) Value = FPreviewPages->CurPage + 1;
        break;
      case 4:
        if (FPreviewPages) Value = FPreviewPages->GetLogicalTotalPages();
        break;
      case 5:
        if (FEngine) Value = FEngine->TotalPages;
        break;
      case 6:
        if (FEngine) Value = FEngine->CurLine;
        break;
      case 7:
        if (FEngine) Value = FEngine->CurLineThrough;
        break;
      case 8: {
        const int i = vlxGlobalVariables().IndexOf(QStringLiteral("CopyName0"));
        if (i >= 0) Value = vlxGlobalVariables().Items(i)->Value();
        break;
      }
    }
    return true;
  }

  if (OnGetValue || OnNewGetValue) {
    // Empty, as opposed to Null, means that nobody has answered. A handler that sets Null has
    // answered and ends the search. With both handlers set, the second sees what the first left in
    // v and has the last word.
    Variant v = Variant();
    if (OnGetValue) OnGetValue(Name, v);
    if (OnNewGetValue) OnNewGetValue(this, Name, v);
    if (!v.IsEmpty()) {
      Value = v;
      return true;
    }
  }

  const int index = FVariables->IndexOf(Name);
  if (index >= 0) return ResolveVariable(index, Value);

  const int global = vlxGlobalVariables().IndexOf(Name);
  if (global >= 0) {
    Value = vlxGlobalVariables().Items(global)->Value();
    return true;
  }

  // Procedures and method helpers are no values. For them the result is false, and Calc goes on to
  // evaluate the text as an expression.
  if (TzsCustomVariable* v = FScript->FindLocal(Name)) {
    if (!dynamic_cast<TzsProcVariable*>(v) && !dynamic_cast<TzsMethodHelper*>(v)) {
      Value = v->Value();
      return true;
    }
  }
  return false;
}

// A stored number, date or other non-string is returned as it is. A stored string is an expression
// and is calculated on each read, unless it contains a line break, in which case it is returned as
// plain text.
bool TvlxReport::ResolveVariable(int Index, Variant& Value)
{
  const Variant stored = FVariables->Items(Index)->Value();
  if (!stored.IsString()) {
    Value = stored;
    return true;
  }
  const QString text = stored.AsString();
  if (text.contains(QStringLiteral("\r\n"))) {
    Value = text;
    return true;
  }
  // A variable that reaches itself again through its expression would
  // recurse without end.
  if (std::find(FResolving.begin(), FResolving.end(), Index) != FResolving.end()) {
    QString msg = QStringLiteral("Variable '%1' refers to itself").arg(FVariables->Items(Index)->Name());
    if (!FCurObject.isEmpty()) msg = FCurObject + QStringLiteral(": ") + msg;
    FErrors->Add(msg);
    throw Exception(msg);
  }
  // FResolving is the stack of variables being worked out. With variable 0 defined as B and
  // variable 1 as A, reading A pushes 0, B pushes 1, and the second visit to 0 is caught by the
  // search above. The pop also runs when Calc throws, so a failed variable can be read again
  // later.
  FResolving.push_back(Index);
  TFinally pop([this] { FResolving.pop_back(); });
  Value = Calc(text, nullptr);
  return true;
}

// Works out an expression by the cheapest route that applies. A failure that is not tolerated
// leaves as an exception, listed in FErrors as well unless the call carries the script marker.
Variant TvlxReport::Calc(const QString& Expr, TzsScript* AScript)
{
  // An installed evaluator replaces everything below, including the name lookup and the error
  // listing.
  if (FEvaluator) return FEvaluator->Calc(Expr);
  Variant value;
  // A bare name, such as a variable, is answered here without compiling anything.
  if (ResolveValue(Expr, value)) return value;
  // <Alias."Field"> alone (an aggregate's usual expression, evaluated for
  // every record): the field's value, which is what the script's Get gives
  // for it, read without running the script.
  if (Expr.size() > 2 && Expr.front() == u'<' && Expr.back() == u'>') {
    const QString inner = Expr.mid(1, Expr.size() - 2);
    // Keeps longer expressions out of the short cut: <A."x"> + <B."y"> also starts and ends with
    // brackets, but its inner part still contains some, so it goes to the cache. Text with a
    // single quote is passed on as well.
    if (!inner.contains(u'<') && !inner.contains(u'>') && !inner.contains(u'\'')) {
      TvlxDataSet* dataSet = nullptr;
      QString field;
      GetDatasetAndField(inner, dataSet, field);
      if (dataSet && !field.isEmpty()) return FieldValue(dataSet, field);
    }
  }
  const bool scriptCall = AScript == vlxScriptCallMarker();
  QString error;
  value = FExpressionCache->Calc(Expr, error, scriptCall ? nullptr : AScript);
  if (error.isEmpty()) return value;
  // With the option on, a division by zero counts as no error, and the value the cache returned is
  // used.
  if (FExpressionCache->LastErrorWasZeroDivide() && FEngineOptions->IgnoreDevByZero()) return value;
  if (scriptCall) throw Exception(Text("clErrorInExp") + error);
  // An error of a nested Calc already carries the prefix.
  const QString prefix = FCurObject + QStringLiteral(": ");
  if (!FCurObject.isEmpty() && !error.startsWith(prefix)) error = prefix + error;
  FErrors->Add(error);
  throw Exception(error);
}

// Rebuilds what the script can see and compiles it. False means a compile error, which is added to
// FErrors with its position.
bool TvlxReport::PrepareScript()
{
  // Expressions cached by an earlier run are dropped before the script's items are removed and the
  // language may change.
  FExpressionCache->Clear();
  FExpressionCache->SetScriptLanguage(FScriptLanguage);
  if (FEngine) FEngine->NotifyList()->Clear();
  // Items are tagged with who added them. Those of the previous run are removed by that tag, and
  // the tag is set again for the ones added below. AddFunction registers under a null tag, so its
  // functions survive this call; that is also why the tag is reset on exit.
  FScript->ClearItems(this);
  FScript->SetAddedBy(this);
  FScript->SetMainProg(true);
  TFinally restore([this] { FScript->SetAddedBy(nullptr); });

  // Runs over a copy of the list, so that a BeforeStartReport which changes the object list does
  // not upset the loop.
  for (TvlxComponent* c : std::vector<TvlxComponent*>(AllObjects())) {
    c->SetIsDesigning(false);
    c->BeforeStartReport();
    AddScriptObject(*FScript, c->Name(), c);
  }
  AddScriptObject(*FScript, QStringLiteral("Report"), this);
  if (FEngine) AddScriptObject(*FScript, QStringLiteral("Engine"), FEngine);
  if (FPreviewPages && FPreviewPages->Outline())
    AddScriptObject(*FScript, QStringLiteral("Outline"), FPreviewPages->Outline());
  FScript->AddVariable(QStringLiteral("Value"), QStringLiteral("Variant"), Variant::Null());
  FScript->AddVariable(
      QStringLiteral("Self"),
      FScript->FindClass(QStringLiteral("TvlxView")) ? QStringLiteral("TvlxView") : QStringLiteral("Variant"),
      Variant::Null());
  // The functions below share one handler, which tells them apart by name. The arguments of a
  // macrofunction arrive as expression text, not as values, and CallScriptMethod calculates them
  // when it needs them.
  const TzsCallMethodEvent call(this, &TvlxReport::CallScriptMethod);
  FScript->AddMethod(QStringLiteral("function Get(Name: String): Variant"), call);
  FScript->AddMethod(QStringLiteral("procedure Set(Name: String; Value: Variant)"), call);
  FScript->AddMethod(
      QStringLiteral("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"), call);
  for (const char* f : {"SUM", "AVG", "MIN", "MAX"})
    FScript->AddMethod(
        QStringLiteral("macrofunction %1(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): "
                       "Variant")
            .arg(QLatin1String(f)),
        call);
  FScript->AddMethod(QStringLiteral("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant"),
                     call);
  // Kept so that SetLocalValue and SetSelfValue can change the two variables without a lookup by
  // name.
  FLocalValue = FScript->FindLocal(QStringLiteral("Value"));
  FSelfValue = FScript->FindLocal(QStringLiteral("Self"));

  FScript->SetLines(Lines(*FScriptText));
  FScript->SetSyntaxType(FScriptLanguage);
  const bool compiled = FScript->Compile();
  if (!compiled) FErrors->Add(Format(Text("clScrError"), {FScript->ErrorPos(), FScript->ErrorMsg()}));
  return compiled;
}

// Carries out the calls registered in PrepareScript. MethodName is compared in upper case, and a
// name that matches none gives Null.
Variant TvlxReport::CallScriptMethod(TObject*, TClass, const QString& MethodName, Variant& Params)
{
  auto arg = [&Params](int i) { return Params.GetElement({i}); };
  TzsScript* running = FScript->ProgRunning() ? FScript->ProgRunning() : nullptr;
  Variant result = Variant::Null();
  if (MethodName == QLatin1String("GET")) {
    const QString name = VarToStr(arg(0));
    if (ResolveValue(name, result)) return result;
    // Get also accepts an aggregate call as its name: for SUM(<Orders."Total">) the part before
    // the bracket is SUM, and the whole text goes to Calc.
    const int paren = int(name.indexOf(QLatin1Char('(')));
    if (paren >= 0) {
      const QString fn = name.left(paren).trimmed().toUpper();
      if (fn == QLatin1String("SUM") || fn == QLatin1String("MIN") || fn == QLatin1String("MAX") ||
          fn == QLatin1String("AVG") || fn == QLatin1String("COUNT"))
        return Calc(name, nullptr);
    }
    // The unknown name is listed and not thrown, so the script goes on with Null. The entry still
    // makes PrepareReport return false at the end.
    FErrors->Add(Text("clUnknownVar") + QLatin1Char(' ') + name);
    return result;
  }
  if (MethodName == QLatin1String("SET")) {
    FVariables->SetVariables(VarToStr(arg(0)), arg(1));
    return result;
  }
  if (MethodName == QLatin1String("IIF")) {
    // Failures are listed by Calc (as every expression failure is) and the
    // result stays what it was.
    try {
      const Variant cond = Calc(VarToStr(arg(0)), running);
      // A Null or Empty condition counts as false. One branch alone is calculated, parameter 1 or
      // parameter 2, so IIF(x = 0, 0, 10 / x) with x at 0 does not perform the division.
      const bool yes = !cond.IsNull() && !cond.IsEmpty() && cond.AsBoolean();
      result = Calc(VarToStr(arg(yes ? 1 : 2)), running);
    } catch (const Exception&) {
    }
    return result;
  }
  const bool count = MethodName == QLatin1String("COUNT");
  if (count || MethodName == QLatin1String("SUM") || MethodName == QLatin1String("AVG") ||
      MethodName == QLatin1String("MIN") || MethodName == QLatin1String("MAX")) {
    // COUNT has no expression argument, so its band and flags are parameters 0 and 1; for the
    // others they are 1 and 2. A blank text counts as 0, which means no band and no flags.
    const int first = count ? 0 : 1;
    auto part = [&](int i) {
      const QString text = VarToStr(arg(i)).trimmed();
      return text.isEmpty() ? Variant(0) : Calc(text, running);
    };
    const Variant band = part(first);
    const Variant flags = part(first + 1);
    TvlxComponent* bandObj = nullptr;
    // The band may come as a name, as an object or as 0 for none. A name that is not found leaves
    // bandObj null.
    if (band.IsString())
      bandObj = FindObject(band.AsString());
    else if (!band.IsNull() && band.AsInt64() != 0) {
      // Scripts hold objects as handles; a number that is no live object
      // names no band.
      try {
        bandObj = dynamic_cast<TvlxComponent*>(band.AsObject());
      } catch (const EInvalidPointer&) {
      }
    }
    if (!FEngine) return result;
    return FEngine->GetAggregateValue(MethodName, count ? QString() : VarToStr(arg(0)), bandObj,
                                      flags.IsNull() ? 0 : flags.AsInteger());
  }
  return result;
}

// The function is added under a null tag, so PrepareScript does not remove it with the report's
// own items and one registration serves later runs. Calls go to OnUserFunction, and give Null when
// the host has not set it.
void TvlxReport::AddFunction(const QString& FuncName, const QString& Category, const QString& Description)
{
  FScript->SetAddedBy(nullptr);
  FScript->AddMethod(FuncName, TzsCallMethodEvent(this, &TvlxReport::CallUserFunction), Category,
                     Description);
}

Variant TvlxReport::CallUserFunction(TObject*, TClass, const QString& MethodName, Variant& Params)
{
  if (OnUserFunction) return OnUserFunction(MethodName, Params);
  return Variant::Null();
}

// EventName is the name of a script function. Unless RunAlways is set, it is called only while the
// engine is running.
void TvlxReport::DoNotifyEvent(TObject* Obj, const QString& EventName, bool RunAlways)
{
  if (EventName.isEmpty()) return;
  if (!RunAlways && !(FEngine && FEngine->Running)) return;
  FScript->CallFunction(EventName, VarArrayOf({Variant(Obj)}));
}

// Like DoNotifyEvent, but the parameters come back: the script works on the array, and its
// elements are then copied into Params. When the call is skipped, Params stays unchanged.
void TvlxReport::DoParamEvent(const QString& EventName, std::vector<Variant>& Params, bool RunAlways)
{
  if (EventName.isEmpty()) return;
  if (!RunAlways && !(FEngine && FEngine->Running)) return;
  Variant array = VarArrayOf(std::span<const Variant>(Params.data(), Params.size()));
  FScript->CallFunction1(EventName, array);
  for (size_t i = 0; i < Params.size(); ++i)
    Params[i] = array.GetElement({int(i)});
}

// The host's handler comes first and is called whether or not the engine runs; the script's
// handler depends on a running engine.
void TvlxReport::DoBeforePrint(TvlxReportComponent* Component)
{
  if (OnBeforePrint) OnBeforePrint(Component);
  DoNotifyEvent(Component, Component->OnBeforePrint(), false);
}

void TvlxReport::DoAfterPrint(TvlxReportComponent* Component)
{
  if (OnAfterPrint) OnAfterPrint(Component);
  DoNotifyEvent(Component, Component->OnAfterPrint(), false);
}

void TvlxReport::DoPreviewClick(TvlxReportComponent* v, int Button, quint8 ShiftByte, bool& Modified,
                                bool DblClick)
{
  std::vector<Variant> params{Variant(static_cast<TObject*>(v)), Variant(Button), Variant(int(ShiftByte)),
                              Variant(Modified)};
  // RunAlways is true because clicks in a preview arrive after the engine has finished. The
  // script's handler runs before the host's, so the host receives Modified as the script left it.
  DoParamEvent(DblClick ? v->OnPreviewDblClick() : v->OnPreviewClick(), params, true);
  Modified = params[3].AsBoolean();
  if (DblClick) {
    if (OnDblClickObject) OnDblClickObject(v, Button, ShiftByte, Modified);
  } else if (OnClickObject) {
    OnClickObject(v, Button, ShiftByte, Modified);
  }
}

// ---------------------------------------------------------------- running

bool TvlxReport::PrepareReport(bool ClearLastReport)
{
  // Returns true when the engine went through the whole report, the template could be restored
  // where that was asked for, and the error list ended up empty.
  if (ClearLastReport && FPreviewPages) FPreviewPages->Clear();
  FErrors->Clear();
  FTerminated = false;
  bool result = false;

  // Missing data sets are gathered first, so the user sees them in one message, and the run is
  // refused before any script code starts.
  for (int i = 0; i < FDataSets->Count(); ++i) {
    TvlxDataSetItem* item = FDataSets->GetItem(i);
    if (!item->DataSet()) FErrors->Add(Format(Text("clDSNotExist"), {item->DataSetName()}));
  }
  if (FErrors->Count() > 0) {
    if (FPreviewPages) FPreviewPages->Incomplete = true;
    ReportErrors();
    return false;
  }

  const QString password = FReportOptions->Password();
  std::unique_ptr<TStream, TObjectFree> saved;
  int splicingLine = 0;
  const bool destroyForms = FEngineOptions->DestroyForms();
  // A script can change the report's objects while it runs. With this option the template is saved
  // beforehand and loaded again afterwards, which brings back the state before the run.
  if (destroyForms) {
    // The copy is written without its password, so it must never sit in a
    // shared folder: it stays in memory, or in a private temporary file that
    // is unlinked as soon as it is open.
    if (FEngineOptions->UseFileCache()) {
      const QString name = vlxNewTempFileIn(FEngineOptions->TempDir());
      saved.reset(new TFileStream(name, fmOpenReadWrite));
      DeleteFile(name);
    } else {
      saved.reset(new TMemoryStream());
    }
    // An empty password also keeps SaveToStream from creating a crypter, so the copy is written as
    // plain XML. The password is held in a local variable and put back after the reload.
    FReportOptions->SetPassword(QString());
    splicingLine = FPrintOptions->SplicingLine();
    SaveToStream(*saved, true, false);
  }

  // Whether the engine went through the whole report: pages of a run that
  // stopped part way are no report. Errors the engine only lists (a band
  // it skipped) leave its pages usable.
  bool ran = false;
  // Set for the whole run and corrected at its end, so that code looking at the pages meanwhile
  // sees them as unfinished.
  if (FPreviewPages) FPreviewPages->Incomplete = true;
  try {
    // While a database waits for its server the host keeps getting progress
    // and the windows keep answering, so the host's StopReport and the
    // preview's Cancel end the wait.
    const TSQLWaitScope waiting([this] {
      KeepAnswering();
      return Terminated();
    });
    if (OnBeginDoc) OnBeginDoc(this);
    if (PrepareScript()) {
      if (OnAfterScriptCompile) OnAfterScriptCompile(this);
      // The script's main block runs before the engine, so what it sets is in place for the first
      // page. An empty block is skipped.
      if (FScript->Statement() && FScript->Statement()->Count() > 0) FScript->Execute();
      // The main block or the host may have ended the run already, and then the engine is not
      // started.
      if (!FTerminated && FEngine) ran = FEngine->Run();
      if (ran) {
        if (OnEndDoc) OnEndDoc(this);
        result = true;
      } else if (FPreviewForm) {
        FPreviewForm->Close();
      }
    }
  } catch (const Exception& e) {
    FErrors->Add(e.Message());
  }
  if (FPreviewPages) FPreviewPages->Incomplete = !ran;

  if (destroyForms) {
    // LoadFromStream starts by clearing FErrors, so the run's messages are set aside as text and
    // merged with the reload's messages afterwards.
    const QString kept = FErrors->Text();
    saved->SetPosition(0);
    // Tells LoadFromStream to skip the password check, since this is the report's own copy.
    FReloading = true;
    bool reloaded = false;
    {
      TFinally restore([&] {
        FReloading = false;
        FReportOptions->SetPassword(password);
        FPrintOptions->SetSplicingLine(splicingLine);
      });
      try {
        LoadFromStream(*saved);
        reloaded = FStreamLoaded;
      } catch (const Exception& e) {
        FErrors->Add(e.Message());
      }
    }
    saved.reset();
    // The reload's own errors stay with those of the run.
    const QStringList reloadErrors = Lines(*FErrors);
    FErrors->SetText(kept);
    for (const QString& e : reloadErrors)
      FErrors->Add(e);
    if (!reloaded) result = false;
  }

  // A listed error makes the result false even after a complete run. The pages then still count as
  // complete and can be viewed.
  if (!FErrors->Text().isEmpty()) {
    result = false;
    ReportErrors();
  }
  return result;
}

// In the normal style the preview opens first and the timer starts the run, so pages can appear
// while they are made. In the old style the report is prepared first and shown only when that
// succeeded.
void TvlxReport::ShowReport(bool ClearLastReport)
{
  if (ClearLastReport && FPreviewPages) FPreviewPages->Clear();
  if (!FOldStyleProgress) {
    // Must come before the preview is shown: a modal preview does not return until it is closed,
    // and the timer has to fire inside its message loop.
    FTimer->SetEnabled(true);
    ShowPreparedReport();
  } else if (PrepareReport(false)) {
    ShowPreparedReport();
  }
}

void TvlxReport::DoTimer(TObject*)
{
  // Turned off first because the run processes messages, and a further tick would start it a
  // second time.
  FTimer->SetEnabled(false);
  // Nothing may leave a timer handler into the event loop.
  try {
    PrepareReport(false);
  } catch (const std::exception& e) {
    FErrors->Add(QString::fromUtf8(e.what()));
  } catch (...) {
    FErrors->Add(QStringLiteral("Unknown error"));
  }
}

void TvlxReport::ShowPreparedReport()
{
  // An attached preview shows the pages. The report's own window, when it
  // is still open, stays known (it is freed with the report, and closing
  // it clears the link).
  if (FPreview) {
    FPreview->Report = this;
    FPreview->PreviewPages = FPreviewPages;
    FPreview->Init();
    return;
  }
  // The own window left open while another preview was attached and taken
  // away shows the pages again: a new window would leave it behind, still
  // showing this report after the report is gone.
  if (FPreviewForm && FPreviewForm->Preview()) {
    // SetPreview sets the links and calls Init, so nothing else is needed to show the pages.
    SetPreview(FPreviewForm->Preview());
    return;
  }
  FPreviewForm = nullptr;
  if (!vlxPreviewFormFactory()) return;
  TvlxCustomPreviewForm* form = vlxPreviewFormFactory()(Application());
  if (!form) return;
  FPreviewForm = form;
  // A window that frees itself when closed must not leave PreviewForm behind.
  form->FreeNotification(this);
  // The control is linked before form->Init, so the window starts up with the report and its pages
  // in place.
  if (TvlxCustomPreview* control = form->Preview()) {
    control->Report = this;
    control->PreviewPages = FPreviewPages;
    FPreview = control;
    control->FreeNotification(this);
  }
  form->Init();
  if (OnPreview) OnPreview(this);
  if (FPreviewOptions->Maximized()) form->SetPosition(poDesigned);
  if (FPreviewOptions->Modal()) {
    form->ShowModal();
    // The control belongs to the window, so the link is dropped before the window is freed.
    FPreview = nullptr;
    form->Free();
    FPreviewForm = nullptr;
  } else {
    if (!FPreviewOptions->MDIChild()) {
      form->SetAppWindow(true);
      form->SetFreeOnClose(true);
    }
    form->Show();
  }
}

// The caller must have checked that a designer factory is registered. Script items left from the
// last run are removed first, and database data sets get their BeforeStartReport so that the
// designer can work with them.
void TvlxReport::CreateDesigner()
{
  FScript->ClearItems(this);
  for (TvlxComponent* c : std::vector<TvlxComponent*>(AllObjects()))
    if (dynamic_cast<TvlxCustomDBDataSet*>(c)) c->BeforeStartReport();
  FModified = false;
  FDesigner = vlxDesignerFactory()(nullptr, this, false);
}

// One designer at a time: the call does nothing while another is open. A modal designer is freed
// here, while a window of its own stays in FDesigner, where the destructor still finds it.
void TvlxReport::DesignReport(bool Modal, bool MDIChild)
{
  if (FDesigner || !vlxDesignerFactory()) return;
  CreateDesigner();
  if (!FDesigner) return;
  if (MDIChild) FDesigner->SetFormStyle(fsMDIChild);
  if (Modal) {
    ShowDesignerModal();
    if (FDesigner) FDesigner->Free();
    if (Application()) Application()->ProcessMessages();
    FDesigner = nullptr;
  } else {
    FDesigner->Show();
  }
}

void TvlxReport::DesignReportInPanel(TWinControl* Panel)
{
  if (FDesigner || !vlxDesignerFactory() || !Panel) return;
  CreateDesigner();
  if (!FDesigner) return;
  // Set before the designer is shown, so it knows the window that hosts it.
  FDesigner->ParentForm = GetParentForm(Panel);
  FDesigner->ShowInPanel(Panel);
}

void TvlxReport::ShowDesignerModal()
{
  try {
    FDesigner->ShowModal();
  } catch (...) {
    // A designer that fails is freed, so that the report can open another.
    if (FDesigner) FDesigner->Free();
    FDesigner = nullptr;
    throw;
  }
}

bool TvlxReport::DesignPreviewPage()
{
  if (FDesigner || !vlxDesignerFactory()) return false;
  FDesigner = vlxDesignerFactory()(nullptr, this, true);
  if (!FDesigner) return false;
  ShowDesignerModal();
  // Must be read before the designer is freed. When the designer is already gone after the modal
  // loop, the report's own flag gives the answer.
  const bool modified = FDesigner ? FDesigner->Modified() : FModified;
  if (FDesigner) FDesigner->Free();
  FDesigner = nullptr;
  return modified;
}

bool TvlxReport::Print()
{
  return FPreviewPages && FPreviewPages->Print();
}

bool TvlxReport::Export(TComponent* Filter)
{
  return FPreviewPages && FPreviewPages->Export(Filter);
}

// Preparing gets a box in the old style alone, where the preview opens after the run; printing and
// exporting get one in both styles. ShowProgress switches it off altogether.
bool TvlxReport::ProgressWindowWanted(TvlxProgressType ProgressType) const
{
  // A host without windows (a console program) never gets one.
  return (FOldStyleProgress || ProgressType != ptRunning) && FShowProgress &&
         GetUIServices().ModalWindowsAllowed();
}

void TvlxReport::FreeProgress()
{
  if (!FProgress) return;
  TvlxCustomProgress* progress = FProgress;
  // Cleared before Free, so code that runs during the destruction finds no box to use.
  FProgress = nullptr;
  progress->Free();
}

// Opens the start, progress and stop sequence of an operation. In thread-safe mode the three
// methods return at once, which also keeps the host's progress events from firing.
void TvlxReport::InternalOnProgressStart(TvlxProgressType ProgressType)
{
  if (FEngineOptions->EnableThreadSafe()) return;
  if (OnProgressStart) OnProgressStart(this, ProgressType, 0);
  if (ProgressWindowWanted(ProgressType) && vlxProgressFactory()) {
    // Frees a box left over from an operation that had no matching stop.
    FreeProgress();
    FProgress = vlxProgressFactory()(nullptr);
    if (FProgress) {
      // The box may be freed by someone else (its owner's shutdown).
      FProgress->FreeNotification(this);
      FProgress->Execute(0, QString(), true, false);
    }
  }
  if (ProgressType == ptRunning && FPreview) FPreview->InternalOnProgressStart(this, int(ProgressType), 0);
  if (Application()) Application()->ProcessMessages();
}

void TvlxReport::InternalOnProgress(TvlxProgressType ProgressType, int Progress)
{
  if (FEngineOptions->EnableThreadSafe()) return;
  if (OnProgress) OnProgress(this, ProgressType, Progress);
  if (ProgressWindowWanted(ProgressType) && FProgress) {
    QString key;
    switch (ProgressType) {
      case ptRunning:
        // Outside the final pass the text for a first pass is used, so the user can tell the two
        // passes of a double-pass report apart.
        key = FEngine && !FEngine->FinalPass ? QStringLiteral("prRunningFirst") : QStringLiteral("prRunning");
        break;
      case ptExporting:
        key = QStringLiteral("prExporting");
        break;
      case ptPrinting:
        key = QStringLiteral("prPrinting");
        break;
    }
    FProgress->SetMessage(Format(vlxGlobalResources().Get(key), {Progress}));
    // This is where a cancel in the box reaches the engine's run, by way of the terminated flag.
    if (FProgress->Terminated()) SetTerminated(true);
  }
  // The preview is given one less than the host's event: when the host sees 5, the preview gets 4.
  if (ProgressType == ptRunning && FPreview)
    FPreview->InternalOnProgress(this, int(ProgressType), Progress - 1);
  if (Application()) Application()->ProcessMessages();
}

void TvlxReport::InternalOnProgressStop(TvlxProgressType ProgressType)
{
  if (FEngineOptions->EnableThreadSafe()) return;
  if (OnProgressStop) OnProgressStop(this, ProgressType, 0);
  if (ProgressWindowWanted(ProgressType)) FreeProgress();
  if (ProgressType == ptRunning && FPreview) FPreview->InternalOnProgressStop(this, int(ProgressType), 0);
  if (Application()) Application()->ProcessMessages();
}

// The box gets the text only during an old-style run, whereas the report's own preview window,
// when there is one, gets it either way.
void TvlxReport::SetProgressMessage(const QString& Value, bool IsHint)
{
  if (FEngineOptions->EnableThreadSafe()) return;
  if (FOldStyleProgress && FEngine && FEngine->Running && FShowProgress && FProgress)
    FProgress->SetMessage(Value);
  if (FPreviewForm) FPreviewForm->SetMessageText(Value, IsHint);
}

// ---------------------------------------------------------------- templates

void TvlxReport::DefineProperties(TFiler* Filer)
{
  inherited::DefineProperties(Filer);
  // With StoreInDFM off, a host form writes none of these collections. Otherwise an empty
  // collection is marked as not stored.
  if (StreamingWithoutStore()) return;
  DefineCollectionProperty(this, Filer, QStringLiteral("Datasets"), FDataSets, FDataSets->Count() > 0);
  DefineCollectionProperty(this, Filer, QStringLiteral("Variables"), FVariables, FVariables->Count() > 0);
  DefineCollectionProperty(this, Filer, QStringLiteral("Style"), FStyles, FStyles->Count() > 0);
}

// Makes a collection one property whose items travel as XML text. Collection is captured as a
// plain pointer, so it must outlive the reading or writing. Report may be null; then no item
// writer is passed on and items are read without an owner.
void TvlxReport::DefineCollectionProperty(TvlxReport* Report, TFiler* Filer, const QString& Name,
                                          TCollection* Collection, bool Stored,
                                          const std::function<void()>& Loaded)
{
  TvlxObjToXML objToXML;
  if (Report) {
    objToXML = [Report](TPersistent* Item) {
      // The serializer's constructor wants a stream, but converting single items goes through
      // strings.
      TMemoryStream unused;
      TvlxXMLSerializer serializer(unused);
      serializer.SetOwner(Report);
      return serializer.ObjToXML(Item);
    };
  }
  // Items read while the report loads queue their references with the
  // serializer reading the report, which resolves them with the rest.
  const TvlxXMLToObj xmlToObj = [Report](const QString& Text, TPersistent* Item) {
    if (Report && Report->FXMLSerializer) {
      Report->FXMLSerializer->XMLToObj(Text, Item);
      return;
    }
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    if (Report) serializer.SetOwner(Report);
    serializer.XMLToObj(Text, Item);
    serializer.ResolveReferences();
  };
  Filer->DefineProperty(
      Name,
      [Collection, xmlToObj, Loaded](TReader& Reader) {
        vlxReadCollectionXML(*Collection, Reader, xmlToObj);
        if (Loaded) Loaded();
      },
      [Collection, objToXML](TWriter& Writer) { vlxWriteCollectionXML(*Collection, Writer, objToXML); },
      Stored);
}

// The report is cleared before the file is looked for, so a missing file leaves it empty. With
// ExceptionIfNotFound set, opening the missing file raises the error.
bool TvlxReport::LoadFromFile(const QString& FileName, bool ExceptionIfNotFound)
{
  Clear();
  FFileName.clear();
  const bool exists = FileExists(FileName);
  if (!exists && !ExceptionIfNotFound) return false;
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  // Set before loading, because a parent named by a relative path is looked up beside this file
  // while the template is still being read.
  FFileName = FileName;
  LoadFromStream(stream);
  // A cancelled password prompt is no error, but nothing was loaded.
  return exists && FStreamLoaded;
}

// Decrypts if needed, reads the template, puts the host's own settings back and checks the
// password last. Reading errors are listed rather than thrown, so callers look at FStreamLoaded to
// learn whether it worked.
void TvlxReport::LoadFromStream(TStream& Stream)
{
  FErrors->Clear();
  // The hidden password is the key the crypter tries.
  FReportOptions->SetPassword(FReportOptions->HiddenPassword());
  std::unique_ptr<TvlxCustomCrypter, TObjectFree> crypter(FCopying ? nullptr : NewCrypter());
  TStream* source = &Stream;
  bool decrypted = false;
  if (crypter) {
    try {
      decrypted = crypter->Decrypt(Stream, FReportOptions->Password().toUtf8());
    } catch (const EAbort&) {
      // The user cancelled the password prompt: nothing is loaded, nothing listed.
      FStreamLoaded = false;
      return;
    } catch (const Exception&) {
      FStreamLoaded = false;
      FErrors->Add(Text("clDecryptError"));
      ReportErrors();
      return;
    }
    if (decrypted) {
      // The template is now read from the crypter's own stream, so the crypter has to live until
      // the load below is done.
      source = &crypter->Stream();
      source->SetPosition(0);
    }
  }

  // Reading the template overwrites these settings although they belong to the host. They are
  // saved here and put back after the load, whether it succeeded or not.
  std::unique_ptr<TvlxEngineOptions, TObjectFree> engineOptions(new TvlxEngineOptions());
  engineOptions->Assign(FEngineOptions);
  std::unique_ptr<TvlxPreviewOptions, TObjectFree> previewOptions(new TvlxPreviewOptions());
  previewOptions->Assign(FPreviewOptions);
  const QString iniFile = FIniFile;
  TvlxCustomPreview* preview = FPreview;
  const bool oldStyleProgress = FOldStyleProgress;
  const bool showProgress = FShowProgress;
  const bool storeInDFM = FStoreInDFM;

  FStreamLoaded = true;
  FLoadStream = source;
  try {
    inherited::LoadFromStream(*source);
  } catch (const TvlxInvalidXMLException& e) {
    FStreamLoaded = false;
    // When decrypted content is not valid XML the likely cause is a wrong key, so that is what the
    // user is told.
    FErrors->Add(decrypted ? QStringLiteral("Invalid password") : e.Message());
  } catch (const Exception& e) {
    FStreamLoaded = false;
    FErrors->Add(e.Message());
  }
  FLoadStream = nullptr;
  crypter.reset();
  CheckDataPage();

  // These three values come from the template and are read before Assign overwrites them; the
  // other engine options return to the host's. The five preview values below are treated the same
  // way.
  const bool convertNulls = FEngineOptions->ConvertNulls();
  const bool ignoreDevByZero = FEngineOptions->IgnoreDevByZero();
  const bool doublePass = FEngineOptions->DoublePass();
  FEngineOptions->Assign(engineOptions.get());
  FEngineOptions->SetConvertNulls(convertNulls);
  FEngineOptions->SetIgnoreDevByZero(ignoreDevByZero);
  FEngineOptions->SetDoublePass(doublePass);
  const bool outlineVisible = FPreviewOptions->OutlineVisible();
  const int outlineWidth = FPreviewOptions->OutlineWidth();
  const bool outlineExpand = FPreviewOptions->OutlineExpand();
  const int pagesInCache = FPreviewOptions->PagesInCache();
  const bool thumbnailVisible = FPreviewOptions->ThumbnailVisible();
  FPreviewOptions->Assign(previewOptions.get());
  FPreviewOptions->SetOutlineVisible(outlineVisible);
  FPreviewOptions->SetOutlineWidth(outlineWidth);
  FPreviewOptions->SetOutlineExpand(outlineExpand);
  FPreviewOptions->SetPagesInCache(pagesInCache);
  FPreviewOptions->SetThumbnailVisible(thumbnailVisible);
  FIniFile = iniFile;
  FPreview = preview;
  FOldStyleProgress = oldStyleProgress;
  FShowProgress = showProgress;
  FStoreInDFM = storeInDFM;
  // Undoes the shift that SaveToStream applies when no crypter is used. It has to happen before
  // CheckPassword, which would otherwise test against the shifted text.
  if (!decrypted) FReportOptions->SetPassword(ShiftPassword(FReportOptions->Password(), -kPasswordShift));

  // With Info set the loaded content is dropped without a password check, and FStreamLoaded keeps
  // the value from the load.
  if (FReportOptions->Info()) {
    Clear();
  } else if (FReloading || FCopying || decrypted || FReportOptions->CheckPassword()) {
    // The password check is skipped only for the report's own copy and for
    // a template the crypter opened with the right key.
    if (FErrors->Count() > 0) ReportErrors();
  } else {
    // A refused password leaves an empty report that counts as not loaded, which is what makes
    // LoadFromFile return false.
    FStreamLoaded = false;
    Clear();
  }
}

// An absolute parent path is turned into one relative to the target's folder: saving
// /rep/sub/a.tpl with the parent /rep/base.tpl stores ../base.tpl. The colon test catches paths
// with a drive letter. The relative form stays in FParentReport once the template has been
// written.
void TvlxReport::SaveToFile(const QString& FileName)
{
  const QString parent = FParentReport;
  if (IsAbsolutePath(FParentReport) || (FParentReport.size() > 1 && FParentReport[1] == QLatin1Char(':')))
    FParentReport = QDir(QFileInfo(FileName).absolutePath()).relativeFilePath(FParentReport);
  TMemoryStream stream;
  try {
    SaveToStream(stream, true, false);
  } catch (...) {
    FParentReport = parent;
    throw;
  }
  // Written beside the target and renamed over it, so a failed save never
  // leaves a half-written template.
  SaveFileAtomic(FileName, stream.Bytes());
}

// With a password and a registered crypter, the template goes into the crypter's stream first and
// is then encrypted into Stream. Otherwise it is written directly, with the password shifted.
// Copies made by CopyFrom do without the crypter.
void TvlxReport::SaveToStream(TStream& Stream, bool SaveChildren, bool SaveDefaultValues, bool Streaming)
{
  const QString password = FReportOptions->Password();
  std::unique_ptr<TvlxCustomCrypter, TObjectFree> crypter(password.isEmpty() || FCopying ? nullptr
                                                                                         : NewCrypter());
  TStream* target = crypter ? static_cast<TStream*>(&crypter->Stream()) : &Stream;
  FReportOptions->SetPrevPassword(password);
  if (!crypter) FReportOptions->SetPassword(ShiftPassword(password, kPasswordShift));
  TvlxCustomPreview* preview = FPreview;
  FPreview = nullptr;
  {
    // The preview link and the real password return even when writing throws.
    TFinally restore([&] {
      FPreview = preview;
      FReportOptions->SetPassword(password);
    });
    inherited::SaveToStream(*target, SaveChildren, SaveDefaultValues, Streaming);
  }
  // The same UTF-8 form of the password must be used here and in Decrypt, or the key would not
  // match.
  if (crypter) crypter->Crypt(Stream, password.toUtf8());
}

void TvlxReport::CopyFrom(TvlxReport* Source)
{
  // Without its parent copy the source writes every value, and by class
  // names its ancestors are written as objects of their own.
  std::unique_ptr<TvlxReport, TObjectFree> parent = std::move(Source->FParentReportObject);
  const bool copying = FCopying;
  const bool sourceCopying = Source->FCopying;
  // While the flag is set, loading and saving use no crypter, loading asks for no password, and
  // SetParentReport stores the name without loading the parent. The old values are put back on
  // exit, so copies can nest.
  FCopying = true;
  Source->FCopying = true;
  TFinally restore([&] {
    Source->FParentReportObject = std::move(parent);
    FCopying = copying;
    Source->FCopying = sourceCopying;
  });
  AssignAll(Source, true);
}

// Loads the parent template into this report, then keeps a separate copy of that state for
// GetAncestor. The flags mark the objects present at this point as inherited; what is read after
// this call comes on top of them.
void TvlxReport::SetParentReport(const QString& Value)
{
  FParentReport = Value;
  FParentReportObject.reset();
  if (Value.isEmpty()) {
    SetAncestorFlag(false);
    for (TvlxComponent* c : AllObjects())
      c->SetAncestorFlag(false);
    return;
  }
  if (FCopying) return;
  // Loading the parent changes both fields, while the outer load still needs its own file name and
  // serializer once this call returns.
  const QString fileName = FFileName;
  TvlxXMLSerializer* serializer = FXMLSerializer;
  const bool loaded = LoadParentTemplate(Value);
  FFileName = fileName;
  FXMLSerializer = serializer;
  // Loading the parent starts with Clear, which emptied the name, so it is stored again, also when
  // the load failed.
  FParentReport = Value;
  if (!loaded) return;

  auto* copy = new TvlxReport(nullptr);
  FParentReportObject.reset(copy);
  copy->FFileName = FFileName;
  copy->OnLoadTemplate = OnLoadTemplate;
  // The copy must be made now, while the report holds nothing but the parent's content.
  copy->CopyFrom(this);
  for (TvlxComponent* c : copy->AllObjects())
    if (auto* page = dynamic_cast<TvlxReportPage*>(c)) page->SetPaperSize(vlxCustomPaperSize);
  SetAncestorFlag(true);
  for (TvlxComponent* c : AllObjects())
    c->SetAncestorFlag(true);
  FParentReport = Value;
}

// Loads the parent by way of the host's handler or from a file. LoadFromStream clears FErrors, so
// the messages present before the call are saved and added back.
bool TvlxReport::LoadParentTemplate(const QString& Value)
{
  const QStringList errorsBefore = Lines(*FErrors);
  auto keepErrors = [&](const QString& Extra) {
    for (const QString& e : errorsBefore)
      FErrors->Add(e);
    if (!Extra.isEmpty()) FErrors->Add(Extra);
  };
  // The handler does the loading itself, and the call counts as a success without a check of what
  // it loaded.
  if (OnLoadTemplate) {
    OnLoadTemplate(this, Value);
    keepErrors(QString());
    return true;
  }
  QString path = Value;
  const bool absolute = Value.size() > 1 && (IsAbsolutePath(Value) || Value[1] == QLatin1Char(':') ||
                                             Value.startsWith(QStringLiteral("\\\\")));
  if (!absolute) {
    // A relative name is tried beside the report's file first and then in the application folder.
    // For /rep/a.tpl with the parent base.tpl, /rep/base.tpl is tried first.
    const QString folder = FFileName.isEmpty() ? QString() : ExtractFilePath(FFileName);
    path = folder + Value;
    if (!FileExists(path)) path = GetApplicationFolder() + Value;
  }
  // A chain of parents that leads back to a template being loaded would
  // never end.
  const QString key = QFileInfo(path).absoluteFilePath();
  QStringList chain = FLoadingParents;
  // The chain starts with the report's own file. If A names B as its parent and B names A, the
  // chain is A, B when A comes up again, and the load is refused. Absolute paths are compared so
  // that different spellings of a relative path still match.
  if (chain.isEmpty() && !FFileName.isEmpty()) chain << QFileInfo(FFileName).absoluteFilePath();
  if (chain.contains(key) || chain.size() >= kMaxParentChain) {
    keepErrors(QStringLiteral("Parent report '%1' refers back to a report being loaded").arg(Value));
    return false;
  }
  if (!FileExists(path)) {
    keepErrors(QStringLiteral("Parent report '%1' not found").arg(Value));
    return false;
  }
  const QStringList outer = FLoadingParents;
  FLoadingParents = chain;
  FLoadingParents << key;
  bool ok = false;
  {
    // Restores the outer chain even when the load throws; a name left behind would block a later
    // load of that template.
    TFinally restore([&] { FLoadingParents = outer; });
    ok = LoadFromFile(path, false);
  }
  keepErrors(ok ? QString() : QStringLiteral("Parent report '%1' could not be loaded").arg(Value));
  return ok;
}

namespace {

// Copies Source's stored properties into Dest and then, recursively, its
// children: an object whose name the report already has is skipped
// (Delete) or renamed (Rename); pages of the same name merge. References
// that cannot be set yet are queued in Fixups.
class TvlxTreeCopy {
 public:
  // The reports and the fixup list are borrowed and must outlive this object.
  TvlxTreeCopy(TvlxReport* Report, TvlxReport* Backup, bool Delete, std::vector<TvlxFixupItem>& Fixups)
      : FReport(Report), FBackup(Backup), FDelete(Delete), FFixups(Fixups)
  {
  }

  // Moves one object's properties as XML text and then goes through its children. The text is
  // written with Source's owner and read with Dest's, so names are looked up in the report they
  // belong to.
  void Copy(TvlxComponent* Dest, TvlxComponent* Source, int Depth = 0)
  {
    // Deeper levels are left out without a message.
    if (Depth > 256) return;
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    // Objects are written with their default values too, because a default in the report must
    // replace a different value set by the template. The report itself writes only what differs
    // from the defaults.
    serializer.SetSerializeDefaultValues(!dynamic_cast<TvlxReport*>(Dest));
    if (auto* owner = dynamic_cast<TvlxComponent*>(Source->Owner()))
      serializer.SetOwner(owner);
    else
      serializer.SetOwner(FBackup);
    const QString text = serializer.ObjToXML(Source);
    if (auto* owner = dynamic_cast<TvlxComponent*>(Dest->Owner()))
      serializer.SetOwner(owner);
    else
      serializer.SetOwner(FReport);
    serializer.XMLToObj(text, Dest);
    // The targets may not have been created yet, so these references wait until
    // InheritFromTemplate resolves them at the end.
    serializer.CopyFixupList(&FFixups);

    for (TvlxComponent* child : std::vector<TvlxComponent*>(Source->Objects())) {
      if (child->Parent() != Source) continue;  // moved away meanwhile
      TvlxComponent* found = child->Name().isEmpty() ? nullptr : FReport->FindObject(child->Name());
      QString oldName;
      // The name is taken by an object that is no page. In Delete mode the child is dropped with
      // everything below it; otherwise its name is cleared and a new one is chosen further down.
      if (found && !dynamic_cast<TvlxPage*>(found)) {
        if (FDelete) continue;
        oldName = child->Name();
        child->SetName(QString());
        found = nullptr;
      }
      if (found) {
        // The report already has a page of this name, so the child's properties and objects are
        // merged into it.
        Copy(found, child, Depth + 1);
        continue;
      }
      auto* created = dynamic_cast<TvlxComponent*>(child->ClassType()->Create(Dest));
      if (!created) continue;
      if (created->Parent() != Dest) created->SetParent(Dest);
      if (!child->Name().isEmpty()) {
        created->SetName(child->Name());
      } else {
        created->CreateUniqueName();
        const QString fresh = created->Name();
        // The child must carry the new name in the backup as well, since its properties are
        // written from there later. If Memo1 becomes Memo2 and the backup has another Memo2, that
        // object loses its name, the child takes it, and the other then gets a free one.
        if (TvlxComponent* other = FBackup->FindObject(fresh)) {
          other->SetName(QString());
          child->SetName(fresh);
          other->CreateUniqueName();
        } else {
          child->SetName(fresh);
        }
        // References already queued under the old name are redirected to the renamed object.
        for (TvlxFixupItem& f : FFixups)
          if (f.Value.compare(oldName, Qt::CaseInsensitive) == 0) f.Value = fresh;
        FRenamed.emplace_back(oldName, fresh);
      }
      // FindDataSet and the name lookups go through the report's list, so a newly created data set
      // has to be entered there.
      if (auto* ds = dynamic_cast<TvlxDataSet*>(created)) {
        ds->SetUserName(created->Name());
        FReport->DataSets()->Add(ds);
      }
      if (auto* sub = dynamic_cast<TvlxSubreport*>(child)) {
        if (TvlxReportPage* page = sub->Page()) {
          // A subreport's page is copied together with it, under a fresh unique name, and linked
          // to the new subreport before its contents follow.
          auto* newPage = new TvlxReportPage(FReport);
          newPage->Assign(page);
          newPage->CreateUniqueName();
          static_cast<TvlxSubreport*>(created)->SetPage(newPage);
          Copy(newPage, page, Depth + 1);
          page->Free();
        }
      }
      Copy(created, child, Depth + 1);
    }
  }

  // References the renamed objects' old names pointed to.
  const std::vector<std::pair<QString, QString>>& Renamed() const { return FRenamed; }

 private:
  TvlxReport* FReport;
  // Holds the report's content from before the template came in. Copy renames objects in it, so
  // afterwards it no longer matches the original.
  TvlxReport* FBackup;
  bool FDelete;
  std::vector<TvlxFixupItem>& FFixups;
  std::vector<std::pair<QString, QString>> FRenamed;
};

}  // namespace

// Puts a parent template under an existing report: the content is saved in a backup, the template
// is loaded in its place, and the backup is merged back on top. False means that nothing was
// inherited, either because the template is the report's own file or because the user cancelled.
bool TvlxReport::InheritFromTemplate(const QString& templName, TvlxInheriteMode InheriteMode)
{
  auto expand = [](const QString& Name) {
    if (Name.size() > 1 && (Name.startsWith(QLatin1Char('.')) || Name.startsWith(QLatin1Char('\\'))))
      return ExpandFileName(Name);
    return Name;
  };
  const QString own = expand(FFileName);
  const QString templ = expand(templName);
  if (!own.isEmpty() && QFileInfo(own).absoluteFilePath() == QFileInfo(templ).absoluteFilePath())
    return false;

  std::unique_ptr<TvlxReport, TObjectFree> backup(new TvlxReport(nullptr));
  backup->FFileName = FFileName;
  backup->CopyFrom(this);
  const QString fileName = FFileName;
  std::vector<TvlxFixupItem> fixups;

  // Stored relative to the report's folder, so the two files can be moved together. A report
  // without a file name keeps the path as given.
  const QString relative =
      FFileName.isEmpty()
          ? templ
          : QDir(QFileInfo(FFileName).absolutePath()).relativeFilePath(QFileInfo(templ).absoluteFilePath());
  SetParentReport(relative);
  FFileName = fileName;

  // Pages are left out of the test because pages of the same name are merged, not duplicated.
  bool clash = false;
  for (TvlxComponent* c : backup->AllObjects())
    if (!dynamic_cast<TvlxPage*>(c) && !c->Name().isEmpty() && FindObject(c->Name())) {
      clash = true;
      break;
    }

  bool deleting = InheriteMode == imDelete;
  if (clash && InheriteMode == imDefault) {
    const TvlxInheriteMode answer = vlxAskInheritError();
    if (answer == imDefault) {
      // Cancelled: the template's content is already in the report, so the old content is copied
      // back from the backup.
      CopyFrom(backup.get());
      FFileName = fileName;
      return false;
    }
    deleting = answer == imDelete;
  }

  // Must be read before the merge, which replaces the script text with the report's own script.
  const QStringList templateScript = Lines(*FScriptText);
  TvlxTreeCopy copy(this, backup.get(), deleting, fixups);
  copy.Copy(this, backup.get());
  FFileName = fileName;

  QString open, close;
  const QString dialect = FScript->SyntaxType().isEmpty() ? FScriptLanguage : FScript->SyntaxType();
  if (dialect.compare(QStringLiteral("C++Script"), Qt::CaseInsensitive) == 0 ||
      dialect.compare(QStringLiteral("JScript"), Qt::CaseInsensitive) == 0) {
    open = QStringLiteral("/*");
    close = QStringLiteral("*/");
  } else if (dialect.compare(QStringLiteral("BasicScript"), Qt::CaseInsensitive) == 0) {
    open = close = QStringLiteral("/\\");
  } else if (dialect.compare(QStringLiteral("PascalScript"), Qt::CaseInsensitive) == 0) {
    open = QStringLiteral("{");
    close = QStringLiteral("}");
  }
  // The template's script is added at the end between the comment marks of the script's language,
  // so it remains readable beside the report's own script.
  FScriptText->Add(open);
  FScriptText->Add(QStringLiteral("**********Script from parent report**********"));
  for (const QString& line : templateScript)
    FScriptText->Add(line);
  FScriptText->Add(close);

  // Looked up again by name, now that the merge has created the report's data sets.
  for (int i = 0; i < FDataSets->Count(); ++i) {
    TvlxDataSetItem* item = FDataSets->GetItem(i);
    item->SetDataSet(FindDataSet(item->DataSet(), item->DataSetName()));
  }
  // Resolved last, when the objects they name exist. The report is searched first and other
  // components after that; a name found nowhere leaves its property unset, and an assignment that
  // fails is listed.
  for (const TvlxFixupItem& f : fixups) {
    TComponent* target = FindObject(f.Value);
    try {
      if (!target) target = vlxLocateComponent(this, f.Value);
      if (target) SetObjectProp(f.Obj, f.PropInfo, target);
    } catch (const Exception& e) {
      FErrors->Add(e.Message());
    }
  }
  return true;
}

// Makes sure that the report has a data page, and does nothing when there is one. Older content
// without such a page gets one as its first child, and the dialog components are moved onto it.
void TvlxReport::CheckDataPage()
{
  for (TvlxComponent* c : AllObjects())
    if (dynamic_cast<TvlxDataPage*>(c)) return;
  auto* page = new TvlxDataPage(this);
  page->SetParent(this);
  // Checked before naming, because an object of another kind may already be called "Data".
  if (FindObject(QStringLiteral("Data")))
    page->CreateUniqueName();
  else
    page->SetName(QStringLiteral("Data"));
  MoveChild(page, 0);
  // Collected first, because changing the parent alters the tree being walked.
  std::vector<TvlxComponent*> dialogs;
  for (TvlxComponent* c : AllObjects())
    if (dynamic_cast<TvlxDialogComponent*>(c)) dialogs.push_back(c);
  // Lines the components up in one row: the first at 60, the second at 124, the third at 188.
  int left = 60;
  for (TvlxComponent* c : dialogs) {
    c->SetParent(page);
    c->SetLeft(left);
    c->SetTop(20);
    left += 64;
  }
}

// The lock is recursive, so a thread that holds it can take it again in a nested call. A local
// static is initialised once, even when several threads arrive at the same time.
std::recursive_mutex& vlxTemplateLock()
{
  static std::recursive_mutex lock;
  return lock;
}

// ---------------------------------------------------------------- inherit errors

namespace {

TvlxInheritErrorQuery InheritErrorQuery = nullptr;

}  // namespace

// A null Query brings back the built-in question.
void vlxSetInheritErrorQuery(TvlxInheritErrorQuery Query)
{
  InheritErrorQuery = Query;
}

// imDefault as an answer means cancelled, and InheritFromTemplate then restores the report. The
// registered query is used only where modal windows are allowed; otherwise the confirmation
// function decides.
TvlxInheriteMode vlxAskInheritError()
{
  if (InheritErrorQuery && GetUIServices().ModalWindowsAllowed()) return InheritErrorQuery();
  // Yes deletes the duplicates, No renames them, Cancel keeps the report.
  const int answer = vlxAskConfirm(Text("6001"), MB_YESNOCANCEL);
  return answer == IDYES ? imDelete : answer == IDNO ? imRename : imDefault;
}

}  // namespace velmora
