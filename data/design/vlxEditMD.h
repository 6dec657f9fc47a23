// The master/detail link editor: pairs of detail and master fields.
#pragma once

#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxCustomDataset;
class TvlxDBDataset;

class TvlxMDEditorForm : public TForm {
  VELMORA_CLASS(TvlxMDEditorForm, TForm)

 public:
  TvlxMDEditorForm(TComponent* AOwner, TvlxCustomDataset* DetailDS);

  // Runs the dialog; on OK writes the links to the dataset's MasterFields.
  bool Execute();
  // Appends the selected detail and master fields as a pair.
  void AddLink();
  void ClearLinks();
  const QString& MasterFieldsText() const { return FMasterFields; }

  TListBox* DetailLB = nullptr;
  TListBox* MasterLB = nullptr;
  TListBox* LinksLB = nullptr;
  TButton* AddB = nullptr;
  TButton* ClearB = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 private:
  void FillLists();
  void FieldClick(TObject* Sender);
  void ButtonClick(TObject* Sender);
  // F1: the help.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TvlxCustomDataset* FDetailDS;
  TvlxDBDataset* FMasterDS = nullptr;
  QString FMasterFields;
};

}  // namespace velmora
