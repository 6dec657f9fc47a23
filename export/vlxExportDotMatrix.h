// The dot-matrix export: pages of dot-matrix reports become lines of
// characters with the escape commands of a printer definition, sent to the
// current printer as a raw job or kept in a file; and the printer
// definitions themselves (four built in, replaced by a "printers.xml" beside
// the host program when one is there).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "core/vlxContracts.h"
#include "core/vlxDotMatrix.h"
#include "platform/base/Collection.h"
#include "platform/base/Method.h"

namespace velmora {

class TvlxXMLDocument;
class TAtomicFileWriter;
class TFileStream;
class TvlxDMPMemoView;
class TvlxDMPLineView;
class TvlxDMPCommand;

// The printer definition attributes, in the order of TvlxDMPrinter::Commands.
enum TvlxDMPCommandIndex {
  dcName,
  dcReset,
  dcFormFeed,
  dcLandscape,
  dcPortrait,
  dcBoldOn,
  dcBoldOff,
  dcItalicOn,
  dcItalicOff,
  dcUnderlineOn,
  dcUnderlineOff,
  dcSuperscriptOn,
  dcSuperscriptOff,
  dcSubscriptOn,
  dcSubscriptOff,
  dcCondensedOn,
  dcCondensedOff,
  dcWideOn,
  dcWideOff,
  dcCpi12On,
  dcCpi12Off,
  dcCpi15On,
  dcCpi15Off,
  dcCommandCount
};

// The attribute names of a definition, by TvlxDMPCommandIndex.
const std::array<const char*, dcCommandCount>& vlxDMPCommandNames();

// One printer: its name (Commands[dcName], UTF-8) and its command bytes.
class TvlxDMPrinter : public TCollectionItem {
  VELMORA_CLASS(TvlxDMPrinter, TCollectionItem)

 public:
  explicit TvlxDMPrinter(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  // Copies all 23 values of another printer.
  void Assign(TPersistent* Source) override;

  QString Name() const { return QString::fromUtf8(Commands[dcName]); }

  std::array<QByteArray, dcCommandCount> Commands;
};

class TvlxDMPrinters : public TCollection {
  VELMORA_CLASS(TvlxDMPrinters, TCollection)

 public:
  TvlxDMPrinters();

  TvlxDMPrinter* Add() { return static_cast<TvlxDMPrinter*>(TCollection::Add()); }
  TvlxDMPrinter* GetItem(int Index) const { return static_cast<TvlxDMPrinter*>(Items(Index)); }

  // The definitions built into the library.
  void ReadDefaultPrinters();
  // "printers.xml" in Folder (with or without a trailing "/"), when there is
  // one: it replaces the definitions. False when the file is there but
  // cannot be read; Errors() then tells why, and what was read stays.
  bool ReadExtPrinters(const QString& Folder);
  // Empties the list, then reads one printer per child of the root. False
  // at the first child that refers to a later or missing printer or holds a
  // malformed code (what was read before it stays).
  bool ReadPrinters(TvlxXMLDocument& Document);

  // The problems met while reading definitions, one line each.
  const QStringList& Errors() const { return FErrors; }

 private:
  QStringList FErrors;
};

// The process-wide definitions, read on first use: the built-in ones, then
// "printers.xml" of the host program's folder (vlxSetDMPrintersFolder).
TvlxDMPrinters& vlxDMPrinters();
// The folder searched for "printers.xml" (default: the program's folder); a
// change drops the definitions read so far.
void vlxSetDMPrintersFolder(const QString& Folder);
// Frees the definitions (library shutdown); the next use reads them again.
void vlxFreeDMPrinters();

// Start-up: the print driver finds each report's dot-matrix export through
// TvlxDotMatrixExport::ForReport. Shutdown removes that and frees the
// printer definitions.
void vlxDotMatrixExportStartup();
void vlxDotMatrixExportShutdown();

// The text of the error entry for a definition file that cannot be read.
QString vlxDMPrintersFileError();

VELMORA_TYPE(TvlxTranslateEvent, TMethodPtr<void(TObject* Sender, QByteArray& Text)>)

class TvlxDotMatrixExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxDotMatrixExport, TvlxCustomExportFilter)

 public:
  // Copies 1, OEM conversion, page breaks and settings use on.
  explicit TvlxDotMatrixExport(TComponent* AOwner);
  ~TvlxDotMatrixExport() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(CustomFrameSet);
    VELMORA_PROP(EscModel).Default(0);
    VELMORA_PROP(GraphicFrames).Default(false);
    VELMORA_PROP(InitString);
    VELMORA_PROP(OEMConvert).Default(true);
    VELMORA_PROP(PageBreaks).Default(true);
    VELMORA_PROP(SaveToFile).Default(false);
    VELMORA_PROP(UseIniSettings).Default(true);
    VELMORA_PROP(OnTranslate).Type(TypeInfo_TvlxTranslateEvent());
  }

  // The print dialog over the options (section "DMP" of the report's
  // settings store when UseIniSettings is set); the options it shows are
  // written back on OK.
  TModalResult ShowModal() override;
  // Opens the output (the caller's Stream; else the file chosen to keep, or
  // a new temporary file to print) and writes the job header. False without
  // an output.
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  // Closes the output; a temporary file is sent to the current printer as a
  // raw job Copies times and removed. Problems go to the report's errors.
  void Finish() override;

  int Copies() const { return FCopies; }
  void SetCopies(int Value) { FCopies = Value; }
  // Frame characters by direction bits 1 to 15; used only when 15 long.
  QString CustomFrameSet() const { return QString::fromLatin1(FCustomFrameSet); }
  void SetCustomFrameSet(const QString& Value) { FCustomFrameSet = Value.toLatin1(); }
  int EscModel() const { return FEscModel; }
  void SetEscModel(int Value) { FEscModel = Value; }
  bool GraphicFrames() const { return FGraphicFrames; }
  void SetGraphicFrames(bool Value) { FGraphicFrames = Value; }
  // Bytes sent before the job (characters 0 to 255 stand for themselves).
  QString InitString() const { return QString::fromLatin1(FPrinterInitString); }
  void SetInitString(const QString& Value) { FPrinterInitString = Value.toLatin1(); }
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value) { FOEMConvert = Value; }
  bool PageBreaks() const { return FPageBreaks; }
  void SetPageBreaks(bool Value) { FPageBreaks = Value; }
  bool SaveToFile() const { return FSaveToFile; }
  void SetSaveToFile(bool Value) { FSaveToFile = Value; }
  bool UseIniSettings() const { return FUseIniSettings; }
  void SetUseIniSettings(bool Value) { FUseIniSettings = Value; }
  const TvlxTranslateEvent& OnTranslate() const { return FOnTranslate; }
  void SetOnTranslate(const TvlxTranslateEvent& Value) { FOnTranslate = Value; }

  // The export that prints Report: the most recently created one whose
  // Report it is, else the most recently created one bound to no report;
  // nullptr when there is none. Freeing an export takes only it out of
  // the choice.
  static TvlxDotMatrixExport* ForReport(TvlxReport* Report);

  // The problems of the last job (also in the report's errors).
  const QStringList& Errors() const { return FErrors; }

  // The frame sets, 15 characters each.
  static const QByteArray& PlainFrameSet();
  static const QByteArray& GraphicFrameSet();

 private:
  friend class TvlxDMPExportDialog;

  void Write(const QByteArray& Bytes);
  void AddError(const QString& Text);
  const TvlxDMPrinter* Definition() const;
  QByteArray StyleCommands(quint32 Style, bool On) const;
  void ExportMemo(TvlxDMPMemoView* Memo);
  void ExportLine(TvlxDMPLineView* Line);
  void ExportCommand(TvlxDMPCommand* Command);
  void AddLine(int Column, int Row, quint32 Style, int Rows, int Columns);
  void SetStyle(int Column, int Row, int Columns, int Rows, quint32 Style);
  bool InGrid(int Column, int Row) const;
  size_t Cell(int Column, int Row) const { return size_t(Row) * size_t(FBufWidth) + size_t(Column); }
  void SendToPrinter();
  void CloseOutput();

  int FBufWidth = 0;
  int FBufHeight = 0;
  QByteArray FCharBuf;
  int FCopies = 1;
  QByteArray FCustomFrameSet;
  int FEscModel = 0;
  QByteArray FFrameBuf;
  bool FGraphicFrames = false;
  int FMaxHeight = 0;
  // Dot-matrix objects exported since Start.
  int FObjects = 0;
  bool FOEMConvert = true;
  bool FPageBreaks = true;
  quint32 FPageStyle = 0;
  QByteArray FPrinterInitString;
  bool FSaveToFile = false;
  std::vector<quint32> FStyleBuf;
  bool FUseIniSettings = true;
  TvlxTranslateEvent FOnTranslate;

  // The output: the caller's stream, a file to keep (written beside its
  // target and put in place at Finish) or the temporary file to print.
  TStream* FStream = nullptr;
  std::unique_ptr<TAtomicFileWriter> FKeptFile;
  std::unique_ptr<TFileStream> FTempStream;
  QString FTempName;
  bool FCopiesChosen = false;
  QStringList FErrors;
};

}  // namespace velmora
