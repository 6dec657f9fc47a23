// The standard dialogs as components: open, save, colour and font dialogs.
// Execute shows the dialog through the UI services (so console hosts and
// tests answer without a window) and takes the answer over only when the
// user confirms.
#pragma once

#include <memory>

#include "platform/base/Component.h"
#include "platform/base/StringList.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

// The names are one string, which cannot declare enumerators, so TOpenOption itself has to come
// from an included header. Keep the names in step with it.
VELMORA_ENUM_TYPEINFO(
    TOpenOption,
    "ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, "
    "ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, "
    "ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, "
    "ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, "
    "ofEnableSizing")
VELMORA_SET(TOpenOptions, TOpenOption)
VELMORA_ENUM(TColorDialogOption, cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor)
VELMORA_SET(TColorDialogOptions, TColorDialogOption)
VELMORA_ENUM(TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist,
             fdNoFaceSel, fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts,
             fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton)
VELMORA_SET(TFontDialogOptions, TFontDialogOption)
VELMORA_ENUM(TFontDialogDevice, fdScreen, fdPrinter, fdBoth)

class TCommonDialog : public TComponent {
  VELMORA_CLASS(TCommonDialog, TComponent)

 public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  static void DeclareProperties(TPublisher& P);

  // Shows the dialog; true when the user confirmed.
  virtual bool Execute() = 0;

  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }

 private:
  int FHelpContext = 0;
};

// Holds the settings of a file dialog and its last confirmed answer. The setters only store;
// Execute reads the values when it runs, so a change made while no dialog is open takes effect at
// the next Execute.
class TOpenDialog : public TCommonDialog {
  VELMORA_CLASS(TOpenDialog, TCommonDialog)

 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  static void DeclareProperties(TPublisher& P);

  // Returns false on a cancel and also when the answer holds no file. On true, Files, FileName and
  // FilterIndex have all been replaced.
  bool Execute() override;

  QString DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const QString& Value) { FDefaultExt = Value; }
  // Both input and output: the name handed to the dialog, then the first chosen file after a
  // confirmed Execute.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& Value) { FFileName = Value; }
  // The chosen files (several with ofAllowMultiSelect).
  TStrings* Files() const { return FFiles.get(); }
  QString Filter() const { return FFilter; }
  void SetFilter(const QString& Value) { FFilter = Value; }
  // Also works both ways: the filter to start with, then the one the dialog reported back, so the
  // next Execute starts from the user's last choice.
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  QString InitialDir() const { return FInitialDir; }
  void SetInitialDir(const QString& Value) { FInitialDir = Value; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  QString Title() const { return FTitle; }
  void SetTitle(const QString& Value) { FTitle = Value; }

 protected:
  // Asked by Execute on each run; a derived class overrides it to turn the same dialog into a save
  // dialog.
  virtual bool IsSave() const { return false; }

 private:
  QString FDefaultExt;
  QString FFileName;
  // Created in the constructor and never replaced, so the pointer from Files() stays valid for the
  // life of the dialog. Only Execute refills it here; SetFileName leaves it alone.
  std::unique_ptr<TStringList> FFiles;
  QString FFilter;
  int FFilterIndex = 1;
  QString FInitialDir;
  // The same set is given as the property's default in DeclareProperties; keep the two equal.
  TOpenOptions FOptions = {ofHideReadOnly, ofEnableSizing};
  QString FTitle;
};

// Inherits the properties, Execute and result handling of TOpenDialog; only the answer of IsSave
// differs.
class TSaveDialog : public TOpenDialog {
  VELMORA_CLASS(TSaveDialog, TOpenDialog)

 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

 protected:
  bool IsSave() const override { return true; }
};

class TColorDialog : public TCommonDialog {
  VELMORA_CLASS(TColorDialog, TCommonDialog)

 public:
  explicit TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  static void DeclareProperties(TPublisher& P);

  bool Execute() override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TColorDialogOptions Options() const { return FOptions; }
  void SetOptions(TColorDialogOptions Value) { FOptions = Value; }

 private:
  TColor FColor = clBlack;
  TColorDialogOptions FOptions;
};

// Edits a font of its own: Execute describes FFont to the dialog and, once confirmed, writes name,
// size, colour, charset and styles back into the same object.
class TFontDialog : public TCommonDialog {
  VELMORA_CLASS(TFontDialog, TCommonDialog)

 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  static void DeclareProperties(TPublisher& P);

  bool Execute() override;

  TFont* Font() const { return FFont.get(); }
  // Assigns into the owned font instead of taking over the pointer, so pointers obtained earlier
  // from Font() stay valid and Value remains the caller's.
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TFontDialogDevice Device() const { return FDevice; }
  void SetDevice(TFontDialogDevice Value) { FDevice = Value; }
  TFontDialogOptions Options() const { return FOptions; }
  void SetOptions(TFontDialogOptions Value) { FOptions = Value; }
  int MinFontSize() const { return FMinFontSize; }
  // Either size limit counts only while Options contains fdLimitSize, and a value of zero or less
  // switches that limit off. Nothing here checks the two against each other.
  void SetMinFontSize(int Value) { FMinFontSize = Value; }
  int MaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(int Value) { FMaxFontSize = Value; }

 private:
  std::unique_ptr<TFont> FFont;
  TFontDialogDevice FDevice = fdScreen;
  // Must match the default given for Options in DeclareProperties.
  TFontDialogOptions FOptions = {fdEffects};
  int FMinFontSize = 0;
  int FMaxFontSize = 0;
};

}  // namespace velmora
