/*
 * Edits master/detail links in a modal dialog, as "detail=master" pairs joined by semicolons. The
 * constructor reads the dataset's master and its current links; from then on FMasterFields is the
 * copy being edited, and FillLists derives the three lists from it after each change. The dataset
 * itself is written in Execute, once the dialog ends with OK, so Cancel leaves its links as they
 * were.
 */
#include "data/design/vlxEditMD.h"

#include "core/vlxResources.h"
#include "data/vlxCustomDB.h"

namespace velmora {

namespace {

TLabel* NewLabel(TWinControl* Parent, const QString& Caption, int X, int Y)
{
  auto* label = new TLabel(Parent);
  label->SetParent(Parent);
  label->SetCaption(Caption);
  label->SetBounds(X, Y, 150, 16);
  return label;
}

}  // namespace

TvlxMDEditorForm::TvlxMDEditorForm(TComponent* AOwner, TvlxCustomDataset* DetailDS)
    : TForm(AOwner), FDetailDS(DetailDS)
{
  SetCaption(vlxTextById(3800));
  SetKeyPreview(true);
  SetOnKeyDown(TKeyEvent(this, &TvlxMDEditorForm::FormKeyDown));
  SetClientWidth(480);
  SetClientHeight(300);
  NewLabel(this, vlxTextById(3801), 8, 8);
  NewLabel(this, vlxTextById(3802), 168, 8);
  NewLabel(this, vlxTextById(3803), 328, 8);
  const auto list = [this](int X) {
    auto* box = new TListBox(this);
    box->SetParent(this);
    box->SetBounds(X, 26, 150, 200);
    return box;
  };
  DetailLB = list(8);
  MasterLB = list(168);
  LinksLB = list(328);
  DetailLB->SetOnClick(TNotifyEvent(this, &TvlxMDEditorForm::FieldClick));
  MasterLB->SetOnClick(TNotifyEvent(this, &TvlxMDEditorForm::FieldClick));
  const auto button = [this](const QString& Caption, int X, int Y) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetCaption(Caption);
    b->SetBounds(X, Y, 75, 25);
    b->SetOnClick(TNotifyEvent(this, &TvlxMDEditorForm::ButtonClick));
    return b;
  };
  AddB = button(vlxTextById(3804), 8, 234);
  ClearB = button(vlxTextById(3805), 88, 234);
  OkB = button(vlxTextById(1), 316, 268);
  CancelB = button(vlxTextById(2), 397, 268);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  // The dataset must not be null. Its master may be: the master list then stays empty, so no pair
  // can be selected or added.
  FMasterDS = FDetailDS->Master();
  FMasterFields = FDetailDS->MasterFields();
  FillLists();
}

void TvlxMDEditorForm::FillLists()
{
  TStringList detail, master;
  FDetailDS->GetFieldList(detail);
  if (FMasterDS) FMasterDS->GetFieldList(master);
  LinksLB->Items()->Clear();
  // Fields already linked leave both lists, so the user cannot pair them twice. With
  // "CustNo=ID;Region", CustNo and Region leave the detail list, ID and Region the master list: a
  // pair without "=" stands for the same name on both sides.
  for (const QString& pair : FMasterFields.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(u'=');
    const QString detailName = eq < 0 ? pair : pair.left(eq);
    const QString masterName = eq < 0 ? pair : pair.mid(eq + 1);
    if (const int i = detail.IndexOf(detailName); i >= 0) detail.Delete(i);
    if (const int i = master.IndexOf(masterName); i >= 0) master.Delete(i);
    LinksLB->Items()->Add(pair);
  }
  DetailLB->Items()->Assign(&detail);
  MasterLB->Items()->Assign(&master);
  // After a refill the button waits for FieldClick to find a selection in both lists again.
  AddB->SetEnabled(false);
}

void TvlxMDEditorForm::FieldClick(TObject* Sender)
{
  TListBox* other = Sender == DetailLB ? MasterLB : DetailLB;
  AddB->SetEnabled(other->ItemIndex() >= 0 && static_cast<TListBox*>(Sender)->ItemIndex() >= 0);
}

void TvlxMDEditorForm::AddLink()
{
  // AddLink is public and can be called without the button, so it checks both selections itself.
  if (DetailLB->ItemIndex() < 0 || MasterLB->ItemIndex() < 0) return;
  const QString pair = DetailLB->Items()->Strings(DetailLB->ItemIndex()) + u'=' +
                       MasterLB->Items()->Strings(MasterLB->ItemIndex());
  // The separator goes in front of each pair but the first, so the text has no leading or trailing
  // semicolon of its own.
  FMasterFields += (FMasterFields.isEmpty() ? QString() : QStringLiteral(";")) + pair;
  FillLists();
}

void TvlxMDEditorForm::ClearLinks()
{
  FMasterFields.clear();
  FillLists();
}

void TvlxMDEditorForm::ButtonClick(TObject* Sender)
{
  if (Sender == AddB) AddLink();
  if (Sender == ClearB) ClearLinks();
}

bool TvlxMDEditorForm::Execute()
{
  if (ShowModal() != mrOk) return false;
  FDetailDS->SetMasterFields(FMasterFields);
  return true;
}

void TvlxMDEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key != VK_F1) return;
  Key = 0;
  vlxGlobalResources().Help(this);
}

}  // namespace velmora
