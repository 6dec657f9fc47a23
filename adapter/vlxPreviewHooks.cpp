// The instance's hold on preview windows: the embedded form it keeps for
// host windows, the routes that hand the e-mail, print and PDF commands and
// page changes of a preview window to the host (events 18 to 21), and the
// PREVIEWFORM methods through which the host drives the embedded form by
// text.
#include <cmath>

#include "adapter/Clasevelmora.h"
#include "core/vlxContracts.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "preview/vlxPreview.h"
#include "preview/vlxPreviewForm.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

namespace {

// Whether the host left the cargo at 0 (a value it cannot compare with 0
// counts as an answer).
bool CargoIsZero(const Variant& Cargo)
{
  if (Cargo.IsEmpty() || Cargo.IsNull() || Cargo.IsArray()) return false;
  try {
    return Cargo == Variant(0);
  } catch (const std::exception&) {
    return false;
  }
}

// The filter a menu item of the export menu stands for: its tag is the
// filter's position in the registry when the menu was built.
TvlxCustomExportFilter* ItemFilter(const TMenuItem* Item)
{
  TvlxExportFilterCollection* registry = vlxExportFilterRegistry();
  const int tag = Item->Tag();
  if (tag < 0 || tag >= registry->Count()) return nullptr;
  return registry->GetItem(tag)->Filter;
}

}  // namespace

void THarbourVL::CreateEmbeddedForm()
{
  if (FEmbeddedForm || !vlxPreviewFormFactory()) return;
  FEmbeddedForm = vlxPreviewFormFactory()(nullptr);
  auto* form = dynamic_cast<TvlxPreviewForm*>(FEmbeddedForm);
  // Another kind of preview window (one a test registers) stays as it is.
  if (!form) return;
  TvlxPreview* preview = form->PreviewControl();
  preview->Report = FReport;
  form->Init();
  preview->Report = nullptr;
  form->FullScreenBtn()->SetVisible(false);
  form->CancelB()->SetVisible(false);
  // The 150% entry, shown without being applied.
  form->ZoomCB()->SetItemIndex(4);
  for (TControl* c :
       std::initializer_list<TControl*>{form->ToolBar(), form->StatusBar(), form->PrintB(), form->ExportB(),
                                        form->FindB(), form->PageSettingsB(), form->PdfB()})
    c->SetVisible(true);
  for (TControl* c : std::initializer_list<TControl*>{form->OpenB(), form->SaveB(), form->DesignerB(),
                                                      form->EmailB(), form->OutlineB(), form->ThumbB()})
    c->SetVisible(false);
  preview->SetOnClick(TNotifyEvent(this, &THarbourVL::EmbeddedPreviewClick));
  HookPreviewForm(form, true);
}

void THarbourVL::HookPreviewForm(TvlxCustomPreviewForm* AForm, bool Embedded)
{
  auto* form = dynamic_cast<TvlxPreviewForm*>(AForm);
  if (!form) return;
  TPreviewHooks& hooks = Embedded ? FEmbeddedHooks : FOwnHooks;
  hooks = TPreviewHooks();
  const TNotifyEvent routed(this, &THarbourVL::RoutedClick);

  const TNotifyEvent email = form->EmailB()->OnClick();
  const TNotifyEvent print = form->PrintB()->OnClick();
  const TNotifyEvent pdf = form->PdfB()->OnClick();
  TvlxPreview* preview = form->PreviewControl();
  hooks.Preview = preview;
  // The window's PDF and e-mail buttons export through the last such filter
  // registered, which may belong to another instance: this instance's own
  // filters take their place.
  const auto ownFilter = [](TvlxCustomExportFilter* Used, TvlxCustomExportFilter* Own) {
    return Own && Used != Own ? Own : nullptr;
  };
  TvlxCustomExportFilter* const pdfFilter = ownFilter(form->PDFExport(), Filter(0));
  TvlxCustomExportFilter* const emailFilter = ownFilter(form->EmailExport(), Filter(11));
  const auto route = [&](TObject* Sender, int Event, const TNotifyEvent& Previous) {
    TvlxCustomExportFilter* filter = Event == 20 ? pdfFilter : Event == 18 ? emailFilter : nullptr;
    // An export menu item already names its filter.
    if (dynamic_cast<TMenuItem*>(Sender) && Previous != email && Previous != pdf) filter = nullptr;
    hooks.Routes[Sender] = TPreviewRoute{Event, Previous, filter};
  };
  // Export menu items by their filter: this instance's PDF export goes to
  // the PDF event and its e-mail export to the e-mail event. The item keeps
  // its own handler to fall back on, which exports through its own filter.
  const auto routeExportItems = [&](TMenuItem* Parent) {
    for (int i = 0; i < Parent->Count(); ++i) {
      TMenuItem* item = Parent->Items(i);
      TvlxCustomExportFilter* filter = ItemFilter(item);
      if (!filter) continue;
      int event = 0;
      if (filter == Filter(0))
        event = 20;
      else if (filter == Filter(11))
        event = 18;
      if (event == 0) continue;
      route(item, event, item->OnClick());
      item->SetOnClick(routed);
    }
  };
  routeExportItems(form->ExportPopup()->Items());

  TMenuItem* right = form->RightMenu()->Items();
  for (int i = 0; i < right->Count(); ++i) {
    TMenuItem* item = right->Items(i);
    const TNotifyEvent handler = item->OnClick();
    int event = 0;
    if (handler) {
      if (handler == email)
        event = 18;
      else if (handler == pdf)
        event = 20;
      else if (handler == print)
        event = 19;
    }
    if (event != 0) {
      route(item, event, handler);
      item->SetOnClick(routed);
    }
    routeExportItems(item);
  }

  hooks.PageChanged = preview->OnPageChanged();
  preview->SetOnPageChanged(TvlxPageChangedEvent(this, &THarbourVL::RoutedPageChanged));

  route(form->EmailB(), 18, email);
  route(form->PrintB(), 19, print);
  route(form->PdfB(), 20, pdf);
  form->EmailB()->SetOnClick(routed);
  form->PrintB()->SetOnClick(routed);
  form->PdfB()->SetOnClick(routed);
}

void THarbourVL::RoutedClick(TObject* Sender)
{
  // The embedded form lives as long as the instance, so its entries are
  // never stale; the own window's are replaced with each new window.
  const TPreviewHooks* hooks = &FEmbeddedHooks;
  auto it = hooks->Routes.find(Sender);
  if (it == hooks->Routes.end()) {
    hooks = &FOwnHooks;
    it = hooks->Routes.find(Sender);
    if (it == hooks->Routes.end()) return;
  }
  const TPreviewRoute route = it->second;
  // Without a callback nobody can answer: the command runs as before.
  if (FCallback) {
    DoCallback(route.Event, 0, Variant(0));
    if (!CargoIsZero(FCargo)) return;
  }
  if (route.Filter) {
    if (auto* preview = dynamic_cast<TvlxPreview*>(hooks->Preview)) preview->Export(route.Filter);
  } else if (route.Previous) {
    route.Previous(Sender);
  }
}

void THarbourVL::RoutedPageChanged(TvlxPreview* Sender, int PageNo)
{
  if (FEmbeddedHooks.Preview && Sender == FEmbeddedHooks.Preview) {
    // The embedded form's page counter always follows; the cargo is not used.
    DoCallback(21, PageNo);
    if (FEmbeddedHooks.PageChanged) FEmbeddedHooks.PageChanged(Sender, PageNo);
    return;
  }
  if (FCallback) {
    DoCallback(21, PageNo, Variant(0));
    if (!CargoIsZero(FCargo)) return;
  }
  if (Sender == FOwnHooks.Preview && FOwnHooks.PageChanged) FOwnHooks.PageChanged(Sender, PageNo);
}

void THarbourVL::EmbeddedPreviewClick(TObject*)
{
  // The host window learns nothing on X11 from a focus message; the preview
  // inside it takes the keyboard focus so that its keys work.
  TvlxCustomPreview* preview = FEmbeddedForm ? FEmbeddedForm->Preview() : nullptr;
  if (preview && preview->CanFocus()) preview->SetFocus();
}

void THarbourVL::UpdateEmbeddedControls()
{
  auto* form = dynamic_cast<TvlxPreviewForm*>(FEmbeddedForm);
  if (form && FReport->Preview() == form->Preview()) form->UpdateControls();
}

TvlxCustomPreview* THarbourVL::ExportingPreview() const
{
  if (FEmbeddedForm && FEmbeddedForm->Visible()) return FEmbeddedForm->Preview();
  TvlxCustomPreviewForm* own = FReport->PreviewForm();
  if (own && own != FEmbeddedForm && own->Visible()) return own->Preview();
  return nullptr;
}

// ---------------------------------------------------------------- PREVIEWFORM methods

Variant THarbourVL::CallPreviewFormMethod(TObject*, TClass, const QString& MethodName, Variant& Params)
{
  const int i = Params.IsArray() ? Params.GetElement({Params.LowBound(1)}).AsInteger() : 0;
  const Variant argument(i);
  auto* form = dynamic_cast<TvlxPreviewForm*>(FEmbeddedForm);
  if (!form) return argument;
  TvlxPreview* preview = form->PreviewControl();
  const QString name = MethodName.toUpper();

  // -1 shows, 0 hides the controls; true when i was one of them.
  const auto showHide = [i](std::initializer_list<TControl*> Controls) {
    if (i != -1 && i != 0) return false;
    for (TControl* c : Controls)
      c->SetVisible(i == -1);
    return true;
  };

  // The methods that only show, hide and (with -2) click one control; the
  // print, e-mail and PDF buttons are routed, so -2 there is the host's event.
  const struct {
    const char* Name;
    TControl* Control;
    bool Clicks;
  } single[] = {{"TOOLBAR", form->ToolBar(), false},
                {"STATUSBAR", form->StatusBar(), false},
                {"PREVIEWCLOSE", form->CancelB(), true},
                {"OPEN", form->OpenB(), true},
                {"SAVE", form->SaveB(), true},
                {"FIND", form->FindB(), true},
                {"PRINT", form->PrintB(), true},
                {"PAGE", form->PageSettingsB(), true},
                {"EDIT", form->DesignerB(), true},
                {"EMAIL", form->EmailB(), true},
                {"PDF", form->PdfB(), true}};
  // FIND(-3) repeats the last search.
  if (name == QLatin1String("FIND") && i == -3) {
    preview->FindNext();
    return argument;
  }
  for (const auto& m : single) {
    if (name != QLatin1String(m.Name)) continue;
    if (!showHide({m.Control}) && i == -2 && m.Clicks) m.Control->Click();
    return argument;
  }

  if (name == QLatin1String("EXPORT")) {
    if (!showHide({form->ExportB()}) && i >= 1 && i <= 16) {
      // The numbers skip the dot-matrix export (slot 5).
      TvlxCustomExportFilter* filter = Filter(i <= 5 ? i - 1 : i);
      if (filter) preview->Export(filter);
    }
  } else if (name == QLatin1String("NAV")) {
    if (showHide({form->FirstB(), form->PriorB(), form->NextB(), form->LastB(), form->Sep4(), form->Sep5(),
                  form->PageE()}))
      return argument;
    if (i == -2) return Variant(preview->PageNo());
    if (i == -3) return Variant(preview->PageCount());
    if (i >= 1 && i <= 4) {
      TToolButton* const buttons[] = {form->FirstB(), form->PriorB(), form->NextB(), form->LastB()};
      buttons[i - 1]->Click();
    } else if (i > 100) {
      preview->SetPageNo(i - 100);
      return Variant(preview->PageNo());
    }
  } else if (name == QLatin1String("ZOOM")) {
    if (i == -1) {
      // The zoom box sits on its own panel (Sep3), which shows with it.
      showHide({form->ZoomCB(), form->ZoomMinusB(), form->ZoomPlusB(), form->Sep3()});
    } else if (i == 0) {
      showHide(
          {form->ZoomCB(), form->ZoomMinusB(), form->ZoomPlusB(), form->Sep1(), form->Sep2(), form->Sep3()});
    } else if (i == -100 || i == 100) {
      (i < 0 ? form->ZoomMinusB() : form->ZoomPlusB())->Click();
      return Variant(int(std::trunc(preview->Zoom() * 100 + 1e-9)));
    } else if (i >= 1 && i <= form->ZoomCB()->Items()->Count()) {
      form->ZoomCB()->SetItemIndex(i - 1);
      form->ApplyZoomText();
    }
  } else if (name == QLatin1String("OUTLINE")) {
    // The preview control sets its window's button down itself.
    if (!showHide({form->OutlineB()}) && i == -2) preview->SetOutlineVisible(!preview->OutlineVisible());
  } else if (name == QLatin1String("THUMB")) {
    if (!showHide({form->ThumbB()}) && i == -2) preview->SetThumbnailVisible(!preview->ThumbnailVisible());
  }
  return argument;
}

}  // namespace velmora
