/*
 * Links engines, outlines, designers, export filters and wizards to their report, picks designer
 * settings, evaluates expressions and holds the factories. Prepared pages ask for the outline
 * factory only in their constructor, so it has to be set before they are created. Designer
 * settings share a list, an active pointer and a chain of predecessors, which their constructor
 * and destructor keep in step. The expression cache compiles a text at first use and afterwards
 * calls the stored function.
 */
#include "core/vlxContracts.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "platform/base/Lists.h"
#include "platform/base/UIServices.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

void vlxAbstractCall()
{
  throw EAbstractError(QStringLiteral("Abstract Error"));
}

// ---- engine -----------------------------------------------------------------------

TvlxCustomEngine::TvlxCustomEngine(TvlxReport* AReport)
    : FNotifyList(std::make_unique<TList>()), FReport(AReport)
{
}

TvlxCustomEngine::~TvlxCustomEngine() = default;

void TvlxCustomEngine::ShowBandByName(const QString& BandName)
{
  ShowBand(FReport ? FReport->FindObject(BandName) : nullptr);
}

void TvlxCustomEngine::StopReport()
{
  if (FReport) FReport->SetTerminated(true);
}

bool TvlxCustomEngine::DoublePass() const
{
  return FReport && FReport->EngineOptions()->DoublePass();
}

// ---- outline and prepared pages --------------------------------------------------------

TvlxCustomEngine* TvlxCustomOutline::Engine() const
{
  // Looked up at each call, not stored: the outline is created inside the pages' constructor,
  // while their Engine is still nullptr.
  return PreviewPages ? PreviewPages->Engine : nullptr;
}

TvlxCustomPreviewPages::TvlxCustomPreviewPages(TvlxReport* AReport) : FReport(AReport)
{
  // The factory gets the pages before any derived constructor has run, so it may keep the pointer
  // but not call operations a derived class provides.
  if (vlxOutlineFactory()) FOutline = vlxOutlineFactory()(this);
}

TvlxCustomPreviewPages::~TvlxCustomPreviewPages()
{
  if (FOutline) FOutline->Free();
}

// ---- designer ---------------------------------------------------------------------------
namespace {
std::vector<TvlxCustomDesignerSettings*>& LiveDesignerSettings()
{
  static std::vector<TvlxCustomDesignerSettings*> live;
  return live;
}
TvlxCustomDesignerSettings* ActiveDesignerSettings = nullptr;
// The component that was active when each one was created: a component
// bound to a report serves that report only, so for the others the
// activity stays with the one before it.
std::map<const TvlxCustomDesignerSettings*, TvlxCustomDesignerSettings*>& PreviousActive()
{
  static std::map<const TvlxCustomDesignerSettings*, TvlxCustomDesignerSettings*> previous;
  return previous;
}
}  // namespace

TvlxCustomDesignerSettings::TvlxCustomDesignerSettings(TComponent* AOwner) : TComponent(AOwner)
{
  LiveDesignerSettings().push_back(this);
  // Has to come before the active pointer changes. Otherwise the component would be its own
  // predecessor, and the walk in vlxDesignerSettingsFor would not end once it is bound.
  PreviousActive()[this] = ActiveDesignerSettings;
  ActiveDesignerSettings = this;
}

TvlxCustomDesignerSettings::~TvlxCustomDesignerSettings()
{
  auto& live = LiveDesignerSettings();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // The chain of earlier components closes over this one; a component
  // bound to a report hands the activity back to the one before it.
  auto& previous = PreviousActive();
  TvlxCustomDesignerSettings* mine = previous[this];
  if (ActiveDesignerSettings == this) ActiveDesignerSettings = Report() ? mine : nullptr;
  previous.erase(this);
  // With A, B and C created in that order, destroying B makes A the predecessor of C, so no entry
  // points at a dead component.
  for (auto& [component, before] : previous)
    if (before == this) before = mine;
}

TvlxCustomDesignerSettings* vlxDesignerSettingsFor(TvlxReport* Report)
{
  const auto& live = LiveDesignerSettings();
  // Newest first, so the later of two components bound to one report wins. A null Report must not
  // be compared, as it would match the unbound ones.
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (Report && (*it)->Report() == Report) return *it;
  TvlxCustomDesignerSettings* active = ActiveDesignerSettings;
  // Steps back over bound components without changing the active one: with A unbound and B bound
  // to another report, the walk starts at B and returns A.
  while (active && active->Report()) {
    const auto before = PreviousActive().find(active);
    active = before == PreviousActive().end() ? nullptr : before->second;
  }
  return active;
}

TvlxCustomDesigner::TvlxCustomDesigner(TComponent* AOwner, TvlxReport* AReport, bool APreviewDesigner)
    : TForm(AOwner),
      FReport(AReport),
      FIsPreviewDesigner(APreviewDesigner),
      FObjects(std::make_unique<TList>()),
      FSelectedObjects(std::make_unique<TList>())
{
}

TvlxCustomDesigner::~TvlxCustomDesigner() = default;

void TvlxCustomDesigner::ShowInPanel(TWinControl* Panel)
{
  DoShow();
  // Moving a control takes it off this window, so index 0 is the next one each time. A rising
  // index would skip controls.
  while (ControlCount() > 0)
    Controls(0)->SetParent(Panel);
}

void TvlxCustomDesigner::SetModified(bool Value)
{
  FModified = Value;
  // Clearing the mark stays with the designer; the report keeps its own.
  if (Value && FReport) FReport->SetModified(true);
}

// ---- export filters -----------------------------------------------------------------------

TvlxCustomExportFilter::TvlxCustomExportFilter(TComponent* AOwner) : TComponent(AOwner)
{
  vlxExportFilterRegistry()->Register(this);
}

TvlxCustomExportFilter::TvlxCustomExportFilter(TNoRegisterTag) : TComponent(nullptr), FNoRegister(true) {}

TvlxCustomExportFilter* TvlxCustomExportFilter::CreateNoRegister()
{
  return new TvlxCustomExportFilter(TNoRegisterTag{});
}

bool TvlxCustomExportFilter::ProgressWindows() const
{
  return FShowProgress && (!Report || Report->ShowProgress()) && GetUIServices().ModalWindowsAllowed();
}

TvlxCustomProgress* TvlxCustomExportFilter::NewProgressWindow() const
{
  // The window is created without an owner, so the caller has to free it.
  return ProgressWindows() && vlxProgressFactory() ? vlxProgressFactory()(nullptr) : nullptr;
}

TvlxCustomExportFilter::~TvlxCustomExportFilter()
{
  if (!FNoRegister) vlxExportFilterRegistry()->Unregister(this);
}

void TvlxCustomExportFilter::DeclareProperties(TPublisher& P)
{
  // The defaults given here equal the initial values of the fields in the class, and the two have
  // to be changed together.
  VELMORA_PROP(ShowDialog).Default(true);
  VELMORA_PROP(FileName);
  VELMORA_PROP(ExportNotPrintable).Default(false);
  VELMORA_PROP(UseFileCache).Default(true);
  VELMORA_PROP(DefaultPath);
  VELMORA_PROP(ShowProgress).Default(true);
  VELMORA_PROP(OverwritePrompt).Default(false);
  VELMORA_PROP(CreationTime);
  VELMORA_PROP(DataOnly).Default(false);
}

// ---- wizards --------------------------------------------------------------------------------

TvlxCustomWizard::TvlxCustomWizard(TComponent* AOwner) : TComponent(AOwner)
{
  Designer = dynamic_cast<TvlxCustomDesigner*>(AOwner);
  if (Designer) Report = Designer->Report();
}

// ---- expression cache --------------------------------------------------------------------------

TvlxExpressionCache::TvlxExpressionCache(TzsScript* AScript)
    : FExpressions(std::make_unique<TStringList>()), FMainScript(AScript), FScript(new TzsScript(nullptr))
{
  FExpressions->SetSorted(true);
  FScript->SetExtendedCharset(true);
}

TvlxExpressionCache::~TvlxExpressionCache() = default;

void TvlxExpressionCache::Clear()
{
  // The list entries point at functions in the script, so both are emptied together. With only the
  // list cleared, the name vl3f0 would be given out a second time.
  FExpressions->Clear();
  FScript->Clear();
}

bool TvlxExpressionCache::CaseSensitive() const
{
  return FExpressions->CaseSensitive();
}

void TvlxExpressionCache::SetCaseSensitive(bool Value)
{
  FExpressions->SetCaseSensitive(Value);
}

Variant TvlxExpressionCache::Calc(const QString& Expression, QString& ErrorMsg, TzsScript* AScript)
{
  ErrorMsg.clear();
  FLastZeroDivide = false;
  FScript->SetParent(AScript ? AScript : FMainScript);
  TzsCustomVariable* function = nullptr;
  int index = -1;
  if (FExpressions->Find(Expression, index)) {
    function = static_cast<TzsCustomVariable*>(FExpressions->Objects(index));
  } else {
    // The count is the next free number, as entries are added singly and dropped all at once: with
    // three texts cached, the new function is vl3f3.
    const QString name = QStringLiteral("vl3f") + QString::number(FExpressions->Count());
    FScript->SetSyntaxType(FScriptLanguage);
    QStringList lines;
    // In PascalScript, 1+2 becomes "function vl3f0: Variant; begin Result := 1+2 end; begin end.",
    // where the last block is an empty main program.
    if (FScriptLanguage.compare(QStringLiteral("PascalScript"), Qt::CaseInsensitive) == 0)
      lines << QStringLiteral("function ") + name + QStringLiteral(": Variant; begin Result := ") +
                   Expression + QStringLiteral(" end; begin end.");
    else if (FScriptLanguage.compare(QStringLiteral("C++Script"), Qt::CaseInsensitive) == 0)
      lines << QStringLiteral("Variant ") + name + QStringLiteral("() { return ") + Expression +
                   QStringLiteral("; } {}");
    else if (FScriptLanguage.compare(QStringLiteral("BasicScript"), Qt::CaseInsensitive) == 0)
      lines << QStringLiteral("function ") + name << QStringLiteral("return ") + Expression
            << QStringLiteral("end function");
    else if (FScriptLanguage.compare(QStringLiteral("JScript"), Qt::CaseInsensitive) == 0)
      lines << QStringLiteral("function ") + name + QStringLiteral("() { return ") + Expression +
                   QStringLiteral("; }");
    else
      lines << Expression;
    FScript->SetLines(lines);
    const bool compiled = FScript->Compile();
    // Looked up before the result is checked, because a failed compile can leave the function
    // declared. It must go, since the next new expression gets the same number.
    function = FScript->FindLocal(name);
    if (!compiled) {
      if (function) {
        FScript->Remove(function);
        function->Free();
      }
      ErrorMsg = vlxGlobalResources().Get(QStringLiteral("clExprError")) + QStringLiteral(" '") + Expression +
                 QStringLiteral("': ") + FScript->ErrorMsg();
      return Variant::Null();
    }
    FExpressions->AddObject(Expression, function);
  }
  Variant result;
  TzsScript* main = FMainScript;
  // The flag is cleared on the main script even when AScript is given, so FMainScript must not be
  // null. The guard sets it again on every way out, including exceptions not caught below.
  main->SetMainProg(false);
  TFinally restore([main] { main->SetMainProg(true); });
  try {
    if (function) result = function->Value();
  } catch (const Exception& e) {
    ErrorMsg = e.Message();
    FLastZeroDivide = e.InheritsFrom(QStringLiteral("EZeroDivide"));
  }
  return result;
}

// ---- factories ----------------------------------------------------------------------------------

namespace {

template <class F>
F& Slot()
{
  // The factory type alone selects the slot, as each instantiation has its own static. Two factory
  // aliases with the same signature would be one type and share a slot.
  static F factory;
  return factory;
}

template <class F>
F Replace(F Factory)
{
  // The old factory goes back to the caller, who can register it again later.
  F old = std::move(Slot<F>());
  Slot<F>() = std::move(Factory);
  return old;
}

}  // namespace

TvlxEngineFactory vlxSetEngineFactory(TvlxEngineFactory Factory)
{
  return Replace(std::move(Factory));
}
TvlxPreviewPagesFactory vlxSetPreviewPagesFactory(TvlxPreviewPagesFactory Factory)
{
  return Replace(std::move(Factory));
}
TvlxOutlineFactory vlxSetOutlineFactory(TvlxOutlineFactory Factory)
{
  return Replace(std::move(Factory));
}
TvlxDesignerFactory vlxSetDesignerFactory(TvlxDesignerFactory Factory)
{
  return Replace(std::move(Factory));
}
TvlxPreviewFormFactory vlxSetPreviewFormFactory(TvlxPreviewFormFactory Factory)
{
  return Replace(std::move(Factory));
}
TvlxProgressFactory vlxSetProgressFactory(TvlxProgressFactory Factory)
{
  return Replace(std::move(Factory));
}
const TvlxEngineFactory& vlxEngineFactory()
{
  // Refers to the slot itself, so a later setter call shows through the reference; copy the
  // factory to keep it.
  return Slot<TvlxEngineFactory>();
}
const TvlxPreviewPagesFactory& vlxPreviewPagesFactory()
{
  return Slot<TvlxPreviewPagesFactory>();
}
const TvlxOutlineFactory& vlxOutlineFactory()
{
  return Slot<TvlxOutlineFactory>();
}
const TvlxDesignerFactory& vlxDesignerFactory()
{
  return Slot<TvlxDesignerFactory>();
}
void vlxRequireDesigner()
{
  // An empty std::function tests false, whether no factory was set or an empty one replaced it.
  if (!vlxDesignerFactory()) throw Exception(QStringLiteral("The designer is not available in this build"));
}

const TvlxPreviewFormFactory& vlxPreviewFormFactory()
{
  return Slot<TvlxPreviewFormFactory>();
}
const TvlxProgressFactory& vlxProgressFactory()
{
  return Slot<TvlxProgressFactory>();
}

}  // namespace velmora
