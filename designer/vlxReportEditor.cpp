/*
 * Shows and edits the settings of one report: printer, copies, password, parent template,
 * description and version. DoShow copies the report's values into the controls, and OkBClick
 * writes them back, so until OK the edits live only in the dialog. The template list is refilled
 * from TemplatePath whenever a folder is accepted, and its rows run parallel to FTemplates, which
 * keeps the full names. Changing the parent report is the one step that also involves the
 * designer, which is locked before and reloaded after it.
 */
#include "designer/vlxReportEditor.h"

#include <QDir>

#include "core/vlxContracts.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxEditorForms.h"
#include "designer/vlxPictureEditor.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

// Fills List with the full paths of the *.vl3 files directly in Folder, sorted; subfolders are not
// searched. List is cleared first, so a blank folder gives an empty list.
void vlxListTemplates(const QString& Folder, TStrings& List)
{
  List.Clear();
  // QDir takes an empty path as the current directory, whose templates would otherwise be listed.
  if (Folder.trimmed().isEmpty()) return;
  const QDir dir(Folder);
  QStringList files;
  for (const QString& name : dir.entryList({QStringLiteral("*.vl3")}, QDir::Files, QDir::Name))
    files.append(dir.filePath(name));
  files.sort();
  for (const QString& file : files)
    List.Add(file);
}

// A handler on the designer component replaces the folder search entirely: it gets an emptied list
// and is not told Folder. Without a designer, a component or a handler, the files of Folder are
// listed.
void vlxGetTemplateList(TvlxCustomDesigner* Designer, const QString& Folder, TStrings& List)
{
  const TvlxDesigner* component = Designer ? vlxDesignerFor(Designer->Report()) : nullptr;
  if (!component || !component->OnGetTemplateList) {
    vlxListTemplates(Folder, List);
    return;
  }
  List.Clear();
  component->OnGetTemplateList(&List);
}

TvlxReportEditorForm::TvlxReportEditorForm(TvlxCustomDesigner* ADesigner, TvlxReport* AReport)
    : TForm(ADesigner), FDesigner(ADesigner), FReport(AReport), FTemplates(std::make_unique<TStringList>())
{
  SetKeyPreview(true);
  // The names are kept sorted whichever source they come from, including a handler that adds them
  // in its own order.
  FTemplates->SetSorted(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(vlxTextById(4700));
  SetClientWidth(414);
  SetClientHeight(371);

  Pages = vlxPlaceControl<TPageControl>(this, this, 4, 4, 406, 328);
  const auto tab = [&](int textId) {
    auto* t = new TTabSheet(this);
    t->SetPageControl(Pages);
    t->SetCaption(vlxTextById(textId));
    return t;
  };
  // The order of these three calls fixes the page indexes; PagesChange relies on inheritance being
  // page 1.
  TTabSheet* general = tab(4701);
  TTabSheet* inheritance = tab(4728);
  TTabSheet* description = tab(4709);

  auto* printerG = vlxPlaceControl<TGroupBox>(this, general, 6, 4, 388, 150, 4702);
  PrintersLB = vlxPlaceControl<TListBox>(this, printerG, 8, 18, 280, 124);
  vlxPlaceControl<TLabel>(this, printerG, 296, 18, 84, 16, 4703);
  CopiesE = vlxPlaceControl<TEdit>(this, printerG, 296, 36, 60, 21);
  CopiesE->SetText(QStringLiteral("1"));
  CollateCB = vlxPlaceControl<TCheckBox>(this, printerG, 296, 64, 88, 18, 4706);
  auto* generalG = vlxPlaceControl<TGroupBox>(this, general, 6, 158, 388, 132, 4704);
  DoublePassCB = vlxPlaceControl<TCheckBox>(this, generalG, 8, 18, 200, 18, 4707);
  PrintIfEmptyCB = vlxPlaceControl<TCheckBox>(this, generalG, 8, 40, 200, 18, 4708);
  vlxPlaceControl<TLabel>(this, generalG, 8, 70, 80, 16, 4705);
  PasswordE = vlxPlaceControl<TEdit>(this, generalG, 92, 67, 160, 21);
  PasswordE->SetPasswordChar(QLatin1Char('*'));

  auto* inheritG = vlxPlaceControl<TGroupBox>(this, inheritance, 6, 4, 388, 292, 4723);
  InheritStateL = vlxPlaceControl<TLabel>(this, inheritG, 8, 18, 372, 16);
  vlxPlaceControl<TLabel>(this, inheritG, 8, 40, 372, 16, 4724);
  DontChangeRB = vlxPlaceControl<TRadioButton>(this, inheritG, 8, 58, 300, 18, 4725);
  // The preselected choice makes OK leave the inheritance alone, and so skip the designer reload,
  // unless the user picks another one.
  DontChangeRB->SetChecked(true);
  DetachRB = vlxPlaceControl<TRadioButton>(this, inheritG, 8, 78, 300, 18, 4726);
  InheritRB = vlxPlaceControl<TRadioButton>(this, inheritG, 8, 98, 300, 18, 4727);
  InheritLV = vlxPlaceControl<TListBox>(this, inheritG, 8, 120, 372, 128);
  vlxPlaceControl<TLabel>(this, inheritG, 8, 261, 90, 16, 4729);
  PathE = vlxPlaceControl<TEdit>(this, inheritG, 100, 258, 200, 21);
  PathE->SetOnKeyDown(TKeyEvent(this, &TvlxReportEditorForm::PathEKeyDown));
  BrowseB = vlxPlaceControl<TButton>(this, inheritG, 306, 256, 74, 25, 4722);
  BrowseB->SetOnClick(TNotifyEvent(this, &TvlxReportEditorForm::BrowseBClick));

  auto* descG = vlxPlaceControl<TGroupBox>(this, description, 6, 4, 388, 200, 4720);
  vlxPlaceControl<TLabel>(this, descG, 8, 21, 70, 16, 4710);
  NameE = vlxPlaceControl<TEdit>(this, descG, 80, 18, 300, 21);
  vlxPlaceControl<TLabel>(this, descG, 8, 47, 70, 16, 4711);
  DescriptionE = vlxPlaceControl<TMemo>(this, descG, 80, 44, 200, 90);
  vlxPlaceControl<TLabel>(this, descG, 288, 47, 90, 16, 4712);
  PictureImg = vlxPlaceControl<TImage>(this, descG, 288, 64, 64, 64);
  PictureImg->SetCenter(true);
  PictureB = vlxPlaceControl<TButton>(this, descG, 356, 64, 24, 22);
  PictureB->SetCaption(QStringLiteral("..."));
  PictureB->SetOnClick(TNotifyEvent(this, &TvlxReportEditorForm::PictureBClick));
  vlxPlaceControl<TLabel>(this, descG, 8, 145, 70, 16, 4713);
  AuthorE = vlxPlaceControl<TEdit>(this, descG, 80, 142, 300, 21);
  Created1L = vlxPlaceControl<TLabel>(this, descG, 8, 172, 186, 16);
  Modified1L = vlxPlaceControl<TLabel>(this, descG, 196, 172, 186, 16);
  auto* versionG = vlxPlaceControl<TGroupBox>(this, description, 6, 208, 388, 82, 4721);
  // Places a label with its edit below it. The four columns are 80 wide and start 94 apart (8,
  // 102, 196, 290), so the last ends at 370 inside the 388 wide group.
  const auto version = [&](int left, int textId) {
    vlxPlaceControl<TLabel>(this, versionG, left, 20, 80, 16, textId);
    return vlxPlaceControl<TEdit>(this, versionG, left, 38, 80, 21);
  };
  MajorE = version(8, 4714);
  MinorE = version(102, 4715);
  ReleaseE = version(196, 4716);
  BuildE = version(290, 4717);

  OkB = vlxPlaceControl<TButton>(this, this, 254, 340, 75, 25, 1);
  OkB->SetDefault(true);
  Pages->SetOnChange(TNotifyEvent(this, &TvlxReportEditorForm::PagesChange));
  // OK gets no modal result of its own, unlike Cancel: OkBClick sets it at its end, so a rejected
  // number keeps the dialog open.
  OkB->SetOnClick(TNotifyEvent(this, &TvlxReportEditorForm::OkBClick));
  CancelB = vlxPlaceControl<TButton>(this, this, 335, 340, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  vlxMirrorControls({this, printerG, generalG, inheritG, descG, versionG});
}

void TvlxReportEditorForm::PagesChange(TObject*)
{
  // On the inheritance page Enter confirms the typed folder in PathE. As the default button, OK
  // would compete for that key and could close the dialog.
  OkB->SetDefault(Pages->ActivePageIndex() != 1);
}

void TvlxReportEditorForm::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

TvlxReportEditorForm::~TvlxReportEditorForm() = default;

void TvlxReportEditorForm::DoShow()
{
  // 1. The printers, the report's selected.
  TvlxPrinters& printers = vlxGlobalPrinters();
  PrintersLB->Clear();
  // Row 0 stands for the default printer, so printer i sits in row i + 1. DoShow and OkBClick both
  // convert between the two.
  PrintersLB->Items()->Add(vlxGlobalResources().Get(QStringLiteral("prDefault")));
  for (int i = 0; i < printers.Count(); ++i) {
    TvlxCustomPrinter* printer = printers.Items(i);
    QString text = printer->Name();
    // The port makes the row text differ from the printer's name, so OkBClick takes the name from
    // the printer object, not from the row.
    if (!printer->Port().isEmpty())
      text += QLatin1Char(' ') + vlxGlobalResources().Get(QStringLiteral("rePrnOnPort")) + QLatin1Char(' ') +
              printer->Port();
    PrintersLB->Items()->Add(text);
  }
  const QString chosen = FReport->PrintOptions()->Printer();
  const int index = chosen.isEmpty() ? -1 : printers.IndexOf(chosen);
  // No printer chosen, or one that is not in the list, selects the default row 0; a printer at
  // index 2 selects row 3.
  PrintersLB->SetItemIndex(index < 0 ? 0 : index + 1);
  // 2. Copies and the engine switches.
  CollateCB->SetChecked(FReport->PrintOptions()->Collate());
  CopiesE->SetText(QString::number(FReport->PrintOptions()->Copies()));
  DoublePassCB->SetChecked(FReport->EngineOptions()->DoublePass());
  PrintIfEmptyCB->SetChecked(FReport->EngineOptions()->PrintIfEmpty());
  // 3. The password, unless a host set a hidden one.
  TvlxReportOptions* options = FReport->ReportOptions();
  // With a hidden password the edit stays empty and disabled, and OkBClick then leaves the stored
  // password alone.
  if (!options->HiddenPassword().isEmpty()) {
    PasswordE->SetEnabled(false);
    PasswordE->SetColor(clBtnFace);
  } else {
    PasswordE->SetText(options->Password());
  }
  // 4. Inheritance.
  if (!FReport->ParentReport().trimmed().isEmpty()) {
    InheritStateL->SetCaption(vlxGlobalResources()
                                  .Get(QStringLiteral("riInherited"))
                                  .replace(QStringLiteral("%s"), FReport->ParentReport()));
  } else {
    InheritStateL->SetCaption(vlxGlobalResources().Get(QStringLiteral("riNotInherited")));
    // A report without a parent has nothing to detach from.
    DetachRB->SetEnabled(false);
  }
  // 5. Templates and the description.
  PathE->SetText(TemplatePath);
  FillTemplates();
  NameE->SetText(options->Name());
  AuthorE->SetText(options->Author());
  DescriptionE->Lines()->Assign(options->Description());
  PictureImg->Picture()->Assign(options->Picture());
  FitPicture();
  MajorE->SetText(options->VersionMajor());
  MinorE->SetText(options->VersionMinor());
  ReleaseE->SetText(options->VersionRelease());
  BuildE->SetText(options->VersionBuild());
  Created1L->SetCaption(vlxTextById(4718) + QStringLiteral(": ") + DateTimeToStr(options->CreateDate()));
  Modified1L->SetCaption(vlxTextById(4719) + QStringLiteral(": ") + DateTimeToStr(options->LastChange()));
  // The base class runs last, when the controls already hold the report's values.
  TForm::DoShow();
}

// Reloads the list from TemplatePath. Only file names are shown, while FTemplates keeps the full
// strings under the same indexes; OkBClick looks up the selected row there, so the two lists must
// be refilled together and in the same order.
void TvlxReportEditorForm::FillTemplates()
{
  vlxGetTemplateList(FDesigner, TemplatePath, *FTemplates);
  InheritLV->Clear();
  for (int i = 0; i < FTemplates->Count(); ++i) {
    InheritLV->Items()->Add(ExtractFileName(FTemplates->Strings(i)));
    vlxShowWizardImage(InheritLV, i, 5);
  }
}

// Shrinks a picture larger than the 64 x 64 box in proportion and shows a smaller one at its own
// size. A 128 x 32 picture is scaled because its width alone exceeds the box. Needed after each
// change of the picture, since the setting depends on its size.
void TvlxReportEditorForm::FitPicture()
{
  TPicture* picture = PictureImg->Picture();
  PictureImg->SetStretch(picture->Width() > PictureImg->Width() || picture->Height() > PictureImg->Height());
  PictureImg->SetProportional(PictureImg->Stretch());
}

void TvlxReportEditorForm::BrowseBClick(TObject*)
{
  // The folder of a template chosen in it (the UI services have no folder
  // choice of their own).
  TFileDialogParams params;
  params.Title = QStringLiteral("Select folder");
  params.InitialDir = PathE->Text();
  params.Filter = QStringLiteral("Templates (*.vl3)|*.vl3");
  // The options are a set of bits, one for each flag, so the flag is shifted into place.
  params.Options = 1u << ofFileMustExist;
  TFileDialogResult result;
  // Cancelling keeps the folder and the list as they are.
  if (!GetUIServices().FileDialog(params, result) || result.Files.isEmpty()) return;
  const QString folder = ExtractFilePath(result.Files.first());
  // TemplatePath, not the text in PathE, is what FillTemplates reads, so it has to be set before
  // the list is refilled.
  TemplatePath = folder;
  PathE->SetText(folder);
  FillTemplates();
}

void TvlxReportEditorForm::PathEKeyDown(TObject*, quint16& Key, TShiftState)
{
  // Other keys pass through untouched. Enter on a folder that does not exist keeps the current
  // list and TemplatePath, so typed text takes effect only once it names a real folder.
  if (Key != VK_RETURN || !QDir(PathE->Text()).exists()) return;
  // Zero marks the key as used, so nothing further acts on this Enter.
  Key = 0;
  TemplatePath = PathE->Text();
  FillTemplates();
}

void TvlxReportEditorForm::PictureBClick(TObject*)
{
  // The nested dialog changes only the image shown here; the report receives it in OkBClick.
  if (vlxEditPicture(this, PictureImg->Picture())) FitPicture();
}

// Writes the controls back to the report in the order of the steps below, then closes the dialog.
// Nothing is undone if a later step fails.
void TvlxReportEditorForm::OkBClick(TObject*)
{
  // The copies are read first: a bad number changes nothing.
  bool ok = false;
  // Blanks around the number are accepted, but "2x" or an empty field is not. Returning without a
  // modal result leaves the dialog open for a correction.
  const int copies = CopiesE->Text().trimmed().toInt(&ok);
  if (!ok) {
    MessageDlg(QStringLiteral("'%1' is not a valid integer value").arg(CopiesE->Text()), mtError,
               MsgDlgButtons({mbOK}));
    return;
  }
  // 1. The printer.
  const int printer = PrintersLB->ItemIndex();
  if (printer >= 0) {
    // Undoes the shift made by the default row: row 3 is printer 2. Row 0 has no printer object,
    // so its own text is stored as the name. With no row selected the printer stays as it was.
    TvlxCustomPrinter* chosen = printer == 0 ? nullptr : vlxGlobalPrinters().Items(printer - 1);
    FReport->PrintOptions()->SetPrinter(chosen ? chosen->Name() : PrintersLB->Items()->Strings(0));
    // Has to follow SetPrinter, since it selects by the name just stored.
    FReport->SelectPrinter();
  }
  // 2. Copies, switches, password.
  FReport->PrintOptions()->SetCollate(CollateCB->Checked());
  FReport->PrintOptions()->SetCopies(copies);
  FReport->EngineOptions()->SetDoublePass(DoublePassCB->Checked());
  FReport->EngineOptions()->SetPrintIfEmpty(PrintIfEmptyCB->Checked());
  TvlxReportOptions* options = FReport->ReportOptions();
  // The edit was left empty if a hidden password is set; writing it back would wipe the stored
  // one.
  if (options->HiddenPassword().isEmpty()) options->SetPassword(PasswordE->Text());
  // 3. Inheritance.
  if (!DontChangeRB->Checked()) {
    if (FDesigner) FDesigner->Lock();
    // Runs when this block is left, after the catch below, so the locked designer is reloaded even
    // if the template could not be loaded. Both calls are skipped when the form has no designer.
    const TFinally reload([&] {
      if (FDesigner) FDesigner->ReloadReport();
    });
    try {
      if (DetachRB->Checked()) {
        // An empty parent name detaches the report.
        FReport->SetParentReport(QString());
      } else if (InheritRB->Checked() && InheritLV->ItemIndex() >= 0) {
        // The old parent is dropped before the new template is applied. If "inherit" is chosen but
        // no row is selected, neither branch runs and the parent stays, though the designer is
        // still reloaded.
        FReport->SetParentReport(QString());
        FReport->InheritFromTemplate(FTemplates->Strings(InheritLV->ItemIndex()));
      }
    } catch (const Exception& e) {
      // A failed template is only reported: the description below is still stored and the dialog
      // closes with OK.
      MessageDlg(e.Message(), mtError, MsgDlgButtons({mbOK}));
    }
  }
  // 4. The description.
  options->SetName(NameE->Text());
  options->SetAuthor(AuthorE->Text());
  options->Description()->Assign(DescriptionE->Lines());
  options->SetPicture(PictureImg->Picture());
  options->SetVersionMajor(MajorE->Text());
  options->SetVersionMinor(MinorE->Text());
  options->SetVersionRelease(ReleaseE->Text());
  options->SetVersionBuild(BuildE->Text());
  SetModalResult(mrOk);
}

}  // namespace velmora
