/*
 * Shows the standard dialogs to scripts and gives the print dialogs their behaviour. The module's
 * constructor registers enumerations, sets, dialog classes and functions with a script, and script
 * calls then arrive at one callback that picks the action by class and method name. Message and
 * input functions go on to the UI services, while Execute goes to the dialog object itself. Both
 * print dialogs end at a single process-wide executor, which can be replaced at run time.
 */
#include "script/zs_idialogsrtti.h"

#include "platform/base/Exceptions.h"
#include "platform/base/UIServices.h"
#include "script/zs_designators.h"

namespace velmora {

namespace {

// Holds the one executor as a function-local static, so it is constructed at first use, whatever
// the start-up order. Returning a reference lets the setter below replace it in place.
TzsPrintDialogExecutor& PrintDialogExecutor()
{
  static TzsPrintDialogExecutor executor;
  return executor;
}

// Calling an empty std::function would throw std::bad_function_call, so the test comes first and
// turns "none installed" into false.
bool ExecutePrintDialog(TCommonDialog& Dialog)
{
  const TzsPrintDialogExecutor& executor = PrintDialogExecutor();
  return executor ? executor(Dialog) : false;
}

// The message dialog's type: an ordinal of TMsgDlgType.
TMsgDlgType DialogType(const Variant& Value)
{
  const qint32 type = Value.AsInteger();
  // The check must come before the cast, since static_cast would carry an out-of-range ordinal on
  // to the UI services unnoticed.
  if (type < mtWarning || type > mtCustom)
    throw ERangeError(QStringLiteral("%1 is not a message dialog type").arg(type));
  return static_cast<TMsgDlgType>(type);
}

// The buttons' mask: bit N for the N-th button of TMsgDlgButtons.
TMsgDlgButtons DialogButtons(const Variant& Value)
{
  // Sets every bit up to and including that of mbHelp. With mbHelp as 10, its place in the
  // script's name list, this is (1 << 11) - 1 = 0x7FF. A button added after mbHelp needs this
  // bound moved.
  constexpr TMsgDlgButtons all = (1u << (mbHelp + 1)) - 1;
  // Bits beyond the last button are dropped silently, whereas a bad dialog type raises an error.
  return static_cast<TMsgDlgButtons>(Value.AsInt64()) & all;
}

}  // namespace

TzsPrintDialogExecutor zsSetPrintDialogExecutor(TzsPrintDialogExecutor Executor)
{
  // The old executor is moved out before the new one is moved in. The caller gets ownership of the
  // old one and can pass it back later to restore it.
  TzsPrintDialogExecutor before = std::move(PrintDialogExecutor());
  PrintDialogExecutor() = std::move(Executor);
  return before;
}

// The defaults given here equal the member initializers in the class declaration. Change both
// together, or a new component will differ from its declared defaults.
void TPrintDialog::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Collate).Default(false);
  VELMORA_PROP(Copies).Default(0);
  VELMORA_PROP(FromPage).Default(0);
  VELMORA_PROP(MinPage).Default(0);
  VELMORA_PROP(MaxPage).Default(0);
  VELMORA_PROP(Options).Default(TPrintDialogOptions());
  VELMORA_PROP(PrintToFile).Default(false);
  VELMORA_PROP(PrintRange).Default(prAllPages);
  VELMORA_PROP(ToPage).Default(0);
}

bool TPrintDialog::Execute()
{
  // The executor receives only a TCommonDialog reference, for this class and for the printer setup
  // alike, so it has to tell the two apart by the object's dynamic type.
  return ExecutePrintDialog(*this);
}

bool TPrinterSetupDialog::Execute()
{
  return ExecutePrintDialog(*this);
}

TFunctions::TFunctions(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  // One callback serves Execute and the three functions; CallMethod separates them again by class
  // and name.
  const TzsCallMethodNewEvent call(this, &TFunctions::CallMethod);

  // The name lists as the platform declares them (blanks after the commas
  // vary; each name is trimmed).
  s->AddEnumSet(QStringLiteral("TOpenOptions"),
                QStringLiteral("ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, "
                               "ofNoValidate, ofAllowMultiSelect,ofExtensionDifferent, ofPathMustExist, "
                               "ofFileMustExist, ofCreatePrompt,ofShareAware, ofNoReadOnlyReturn, "
                               "ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, ofOldStyleDialog, "
                               "ofNoDereferenceLinks, ofEnableIncludeNotify,ofEnableSizing"));
  s->AddEnum(QStringLiteral("TFileEditStyle"), QStringLiteral("fsEdit, fsComboBox"));
  s->AddEnumSet(QStringLiteral("TColorDialogOptions"),
                QStringLiteral("cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor"));
  s->AddEnumSet(QStringLiteral("TFontDialogOptions"),
                QStringLiteral("fdAnsiOnly, fdTrueTypeOnly, fdEffects,fdFixedPitchOnly, fdForceFontExist, "
                               "fdNoFaceSel, fdNoOEMFonts,fdNoSimulations, fdNoSizeSel, fdNoStyleSel,  "
                               "fdNoVectorFonts,fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly, "
                               "fdApplyButton"));
  s->AddEnum(QStringLiteral("TFontDialogDevice"), QStringLiteral("fdScreen, fdPrinter, fdBoth"));
  // The names follow the order of TPrintRange in the header, as those of TPrintDialogOptions below
  // follow TPrintDialogOption. Keep the order in step when adding a value.
  s->AddEnum(QStringLiteral("TPrintRange"), QStringLiteral("prAllPages, prSelection, prPageNums"));
  s->AddEnumSet(
      QStringLiteral("TPrintDialogOptions"),
      QStringLiteral("poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile"));
  s->AddEnum(QStringLiteral("TMsgDlgType"),
             QStringLiteral("mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"));
  s->AddEnumSet(QStringLiteral("TMsgDlgButtons"),
                QStringLiteral("mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, "
                               "mbYesToAll, mbHelp"));

  // The ancestor is given by name, so TComponent should already be known to the script. Execute is
  // added only when AddClass returns a class variable.
  if (TzsClassVariable* c = s->AddClass(TCommonDialog::StaticClass(), QStringLiteral("TComponent")))
    c->AddMethod(QStringLiteral("function Execute: Boolean"), call);
  const QString common = QStringLiteral("TCommonDialog");
  // These classes get no methods of their own. Execute is declared once on the ancestor, and the
  // virtual call in CallMethod selects the right dialog. A method added to one of them would need
  // its own branch there, because CallMethod compares the class with TCommonDialog alone.
  for (TClass cls :
       {TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TColorDialog::StaticClass(),
        TFontDialog::StaticClass(), TPrintDialog::StaticClass(), TPrinterSetupDialog::StaticClass()})
    s->AddClass(cls, common);

  const QString other = QStringLiteral("ctOther");
  s->AddMethod(
      QStringLiteral("function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; "
                     "HelpCtx: Longint): Integer"),
      call, other);
  s->AddMethod(QStringLiteral("function InputBox(ACaption, APrompt, ADefault: string): string"), call, other);
  // Value is a var parameter, which CallMethod writes back as argument 2.
  s->AddMethod(QStringLiteral("function InputQuery(ACaption, APrompt: string; var Value: string): Boolean"),
               call, other);
}

// Names are compared in upper case, so a new branch must spell its name that way. The class is
// tested first; the plain functions are matched by name alone.
Variant TFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                               TzsMethodHelper* Caller)
{
  // A name that matches no branch returns this 0 without raising an error.
  Variant result = Variant(0);
  const QString& m = MethodName;
  const auto text = [Caller](int n) { return VarToStr(Caller->ArgValue(n)); };

  if (ClassType == TCommonDialog::StaticClass()) {
    if (m == u"EXECUTE") {
      if (!Instance) throw EInvalidPointer(QStringLiteral("TCommonDialog member used on nil"));
      // The cast is checked because the instance comes from the script as a plain TObject; a wrong
      // object raises an error naming its class.
      auto* dialog = dynamic_cast<TCommonDialog*>(Instance);
      if (!dialog) throw EInvalidCast(QStringLiteral("%1 is not a TCommonDialog").arg(Instance->ClassName()));
      result = Variant(dialog->Execute());
    }
  } else if (m == u"INPUTBOX") {
    result = Variant(GetUIServices().InputBox(text(0), text(1), text(2)));
  } else if (m == u"INPUTQUERY") {
    // InputQuery changes its last argument by reference, so it works on a local copy. The copy is
    // stored back whatever the answer was, so on false the script's variable receives what the
    // service left in it.
    QString value = text(2);
    result = Variant(GetUIServices().InputQuery(text(0), text(1), value));
    Caller->SetArgValue(2, Variant(value));
  } else if (m == u"MESSAGEDLG") {
    const QString msg = text(0);
    // The type is converted before the service is called, so a bad ordinal raises before a dialog
    // appears.
    const TMsgDlgType type = DialogType(Caller->ArgValue(1));
    const TMsgDlgButtons buttons = DialogButtons(Caller->ArgValue(2));
    const int helpContext = Caller->ArgValue(3).AsInteger();
    result = Variant(qint32(GetUIServices().MessageDlg(msg, type, buttons, helpContext)));
  }
  return result;
}

void zsRegisterDialogsBindings()
{
  zsRegisterBindingModule<TFunctions>();
}

void zsUnregisterDialogsBindings()
{
  // The module is found again by its class, so registration has no handle to keep.
  zsUnregisterBindingModule(zsModuleClassOf<TFunctions>());
}

}  // namespace velmora
