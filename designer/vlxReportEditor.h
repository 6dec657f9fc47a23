// The report settings dialog of the designer: printer, copies and engine
// switches, the password, inheritance from a base template, and the
// report's description (name, author, text, picture, version).
#pragma once

#include <QString>
#include <memory>

#include "platform/widgets/Forms.h"

namespace velmora {

class TButton;
class TCheckBox;
class TEdit;
class TImage;
class TLabel;
class TListBox;
class TMemo;
class TPageControl;
class TRadioButton;
class TStringList;
class TStrings;
class TvlxCustomDesigner;
class TvlxReport;

// The template files (the designer's template extension, "vl3") in Folder,
// sorted by path.
void vlxListTemplates(const QString& Folder, TStrings& List);
// The templates the gallery and the inheritance tab offer: what the
// OnGetTemplateList event of the designer component serving Designer's
// report puts into the cleared List, else the files of Folder.
void vlxGetTemplateList(TvlxCustomDesigner* Designer, const QString& Folder, TStrings& List);

class TvlxReportEditorForm : public TForm {
  VELMORA_CLASS(TvlxReportEditorForm, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  TvlxReportEditorForm(TvlxCustomDesigner* ADesigner, TvlxReport* AReport);
  ~TvlxReportEditorForm() override;

  // The folder of the templates the inheritance tab lists.
  QString TemplatePath;
  TStringList* Templates() const { return FTemplates.get(); }

  TPageControl* Pages;
  TListBox* PrintersLB;
  TEdit* CopiesE;
  TCheckBox* CollateCB;
  TCheckBox* DoublePassCB;
  TCheckBox* PrintIfEmptyCB;
  TEdit* PasswordE;
  TLabel* InheritStateL;
  TRadioButton* DontChangeRB;
  TRadioButton* DetachRB;
  TRadioButton* InheritRB;
  TListBox* InheritLV;
  TEdit* PathE;
  TButton* BrowseB;
  TEdit* NameE;
  TMemo* DescriptionE;
  TImage* PictureImg;
  TButton* PictureB;
  TEdit* AuthorE;
  TEdit* MajorE;
  TEdit* MinorE;
  TEdit* ReleaseE;
  TEdit* BuildE;
  TLabel* Created1L;
  TLabel* Modified1L;
  TButton* OkB;
  TButton* CancelB;

 protected:
  void DoShow() override;

 private:
  void FillTemplates();
  void FitPicture();
  void BrowseBClick(TObject* Sender);
  void PathEKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  // OK is the default button except on the inheritance tab, where Enter
  // belongs to the templates folder box.
  void PagesChange(TObject* Sender);
  void PictureBClick(TObject* Sender);
  void OkBClick(TObject* Sender);

  TvlxCustomDesigner* FDesigner;
  TvlxReport* FReport;
  std::unique_ptr<TStringList> FTemplates;
};

}  // namespace velmora
