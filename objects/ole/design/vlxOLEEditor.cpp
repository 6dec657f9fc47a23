/*
 * Lets the designer replace the object held by an OLE view through a modal form that works on its
 * own copy. Edit fills the form's container from the view, runs the form and copies the object
 * back only on mrOk. The component editor also adds a Stretched menu item, which Execute applies
 * to the selected views. The start-up function ties this editor to the view class.
 */
#include "objects/ole/design/vlxOLEEditor.h"

#include <memory>

#include "core/vlxContracts.h"
#include "core/vlxImageList.h"
#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "objects/ole/vlxOLE.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/widgets/Dialogs.h"

namespace velmora {

namespace {

QString OleEditorText(int Id, const char* English)
{
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

}  // namespace

void vlxCopyOleObject(const TOleContainer* Source, TOleContainer* Target)
{
  // An empty source empties the target too, so the copy matches in both cases.
  if (!Source->HasObject()) {
    Target->DestroyObject();
    return;
  }
  TMemoryStream stream;
  Source->SaveToStream(stream);
  // Saving leaves the position at the end of the data; without the rewind the load would find
  // nothing to read.
  stream.SetPosition(0);
  Target->LoadFromStream(stream);
}

TvlxOleEditorForm::TvlxOleEditorForm(TComponent* AOwner)
    : TForm(AOwner), FOleContainer(new TOleContainer(nullptr))
{
  SetName(QStringLiteral("vlxOleEditorForm"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(426);
  SetClientHeight(270);
  // The form sees keys before the focused button does, so F1 reaches FormKeyDown.
  SetKeyPreview(true);
  SetCaption(OleEditorText(3400, "OLE object"));
  ObjectPB = vlxPlaceControl<TPaintBox>(this, this, 8, 8, 316, 254);
  ObjectPB->SetOnPaint(TNotifyEvent(this, &TvlxOleEditorForm::ObjectPBPaint));
  InsertB = vlxPlaceControl<TButton>(this, this, 336, 8, 82, 25);
  InsertB->SetCaption(OleEditorText(3401, "Insert..."));
  InsertB->SetOnClick(TNotifyEvent(this, &TvlxOleEditorForm::InsertBClick));
  // No program is run for an object: there is nothing to edit it with.
  EditB = vlxPlaceControl<TButton>(this, this, 336, 40, 82, 25);
  EditB->SetCaption(OleEditorText(3402, "Edit..."));
  EditB->SetEnabled(false);
  CloseB = vlxPlaceControl<TButton>(this, this, 336, 237, 82, 25);
  CloseB->SetCaption(OleEditorText(3403, "Close"));
  CloseB->SetOnClick(TNotifyEvent(this, &TvlxOleEditorForm::CloseBClick));
  SetOnKeyDown(TKeyEvent(this, &TvlxOleEditorForm::FormKeyDown));
  vlxMirrorControls({this});
}

TvlxOleEditorForm::~TvlxOleEditorForm()
{
  // The container was created with a null owner, so the form has to free it.
  FOleContainer->Free();
}

void TvlxOleEditorForm::ObjectPBPaint(TObject*)
{
  TCanvas* canvas = ObjectPB->Canvas();
  canvas->Brush()->SetColor(clWindow);
  canvas->Pen()->SetColor(clGray);
  canvas->Rectangle(0, 0, ObjectPB->Width(), ObjectPB->Height());
  if (!FOleContainer->HasObject()) return;
  const TvlxImageList& images = vlxGlobalResources().ObjectImages();
  // Index 22 needs a list of at least 23 images; with a shorter one only the frame is painted.
  if (22 < images.Count()) images.Draw(*canvas, 4, 4, 22);
}

void TvlxOleEditorForm::InsertBClick(TObject*)
{
  TOpenDialog dialog(this);
  if (!dialog.Execute()) return;
  TFileStream file(dialog.FileName(), fmOpenRead | fmShareDenyWrite);
  // Only the form's copy changes here; the view keeps its object until Edit copies back.
  FOleContainer->LoadFromStream(file);
  ObjectPB->Invalidate();
}

void TvlxOleEditorForm::CloseBClick(TObject*)
{
  // Edit takes mrOk as consent to copy back; any other result leaves the view unchanged.
  SetModalResult(mrOk);
}

void TvlxOleEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

bool TvlxOLEEditor::Edit()
{
  auto* view = dynamic_cast<TvlxOLEView*>(Component());
  if (!view) return false;
  std::unique_ptr<TvlxOleEditorForm, TObjectFree> form(new TvlxOleEditorForm(Designer()));
  vlxCopyOleObject(view->OleContainer(), form->OleContainer());
  if (form->ShowModal() != mrOk) return false;
  vlxCopyOleObject(form->OleContainer(), view->OleContainer());
  return true;
}

void TvlxOLEEditor::GetMenuItems()
{
  // Tag 1 is the value Execute tests for. The check mark shows this one view's setting, though the
  // command acts on the whole selection.
  if (auto* view = dynamic_cast<TvlxOLEView*>(Component()))
    AddMenuItem(vlxResourceText(QStringLiteral("olStretched"), QStringLiteral("Stretched")), 1,
                view->Stretched());
  TvlxViewEditor::GetMenuItems();
}

bool TvlxOLEEditor::Execute(int Tag, bool Checked)
{
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  for (TvlxComponent* c : vlxEditorSelection(this)) {
    auto* view = dynamic_cast<TvlxOLEView*>(c);
    // Components of other kinds and views restricted by rfDontModify are passed over and do not
    // affect the result.
    if (!view || view->Restrictions().Contains(rfDontModify)) continue;
    if (Tag == 1) view->SetStretched(Checked);
    result = true;
  }
  return result;
}

void vlxOLEEditorStartup()
{
  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  // A second call finds the editor already listed and returns, so it is registered only once.
  for (int i = 0; i < editors->Count(); ++i)
    if (editors->GetItem(i)->ComponentEditor == TvlxOLEEditor::StaticClass()) return;
  editors->Register(TvlxOLEView::StaticClass(), TvlxOLEEditor::StaticClass());
}

}  // namespace velmora
