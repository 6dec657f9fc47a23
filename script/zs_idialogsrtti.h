// The binding of the standard dialogs: their option sets and enumerations,
// the dialog classes (Execute on TCommonDialog, reached by every dialog
// through its ancestor), and the functions MessageDlg, InputBox and
// InputQuery, which go through the UI services.
//
// The platform layer has no print dialogs (printers belong to the report
// engine), so this unit gives TPrintDialog and TPrinterSetupDialog as
// components with the platform's published properties. Their Execute asks
// the print-dialog executor that a later subsystem installs with
// zsSetPrintDialogExecutor; with none installed it answers as a dialog that
// nobody can answer: a cancel.
#pragma once

#include <functional>

#include "platform/widgets/Dialogs.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

VELMORA_ENUM(TPrintRange, prAllPages, prSelection, prPageNums)
VELMORA_ENUM(TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp,
             poDisablePrintToFile)
VELMORA_SET(TPrintDialogOptions, TPrintDialogOption)

// Shows a print or printer-setup dialog for the component and takes the
// answer over into it; true when the user confirmed.
using TzsPrintDialogExecutor = std::function<bool(TCommonDialog& Dialog)>;
// Installs the executor (an empty one removes it); returns the one before.
TzsPrintDialogExecutor zsSetPrintDialogExecutor(TzsPrintDialogExecutor Executor);

// The print dialog: copies, collation, the page range and printing to a file.
class TPrintDialog : public TCommonDialog {
  VELMORA_CLASS(TPrintDialog, TCommonDialog)

 public:
  explicit TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  static void DeclareProperties(TPublisher& P);

  bool Execute() override;

  bool Collate() const { return FCollate; }
  void SetCollate(bool Value) { FCollate = Value; }
  int Copies() const { return FCopies; }
  void SetCopies(int Value) { FCopies = Value; }
  int FromPage() const { return FFromPage; }
  void SetFromPage(int Value) { FFromPage = Value; }
  int ToPage() const { return FToPage; }
  void SetToPage(int Value) { FToPage = Value; }
  int MinPage() const { return FMinPage; }
  void SetMinPage(int Value) { FMinPage = Value; }
  int MaxPage() const { return FMaxPage; }
  void SetMaxPage(int Value) { FMaxPage = Value; }
  TPrintDialogOptions Options() const { return FOptions; }
  void SetOptions(TPrintDialogOptions Value) { FOptions = Value; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange Value) { FPrintRange = Value; }
  bool PrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(bool Value) { FPrintToFile = Value; }

 private:
  bool FCollate = false;
  int FCopies = 0;
  int FFromPage = 0;
  int FToPage = 0;
  int FMinPage = 0;
  int FMaxPage = 0;
  TPrintDialogOptions FOptions;
  TPrintRange FPrintRange = prAllPages;
  bool FPrintToFile = false;
};

// The printer-setup dialog (printer, paper and orientation).
class TPrinterSetupDialog : public TCommonDialog {
  VELMORA_CLASS(TPrinterSetupDialog, TCommonDialog)

 public:
  explicit TPrinterSetupDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  bool Execute() override;
};

// The dialogs module: registers the sets, enumerations, dialog classes and
// functions above into each script that takes the bindings.
class TFunctions : public TzsRTTIModule {
  VELMORA_CLASS(TFunctions, TzsRTTIModule)

 public:
  explicit TFunctions(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
};

// Adds the module to the binding modules (its place in the library's start-up
// is after the platform classes and before the graphics module); the second
// removes it again at shutdown.
void zsRegisterDialogsBindings();
void zsUnregisterDialogsBindings();

}  // namespace velmora
