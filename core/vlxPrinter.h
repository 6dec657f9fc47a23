// The printer layer: one object per printer of the print server, a
// process-wide list of them with a current printer, the paper table, and the
// canvas that pages are drawn on when printing.
//
// Placement: this unit lives in core/, below the report model, because a
// report page takes its default paper and margins from the current printer
// when a template loads, and the engine library depends on core. core links
// libcups for it.
//
// Printers are the queues of a CUPS server (the one libcups is set up for:
// CUPS_SERVER, client.conf, or vlxSetPrintServer). Paper, bin and duplex
// values are the classic device-mode codes (paper 9 = A4, 256 = custom size;
// bin 7 = automatic; duplex 1 = one-sided, 2 = long edge, 3 = short edge);
// a table in vlxPrinter.cpp maps them to PWG media names, media sources and
// "sides" values. Papers and bins a queue offers that have no classic code
// get codes of their own above 256. Sizes and margins are millimetres.
//
// A graphic job draws at printer resolution on TvlxPrinterCanvas into a PDF
// file, which EndDoc sends to the queue (or copies to FileName); a RAW job
// streams its bytes unchanged with the raw format. Without a reachable server
// (or without queues) a virtual printer stands in, so that page sizes,
// margins and the preview still work.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

#include "platform/base/Lists.h"
#include "platform/base/Object.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Types.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

VELMORA_ENUM(TPrinterOrientation, poPortrait, poLandscape)

// ---- codes ------------------------------------------------------------------

inline constexpr int DMPAPER_LETTER = 1;
inline constexpr int DMPAPER_A4 = 9;
inline constexpr int DMPAPER_USER = 256;

inline constexpr int DMBIN_UPPER = 1;
inline constexpr int DMBIN_LOWER = 2;
inline constexpr int DMBIN_MIDDLE = 3;
inline constexpr int DMBIN_MANUAL = 4;
inline constexpr int DMBIN_ENVELOPE = 5;
inline constexpr int DMBIN_ENVMANUAL = 6;
inline constexpr int DMBIN_AUTO = 7;
inline constexpr int DMBIN_TRACTOR = 8;
inline constexpr int DMBIN_LARGECAPACITY = 11;
inline constexpr int DMBIN_USER = 256;

inline constexpr int DMDUP_SIMPLEX = 1;
inline constexpr int DMDUP_VERTICAL = 2;
inline constexpr int DMDUP_HORIZONTAL = 3;

inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

// Field-mask bits of the device mode: which of its values are set.
inline constexpr unsigned DM_ORIENTATION = 0x00000001;
inline constexpr unsigned DM_PAPERSIZE = 0x00000002;
inline constexpr unsigned DM_PAPERLENGTH = 0x00000004;
inline constexpr unsigned DM_PAPERWIDTH = 0x00000008;
inline constexpr unsigned DM_COPIES = 0x00000100;
inline constexpr unsigned DM_DEFAULTSOURCE = 0x00000200;
inline constexpr unsigned DM_DUPLEX = 0x00001000;

// ---- the paper table --------------------------------------------------------------

// One standard paper: its code, its name (empty: the printers name papers)
// and its portrait size in tenths of a millimetre.
struct TPaperInfo {
  int Typ;
  const char* Name;
  int X;
  int Y;
};

inline constexpr int vlxPaperCount = 66;

// The standard papers by code; codes 48 and 49 do not exist.
inline constexpr std::array<TPaperInfo, vlxPaperCount> vlxPaperInfo{{
    {1, "", 2159, 2794},  {2, "", 2159, 2794},   {3, "", 2794, 4318},  {4, "", 4318, 2794},
    {5, "", 2159, 3556},  {6, "", 1397, 2159},   {7, "", 1842, 2667},  {8, "", 2970, 4200},
    {9, "", 2100, 2970},  {10, "", 2100, 2970},  {11, "", 1480, 2100}, {12, "", 2500, 3540},
    {13, "", 1820, 2570}, {14, "", 2159, 3302},  {15, "", 2150, 2750}, {16, "", 2540, 3556},
    {17, "", 2794, 4318}, {18, "", 2159, 2794},  {19, "", 984, 2254},  {20, "", 1048, 2413},
    {21, "", 1143, 2635}, {22, "", 1207, 2794},  {23, "", 1270, 2921}, {24, "", 4318, 5588},
    {25, "", 5588, 8636}, {26, "", 8636, 11176}, {27, "", 1100, 2200}, {28, "", 1620, 2290},
    {29, "", 3240, 4580}, {30, "", 2290, 3240},  {31, "", 1140, 1620}, {32, "", 1140, 2290},
    {33, "", 2500, 3530}, {34, "", 1760, 2500},  {35, "", 1760, 1250}, {36, "", 1100, 2300},
    {37, "", 984, 1905},  {38, "", 920, 1651},   {39, "", 3778, 2794}, {40, "", 2159, 3048},
    {41, "", 2159, 3302}, {42, "", 2500, 3530},  {43, "", 1000, 1480}, {44, "", 2286, 2794},
    {45, "", 2540, 2794}, {46, "", 3810, 2794},  {47, "", 2200, 2200}, {50, "", 2355, 3048},
    {51, "", 2355, 3810}, {52, "", 2969, 4572},  {53, "", 2354, 3223}, {54, "", 2101, 2794},
    {55, "", 2100, 2970}, {56, "", 2355, 3048},  {57, "", 2270, 3560}, {58, "", 3050, 4870},
    {59, "", 2159, 3223}, {60, "", 2100, 3300},  {61, "", 1480, 2100}, {62, "", 1820, 2570},
    {63, "", 3220, 4450}, {64, "", 1740, 2350},  {65, "", 2010, 2760}, {66, "", 4200, 5940},
    {67, "", 2970, 4200}, {68, "", 3220, 4450},
}};

// Width and height in millimetres (portrait) of a standard paper code;
// false (and both 0) for a code the table lacks.
bool vlxLookupPaperSizeMM(int Code, Extended& Width, Extended& Height);

// The common name of a standard paper code ("A4"), each name used once;
// empty for a code the table lacks. The printer used when none is installed
// lists its papers by these names.
QString vlxStandardPaperName(int Code);

// ---- the print server ----------------------------------------------------------

// Chooses the CUPS server ("host", "host:port" or a socket path) for the
// process; empty returns to libcups' own choice (CUPS_SERVER, client.conf).
// Takes effect at the next FillPrinters.
void vlxSetPrintServer(const QString& Server);

// ---- device mode -------------------------------------------------------------------

// The settings of a real printer for measuring and for the next job, in the
// classic device-mode terms; Fields tells which values were set explicitly.
// A graphic job takes them when BeginDoc runs and sends its paper, its tray
// (when the queue names it), its copies and always its sides, one-sided
// included, so that a one-sided request is never left to the queue's
// default.
struct TvlxDeviceMode {
  unsigned Fields = 0;
  int Orientation = DMORIENT_PORTRAIT;
  int PaperSize = DMPAPER_A4;
  int PaperLength = 0;  // tenths of a millimetre, custom paper only
  int PaperWidth = 0;
  int Copies = 1;
  int DefaultSource = DMBIN_AUTO;
  int Duplex = DMDUP_SIMPLEX;
  int XResolution = 0;  // dots per inch
  int YResolution = 0;
};

class TvlxCustomPrinter;
struct TvlxPrinterContext;

// ---- the printer canvas ---------------------------------------------------------

// The canvas of a printer. While a graphic job is open it draws on the job's
// current page at printer resolution, with (0, 0) at the top left corner of
// the printable area; otherwise it only measures. Its font keeps its point
// size at the printer's vertical resolution.
class TvlxPrinterCanvas : public TCanvas {
  VELMORA_CLASS(TvlxPrinterCanvas, TCanvas)

 public:
  explicit TvlxPrinterCanvas(TvlxCustomPrinter* APrinter = nullptr) : FPrinter(APrinter) {}

  TvlxCustomPrinter* Printer() const { return FPrinter; }
  int PixelsPerInchX() const override;
  int PixelsPerInchY() const override;
  bool IsPrinter() const override { return true; }
  // Opens the painter of the current page (a page of an open job).
  void Activate() { Painter(); }
  // Gives the font the printer's vertical resolution, keeping its point size.
  void UpdateFont();
  // Drops the painter and brings the font up to date (after a new context).
  void Refresh();

 protected:
  std::unique_ptr<QPainter> CreateHandle() override;
  void Changing() override;

 private:
  TvlxCustomPrinter* FPrinter;
};

// ---- printers ----------------------------------------------------------------------

class TvlxCustomPrinter : public TObject {
  VELMORA_CLASS(TvlxCustomPrinter, TObject)

 public:
  TvlxCustomPrinter(const QString& AName, const QString& APort);
  ~TvlxCustomPrinter() override;

  virtual void Init() = 0;
  virtual void Abort() = 0;
  virtual void BeginDoc() = 0;
  virtual void BeginPage() = 0;
  // A raw job goes to the printer's queue only (FileName does not apply).
  virtual void BeginRAWDoc() = 0;
  // Ends the graphic job and hands it over; false (with LastError) when the
  // job could not be delivered. Never raises.
  virtual bool EndDoc() = 0;
  virtual void EndPage() = 0;
  // Ends the raw job; false (with LastError) when it was not delivered.
  virtual bool EndRAWDoc() = 0;
  // Bytes passed unchanged to the raw job.
  virtual void WriteRAWDoc(const QByteArray& buf) = 0;
  virtual void SetViewParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                             TPrinterOrientation AOrientation) = 0;
  virtual void SetPrintParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                              TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) = 0;
  virtual void PropertiesDlg() = 0;

  // List position of a bin or paper code; -1 when absent.
  int BinIndex(int ABin) const;
  int PaperIndex(int APaper) const;
  // The code of a bin or paper name; the first item's code (the default bin,
  // the custom paper) for a name not in the list.
  int BinNameToNumber(const QString& ABin) const;
  int PaperNameToNumber(const QString& APaper) const;
  // The code a list item carries.
  static int ItemCode(const TStrings& List, int Index);

  int Bin() const { return FBin; }
  int Duplex() const { return FDuplex; }
  TStrings* Bins() const { return FBins.get(); }
  TvlxPrinterCanvas* Canvas() const { return FCanvas.get(); }
  TPrinterOrientation DefOrientation() const { return FDefOrientation; }
  int DefPaper() const { return FDefPaper; }
  Extended DefPaperHeight() const { return FDefPaperHeight; }
  Extended DefPaperWidth() const { return FDefPaperWidth; }
  int DefDuplex() const { return FDefDuplex; }
  int DefBin() const { return FDefBin; }
  TPoint DPI() const { return FDPI; }
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& Value) { FFileName = Value; }
  // Nonzero while the printer's queue is open (after a successful Init).
  quint32 Handle() const { return FHandle; }
  // The print server's id of the last job it accepted from this printer; 0
  // before the first.
  int JobId() const { return FJobId; }
  bool Initialized() const { return FInitialized; }
  QString Name() const { return FName; }
  int Paper() const { return FPaper; }
  TStrings* Papers() const { return FPapers.get(); }
  Extended PaperHeight() const { return FPaperHeight; }
  Extended PaperWidth() const { return FPaperWidth; }
  Extended LeftMargin() const { return FLeftMargin; }
  Extended TopMargin() const { return FTopMargin; }
  Extended RightMargin() const { return FRightMargin; }
  Extended BottomMargin() const { return FBottomMargin; }
  TPrinterOrientation Orientation() const { return FOrientation; }
  QString Port() const { return FPort; }
  bool Printing() const { return FPrinting; }
  QString Title() const { return FTitle; }
  void SetTitle(const QString& Value) { FTitle = Value; }
  // Why the last job failed (the print server's status text); empty after a
  // job that was delivered.
  QString LastError() const { return FLastError; }

 protected:
  friend class TvlxPrinterCanvas;
  // The painter of the open job's current page; nullptr when no job is open.
  virtual std::unique_ptr<QPainter> CreateCanvasHandle() { return nullptr; }
  // Adds a list item with its code.
  static void AddItem(TStrings& List, const QString& Name, int Code);

  int FBin = -1;
  int FDuplex = -1;
  std::unique_ptr<TStringList> FBins;
  std::unique_ptr<TvlxPrinterCanvas> FCanvas;
  TPrinterOrientation FDefOrientation = poPortrait;
  int FDefPaper = 0;
  Extended FDefPaperHeight = 0;
  Extended FDefPaperWidth = 0;
  int FDefDuplex = 0;
  int FDefBin = 0;
  TPoint FDPI;
  QString FFileName;
  quint32 FHandle = 0;
  int FJobId = 0;
  bool FInitialized = false;
  QString FName;
  int FPaper = 0;
  std::unique_ptr<TStringList> FPapers;
  Extended FPaperHeight = 0;
  Extended FPaperWidth = 0;
  Extended FLeftMargin = 0;
  Extended FTopMargin = 0;
  Extended FRightMargin = 0;
  Extended FBottomMargin = 0;
  TPrinterOrientation FOrientation = poPortrait;
  QString FPort;
  bool FPrinting = false;
  QString FTitle;
  QString FLastError;
};

// A queue of the print server.
class TvlxPrinter : public TvlxCustomPrinter {
  VELMORA_CLASS(TvlxPrinter, TvlxCustomPrinter)

 public:
  TvlxPrinter(const QString& AName, const QString& APort);
  ~TvlxPrinter() override;

  void Init() override;
  void Abort() override;
  void BeginDoc() override;
  void BeginPage() override;
  void BeginRAWDoc() override;
  bool EndDoc() override;
  void EndPage() override;
  bool EndRAWDoc() override;
  void WriteRAWDoc(const QByteArray& buf) override;
  void SetViewParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                     TPrinterOrientation AOrientation) override;
  void SetPrintParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                      TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) override;
  // A small dialog over the queue's options (paper, tray, sides,
  // resolution) through the UI services; a confirmed choice sets Bin and
  // Duplex and the device mode.
  void PropertiesDlg() override;

  // Takes the context of the current mode anew: the job's page device while
  // printing, a measuring context otherwise.
  void RecreateDC();
  // Reads resolution, paper size and margins of the device mode's paper;
  // false after the error box "Printer selected is not valid".
  bool UpdateDeviceCaps();

  TvlxDeviceMode* DeviceMode() const { return FMode; }

 protected:
  std::unique_ptr<QPainter> CreateCanvasHandle() override;

 private:
  struct TQueue;

  // Connects to the print server; nullptr (with LastError) when unreachable.
  bool Connect();
  void Disconnect();
  // The queue's size and margins (hundredths of a millimetre, portrait) of
  // a paper code; false when neither the queue nor the paper table knows it.
  bool MediaOf(int APaper, int& Width, int& Length, int Margins[4]) const;
  // Starts the next page of the open graphic job with the current paper.
  void StartJobPage();
  // Sends a finished document file to the queue (or to FileName).
  bool SendDocument(const QString& DocFile, const char* Format);
  // Job options from the device mode: media, source, sides, copies.
  void CollectJobOptions();
  void Fail(const QString& Text);

  // The printer's device mode, and the one that Fields/values are read from.
  std::unique_ptr<TvlxDeviceMode> FDeviceMode;
  // The open job; none while measuring.
  std::unique_ptr<TvlxPrinterContext> FDC;
  TvlxDeviceMode* FMode = nullptr;
  // What the print server told about the queue.
  std::unique_ptr<TQueue> FQueue;
};

// Stands in when the print server offers no printer: measures, never prints.
class TvlxVirtualPrinter : public TvlxCustomPrinter {
  VELMORA_CLASS(TvlxVirtualPrinter, TvlxCustomPrinter)

 public:
  TvlxVirtualPrinter(const QString& AName, const QString& APort);

  void Init() override;
  void Abort() override {}
  void BeginDoc() override {}
  void BeginPage() override {}
  void BeginRAWDoc() override {}
  bool EndDoc() override { return true; }
  void EndPage() override {}
  bool EndRAWDoc() override { return true; }
  void WriteRAWDoc(const QByteArray&) override {}
  void SetViewParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                     TPrinterOrientation AOrientation) override;
  void SetPrintParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                      TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) override;
  void PropertiesDlg() override {}
};

// ---- the printer list ----------------------------------------------------------------

class TvlxPrinters : public TObject {
  VELMORA_CLASS(TvlxPrinters, TObject)

 public:
  // Fills the list and selects the server's default printer (the first
  // printer when the default is not listed), or the virtual printer.
  TvlxPrinters();
  ~TvlxPrinters() override;

  // The first printer named AName (case ignored); -1 when absent.
  int IndexOf(const QString& AName) const;
  // Frees every printer and empties both lists.
  void Clear();
  // Lists the server's queues; without any, the virtual printer.
  // Queue names are data: a name is only ever sent to the server as the
  // name of one of its queues.
  void FillPrinters();

  bool HasPhysicalPrinters() const { return FHasPhysicalPrinters; }
  // The current printer; nullptr for index -1.
  TvlxCustomPrinter* Printer() const { return GetItem(FPrinterIndex); }
  int PrinterIndex() const { return FPrinterIndex; }
  // -1 selects the server's default printer by name (staying -1 when it is
  // not listed); the selected printer is initialised.
  void SetPrinterIndex(int Value);
  TStrings* Printers() const { return FPrinters.get(); }
  int Count() const { return FPrinterList->Count(); }
  // nullptr for an index outside the list.
  TvlxCustomPrinter* GetItem(int Index) const;
  TvlxCustomPrinter* Items(int Index) const { return GetItem(Index); }

 private:
  bool FHasPhysicalPrinters = false;
  std::unique_ptr<TStringList> FPrinters;
  int FPrinterIndex = -1;
  std::unique_ptr<TList> FPrinterList;
};

// The process-wide printer list, created on first use.
TvlxPrinters& vlxGlobalPrinters();
// Frees it (library shutdown); the next vlxGlobalPrinters lists anew.
void vlxFreeGlobalPrinters();

// The name of the server's default printer; empty when none or unreachable.
QString vlxDefaultPrinterName();

}  // namespace velmora
