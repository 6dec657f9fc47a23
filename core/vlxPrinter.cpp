/*
 * Keeps a list of print queues read from a CUPS server and turns drawing into print jobs.
 * Selecting a queue initializes it: its papers, bins, resolutions and defaults are read once into
 * FQueue, and FMode then holds the settings that each measurement and job starts from. A graphic
 * job goes from BeginDoc through BeginPage and EndPage to EndDoc, drawn by one painter into a
 * temporary PDF that EndDoc streams to the server or copies to a file. A raw job instead opens the
 * server connection at once and passes bytes straight through. Errors in a job are recorded rather
 * than thrown, and the closing call reports them as false.
 */
#include "core/vlxPrinter.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <vector>

#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

// Codes travel as the objects of list items.
TObject* CodeToObject(int Code)
{
  // The number sits in the pointer itself, so nothing may dereference or free such an object.
  // Going through intptr_t keeps the sign, so ObjectToCode gets back the same int.
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(Code));
}

int ObjectToCode(TObject* Object)
{
  return static_cast<int>(reinterpret_cast<intptr_t>(Object));
}

// The result points into the static table, so callers never free it; nullptr means the code has no
// table entry.
const TPaperInfo* FindPaper(int Code)
{
  for (const TPaperInfo& paper : vlxPaperInfo)
    if (paper.Typ == Code) return &paper;
  return nullptr;
}

// Common names of the paper table's codes, in code order (48 and 49 absent).
constexpr const char* kStandardPaperNames[] = {
    "Letter",
    "Letter Small",
    "Tabloid",
    "Ledger",
    "Legal",
    "Statement",
    "Executive",
    "A3",
    "A4",
    "A4 Small",
    "A5",
    "B4 (JIS)",
    "B5 (JIS)",
    "Folio",
    "Quarto",
    "10 x 14 in",
    "11 x 17 in",
    "Note",
    "Envelope #9",
    "Envelope #10",
    "Envelope #11",
    "Envelope #12",
    "Envelope #14",
    "C size sheet",
    "D size sheet",
    "E size sheet",
    "Envelope DL",
    "Envelope C5",
    "Envelope C3",
    "Envelope C4",
    "Envelope C6",
    "Envelope C65",
    "Envelope B4",
    "Envelope B5",
    "Envelope B6",
    "Envelope Italy",
    "Envelope Monarch",
    "6 3/4 Envelope",
    "US Std Fanfold",
    "German Std Fanfold",
    "German Legal Fanfold",
    "B4 (ISO)",
    "Japanese Postcard",
    "9 x 11 in",
    "10 x 11 in",
    "15 x 11 in",
    "Envelope Invite",
    "Letter Extra",
    "Legal Extra",
    "Tabloid Extra",
    "A4 Extra",
    "Letter Transverse",
    "A4 Transverse",
    "Letter Extra Transverse",
    "Super A",
    "Super B",
    "Letter Plus",
    "A4 Plus",
    "A5 Transverse",
    "B5 (JIS) Transverse",
    "A3 Extra",
    "A5 Extra",
    "B5 (ISO) Extra",
    "A2",
    "A3 Transverse",
    "A3 Extra Transverse",
};
// Names are matched to vlxPaperInfo by position, not by code. A paper added to the table needs its
// name at the same place here; the assertion catches a different count but not a different order.
static_assert(std::size(kStandardPaperNames) == vlxPaperCount);

// The first table paper of a size (hundredths of a millimetre, portrait),
// within half a millimetre; 0 when none.
int PaperCodeOfSize(int Width, int Length)
{
  // The table is in tenths of a millimetre, hence the factor 10: an entry of 2100 x 2970 becomes
  // 21000 x 29700 and still matches a queue size of 20990 x 29670. Where several codes share a
  // size, the earlier entry wins.
  for (const TPaperInfo& paper : vlxPaperInfo)
    if (std::abs(paper.X * 10 - Width) <= 50 && std::abs(paper.Y * 10 - Length) <= 50) return paper.Typ;
  return 0;
}

// Media sources (IPP keywords) with a classic bin code.
struct TSourceCode {
  const char* Keyword;
  int Code;
};
// Two keywords can share a code, as "main" and "top" do. When a queue reports both,
// TvlxPrinter::Init leaves the code with the one reported first and gives the other a private
// number.
constexpr TSourceCode kSourceCodes[] = {
    {"auto", DMBIN_AUTO},          {"main", DMBIN_UPPER},        {"top", DMBIN_UPPER},
    {"alternate", DMBIN_LOWER},    {"bottom", DMBIN_LOWER},      {"middle", DMBIN_MIDDLE},
    {"manual", DMBIN_MANUAL},      {"envelope", DMBIN_ENVELOPE}, {"large-capacity", DMBIN_LARGECAPACITY},
    {"continuous", DMBIN_TRACTOR},
};

// "sides" keywords by duplex code.
const char* SidesOf(int Duplex)
{
  // Any code other than the two duplex ones prints one-sided, so a job gets a valid keyword
  // whatever the number.
  switch (Duplex) {
    case DMDUP_VERTICAL:
      return "two-sided-long-edge";
    case DMDUP_HORIZONTAL:
      return "two-sided-short-edge";
    default:
      return "one-sided";
  }
}

// The inverse of SidesOf. A null or unknown keyword counts as one-sided, so callers can pass an
// attribute's string without testing it.
int DuplexOfSides(const char* Sides)
{
  if (!Sides) return DMDUP_SIMPLEX;
  if (!strcmp(Sides, "two-sided-long-edge")) return DMDUP_VERTICAL;
  if (!strcmp(Sides, "two-sided-short-edge")) return DMDUP_HORIZONTAL;
  return DMDUP_SIMPLEX;
}

// Reads the error of the latest libcups call, so it must be called before another request, such as
// cancelling the job, replaces that text.
QString ServerError()
{
  const char* text = cupsLastErrorString();
  return text && *text ? QString::fromUtf8(text) : QStringLiteral("The print server did not answer");
}

// Whether a printer name can be a queue name of the server: no path,
// query or fragment characters, no blanks or control characters.
bool IsQueueName(const QString& Name)
{
  // The comparison with 0x20 covers the blank and the control characters below it: "Lab_2" passes
  // and "Lab 2" does not. An empty name fails here too.
  if (Name.isEmpty() || Name.size() > 127) return false;
  for (QChar c : Name)
    if (c.unicode() <= 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('#') ||
        c == QLatin1Char('?') || c == QChar(0x7F))
      return false;
  return true;
}

QString ResourceText(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

// libcups asks for a password on the terminal when a server wants one; a
// library must never wait there: such a request fails instead.
void NoPasswordPrompts()
{
  // A null password tells libcups to give up on authentication, so the request returns with an
  // error instead of waiting for input.
  cupsSetPasswordCB2(
      [](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; }, nullptr);
}

// Sends one IPP request to the server with the requested attribute names;
// nullptr when it failed.
ipp_t* ServerRequest(ipp_op_t Operation, std::initializer_list<const char*> Attributes)
{
  // The callback has to be in place before the request, as the server may ask for a password while
  // answering it.
  NoPasswordPrompts();
  ipp_t* request = ippNewRequest(Operation);
  std::vector<const char*> names(Attributes);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(names.size()),
                nullptr, names.data());
  // cupsDoRequest frees the request whatever the outcome, so only the response is left to delete;
  // a response handed back belongs to the caller.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  // IPP success codes end at IPP_STATUS_OK_CONFLICTING. Anything above is an error, even though
  // the server sent a response.
  if (response && ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    ippDelete(response);
    return nullptr;
  }
  return response;
}

}  // namespace

// ---- paper table -----------------------------------------------------------------

bool vlxLookupPaperSizeMM(int Code, Extended& Width, Extended& Height)
{
  // Both outputs are written in either case: an unknown code gives 0 x 0 and false, an entry of
  // 2100 x 2970 gives 210 x 297 and true. Sizes are portrait.
  const TPaperInfo* paper = FindPaper(Code);
  Width = paper ? paper->X / 10.0 : 0;
  Height = paper ? paper->Y / 10.0 : 0;
  return paper != nullptr;
}

QString vlxStandardPaperName(int Code)
{
  // The index found in the size table is also the index of the name; the static_assert on the two
  // counts keeps it in range. An unknown code gives an empty string.
  for (size_t i = 0; i < vlxPaperInfo.size(); ++i)
    if (vlxPaperInfo[i].Typ == Code) return QString::fromLatin1(kStandardPaperNames[i]);
  return QString();
}

void vlxSetPrintServer(const QString& Server)
{
  // The bytes need a named variable, because constData() must stay valid through the call. An
  // empty name passes nullptr, which puts libcups back on its default server.
  const QByteArray server = Server.toUtf8();
  cupsSetServer(Server.isEmpty() ? nullptr : server.constData());
}

QString vlxDefaultPrinterName()
{
  // No answer and no default queue both give an empty name. The text is copied into the QString
  // before the response that owns it is deleted.
  ipp_t* response = ServerRequest(IPP_OP_CUPS_GET_DEFAULT, {"printer-name"});
  if (!response) return {};
  QString name;
  if (ipp_attribute_t* attr = ippFindAttribute(response, "printer-name", IPP_TAG_NAME))
    name = QString::fromUtf8(ippGetString(attr, 0, nullptr));
  ippDelete(response);
  return name;
}

// ---- the open job ------------------------------------------------------------------

struct TvlxPrinterContext {
  // Graphic job: the PDF being written.
  QString TempFile;
  // Set for graphic jobs only. RecreateDC, CreateCanvasHandle, BeginPage and EndDoc tell a graphic
  // job from a raw one by whether this is set.
  std::unique_ptr<QPdfWriter> Writer;
  // Pages started so far. With 0, EndDoc sends nothing and StartJobPage skips newPage.
  int Pages = 0;
  // True between BeginPage and EndPage; a painter can be created only during that time.
  bool InPage = false;
  // Raw job on the server.
  bool Raw = false;
  // The server's job number; 0 or less means no job was created, so EndRAWDoc has nothing to
  // finish or cancel.
  int JobId = 0;
  // Set by the first error of a raw job. Later writes are then ignored and EndRAWDoc cancels the
  // job.
  bool Failed = false;

  ~TvlxPrinterContext()
  {
    // The writer closes its file before the file is removed. The painter on that writer belongs to
    // the canvas and must have been released before the context goes.
    Writer.reset();
    if (!TempFile.isEmpty()) QFile::remove(TempFile);
  }
};

// ---- the canvas ----------------------------------------------------------------------

int TvlxPrinterCanvas::PixelsPerInchX() const
{
  // 96 stands in while there is no printer or its resolution is not known yet, so font
  // calculations never work with zero.
  return FPrinter && FPrinter->DPI().X > 0 ? FPrinter->DPI().X : 96;
}

int TvlxPrinterCanvas::PixelsPerInchY() const
{
  return FPrinter && FPrinter->DPI().Y > 0 ? FPrinter->DPI().Y : 96;
}

void TvlxPrinterCanvas::UpdateFont()
{
  // Fonts follow the vertical resolution. The size is read before the resolution changes and set
  // again afterwards, so the font keeps its size at the new pixels per inch.
  const int ppi = PixelsPerInchY();
  if (Font()->PixelsPerInch() == ppi) return;
  const int size = Font()->Size();
  Font()->SetPixelsPerInch(ppi);
  Font()->SetSize(size);
}

void TvlxPrinterCanvas::Refresh()
{
  // Releasing the handle ends the painter, which during a graphic job would also end the PDF.
  // RecreateDC therefore avoids this method while a writer is open.
  ReleaseHandle();
  UpdateFont();
}

std::unique_ptr<QPainter> TvlxPrinterCanvas::CreateHandle()
{
  // The printer decides whether there is something to draw on: a TvlxPrinter returns a painter
  // only inside an open page, otherwise nullptr.
  return FPrinter ? FPrinter->CreateCanvasHandle() : nullptr;
}

void TvlxPrinterCanvas::Changing()
{
  UpdateFont();
}

// ---- TvlxCustomPrinter -------------------------------------------------------------

TvlxCustomPrinter::TvlxCustomPrinter(const QString& AName, const QString& APort)
    : FBins(std::make_unique<TStringList>()),
      FCanvas(std::make_unique<TvlxPrinterCanvas>(this)),
      FName(AName),
      FPapers(std::make_unique<TStringList>()),
      FPort(APort)
{
  // These entries must stay first in their lists. The name lookups fall back to index 0, and
  // PropertiesDlg skips the custom paper by starting at index 1.
  AddItem(*FBins, ResourceText("prDefault"), DMBIN_AUTO);
  AddItem(*FPapers, ResourceText("prCustom"), DMPAPER_USER);
}

TvlxCustomPrinter::~TvlxCustomPrinter() = default;

void TvlxCustomPrinter::AddItem(TStrings& List, const QString& Name, int Code)
{
  List.AddObject(Name, CodeToObject(Code));
}

int TvlxCustomPrinter::ItemCode(const TStrings& List, int Index)
{
  return ObjectToCode(List.Objects(Index));
}

int TvlxCustomPrinter::BinIndex(int ABin) const
{
  // The first entry with the code wins; -1 means this printer has no such bin.
  for (int i = 0; i < FBins->Count(); ++i)
    if (ItemCode(*FBins, i) == ABin) return i;
  return -1;
}

int TvlxCustomPrinter::PaperIndex(int APaper) const
{
  for (int i = 0; i < FPapers->Count(); ++i)
    if (ItemCode(*FPapers, i) == APaper) return i;
  return -1;
}

int TvlxCustomPrinter::BinNameToNumber(const QString& ABin) const
{
  // A name not in the list gives item 0, the automatic bin, so a report made for another printer
  // still gets a usable code.
  const int i = FBins->IndexOf(ABin);
  return ItemCode(*FBins, i >= 0 ? i : 0);
}

int TvlxCustomPrinter::PaperNameToNumber(const QString& APaper) const
{
  // An unknown name falls back to item 0, the custom paper.
  const int i = FPapers->IndexOf(APaper);
  return ItemCode(*FPapers, i >= 0 ? i : 0);
}

// ---- TvlxVirtualPrinter --------------------------------------------------------------

TvlxVirtualPrinter::TvlxVirtualPrinter(const QString& AName, const QString& APort)
    : TvlxCustomPrinter(AName, APort)
{
}

void TvlxVirtualPrinter::Init()
{
  // Without this guard a second call would add every paper name again. FPaper is left alone here,
  // so SetPrinterIndex can see that it is still 0 and measure the default paper.
  if (FInitialized) return;
  FDPI = {600, 600};
  FDefPaper = DMPAPER_A4;
  FDefOrientation = poPortrait;
  FDefPaperWidth = 210;
  FDefPaperHeight = 297;
  // The table leaves naming papers to the printers: this one names them
  // itself, or its list would show blanks and a paper chosen by name would be
  // the first blank one.
  for (const TPaperInfo& paper : vlxPaperInfo)
    AddItem(*FPapers, vlxStandardPaperName(paper.Typ), paper.Typ);
  FBin = -1;
  FDuplex = -1;
  FInitialized = true;
}

void TvlxVirtualPrinter::SetViewParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                                       TPrinterOrientation AOrientation)
{
  // Given sizes are taken as the sheet lies; only table sizes, which are portrait, are turned. A4
  // in landscape becomes 297 x 210, while a custom 300 x 200 stays as it is.
  Extended width = APaperWidth, height = APaperHeight;
  const TPaperInfo* paper = APaperSize != DMPAPER_USER ? FindPaper(APaperSize) : nullptr;
  if (paper) {
    width = paper->X / 10.0;
    height = paper->Y / 10.0;
    if (AOrientation == poLandscape) std::swap(width, height);
  } else {
    // A code without a table entry is stored as custom, so FPaper never names a paper whose size
    // is unknown.
    APaperSize = DMPAPER_USER;
  }
  FOrientation = AOrientation;
  FPaper = APaperSize;
  FPaperWidth = width;
  FPaperHeight = height;
  // This printer has no hardware to ask, so each side gets a fixed margin of 5 mm.
  FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = 5;
  FCanvas->UpdateFont();
}

void TvlxVirtualPrinter::SetPrintParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                                        TPrinterOrientation AOrientation, int ABin, int, int)
{
  // The duplex mode and the number of copies have no effect on this printer; only the bin is
  // remembered.
  SetViewParams(APaperSize, APaperWidth, APaperHeight, AOrientation);
  FBin = ABin;
}

// ---- TvlxPrinter ---------------------------------------------------------------------

struct TvlxPrinter::TQueue {
  // One paper of the queue. Init keeps each Code unique within Media, so MediaOf finds one entry
  // at most; Pwg is the name a job passes back to the server.
  struct TMedia {
    int Code;
    QByteArray Pwg;
    int Width, Length;  // hundredths of a millimetre, portrait
    int Margins[4];     // left, top, right, bottom
  };
  struct TSource {
    int Code;
    QByteArray Keyword;
  };

  cups_dest_t* Dest = nullptr;
  cups_dinfo_t* Info = nullptr;
  std::vector<TMedia> Media;
  std::vector<TSource> Sources;
  // No duplicates, and the default is first if the queue states one. PropertiesDlg relies on this
  // order to turn a list position back into a resolution.
  std::vector<TPoint> Resolutions;
  QList<QByteArray> Sides;
  // Used for papers the queue does not list, that is, table papers it lacks and custom sizes. Same
  // order as in TMedia: left, top, right, bottom.
  int DefaultMargins[4] = {0, 0, 0, 0};
  // The exact size of the measured paper as it lies (hundredths of a mm).
  int SheetWidth = 0, SheetLength = 0;
  // Options of the next job.
  int NumOptions = 0;
  // Allocated by libcups and valid only together with NumOptions; both go to cupsFreeOptions.
  cups_option_t* Options = nullptr;

  ~TQueue()
  {
    cupsFreeOptions(NumOptions, Options);
    if (Info) cupsFreeDestInfo(Info);
    if (Dest) cupsFreeDests(1, Dest);
  }

  const TMedia* MediaOf(int Code) const
  {
    for (const TMedia& m : Media)
      if (m.Code == Code) return &m;
    return nullptr;
  }
  QByteArray SourceOf(int Code) const
  {
    for (const TSource& s : Sources)
      if (s.Code == Code) return s.Keyword;
    return {};
  }
};

TvlxPrinter::TvlxPrinter(const QString& AName, const QString& APort) : TvlxCustomPrinter(AName, APort) {}

TvlxPrinter::~TvlxPrinter()
{
  // The canvas belongs to the base class and so outlives FDC. Its painter must end while the
  // writer it draws on still exists.
  FCanvas->ReleaseHandle();
  FDC.reset();
}

void TvlxPrinter::Fail(const QString& Text)
{
  // The first error is kept, as later ones tend to follow from it. BeginDoc and BeginRAWDoc clear
  // it for the next job.
  if (FLastError.isEmpty()) FLastError = Text;
}

void TvlxPrinter::Init()
{
  // A successful run is not repeated. Each failing exit leaves FInitialized unset, so a later call
  // asks the server again.
  if (FInitialized) return;
  if (!IsQueueName(FName)) return;
  const QByteArray name = FName.toUtf8();
  // The queue stays local until everything is read; on an early return its destructor frees what
  // libcups has allocated so far.
  auto queue = std::make_unique<TQueue>();
  NoPasswordPrompts();
  queue->Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
  if (!queue->Dest) return;
  queue->Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, queue->Dest);
  if (!queue->Info) return;
  cups_dest_t* dest = queue->Dest;
  cups_dinfo_t* info = queue->Info;

  // Papers: every size the queue offers, once per code.
  int nextCode = DMPAPER_USER + 1;
  const int mediaCount = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  QStringList paperNames;
  for (int i = 0; i < mediaCount; ++i) {
    cups_size_t size;
    if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
    int code = PaperCodeOfSize(size.width, size.length);
    bool known = false;
    // Sizes with a table code are duplicates when the code repeats, others when the PWG name
    // repeats. Two variants of A4 measuring 21000 x 29700 thus give one entry, the first.
    for (const TQueue::TMedia& m : queue->Media)
      known = known || (code ? m.Code == code : m.Pwg == size.media);
    if (known) continue;
    // Sizes outside the table get private codes above DMPAPER_USER in the order the server lists
    // them, so such a code means something only for this printer object.
    if (!code) code = nextCode++;
    // Each accepted paper adds one entry to Media and one to paperNames. The two must stay
    // parallel, since they are joined by index when FPapers is filled.
    queue->Media.push_back({code,
                            QByteArray(size.media),
                            size.width,
                            size.length,
                            {size.left, size.top, size.right, size.bottom}});
    // The server's name for the paper when it has one, else the short
    // standard name ("A4", "Letter"), else the PWG keyword.
    const char* local = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    // A localized text equal to the keyword is no real name, so it is treated like an empty one.
    if (!local || !*local || !strcmp(local, size.media)) {
      pwg_media_t* pwg = pwgMediaForPWG(size.media);
      local = pwg && pwg->ppd ? pwg->ppd : size.media;
    }
    paperNames.append(QString::fromUtf8(local));
  }

  // Bins: the media sources, the automatic one being the list's first item.
  int nextBin = DMBIN_USER + 1;
  QStringList binNames;
  if (ipp_attribute_t* attr = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media-source")) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      const char* keyword = ippGetString(attr, i, nullptr);
      if (!keyword) continue;
      int code = 0;
      for (const TSourceCode& known : kSourceCodes)
        if (!strcmp(known.Keyword, keyword)) code = known.Code;
      // A classic code goes to the first source that claims it. For "main" followed by "top",
      // "main" gets DMBIN_UPPER and "top" gets DMBIN_USER + 1.
      const bool taken = std::any_of(queue->Sources.begin(), queue->Sources.end(),
                                     [&](const TQueue::TSource& s) { return s.Code == code; });
      if (!code || taken) code = nextBin++;
      queue->Sources.push_back({code, QByteArray(keyword)});
      // The constructor has already listed the automatic bin, so it gets no name here. The loop
      // that fills FBins skips it in the same way, which keeps its separate name index in step.
      if (code == DMBIN_AUTO) continue;
      const char* local = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, "media-source", keyword);
      binNames.append(QString::fromUtf8(local && *local ? local : keyword));
    }
  }

  // Resolutions, the default first.
  auto addResolution = [&](ipp_attribute_t* attr) {
    for (int i = 0; attr && i < ippGetCount(attr); ++i) {
      ipp_res_t units;
      int y = 0;
      int x = ippGetResolution(attr, i, &y, &units);
      // Values per centimetre become dots per inch: 100 gives 254. The duplicate test works on the
      // converted numbers.
      if (units == IPP_RES_PER_CM) {
        x = vlxRound(x * 2.54);
        y = vlxRound(y * 2.54);
      }
      const TPoint dpi{x, y};
      if (x > 0 && y > 0 &&
          std::find(queue->Resolutions.begin(), queue->Resolutions.end(), dpi) == queue->Resolutions.end())
        queue->Resolutions.push_back(dpi);
    }
  };
  // The default is added before the supported values, so front() gives the default resolution
  // whenever the queue states one.
  addResolution(cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution"));
  addResolution(cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution"));

  if (ipp_attribute_t* attr = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "sides"))
    for (int i = 0; i < ippGetCount(attr); ++i)
      if (const char* sides = ippGetString(attr, i, nullptr)) queue->Sides.append(QByteArray(sides));

  // The queue's defaults.
  cups_size_t defSize;
  int defPaper = DMPAPER_A4;
  // The queue's "media-default" first: libcups' own default ignores it.
  bool haveDefault = false;
  if (ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media"))
    if (const char* keyword = ippGetString(attr, 0, nullptr))
      haveDefault =
          cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, keyword, CUPS_MEDIA_FLAGS_DEFAULT, &defSize);
  if (!haveDefault)
    haveDefault = cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &defSize);
  if (haveDefault) {
    // The size gives a first guess, and an exact match of the PWG name then overrides it; only
    // that match can find a paper with a private code. If neither succeeds, A4 stays the default.
    int code = PaperCodeOfSize(defSize.width, defSize.length);
    for (const TQueue::TMedia& m : queue->Media)
      if (m.Pwg == defSize.media) code = m.Code;
    if (code) defPaper = code;
    queue->DefaultMargins[0] = defSize.left;
    queue->DefaultMargins[1] = defSize.top;
    queue->DefaultMargins[2] = defSize.right;
    queue->DefaultMargins[3] = defSize.bottom;
  }
  int defBin = DMBIN_AUTO;
  if (ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media-source")) {
    const char* keyword = ippGetString(attr, 0, nullptr);
    // A default source that is not among those listed leaves the bin automatic.
    for (const TQueue::TSource& s : queue->Sources)
      if (keyword && s.Keyword == keyword) defBin = s.Code;
  }
  int defDuplex = DMDUP_SIMPLEX;
  if (ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "sides"))
    defDuplex = DuplexOfSides(ippGetString(attr, 0, nullptr));
  // Landscape only when the queue asks for it; no value means portrait.
  TPrinterOrientation defOrientation = poPortrait;
  if (ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "orientation-requested"))
    if (ippGetValueTag(attr) == IPP_TAG_ENUM && ippGetInteger(attr, 0) == IPP_ORIENT_LANDSCAPE)
      defOrientation = poLandscape;

  // FMode points into FDeviceMode and doubles as the sign of a usable printer: the other methods
  // test it for null before they touch the settings.
  FDeviceMode = std::make_unique<TvlxDeviceMode>();
  FMode = FDeviceMode.get();
  FMode->PaperSize = defPaper;
  FMode->Orientation = defOrientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  FMode->DefaultSource = defBin;
  FMode->Duplex = defDuplex;
  // Without a stated resolution the queue takes PDF at any: measure at 600 dpi.
  const TPoint dpi = queue->Resolutions.empty() ? TPoint{600, 600} : queue->Resolutions.front();
  FMode->XResolution = dpi.X;
  FMode->YResolution = dpi.Y;
  // The queue must be in place before the measurement, because UpdateDeviceCaps reads its papers
  // and margins. If that fails, queue and mode are both dropped again.
  FQueue = std::move(queue);

  if (!UpdateDeviceCaps()) {
    FQueue.reset();
    FDeviceMode.reset();
    FMode = nullptr;
    return;
  }
  FDefPaper = defPaper;
  FDefBin = defBin;
  FDefDuplex = defDuplex;
  FPaper = FDefPaper;
  // UpdateDeviceCaps has just measured the default paper, so these are whole millimetres as the
  // sheet lies in the default orientation.
  FDefPaperWidth = FPaperWidth;
  FDefPaperHeight = FPaperHeight;
  FDefOrientation = defOrientation;
  FOrientation = FDefOrientation;
  for (int i = 0; i < paperNames.size(); ++i)
    AddItem(*FPapers, paperNames[i], FQueue->Media[i].Code);
  int bin = 0;
  for (const TQueue::TSource& s : FQueue->Sources)
    if (s.Code != DMBIN_AUTO) AddItem(*FBins, binNames[bin++], s.Code);
  // -1 means that nothing was chosen in the properties dialog, which lets SetPrintParams use the
  // report's or the queue's value.
  FBin = -1;
  FDuplex = -1;
  FHandle = 1;
  FInitialized = true;
}

bool TvlxPrinter::MediaOf(int APaper, int& Width, int& Length, int Margins[4]) const
{
  // The queue's own entry comes first because it has real margins; a table paper borrows the
  // default ones. On false the outputs are untouched. FQueue must be set.
  if (const TQueue::TMedia* m = FQueue->MediaOf(APaper)) {
    Width = m->Width;
    Length = m->Length;
    std::copy(m->Margins, m->Margins + 4, Margins);
    return true;
  }
  const TPaperInfo* paper = FindPaper(APaper);
  if (!paper) return false;
  Width = paper->X * 10;
  Length = paper->Y * 10;
  std::copy(FQueue->DefaultMargins, FQueue->DefaultMargins + 4, Margins);
  return true;
}

bool TvlxPrinter::UpdateDeviceCaps()
{
  // Turns FMode into the resolution, sheet size and margins that drawing uses, so it has to run
  // after each change to the paper, orientation or resolution in FMode.
  if (!FMode || !FQueue) return false;
  FDPI = {FMode->XResolution, FMode->YResolution};
  if (FDPI.X == 0 || FDPI.Y == 0) {
    vlxShowErrorBox(QStringLiteral("Printer selected is not valid"));
    return false;
  }
  int width = 0, length = 0, margins[4] = {0, 0, 0, 0};
  if (FMode->PaperSize == DMPAPER_USER && FMode->PaperWidth > 0 && FMode->PaperLength > 0) {
    // FMode holds tenths of a millimetre and the measurement works in hundredths: 2100 becomes
    // 21000.
    width = FMode->PaperWidth * 10;
    length = FMode->PaperLength * 10;
    std::copy(FQueue->DefaultMargins, FQueue->DefaultMargins + 4, margins);
  } else if (!MediaOf(FMode->PaperSize, width, length, margins)) {
    // A paper the queue cannot name: measured on the queue's default paper.
    if (!MediaOf(FDefPaper ? FDefPaper : DMPAPER_A4, width, length, margins)) {
      width = 21000;
      length = 29700;
    }
  }
  if (FMode->Orientation == DMORIENT_LANDSCAPE) {
    // The sheet turns a quarter counter-clockwise: its top edge goes left.
    std::swap(width, length);
    // Old top, right, bottom and left become left, top, right and bottom. Margins of 300, 400,
    // 500, 600 turn into 400, 500, 600, 300.
    const int m[4] = {margins[1], margins[2], margins[3], margins[0]};
    std::copy(m, m + 4, margins);
  }
  // The exact size is kept for the PDF page and the media name, while FPaperWidth and FPaperHeight
  // are rounded: a Letter sheet is 21590 x 27940 here and 216 x 279 there.
  FQueue->SheetWidth = width;
  FQueue->SheetLength = length;
  FPaperWidth = vlxRound(width / 100.0);
  FPaperHeight = vlxRound(length / 100.0);
  FLeftMargin = vlxRound(margins[0] / 100.0);
  FTopMargin = vlxRound(margins[1] / 100.0);
  // The right margin takes the rounding remainder, so margins and printable width add up to the
  // paper. With width 21590 and side margins of 635: paper 216, left 6, printable 203, right 7.
  // Rounding the right margin alone would give 6, one short.
  FRightMargin = FPaperWidth - vlxRound((width - margins[0] - margins[2]) / 100.0) - FLeftMargin;
  FBottomMargin = FPaperHeight - vlxRound((length - margins[1] - margins[3]) / 100.0) - FTopMargin;
  FCanvas->UpdateFont();
  return true;
}

void TvlxPrinter::RecreateDC()
{
  // The painter of an open graphic job stays: ending it would end the PDF.
  if (FDC && FDC->Writer)
    FCanvas->UpdateFont();
  else
    FCanvas->Refresh();
}

void TvlxPrinter::SetViewParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                                TPrinterOrientation AOrientation)
{
  if (!FMode) return;
  if (APaperSize == DMPAPER_USER) {
    // A custom paper is measured as A4 first, which supplies resolution, margins and orientation;
    // only then are the sizes replaced. FMode still says A4 afterwards, while FPaper says custom.
    SetViewParams(DMPAPER_A4, 0, 0, AOrientation);
    FPaperWidth = APaperWidth;
    FPaperHeight = APaperHeight;
    FPaper = DMPAPER_USER;
    if (FQueue) {
      // Keeps fractions of a millimetre for the sheet: 210.5 mm becomes 21050.
      FQueue->SheetWidth = vlxRound(APaperWidth * 100);
      FQueue->SheetLength = vlxRound(APaperHeight * 100);
    }
    return;
  }
  // The copy lets a failed measurement put the mode back, so FMode keeps matching FPaper and
  // FOrientation.
  const TvlxDeviceMode saved = *FMode;
  FMode->Fields = DM_ORIENTATION | DM_PAPERSIZE;
  FMode->PaperSize = APaperSize;
  FMode->PaperWidth = FMode->PaperLength = 0;
  FMode->Orientation = AOrientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  RecreateDC();
  if (!UpdateDeviceCaps()) {
    *FMode = saved;
    return;
  }
  FPaper = APaperSize;
  FOrientation = AOrientation;
}

void TvlxPrinter::SetPrintParams(int APaperSize, Extended APaperWidth, Extended APaperHeight,
                                 TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies)
{
  if (!FMode) return;
  FMode->Fields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE;
  if (APaperSize == DMPAPER_USER) {
    FMode->Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    // The custom sheet is described in portrait.
    const bool landscape = AOrientation == poLandscape;
    // A landscape sheet of 300 x 200 mm is stored as width 2000 and length 3000, in tenths.
    // UpdateDeviceCaps swaps landscape sheets, which makes it 300 x 200 again; without this swap
    // the sheet would end up upright.
    FMode->PaperWidth = vlxRound((landscape ? APaperHeight : APaperWidth) * 10);
    FMode->PaperLength = vlxRound((landscape ? APaperWidth : APaperHeight) * 10);
  } else {
    FMode->PaperWidth = FMode->PaperLength = 0;
  }
  FMode->PaperSize = APaperSize;
  FMode->Orientation = AOrientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  FMode->Copies = ACopies;
  // The report's own bin comes first, then the one chosen in the dialog, then the queue's default.
  FMode->DefaultSource = ABin != DMBIN_AUTO ? ABin : (FBin != -1 ? FBin : FDefBin);
  // The template's duplex (none, long edge, short edge, one-sided) by ordinal.
  int duplex = ADuplex == 0 ? FDefDuplex : ADuplex + 1;
  // Ordinals 1 and 2 have become 2 and 3, the long and short edge codes. Ordinal 3 has become 4,
  // which is no duplex code, and stands for one-sided.
  if (duplex == 4) duplex = DMDUP_SIMPLEX;
  // Unlike the bin, a duplex mode chosen in the dialog wins over the report's.
  if (FDuplex != -1) duplex = FDuplex;
  if (duplex != DMDUP_SIMPLEX) FMode->Fields |= DM_DUPLEX;
  FMode->Duplex = duplex;
  RecreateDC();
  if (UpdateDeviceCaps()) {
    FPaper = APaperSize;
    FOrientation = AOrientation;
  }
}

void TvlxPrinter::CollectJobOptions()
{
  // cupsAddOption appends to an existing array, so options of an earlier job must go first.
  cupsFreeOptions(FQueue->NumOptions, FQueue->Options);
  FQueue->NumOptions = 0;
  FQueue->Options = nullptr;
  // libcups copies the value, so a temporary QByteArray will do. It may also move the array, which
  // is why its address is passed and the count is stored anew.
  auto add = [&](const char* name, const QByteArray& value) {
    FQueue->NumOptions = cupsAddOption(name, value.constData(), FQueue->NumOptions, &FQueue->Options);
  };
  // The paper: the queue's own name for it, else the standard name of its size.
  if (const TQueue::TMedia* m =
          FMode->PaperSize != DMPAPER_USER ? FQueue->MediaOf(FMode->PaperSize) : nullptr) {
    add("media", m->Pwg);
  } else {
    int width = FQueue->SheetWidth, length = FQueue->SheetLength;
    // Standard paper names describe the portrait sheet, so a landscape sheet is turned back before
    // the lookup.
    if (width > length) std::swap(width, length);
    if (pwg_media_t* pwg = pwgMediaForSize(width, length)) {
      add("media", QByteArray(pwg->pwg));
    } else {
      char keyword[128];
      if (pwgFormatSizeName(keyword, sizeof(keyword), "custom", nullptr, width, length, nullptr))
        add("media", QByteArray(keyword));
    }
  }
  // A bin the queue does not have gives an empty keyword; the option is then left out and the
  // queue picks the source.
  const QByteArray source = FQueue->SourceOf(FMode->DefaultSource);
  if (!source.isEmpty()) add("media-source", source);
  // Always explicit, one-sided included: the queue's own default never
  // decides what the report asked for.
  add("sides", QByteArray(SidesOf(FMode->Duplex)));
  if (FMode->Copies > 1) add("copies", QByteArray::number(FMode->Copies));
}

std::unique_ptr<QPainter> TvlxPrinter::CreateCanvasHandle()
{
  // There is something to draw on only inside a page of a graphic job. Raw jobs have no writer and
  // also end here.
  if (!FDC || !FDC->Writer || !FDC->InPage) return nullptr;
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(FDC->Writer.get())) {
    Fail(QStringLiteral("The print job file could not be written"));
    return nullptr;
  }
  // Device pixels at the printer's resolution, (0, 0) at the printable area.
  if (FDPI.Y != FDPI.X) painter->scale(1.0, double(FDPI.X) / FDPI.Y);
  // The writer runs at the horizontal resolution on both axes, so at 600 x 1200 the scale above
  // halves y. The shift comes after it and is therefore in canvas units, each axis with its own
  // resolution: 5 mm at 600 dpi is about 118 pixels.
  painter->translate(FLeftMargin * FDPI.X / 25.4, FTopMargin * FDPI.Y / 25.4);
  return painter;
}

void TvlxPrinter::BeginDoc()
{
  FLastError.clear();
  FPrinting = true;
  // Ends a painter left from earlier work before FDC is replaced, as it could still be drawing on
  // the old writer.
  FCanvas->Refresh();
  FDC = std::make_unique<TvlxPrinterContext>();
  if (!FMode) {
    // A failed start still leaves a context and FPrinting set. The page calls then do nothing, and
    // EndDoc clears up and returns false.
    Fail(QStringLiteral("Printer selected is not valid"));
    return;
  }
  try {
    FDC->TempFile = vlxNewTempFileName();
  } catch (const Exception& e) {
    Fail(e.Message());
    return;
  }
  FDC->Writer = std::make_unique<QPdfWriter>(FDC->TempFile);
  FDC->Writer->setResolution(FDPI.X);
  FDC->Writer->setCreator(QStringLiteral("Velmora"));
  FDC->Writer->setTitle(FTitle.isEmpty() ? QStringLiteral("Velmora Document") : FTitle);
  // The options are fixed here for the whole job. Later changes to FMode can alter the size of
  // single PDF pages but not the media, sides or copies sent to the server.
  CollectJobOptions();
}

void TvlxPrinter::StartJobPage()
{
  // The sheet is read for each page, so pages of one job may differ in size. ExactMatch keeps Qt
  // from replacing the size with a standard one that is merely close.
  const QPageSize size(QSizeF(FQueue->SheetWidth / 100.0, FQueue->SheetLength / 100.0), QPageSize::Millimeter,
                       QString(), QPageSize::ExactMatch);
  // SheetWidth and SheetLength are already turned for landscape. A landscape layout here would
  // turn the page a second time.
  const QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  FDC->Writer->setPageLayout(layout);
  // The layout has to be set before the page starts. The first page needs no newPage, because it
  // comes into being when the painter begins.
  if (FDC->Pages > 0 && !FDC->Writer->newPage()) {
    Fail(QStringLiteral("The print job could not start page %1").arg(FDC->Pages + 1));
    return;
  }
  FDC->InPage = true;
  ++FDC->Pages;
  FCanvas->UpdateFont();
  // The first page opens the document with its painter.
  FCanvas->Activate();
}

void TvlxPrinter::BeginPage()
{
  // A second BeginPage without EndPage is ignored, as is one after a failed BeginDoc.
  if (!FDC || !FDC->Writer || FDC->InPage) return;
  try {
    StartJobPage();
  } catch (const Exception& e) {
    Fail(e.Message());
  }
}

void TvlxPrinter::EndPage()
{
  // Only the flag changes. The painter stays alive across pages, because ending it would close the
  // PDF.
  if (FDC) FDC->InPage = false;
}

bool TvlxPrinter::SendDocument(const QString& DocFile, const char* Format)
{
  // With a file name set, the server is not contacted and no job number is assigned.
  if (!FFileName.isEmpty()) {
    // Printing to a file: the document goes to that file only.
    try {
      SaveFileAtomic(NormalizePathDelimiters(FFileName), LoadFileBytes(DocFile));
      return true;
    } catch (const Exception& e) {
      Fail(e.Message());
      return false;
    }
  }
  QFile file(DocFile);
  if (!file.open(QIODevice::ReadOnly)) {
    Fail(QStringLiteral("Cannot read the print job file"));
    return false;
  }
  const QByteArray name = FName.toUtf8();
  const QByteArray title = (FTitle.isEmpty() ? QStringLiteral("Velmora Document") : FTitle).toUtf8();
  NoPasswordPrompts();
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), FQueue->NumOptions,
                                FQueue->Options);
  if (job <= 0) {
    Fail(ServerError());
    return false;
  }
  // Stored as soon as the job exists, so it is known even if sending the data fails later.
  FJobId = job;
  bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), Format, 1) ==
            HTTP_STATUS_CONTINUE;
  // Sends the file in blocks of 64 KiB, so a large document is never held in memory whole; the
  // first refused block ends the loop.
  while (ok && !file.atEnd()) {
    const QByteArray chunk = file.read(65536);
    ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) ==
         HTTP_STATUS_CONTINUE;
  }
  if (ok) ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) <= IPP_STATUS_OK_CONFLICTING;
  if (!ok) {
    // The error text is fetched before the cancel request, which would overwrite it. Cancelling
    // keeps an incomplete job from staying in the queue.
    Fail(ServerError());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
  }
  return ok;
}

bool TvlxPrinter::EndDoc()
{
  bool ok = true;
  try {
    if (FDC && FDC->Writer) {
      FCanvas->ReleaseHandle();  // ends the PDF
      FDC->Writer.reset();
      // A job without pages sends nothing and still counts as a success; one with a recorded error
      // is not sent at all.
      if (FDC->Pages > 0 && FLastError.isEmpty()) {
        if (QFileInfo(FDC->TempFile).size() > 0)
          ok = SendDocument(FDC->TempFile, "application/pdf");
        else
          Fail(QStringLiteral("The print job file could not be written"));
      }
    }
  } catch (const std::exception& e) {
    Fail(QString::fromUtf8(e.what()));
  } catch (...) {
    Fail(QStringLiteral("The print job failed"));
  }
  ok = ok && FLastError.isEmpty();
  // Deletes the temporary PDF. It comes before RecreateDC, which can then refresh the canvas
  // because no writer is open.
  FDC.reset();
  FPrinting = false;
  RecreateDC();
  // Bin and duplex choices from the dialog last for one job. The next one starts from the queue's
  // defaults, restored in FMode below.
  FBin = -1;
  FDuplex = -1;
  if (FMode) {
    FMode->DefaultSource = FDefBin;
    FMode->Duplex = FDefDuplex;
    FMode->Fields |= DM_DEFAULTSOURCE | DM_DUPLEX;
  }
  return ok;
}

void TvlxPrinter::Abort()
{
  // Nothing of the job reaches the queue.
  if (FDC) {
    // The painter goes before the writer, as in EndDoc. With the writer gone, EndDoc skips the
    // sending and only restores the state.
    FCanvas->ReleaseHandle();
    FDC->Writer.reset();
    FDC->Pages = 0;
  }
  EndDoc();
}

void TvlxPrinter::BeginRAWDoc()
{
  FLastError.clear();
  RecreateDC();
  FDC = std::make_unique<TvlxPrinterContext>();
  FDC->Raw = true;
  // Init sets FQueue and FMode together and drops them together, so this test also covers the uses
  // of FMode below.
  if (!FQueue) {
    Fail(QStringLiteral("Printer selected is not valid"));
    FDC->Failed = true;
    return;
  }
  CollectJobOptions();
  const QByteArray name = FName.toUtf8();
  const QByteArray title = FTitle.toUtf8();
  // Only the number of copies applies to bytes the printer reads as they are.
  int numOptions = 0;
  cups_option_t* options = nullptr;
  if (FMode->Copies > 1)
    numOptions = cupsAddOption("copies", QByteArray::number(FMode->Copies).constData(), numOptions, &options);
  NoPasswordPrompts();
  FDC->JobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), numOptions, options);
  cupsFreeOptions(numOptions, options);
  // From here until EndRAWDoc the connection is in the middle of this document. If the start
  // fails, the context stays with its job number, so that EndRAWDoc can cancel the job.
  if (FDC->JobId <= 0 || cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), FDC->JobId, title.constData(),
                                           CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    Fail(ServerError());
    FDC->Failed = true;
    return;
  }
  FJobId = FDC->JobId;
}

void TvlxPrinter::WriteRAWDoc(const QByteArray& buf)
{
  // After an error, further data is dropped quietly; the caller learns of it from EndRAWDoc.
  if (!FDC || !FDC->Raw || FDC->Failed || buf.isEmpty()) return;
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buf.constData(), size_t(buf.size())) != HTTP_STATUS_CONTINUE) {
    Fail(ServerError());
    FDC->Failed = true;
  }
}

bool TvlxPrinter::EndRAWDoc()
{
  if (!FDC || !FDC->Raw) return false;
  const QByteArray name = FName.toUtf8();
  bool ok = !FDC->Failed;
  if (FDC->JobId > 0) {
    // The document is ended in any case, so the connection is free again.
    const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    // An earlier error has already been recorded, so the status matters only if everything went
    // well until now.
    if (ok && status > IPP_STATUS_OK_CONFLICTING) {
      Fail(ServerError());
      ok = false;
    }
    if (!ok) cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), FDC->JobId, 0);
  }
  FDC.reset();
  return ok && FLastError.isEmpty();
}

void TvlxPrinter::PropertiesDlg()
{
  if (!FQueue || !FMode) return;
  TPrinterOptions options;
  options.Printer = FName;
  // Starts at 1 to leave out the custom paper. Positions in the dialog are therefore one lower
  // than in FPapers, which the + 1 below makes up for.
  for (int i = 1; i < FPapers->Count(); ++i) {
    options.Paper.Items.append(FPapers->Strings(i));
    if (ItemCode(*FPapers, i) == FMode->PaperSize) options.Paper.Index = i - 1;
  }
  const int bin = FBin != -1 ? FBin : FMode->DefaultSource;
  for (int i = 0; i < FBins->Count(); ++i) {
    options.Tray.Items.append(FBins->Strings(i));
    if (ItemCode(*FBins, i) == bin) options.Tray.Index = i;
  }
  const int duplex = FDuplex != -1 ? FDuplex : FMode->Duplex;
  // Runs parallel to options.Sides.Items, so the chosen position leads back to a duplex code.
  QList<int> duplexCodes;
  for (const QByteArray& sides : FQueue->Sides) {
    duplexCodes.append(DuplexOfSides(sides.constData()));
    const char* local = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, FQueue->Dest, FQueue->Info, "sides", sides);
    options.Sides.Items.append(QString::fromUtf8(local && *local ? local : sides.constData()));
    if (duplexCodes.last() == duplex) options.Sides.Index = int(duplexCodes.size()) - 1;
  }
  for (const TPoint& dpi : FQueue->Resolutions) {
    options.Resolution.Items.append(dpi.X == dpi.Y ? QStringLiteral("%1 dpi").arg(dpi.X)
                                                   : QStringLiteral("%1 x %2 dpi").arg(dpi.X).arg(dpi.Y));
    if (dpi.X == FMode->XResolution && dpi.Y == FMode->YResolution)
      options.Resolution.Index = int(options.Resolution.Items.size()) - 1;
  }
  // Cancelling leaves before anything is changed.
  if (!GetUIServices().PrinterOptionsDialog(options)) return;

  // A list may come back with no selection or be empty; its setting then stays as it was.
  auto valid = [](const TPrinterOptionsChoice& c) { return c.Index >= 0 && c.Index < c.Items.size(); };
  if (valid(options.Paper)) {
    FMode->PaperSize = ItemCode(*FPapers, options.Paper.Index + 1);
    FMode->Fields |= DM_PAPERSIZE;
  }
  if (valid(options.Tray)) {
    FMode->DefaultSource = ItemCode(*FBins, options.Tray.Index);
    FMode->Fields |= DM_DEFAULTSOURCE;
    FBin = FMode->DefaultSource;
  }
  if (valid(options.Sides)) {
    const int chosen = duplexCodes[options.Sides.Index];
    // Recorded as the user's choice only if it differs from the value shown. Otherwise FDuplex
    // stays as it was, and with -1 the report's own mode still applies in SetPrintParams.
    if (chosen != duplex) FDuplex = chosen;
    FMode->Duplex = chosen;
    FMode->Fields |= DM_DUPLEX;
  }
  if (valid(options.Resolution)) {
    FMode->XResolution = FQueue->Resolutions[size_t(options.Resolution.Index)].X;
    FMode->YResolution = FQueue->Resolutions[size_t(options.Resolution.Index)].Y;
  }
  // Canvas first, then the measurement, so that margins, sheet size and fonts follow the new paper
  // and resolution.
  RecreateDC();
  UpdateDeviceCaps();
}

// ---- TvlxPrinters -----------------------------------------------------------------

TvlxPrinters::TvlxPrinters()
    : FPrinters(std::make_unique<TStringList>()), FPrinterList(std::make_unique<TList>())
{
  FillPrinters();
  if (FHasPhysicalPrinters) {
    // -1 asks for the server's default queue. If there is none, or it is not in the list, the
    // first printer is selected.
    SetPrinterIndex(-1);
    if (FPrinterIndex == -1) SetPrinterIndex(0);
  } else {
    SetPrinterIndex(0);
  }
}

TvlxPrinters::~TvlxPrinters()
{
  Clear();
}

void TvlxPrinters::Clear()
{
  // The list holds plain pointers, so the printers are freed by hand. Pointers obtained earlier
  // from GetItem are invalid after this.
  for (void* item : *FPrinterList)
    static_cast<TvlxCustomPrinter*>(item)->Free();
  FPrinterList->Clear();
  FPrinters->Clear();
  FPrinterIndex = -1;
}

void TvlxPrinters::FillPrinters()
{
  // Clear also resets the index to -1, so a printer has to be selected again after a refill.
  Clear();
  FHasPhysicalPrinters = false;
  if (ipp_t* response = ServerRequest(IPP_OP_CUPS_GET_PRINTERS, {"printer-name"})) {
    for (ipp_attribute_t* attr = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); attr;
         attr = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
      const QString name = QString::fromUtf8(ippGetString(attr, 0, nullptr));
      if (name.isEmpty()) continue;
      // Printers are only created here; their queues are queried when they are selected. Object
      // and name are added as a pair, because both lists are used with the same index.
      FPrinterList->Add(new TvlxPrinter(name, QString()));
      FPrinters->Add(name);
    }
    ippDelete(response);
  }
  FHasPhysicalPrinters = FPrinterList->Count() > 0;
  // A virtual printer fills the list when the server reports none or does not answer, so index 0
  // always exists.
  if (!FHasPhysicalPrinters) {
    const QString name = ResourceText("prVirtual");
    FPrinterList->Add(new TvlxVirtualPrinter(name, QString()));
    FPrinters->Add(name);
  }
}

int TvlxPrinters::IndexOf(const QString& AName) const
{
  for (int i = 0; i < FPrinters->Count(); ++i)
    if (SameName(FPrinters->Strings(i), AName)) return i;
  return -1;
}

void TvlxPrinters::SetPrinterIndex(int Value)
{
  if (Value == -1) {
    const QString name = vlxDefaultPrinterName();
    // The index stays -1 if the server names no default or one that is not listed; the constructor
    // relies on this to choose the first printer.
    FPrinterIndex = name.isEmpty() ? -1 : IndexOf(name);
  } else {
    FPrinterIndex = Value;
  }
  if (TvlxCustomPrinter* printer = Printer()) {
    // Init returns at once for a printer that is ready, so selecting it again costs no queries,
    // while one that failed before gets another try.
    printer->Init();
    // A printer measures its default paper once it is ready.
    if (printer->Initialized() && printer->Paper() == 0)
      printer->SetViewParams(printer->DefPaper(), printer->DefPaperWidth(), printer->DefPaperHeight(),
                             printer->DefOrientation());
  }
}

TvlxCustomPrinter* TvlxPrinters::GetItem(int Index) const
{
  // Covers the -1 of an empty selection as well as indexes past the end.
  if (Index < 0 || Index >= FPrinterList->Count()) return nullptr;
  return static_cast<TvlxCustomPrinter*>(FPrinterList->Items(Index));
}

namespace {
std::unique_ptr<TvlxPrinters, TObjectFree>& GlobalPrinters()
{
  // Created at the first call, so it does not depend on the order in which global objects are
  // initialized.
  static std::unique_ptr<TvlxPrinters, TObjectFree> printers;
  return printers;
}
}  // namespace

TvlxPrinters& vlxGlobalPrinters()
{
  auto& printers = GlobalPrinters();
  // The first use builds the list and contacts the print server. After vlxFreeGlobalPrinters the
  // next call builds a new one, and references to the old one are no longer valid.
  if (!printers) printers.reset(new TvlxPrinters());
  return *printers;
}

void vlxFreeGlobalPrinters()
{
  GlobalPrinters().reset();
}

}  // namespace velmora
