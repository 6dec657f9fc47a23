// Exported template and report operations: loading and saving templates
// and style sets, preparing, showing, printing and exporting, prepared
// report files and the preview window's title, icon and bounds.
#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>

#include "adapter/Clasevelmora.h"
#include "adapter/vlxApiSupport.h"
#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStyles.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/TextCase.h"
#include "preview/vlxPreview.h"
#include "velmora.h"

namespace velmora {

namespace {

// The file of a host resource: a plain name (no folder part) in the folder
// VELMORA_RCDATA_DIR names, else in rcdata/ beside the host program. Empty
// when there is no such file.
QString ResourceFile(const QString& Name)
{
  if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..") || Name.contains(u'/') ||
      Name.contains(u'\\') || Name.contains(QChar(0)))
    return QString();
  const QByteArray env = qgetenv("VELMORA_RCDATA_DIR");
  const QString folder = !env.isEmpty() ? QString::fromLocal8Bit(env)
                                        : QCoreApplication::applicationDirPath() + QStringLiteral("/rcdata");
  const QString path = QDir(folder).filePath(Name);
  return FileExists(path) ? path : QString();
}

// Loads a template the way every template load starts: the report's
// dataset list emptied and the host datasets attached.
template <class F>
void LoadTemplate(THarbourVL* self, F&& load)
{
  self->Report()->DataSets()->Clear();
  self->PrepareDatasets();
  load();
}

}  // namespace

bool THarbourVL::TemplateLoaded(const QString& Function, bool ClearPages)
{
  if (!FHostErrors.TemplateFailed()) return true;
  // Stale pages of an earlier report would otherwise be exported as this one.
  if (ClearPages && FReport->PreviewPages()) FReport->PreviewPages()->Clear();
  AddError(Function +
           QStringLiteral(": nothing was prepared, because the template did not load without errors"));
  return false;
}

bool THarbourVL::CanShowOwnPreview(const QString& Function)
{
  if (vlxHostIsGUI() || FReport->Preview()) return true;
  AddError(Function + QStringLiteral(": a console host has no preview window; give a host window or export"));
  return false;
}

quint32 THarbourVL::EmbedPreview(quint32 HostWindow)
{
  // A preview registered after the instance was made still serves it.
  CreateEmbeddedForm();
  if (!FEmbeddedForm) throw Exception(QStringLiteral("No preview is available to show the report in"));
  TvlxCustomPreview* preview = FEmbeddedForm->Preview();
  if (preview && FReport->Preview() != preview) FReport->SetPreview(preview);
  FEmbeddedForm->SetBorderStyle(bsNone);
  FEmbeddedForm->SetPosition(poDesigned);
  FEmbeddedForm->SetLeft(0);
  FEmbeddedForm->SetTop(0);
  QWidget* widget = FEmbeddedForm->Widget();
  if (widget && HostWindow && (!FHostWindow || FHostWindow->winId() != WId(HostWindow))) {
    widget->winId();
    ReleaseHostWindow();
    // The host's window, known to Qt only by its id: the window stays the
    // host's, the wrapper is the instance's (ReleaseHostWindow).
    FHostWindow = QWindow::fromWinId(WId(HostWindow));
    if (FHostWindow && widget->windowHandle()) widget->windowHandle()->setParent(FHostWindow);
  }
  FEmbeddedForm->Show();
  return widget ? quint32(widget->winId()) : 0;
}

void THarbourVL::ReleaseHostWindow()
{
  if (!FHostWindow) return;
  // The form's window leaves the host's before the wrapper goes: a wrapper
  // destroys the windows it holds as its own.
  QWidget* widget = FEmbeddedForm ? FEmbeddedForm->Widget() : nullptr;
  if (widget && widget->windowHandle() && widget->windowHandle()->parent() == FHostWindow) {
    widget->hide();
    widget->windowHandle()->setParent(nullptr);
  }
  delete FHostWindow;
  FHostWindow = nullptr;
}

}  // namespace velmora

using namespace velmora;

extern "C" {

// --- templates -----------------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL LoadFromFile(VlInstance* vl, const char* fileName)
{
  const TvlxCall call{"LoadFromFile", TvlxErrorScope::Template, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString path = vlxHostPath(fileName, "fileName");
    bool loaded = false;
    LoadTemplate(self, [&] { loaded = self->Report()->LoadFromFile(path, false); });
    if (!FileExists(path))
      self->AddError(QStringLiteral("LoadFromFile: the file \"%1\" does not exist").arg(path));
    return loaded ? 1 : 0;
  });
}

VELMORA_API int32_t VELMORA_STDCALL LoadFromString(VlInstance* vl, const char* text)
{
  const TvlxCall call{"LoadFromString", TvlxErrorScope::Template, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TBytesStream stream(text ? QByteArray(text) : QByteArray());
    LoadTemplate(self, [&] { self->Report()->LoadFromStream(stream); });
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL LoadFromResource(VlInstance* vl, int32_t number, const char* name)
{
  const TvlxCall call{"LoadFromResource", TvlxErrorScope::Template, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    QString resource;
    if (number != 0)
      resource = QString::number(number);
    else if (name)
      resource = vlxHostText(name, "name");
    const QString path = ResourceFile(resource);
    if (path.isEmpty()) return 0;
    TMemoryStream stream;
    stream.LoadFromFile(path);
    if (stream.Size() == 0) return 0;
    LoadTemplate(self, [&] { self->Report()->LoadFromStream(stream); });
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SaveToFile(VlInstance* vl, const char* fileName)
{
  const TvlxCall call{"SaveToFile", TvlxErrorScope::Output};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->Report()->SaveToFile(vlxHostPath(fileName, "fileName"));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SaveToString(VlInstance* vl, char* buffer)
{
  const TvlxCall call{"SaveToString", TvlxErrorScope::Output};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TMemoryStream stream;
    self->Report()->SaveToStream(stream, true, false);
    int reported = self->ReportedTemplateSize();
    const int32_t count = vlxHandBack(stream.Bytes(), buffer, reported, false);
    self->SetReportedTemplateSize(reported);
    return count;
  });
}

VELMORA_API int32_t VELMORA_STDCALL Clear(VlInstance* vl)
{
  const TvlxCall call{"Clear", TvlxErrorScope::Template, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->Report()->Clear();
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL LoadStyleSheetFromFile(VlInstance* vl, const char* fileName)
{
  const TvlxCall call{"LoadStyleSheetFromFile"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString path = vlxHostPath(fileName, "fileName");
    if (!FileExists(path)) throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(path));
    self->Report()->Styles()->LoadFromFile(path);
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL LoadStyleSheetFromString(VlInstance* vl, const char* text)
{
  const TvlxCall call{"LoadStyleSheetFromString"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TBytesStream stream(text ? QByteArray(text) : QByteArray());
    self->Report()->Styles()->LoadFromStream(stream);
    return 1;
  });
}

// --- running reports -------------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL PrepareReport(VlInstance* vl, int32_t append)
{
  const TvlxCall call{"PrepareReport", TvlxErrorScope::Run, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    if (!self->TemplateLoaded(QStringLiteral("PrepareReport"), append == 0)) return 0;
    self->PrepareDatasets();
    return self->Report()->PrepareReport(append == 0) ? 1 : 0;
  });
}

VELMORA_API int32_t VELMORA_STDCALL ShowReport(VlInstance* vl, int32_t append, uint32_t window)
{
  const TvlxCall call{"ShowReport", TvlxErrorScope::Run, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    if (!self->TemplateLoaded(QStringLiteral("ShowReport"), append == 0)) return 0;
    if (!window && !self->CanShowOwnPreview(QStringLiteral("ShowReport"))) return 0;
    self->PrepareDatasets();
    const quint32 embedded = window ? self->EmbedPreview(window) : 0;
    self->Report()->ShowReport(append == 0);
    return int32_t(embedded);
  });
}

VELMORA_API int32_t VELMORA_STDCALL ShowPreparedReport(VlInstance* vl, uint32_t window)
{
  const TvlxCall call{"ShowPreparedReport", TvlxErrorScope::Keyed, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    if (!window && !self->CanShowOwnPreview(QStringLiteral("ShowPreparedReport"))) return -1;
    const quint32 embedded = window ? self->EmbedPreview(window) : 0;
    self->Report()->ShowPreparedReport();
    // The pages were there before the form showed them: no progress stop
    // enables its commands.
    self->UpdateEmbeddedControls();
    return window ? int32_t(embedded) : -1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL ShowPreview(VlInstance* vl, uint32_t window)
{
  const TvlxCall call{"ShowPreview", TvlxErrorScope::Keyed, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    return window ? int32_t(self->EmbedPreview(window)) : 0;
  });
}

VELMORA_API int32_t VELMORA_STDCALL Print(VlInstance* vl)
{
  const TvlxCall call{"Print", TvlxErrorScope::Output, TvlxReentry::Output};
  return vlxGuarded(vl, 0, call,
                    [&](THarbourVL* self) -> int32_t { return self->Report()->Print() ? 1 : 0; });
}

VELMORA_API int32_t VELMORA_STDCALL StopReport(VlInstance* vl)
{
  const TvlxCall call{"StopReport", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    if (TvlxCustomEngine* engine = self->Report()->Engine())
      engine->StopReport();
    else
      self->Report()->SetTerminated(true);
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL PreviewClose(VlInstance* vl)
{
  const TvlxCall call{"PreviewClose"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TvlxCustomPreviewForm* form = self->Report()->PreviewForm();
    if (!form || form == self->EmbeddedForm() || !form->Visible()) return 0;
    form->Close();
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL DesignReport(VlInstance* vl, int32_t save, int32_t load)
{
  const TvlxCall call{"DesignReport", TvlxErrorScope::Keyed, TvlxReentry::Restart};
  vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // The designer is a window nobody could close in a console host.
    if (!vlxHostIsGUI()) {
      self->AddError(QStringLiteral("DesignReport: a console host has no designer window"));
      return 0;
    }
    self->PrepareDatasets();
    self->SetDesignerEvents(save != 0, load != 0);
    vlxRequireDesigner();
    self->Report()->DesignReport(true, false);
    return 1;
  });
  return 1;
}

VELMORA_API int32_t VELMORA_STDCALL DoExport(VlInstance* vl, const char* exportName)
{
  const TvlxCall call{"DoExport", TvlxErrorScope::Output, TvlxReentry::Output, vlxKey(exportName).toUpper()};
  vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString name = AnsiUpperCase(vlxHostText(exportName, "exportName"));
    const int slot = THarbourVL::FilterSlot(name);
    if (slot < 0) {
      // Nothing is exported; the list tells the host why (a misspelled name
      // would otherwise pass unnoticed).
      self->AddError(QStringLiteral("Unknown export name: %1").arg(name));
      return 1;
    }
    // Refusals go to the error list, never as exceptions: a host that
    // loads the library into a foreign process may not be able to unwind.
    TvlxCustomExportFilter* filter = self->Filter(slot);
    if (!filter) {
      self->AddError(QStringLiteral("DoExport: the export %1 is not available in this build").arg(name));
      return 1;
    }
    TvlxReport* report = self->Report();
    // A report that did not prepare has no pages: nothing is written (no
    // empty file in place of the report).
    TvlxCustomPreviewPages* pages = report->PreviewPages();
    if (!pages || pages->Count() == 0) {
      self->AddError(QStringLiteral("DoExport: %1: there are no prepared pages to export").arg(name));
      return 1;
    }
    // A visible preview exports the pages it shows (its current page too).
    if (TvlxCustomPreview* preview = self->ExportingPreview()) {
      if (auto* control = dynamic_cast<TvlxPreview*>(preview)) {
        control->Export(filter);
        return 1;
      }
    }
    const int errorsBefore = report->Errors()->Count();
    // The e-mail export writes no pages (its start sends the message and
    // ends the export); it lists its own failures.
    const bool mails = name == QLatin1String("MAILEXPORT");
    if (!report->Export(filter) && !mails && report->Errors()->Count() <= errorsBefore && !report->Terminated())
      self->AddError(QStringLiteral("DoExport: %1 wrote nothing").arg(name));
    return 1;
  });
  return 1;
}

// --- prepared reports and the preview window -----------------------------------------

VELMORA_API int32_t VELMORA_STDCALL LoadFPFile(VlInstance* vl, const char* fileName)
{
  const TvlxCall call{"LoadFPFile", TvlxErrorScope::Run, TvlxReentry::Restart};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString path = vlxHostPath(fileName, "fileName");
    if (!FileExists(path)) {
      self->AddError(QStringLiteral("LoadFPFile: the file \"%1\" does not exist").arg(path));
      return 0;
    }
    TvlxCustomPreviewPages* pages = self->Report()->PreviewPages();
    return pages && pages->LoadFromFile(path, false) ? 1 : 0;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SaveToFPFile(VlInstance* vl, const char* fileName)
{
  const TvlxCall call{"SaveToFPFile", TvlxErrorScope::Output, TvlxReentry::Output};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TvlxCustomPreviewPages* pages = self->Report()->PreviewPages();
    if (!pages) throw Exception(QStringLiteral("The report has no prepared pages"));
    pages->SaveToFile(vlxHostPath(fileName, "fileName"));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetTitle(VlInstance* vl, const char* title)
{
  const TvlxCall call{"SetTitle"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->Report()->ReportOptions()->SetName(vlxHostText(title, "title"));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetIcon(VlInstance* vl, const char* resourceName, int32_t module)
{
  (void)module;
  const TvlxCall call{"SetIcon"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    const QString path = ResourceFile(vlxHostText(resourceName, "resourceName"));
    if (path.isEmpty()) return 0;
    self->SetIconFile(path);
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL vlSetBounds(VlInstance* vl, int32_t left, int32_t top, int32_t width,
                                                int32_t height)
{
  const TvlxCall call{"vlSetBounds"};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->Report()->PreviewOptions()->SetMaximized(false);
    self->SetPreviewBounds(left, top, width, height);
    return 1;
  });
}

}  // extern "C"
