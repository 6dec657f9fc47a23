// The designer's new-item gallery: one tab lists the registered wizards,
// the other the report templates of the templates folder; and the dialog
// that asks what to do with duplicate object names when a report inherits
// from a base template.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxReport.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TButton;
class TCheckBox;
class TLabel;
class TListBox;
class TPageControl;
class TPaintBox;
class TRadioButton;
class TStringList;
class TTabSheet;
class TvlxCustomDesigner;

class TvlxNewItemForm : public TForm {
  VELMORA_CLASS(TvlxNewItemForm, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  explicit TvlxNewItemForm(TvlxCustomDesigner* ADesigner);
  ~TvlxNewItemForm() override;

  // What the gallery does after an OK result: runs the chosen wizard (the
  // designer is marked modified when it made a report), or starts a report
  // from the chosen template (inheriting from it, or loaded through the
  // report's OnLoadTemplate or from the file); the designer reloads the
  // report also when that fails. False when nothing was chosen, the
  // wizard declined or the template could not be read (the report lists
  // why).
  bool CreateItem();

  // The folder whose templates the second tab lists.
  QString TemplatePath;
  TStringList* Templates() const { return FTemplates.get(); }

  TPageControl* Pages;
  TTabSheet* ItemsTab;
  TTabSheet* TemplatesTab;
  TListBox* ItemsLV;
  TListBox* TemplateLV;
  TCheckBox* InheritCB;
  TButton* OkB;
  TButton* CancelB;

 protected:
  void DoShow() override;

 private:
  void ListDblClick(TObject* Sender);
  bool RunWizard(int Index);
  bool LoadTemplate(const QString& FileName);

  TvlxCustomDesigner* FDesigner;
  std::unique_ptr<TStringList> FTemplates;
};

class TvlxInheritErrorForm : public TForm {
  VELMORA_CLASS(TvlxInheritErrorForm, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  explicit TvlxInheritErrorForm(TComponent* AOwner = nullptr);

  // Shown modally: imDelete or imRename after OK, imDefault (stop) after Cancel.
  static TvlxInheriteMode Ask();

  TLabel* MessageL;
  TRadioButton* DeleteRB;
  TRadioButton* RenameRB;
  TPaintBox* Image;
  TButton* OkB;
  TButton* CancelB;

 private:
  void ImagePaint(TObject* Sender);
};

// Installs the inherit-error dialog as the reports' question; the
// shutdown takes it away.
void vlxNewItemStartup();
void vlxNewItemShutdown();

}  // namespace velmora
