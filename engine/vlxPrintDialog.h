// The print dialog: chooses the printer and edits the report's print
// options for one job (copies and collation, page range, odd or even
// pages, order, duplex, print to file, and the print mode with the sheet
// that split, joined or scaled pages go on).
#pragma once

#include <memory>
#include <vector>

#include "core/vlxImageList.h"
#include "core/vlxReportOptions.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TBitmap;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TPaintBox;
class TRadioButton;
class TSaveDialog;
class TUpDown;
class TvlxReport;
class TvlxCustomPrinter;

class TvlxPrintDialog : public TForm {
  VELMORA_CLASS(TvlxPrintDialog, TForm)

 public:
  explicit TvlxPrintDialog(TComponent* AOwner);
  ~TvlxPrintDialog() override;

  // Printer.
  TGroupBox* Label12;
  TLabel* NameL;
  TComboBox* PrintersCB;
  TButton* PropButton;
  TLabel* WhereL;
  TLabel* WhereL1;
  TCheckBox* FileCB;
  // Pages.
  TGroupBox* Label1;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  // Copies.
  TGroupBox* Label2;
  TLabel* CopiesL;
  TEdit* CopiesE;
  TUpDown* UpDown1;
  TCheckBox* CollateCB;
  TPaintBox* CopiesPB;
  std::unique_ptr<TBitmap> CollateImg;
  std::unique_ptr<TBitmap> NonCollateImg;
  // Print mode.
  TGroupBox* ScaleGB;
  TComboBox* PrintModeCB;
  TLabel* PagSizeL;
  TComboBox* PagPageSizeCB;
  TvlxImageList PrintModeIL{64, 48};
  // Other.
  TGroupBox* OtherGB;
  TLabel* PrintL;
  TComboBox* PrintPagesCB;
  TLabel* DuplexL;
  TComboBox* DuplexCB;
  TLabel* OrderL;
  TComboBox* OrderCB;
  TButton* OkB;
  TButton* CancelB;
  TSaveDialog* FileDlg;

  // The printer index when the dialog opened.
  int OldIndex = -1;
  // Set by the caller: the report whose print options are edited.
  TvlxReport* AReport = nullptr;
  // Set by the caller and read back after OK.
  TvlxDuplexMode ADuplexMode = dmNone;

  // Handlers (also what a test or a host drives).
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void PrintersCBClick(TObject* Sender);
  void PropButtonClick(TObject* Sender);
  void PrintModeCBClick(TObject* Sender);
  void PageNumbersEEnter(TObject* Sender);
  void PageNumbersRBClick(TObject* Sender);
  void CollateCBClick(TObject* Sender);
  // Toggles the collate box (bound to no control).
  void CollateLClick(TObject* Sender);
  void CopiesPBPaint(TObject* Sender);
  void CopiesEKeyPress(TObject* Sender, QChar& Key);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

 private:
  TvlxCustomPrinter* CurrentPrinter() const;
  // The printer picture (image 2 of the preview buttons) before every
  // printer, the mode's picture before every print mode.
  void SetItemPictures();
  // The current printer's papers without the custom size, "Default" first.
  void FillSheets();
  // The sheet list entry of a paper code of the current printer; -1 when absent.
  int SheetIndexOf(int Paper) const;
  // The paper code of the sheet list's choice; "Default" (no paper) gives
  // the code of the printer's first paper entry, the custom size.
  int SheetCode() const;

  // The paper codes of the sheet list's entries after "Default" (papers are
  // told by code, as their names need not be unique).
  std::vector<int> FSheetCodes;
};

// Shows the print dialog for the report, starting with Duplex; after OK the
// report's print options, the current printer (and its file name) and
// Duplex hold the choices. Returns the modal result.
TModalResult vlxShowPrintDialog(TvlxReport* Report, TvlxDuplexMode& Duplex);

// Start-up: the print driver of the prepared pages shows this dialog;
// shutdown removes it again.
void vlxRegisterPrintDialog();
void vlxUnregisterPrintDialog();

}  // namespace velmora
