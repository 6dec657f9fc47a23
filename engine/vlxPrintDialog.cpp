/*
 * Builds the modal print dialog in code and carries its choices to and from the report's print
 * options. vlxShowPrintDialog constructs the form, hands it the report and duplex mode, and only
 * then shows it, because FormShow copies those values into the controls and FormHide writes them
 * back after OK. The printer list works on the process's shared printer selection: a choice takes
 * effect at once, the sheet list is refilled from it, and Cancel puts the old printer back. List
 * positions stand for enum values or index a parallel list of paper codes, so their order matters.
 */
#include "engine/vlxPrintDialog.h"

#include <algorithm>

#include "core/vlxContracts.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "engine/vlxDialogLayout.h"
#include "engine/vlxPrintExport.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

// Fills the background of the small pictures and is also the colour masked out when they enter the
// image list; the two uses must agree, or the background would show.
constexpr TColor kMask = clFuchsia;

TLabel* Label(TForm* Form, TWinControl* Parent, int Left, int Top, const QString& Text)
{
  auto* label = vlxPlaceControl<TLabel>(Form, Parent, Left, Top, 100, 16);
  label->SetAutoSize(true);
  label->SetCaption(Text);
  return label;
}

// With Keys the list starts on its first item. Without them it stays empty and has no selection
// until other code fills it.
TComboBox* List(TForm* Form, TWinControl* Parent, int Left, int Top, int Width,
                std::initializer_list<const char*> Keys = {})
{
  auto* list = vlxPlaceControl<TComboBox>(Form, Parent, Left, Top, Width, 21);
  list->SetStyle(csDropDownList);
  for (const char* key : Keys)
    list->Items()->Add(vlxGlobalResources().Get(QString::fromLatin1(key)));
  if (list->Items()->Count() > 0) list->SetItemIndex(0);
  return list;
}

// A sheet of paper with a turned corner.
void Sheet(TCanvas& c, int X, int Y, int W, int H)
{
  // The white fill hides what a sheet overlaps, which makes the stacks look layered. Brush and pen
  // stay set for the caller: the small pages of pmJoin and the page numbers are drawn with them.
  c.Brush()->SetColor(clWhite);
  c.Pen()->SetColor(clBlack);
  c.Rectangle(X, Y, X + W, Y + H);
  c.MoveTo(X + W - 5, Y);
  c.LineTo(X + W - 5, Y + 5);
  c.LineTo(X + W, Y + 5);
}

// Starts a picture whose whole area is the mask colour, so that only what is drawn on it
// afterwards shows.
std::unique_ptr<TBitmap> Picture(int W, int H)
{
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(W, H);
  TCanvas& c = *bitmap->Canvas();
  c.Brush()->SetColor(kMask);
  c.FillRect(TRect{0, 0, W, H});
  bitmap->SetTransparentColor(kMask);
  bitmap->SetTransparent(true);
  return bitmap;
}

// Two copies of three pages: collated 1 2 3 1 2 3, or 1 1 2 2 3 3.
std::unique_ptr<TBitmap> CopiesPicture(bool Collated)
{
  auto bitmap = Picture(100, 48);
  TCanvas& c = *bitmap->Canvas();
  for (int copy = 0; copy < 2; ++copy)
    for (int page = 0; page < 3; ++page) {
      // Each copy is a stack 50 pixels further right; within a stack every later sheet moves 8
      // right and 6 up over the one before.
      const int x = copy * 50 + page * 8;
      const int y = 14 - page * 6;
      Sheet(c, x, y, 22, 30);
      // Drawn back to front: the front sheet is the first one of a stack.
      const int n = Collated ? 3 - page : (copy * 3 + 2 - page) / 2 + 1;
      c.TextOut(x + 4, y + 14, QString::number(n));
    }
  return bitmap;
}

// The print modes: one page, a big page over four sheets, four small pages
// on one sheet, a page scaled onto a smaller sheet.
std::unique_ptr<TBitmap> ModePicture(TvlxPrintMode Mode)
{
  auto bitmap = Picture(64, 48);
  TCanvas& c = *bitmap->Canvas();
  // In the loops i % 2 is the column and i / 2 the row: for pmSplit, i = 3 gives the sheet at 8 +
  // 24 = 32, 2 + 22 = 24.
  switch (Mode) {
    case pmDefault:
      Sheet(c, 20, 6, 26, 36);
      break;
    case pmSplit:
      for (int i = 0; i < 4; ++i)
        Sheet(c, 8 + (i % 2) * 24, 2 + (i / 2) * 22, 22, 20);
      break;
    case pmJoin:
      Sheet(c, 14, 4, 36, 40);
      for (int i = 0; i < 4; ++i)
        c.Rectangle(17 + (i % 2) * 16, 8 + (i / 2) * 18, 31 + (i % 2) * 16, 24 + (i / 2) * 18);
      break;
    case pmScale:
      Sheet(c, 4, 2, 30, 42);
      Sheet(c, 40, 14, 20, 28);
      c.MoveTo(34, 22);
      c.LineTo(40, 26);
      break;
  }
  return bitmap;
}

}  // namespace

TvlxPrintDialog::TvlxPrintDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetCaption(vlxTextById(200));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(465, 392);
  // Lets the form see keys before the focused control does, so FormKeyDown gets F1 wherever the
  // focus is.
  SetKeyPreview(true);

  Label12 = vlxPlaceGroup(this, 8, 4, 449, 89, 201);
  NameL = Label(this, Label12, 12, 24, vlxTextById(212));
  PrintersCB = List(this, Label12, 64, 20, 273);
  PropButton = vlxPlaceControl<TButton>(this, Label12, 344, 20, 93, 25, 209);
  WhereL = Label(this, Label12, 12, 52, vlxTextById(208));
  WhereL1 = Label(this, Label12, 64, 52, QString());
  FileCB = vlxPlaceControl<TCheckBox>(this, Label12, 344, 52, 101, 17, 210);

  Label1 = vlxPlaceGroup(this, 8, 96, 261, 133, 202);
  AllRB = vlxPlaceControl<TRadioButton>(this, Label1, 12, 20, 153, 17, 3);
  AllRB->SetChecked(true);
  CurPageRB = vlxPlaceControl<TRadioButton>(this, Label1, 12, 40, 153, 17, 4);
  PageNumbersRB = vlxPlaceControl<TRadioButton>(this, Label1, 12, 60, 73, 17, 5);
  PageNumbersE = vlxPlaceControl<TEdit>(this, Label1, 88, 58, 161, 21);
  DescrL = vlxPlaceControl<TLabel>(this, Label1, 12, 84, 237, 42);
  DescrL->SetWordWrap(true);
  DescrL->SetCaption(vlxTextById(9));

  Label2 = vlxPlaceGroup(this, 276, 96, 181, 133, 205);
  CopiesL = Label(this, Label2, 12, 24, vlxTextById(203));
  CopiesE = vlxPlaceControl<TEdit>(this, Label2, 120, 20, 33, 21);
  UpDown1 = vlxPlaceControl<TUpDown>(this, Label2, 153, 20, 16, 21);
  UpDown1->SetMin(1);
  UpDown1->SetMax(999);
  UpDown1->SetPosition(1);
  UpDown1->SetAssociate(CopiesE);
  CopiesPB = vlxPlaceControl<TPaintBox>(this, Label2, 12, 52, 104, 52);
  CollateCB = vlxPlaceControl<TCheckBox>(this, Label2, 120, 72, 57, 17, 204);
  CollateImg = CopiesPicture(true);
  NonCollateImg = CopiesPicture(false);

  ScaleGB = vlxPlaceGroup(this, 8, 232, 261, 117, 213);
  // FormShow and FormHide cast between item position and TvlxPrintMode, so the keys must stay in
  // the enum's order. The same holds for the print-pages and duplex lists below; in the order
  // list, item 1 means reverse.
  PrintModeCB = List(this, ScaleGB, 12, 20, 237, {"pmDefault", "pmSplit", "pmJoin", "pmScale"});
  // Pictures are added in the order of the list's items, since SetItemPictures pairs them by
  // index.
  for (TvlxPrintMode mode : {pmDefault, pmSplit, pmJoin, pmScale})
    PrintModeIL.AddMasked(*ModePicture(mode), kMask);
  PagSizeL = Label(this, ScaleGB, 12, 56, vlxTextById(214));
  PagPageSizeCB = List(this, ScaleGB, 12, 76, 237);

  OtherGB = vlxPlaceGroup(this, 276, 232, 181, 117, 207);
  PrintL = Label(this, OtherGB, 12, 24, vlxTextById(206));
  PrintPagesCB = List(this, OtherGB, 68, 20, 101, {"ppAll", "ppOdd", "ppEven"});
  DuplexL = Label(this, OtherGB, 12, 52, vlxTextById(216));
  DuplexCB = List(this, OtherGB, 68, 48, 101, {"dupDefault", "dupVert", "dupHorz", "dupSimpl"});
  OrderL = Label(this, OtherGB, 12, 80, vlxTextById(211));
  OrderCB = List(this, OtherGB, 68, 76, 101, {"poDirect", "poReverse"});

  OkB = vlxPlaceControl<TButton>(this, this, 302, 360, 75, 25, 1);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 382, 360, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  FileDlg = new TSaveDialog(this);
  FileDlg->SetTitle(vlxTextById(507));
  FileDlg->SetFilter(vlxTextById(510));

  // Events.
  SetOnShow(TNotifyEvent(this, &TvlxPrintDialog::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxPrintDialog::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxPrintDialog::FormKeyDown));
  PrintersCB->SetOnChange(TNotifyEvent(this, &TvlxPrintDialog::PrintersCBClick));
  PropButton->SetOnClick(TNotifyEvent(this, &TvlxPrintDialog::PropButtonClick));
  PrintModeCB->SetOnChange(TNotifyEvent(this, &TvlxPrintDialog::PrintModeCBClick));
  PageNumbersE->SetOnEnter(TNotifyEvent(this, &TvlxPrintDialog::PageNumbersEEnter));
  PageNumbersRB->SetOnClick(TNotifyEvent(this, &TvlxPrintDialog::PageNumbersRBClick));
  CollateCB->SetOnClick(TNotifyEvent(this, &TvlxPrintDialog::CollateCBClick));
  CopiesPB->SetOnPaint(TNotifyEvent(this, &TvlxPrintDialog::CopiesPBPaint));
  CopiesE->SetOnKeyPress(TKeyPressEvent(this, &TvlxPrintDialog::CopiesEKeyPress));

  // The printers, with the current one chosen.
  TvlxPrinters& printers = vlxGlobalPrinters();
  PrintersCB->Items()->Assign(printers.Printers());
  PrintersCB->SetItemIndex(printers.PrinterIndex());
  // Called directly to initialize the current printer and fill in its port and sheets. It selects
  // the index just read from the printers, so OldIndex below still names the printer that was
  // current before the dialog opened.
  PrintersCBClick(nullptr);
  OldIndex = printers.PrinterIndex();
  SetItemPictures();
  CopiesPB->Invalidate();
  vlxMirrorControls({this, Label12, Label1, Label2, ScaleGB, OtherGB});
}

TvlxPrintDialog::~TvlxPrintDialog() = default;

TvlxCustomPrinter* TvlxPrintDialog::CurrentPrinter() const
{
  return vlxGlobalPrinters().Printer();
}

// Item 0 is "Default" and has no code, so item i belongs to FSheetCodes[i - 1]. The custom size is
// left out of both lists: papers custom, A4, Letter give the items Default, A4, Letter and the
// codes A4, Letter, with Letter at item 2 and code 1. Without a printer only "Default" remains.
void TvlxPrintDialog::FillSheets()
{
  TStrings* items = PagPageSizeCB->Items();
  items->Clear();
  FSheetCodes.clear();
  items->Add(vlxGlobalResources().Get(QStringLiteral("pgDefault")));
  if (TvlxCustomPrinter* printer = CurrentPrinter()) {
    const TStrings& papers = *printer->Papers();
    for (int i = 0; i < papers.Count(); ++i) {
      const int code = TvlxCustomPrinter::ItemCode(papers, i);
      if (code == DMPAPER_USER) continue;
      items->Add(papers.Strings(i));
      FSheetCodes.push_back(code);
    }
  }
}

// The result is a position in the sheet list, hence the + 1 for "Default": the first code gives 1.
// It is never 0, and -1 means the current printer does not list the paper.
int TvlxPrintDialog::SheetIndexOf(int Paper) const
{
  for (size_t i = 0; i < FSheetCodes.size(); ++i)
    if (FSheetCodes[i] == Paper) return int(i) + 1;
  return -1;
}

// "Default" or no selection yields the code of the printer's first paper, or DMPAPER_USER when
// there is no printer or it lists no papers.
int TvlxPrintDialog::SheetCode() const
{
  const int index = PagPageSizeCB->ItemIndex();
  if (index > 0 && size_t(index) <= FSheetCodes.size()) return FSheetCodes[size_t(index) - 1];
  TvlxCustomPrinter* printer = CurrentPrinter();
  return printer && printer->Papers()->Count() > 0 ? TvlxCustomPrinter::ItemCode(*printer->Papers(), 0)
                                                   : DMPAPER_USER;
}

void TvlxPrintDialog::FormShow(TObject*)
{
  // Without a report the controls keep the values the constructor gave them.
  if (!AReport) return;
  TvlxPrintOptions& options = *AReport->PrintOptions();
  UpDown1->SetPosition(options.Copies());
  CopiesE->SetText(QString::number(options.Copies()));
  CollateCB->SetChecked(options.Collate());
  PageNumbersE->SetText(options.PageNumbers());
  // Empty page numbers mean all pages, for which AllRB is already checked from the constructor.
  if (!options.PageNumbers().isEmpty()) PageNumbersRB->SetChecked(true);
  PrintPagesCB->SetItemIndex(int(options.PrintPages()));
  OrderCB->SetItemIndex(options.Reverse() ? 1 : 0);
  PrintModeCB->SetItemIndex(int(options.PrintMode()));
  DuplexCB->SetItemIndex(int(ADuplexMode));
  // Must run before the stored sheet is chosen below: it enables or disables the sheet list and
  // may preselect A4, which the stored sheet then replaces if it is found.
  PrintModeCBClick(nullptr);
  if (options.PrintMode() != pmDefault)
    if (TvlxCustomPrinter* printer = CurrentPrinter()) {
      // Positions in the printer's list line up with the sheet list when the
      // custom size comes first there (it gives way to "Default").
      const int index = printer->PaperIndex(options.PrintOnSheet());
      if (index >= 0 && index < PagPageSizeCB->Items()->Count()) PagPageSizeCB->SetItemIndex(index);
    }
  CopiesPB->Invalidate();
}

// Runs however the dialog closes, so ModalResult decides: anything but mrOk restores the printer
// and leaves the options as they were.
void TvlxPrintDialog::FormHide(TObject*)
{
  TvlxPrinters& printers = vlxGlobalPrinters();
  if (ModalResult() != mrOk) {
    printers.SetPrinterIndex(OldIndex);
    return;
  }
  TvlxCustomPrinter* printer = printers.Printer();
  // Drops a file name set earlier, so that the printer keeps one only if FileCB is checked this
  // time.
  if (printer) printer->SetFileName(QString());
  if (FileCB->Checked()) {
    if (!FileDlg->Execute()) {
      // The printer chosen here stays current.
      SetModalResult(mrCancel);
      return;
    }
    // The extension is replaced whatever the user typed: "out.txt" becomes "out.prn".
    if (printer) printer->SetFileName(ChangeFileExt(FileDlg->FileName(), QStringLiteral(".prn")));
  }
  if (!AReport) return;
  TvlxPrintOptions& options = *AReport->PrintOptions();
  // At least one copy: an empty or zero count prints once.
  options.SetCopies(std::max(1, StrToIntDef(CopiesE->Text().trimmed(), 1)));
  options.SetCollate(CollateCB->Checked());
  // The choice is stored as text only. Current page 5 becomes "5", which FormShow would later show
  // as a typed page range, and an empty string means all pages.
  if (AllRB->Checked())
    options.SetPageNumbers(QString());
  else if (CurPageRB->Checked())
    options.SetPageNumbers(
        QString::number(AReport->PreviewPages() ? AReport->PreviewPages()->CurPreviewPage : 1));
  else
    options.SetPageNumbers(PageNumbersE->Text());
  // A list without a selection has ItemIndex -1; the max turns that into the first item before the
  // cast, here and for the lists below.
  options.SetPrintPages(TvlxPrintPages(std::max(0, PrintPagesCB->ItemIndex())));
  ADuplexMode = TvlxDuplexMode(std::max(0, DuplexCB->ItemIndex()));
  options.SetReverse(OrderCB->ItemIndex() == 1);
  options.SetPrintMode(TvlxPrintMode(std::max(0, PrintModeCB->ItemIndex())));
  // In pmDefault mode the sheet list stands on "Default", so what is stored is the code of the
  // printer's first paper rather than an earlier choice.
  options.SetPrintOnSheet(SheetCode());
}

void TvlxPrintDialog::PrintersCBClick(TObject*)
{
  // Read before FillSheets clears the list and its codes. The paper's code is kept rather than its
  // position, because another printer may list the same paper elsewhere; -1 means "Default" was
  // selected.
  const int remembered = PagPageSizeCB->ItemIndex() > 0 ? SheetCode() : -1;
  TvlxPrinters& printers = vlxGlobalPrinters();
  // Changes the shared printer selection at once, not on OK; FormHide undoes it on Cancel. With
  // nothing selected the current printer stays.
  if (PrintersCB->ItemIndex() >= 0) printers.SetPrinterIndex(PrintersCB->ItemIndex());
  TvlxCustomPrinter* printer = printers.Printer();
  // Comes before the port and papers are read below, and is skipped for a printer that is already
  // initialized.
  if (printer && !printer->Initialized()) printer->Init();
  WhereL1->SetCaption(printer ? printer->Port() : QString());
  FillSheets();
  const int index = remembered >= 0 ? SheetIndexOf(remembered) : -1;
  // Falls back to "Default" when the new printer lacks the remembered paper.
  PagPageSizeCB->SetItemIndex(index >= 0 ? index : 0);
}

void TvlxPrintDialog::PropButtonClick(TObject*)
{
  TvlxCustomPrinter* printer = CurrentPrinter();
  if (!printer) return;
  const int before = printer->Duplex();
  printer->PropertiesDlg();
  const int after = printer->Duplex();
  // Only a duplex setting changed in the printer's own dialog overrides the one chosen here. Going
  // from simplex to vertical selects dmVertical, while closing that dialog unchanged leaves the
  // list alone.
  if (after == before) return;
  TvlxDuplexMode mode;
  switch (after) {
    case DMDUP_SIMPLEX:
      mode = dmSimplex;
      break;
    case DMDUP_VERTICAL:
      mode = dmVertical;
      break;
    case DMDUP_HORIZONTAL:
      mode = dmHorizontal;
      break;
    default:
      return;
  }
  // The list has to follow, because FormHide takes the duplex mode from it and overwrites
  // ADuplexMode.
  DuplexCB->SetItemIndex(int(mode));
  ADuplexMode = mode;
}

// The default mode, or no selection, resets the sheet to "Default" and locks the list. The other
// modes unlock it and propose A4 only while no particular sheet is chosen; if the printer has no
// A4, "Default" stays.
void TvlxPrintDialog::PrintModeCBClick(TObject*)
{
  if (PrintModeCB->ItemIndex() <= int(pmDefault)) {
    PagPageSizeCB->SetItemIndex(0);
    PagPageSizeCB->SetEnabled(false);
    return;
  }
  PagPageSizeCB->SetEnabled(true);
  if (PagPageSizeCB->ItemIndex() <= 0) {
    const int a4 = SheetIndexOf(DMPAPER_A4);
    if (a4 >= 0) PagPageSizeCB->SetItemIndex(a4);
  }
}

void TvlxPrintDialog::PageNumbersEEnter(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

// Works together with PageNumbersEEnter: clicking the button moves the focus to the field, and
// entering the field checks the button. The test skips the focus change while the form is not
// visible or the field cannot take it.
void TvlxPrintDialog::PageNumbersRBClick(TObject*)
{
  if (Visible() && PageNumbersE->CanFocus()) PageNumbersE->SetFocus();
}

void TvlxPrintDialog::CollateCBClick(TObject*)
{
  CopiesPB->Invalidate();
}

void TvlxPrintDialog::CollateLClick(TObject*)
{
  CollateCB->SetChecked(!CollateCB->Checked());
  CollateCBClick(nullptr);
}

void TvlxPrintDialog::CopiesPBPaint(TObject*)
{
  TCanvas& canvas = *CopiesPB->Canvas();
  canvas.Draw(0, 0, CollateCB->Checked() ? CollateImg.get() : NonCollateImg.get());
}

// A null QChar discards the key. Codes below 32, such as Backspace (8), pass through, and so does
// Ctrl+V (22), so pasted text can still hold other characters; FormHide reads text that is not a
// number as 1.
void TvlxPrintDialog::CopiesEKeyPress(TObject*, QChar& Key)
{
  // Digits and editing keys only.
  if (!Key.isDigit() && Key.unicode() >= 32) Key = QChar();
}

void TvlxPrintDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

void TvlxPrintDialog::SetItemPictures()
{
  const TvlxImageList& buttons = vlxGlobalResources().PreviewButtonImages();
  // Image 2 is used for every printer, so the list must hold at least three images; otherwise the
  // printers are shown without one.
  if (buttons.Count() > 2)
    for (int i = 0; i < PrintersCB->Items()->Count(); ++i)
      PrintersCB->SetItemImage(i, buttons.Image(2));
  for (int i = 0; i < PrintModeCB->Items()->Count() && i < PrintModeIL.Count(); ++i)
    PrintModeCB->SetItemImage(i, PrintModeIL.Image(i));
}

TModalResult vlxShowPrintDialog(TvlxReport* Report, TvlxDuplexMode& Duplex)
{
  std::unique_ptr<TvlxPrintDialog, TObjectFree> dialog(new TvlxPrintDialog(nullptr));
  // Both fields must be set before ShowModal, since FormShow reads them.
  dialog->AReport = Report;
  dialog->ADuplexMode = Duplex;
  const TModalResult result = dialog->ShowModal();
  // Duplex is copied back only after OK. PropButtonClick may have changed ADuplexMode before a
  // Cancel, and that change is lost with the dialog.
  if (result == mrOk) Duplex = dialog->ADuplexMode;
  return result;
}

// Installs the dialog as the function called to ask for print settings; vlxUnregisterPrintDialog
// takes it out again by setting nullptr.
void vlxRegisterPrintDialog()
{
  vlxSetPrintDialogFunc(&vlxShowPrintDialog);
}

void vlxUnregisterPrintDialog()
{
  vlxSetPrintDialogFunc(nullptr);
}

}  // namespace velmora
