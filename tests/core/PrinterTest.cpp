// The printer layer: the paper table, the virtual printer, and the queues of
// a real CUPS server (scripts/test.sh starts one on loopback, with an
// ippeveprinter behind the default queue "velmora", a raw queue
// "velmora-raw" and a queue "velmora-rejecting" that refuses jobs).
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "core/vlxPrinter.h"
#include "core/vlxResources.h"
#include "platform/base/UIServices.h"
#include "support/CupsTestSupport.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::JobAttribute;
using velmora::test::JobAttributes;
using velmora::test::JobInteger;
using velmora::test::RunTool;
using velmora::test::ScriptedUI;
using velmora::test::UniqueTitle;
using velmora::test::WaitForIppDocument;

namespace {

using PrintersPtr = std::unique_ptr<TvlxPrinters, TObjectFree>;

// A loopback port nobody listens on.
int ClosedPort()
{
  // Binding to port 0 lets the system choose a free port, and getsockname reads back which one.
  // The socket is closed without ever listening, so a connection to that port is refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  // getsockname reads the buffer's size from len and writes the used size back, so it has to be
  // set beforehand.
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Points the printer layer at another server for one test.
class ServerGuard {
 public:
  explicit ServerGuard(const QString& server) { vlxSetPrintServer(server); }
  // The destructor clears the setting even when an ASSERT leaves the test early, so the following
  // tests do not inherit the closed port.
  ~ServerGuard() { vlxSetPrintServer(QString()); }
};

// One page with a square drawn on it.
void DrawSquarePage(TvlxCustomPrinter* printer, int size)
{
  // Needs an open job (BeginDoc). The size is in printer pixels, so 600 is one inch at 600 dpi.
  printer->BeginPage();
  printer->Canvas()->Rectangle(0, 0, size, size);
  printer->EndPage();
}

int CodeAt(const TStrings& list, int index)
{
  // A list entry carries its paper or tray code with it; the position in the list and the code
  // need not agree.
  return TvlxCustomPrinter::ItemCode(list, index);
}

}  // namespace

// ---- the paper table ------------------------------------------------------------------

TEST(PrinterPaperTable, SixtySixPapersWithoutCodes48And49)
{
  // The codes run from 1 to 68, and leaving out 48 and 49 makes 66.
  EXPECT_EQ(vlxPaperInfo.size(), 66u);
  for (const TPaperInfo& paper : vlxPaperInfo) {
    EXPECT_NE(paper.Typ, 48);
    EXPECT_NE(paper.Typ, 49);
    // The table itself holds no names; vlxStandardPaperName and the printer's Papers list supply
    // them.
    EXPECT_STREQ(paper.Name, "");
  }
}

TEST(PrinterPaperTable, LookupInMillimetres)
{
  struct Case {
    int code;
    bool found;
    Extended width, height;
  };
  // Sizes are not rounded: Letter is 8.5 x 11 inches, so 215.9 x 279.4. Codes 4 and 35 are wider
  // than they are high.
  const Case cases[] = {
      {9, true, 210, 297},  {1, true, 215.9, 279.4}, {4, true, 431.8, 279.4}, {35, true, 176, 125},
      {68, true, 322, 445}, {48, false, 0, 0},       {49, false, 0, 0},       {0, false, 0, 0},
      {256, false, 0, 0},   {69, false, 0, 0},       {-1, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that a failed lookup writes 0 into both results and does not leave
    // them alone.
    Extended w = -1, h = -1;
    EXPECT_EQ(vlxLookupPaperSizeMM(c.code, w, h), c.found) << c.code;
    EXPECT_DOUBLE_EQ(w, c.width) << c.code;
    EXPECT_DOUBLE_EQ(h, c.height) << c.code;
  }
}

// ---- the virtual printer ---------------------------------------------------------------

TEST(VirtualPrinter, InitGivesA4At600DpiAndEveryTablePaper)
{
  TvlxVirtualPrinter printer(QStringLiteral("V"), QString());
  EXPECT_FALSE(printer.Initialized());
  // The automatic tray is there before Init; the papers are looked at after it.
  ASSERT_EQ(printer.Bins()->Count(), 1);
  EXPECT_EQ(printer.Bins()->Strings(0), vlxGlobalResources().Get(QStringLiteral("prDefault")));
  EXPECT_EQ(CodeAt(*printer.Bins(), 0), DMBIN_AUTO);
  printer.Init();
  EXPECT_TRUE(printer.Initialized());
  EXPECT_EQ(printer.DPI(), (TPoint{600, 600}));
  EXPECT_EQ(printer.DefPaper(), 9);
  EXPECT_EQ(printer.DefOrientation(), poPortrait);
  EXPECT_EQ(printer.DefPaperWidth(), 210);
  EXPECT_EQ(printer.DefPaperHeight(), 297);
  EXPECT_EQ(printer.Bin(), -1);
  EXPECT_EQ(printer.Duplex(), -1);
  // The 66 papers of the table and the custom entry in front of them.
  ASSERT_EQ(printer.Papers()->Count(), 67);
  EXPECT_EQ(printer.Papers()->Strings(0), vlxGlobalResources().Get(QStringLiteral("prCustom")));
  EXPECT_EQ(CodeAt(*printer.Papers(), 0), DMPAPER_USER);
  // With the custom entry at 0 and the table in code order, position and code agree up to 47.
  // After the gap at 48 and 49 they no longer do, so look papers up with PaperIndex.
  EXPECT_EQ(CodeAt(*printer.Papers(), 9), 9);
  EXPECT_EQ(printer.PaperIndex(9), 9);
  EXPECT_EQ(printer.PaperIndex(48), -1);
  EXPECT_EQ(printer.BinIndex(DMBIN_AUTO), 0);
  EXPECT_EQ(printer.BinIndex(1), -1);
  // Each paper has a name of its own, so a paper chosen by name is that paper.
  EXPECT_EQ(printer.Papers()->Strings(9), QStringLiteral("A4"));
  QSet<QString> names;
  for (int i = 0; i < printer.Papers()->Count(); ++i) {
    const QString name = printer.Papers()->Strings(i);
    EXPECT_FALSE(name.isEmpty()) << i;
    EXPECT_FALSE(names.contains(name)) << name.toStdString();
    names.insert(name);
    // The way back from name to code must reach the same entry. If two papers shared a name, one
    // of them could not be chosen by it.
    EXPECT_EQ(printer.PaperNameToNumber(name), CodeAt(*printer.Papers(), i)) << name.toStdString();
  }
  EXPECT_EQ(vlxStandardPaperName(1), QStringLiteral("Letter"));
  EXPECT_EQ(vlxStandardPaperName(68), QStringLiteral("A3 Extra Transverse"));
  EXPECT_EQ(vlxStandardPaperName(48), QString());
  // Unknown names are not an error: a paper falls back to the custom size and a tray to the
  // automatic one.
  EXPECT_EQ(printer.PaperNameToNumber(QStringLiteral("No such paper")), DMPAPER_USER);
  EXPECT_EQ(printer.BinNameToNumber(QStringLiteral("No such bin")), DMBIN_AUTO);
  EXPECT_EQ(printer.BinNameToNumber(printer.Bins()->Strings(0)), DMBIN_AUTO);
  // The canvas measures at the printer's resolution.
  EXPECT_EQ(printer.Canvas()->PixelsPerInchY(), 600);
}

TEST(VirtualPrinter, ViewParamsTable)
{
  struct Case {
    int paper;
    Extended width, height;
    TPrinterOrientation orientation;
    int expectPaper;
    Extended expectWidth, expectHeight;
  };
  // For a code in the table the width and height passed in are ignored, as with code 1 and 10 x
  // 10, and landscape swaps the two. A custom size is taken as given in both orientations, so the
  // caller passes it already turned.
  const Case cases[] = {
      {9, 0, 0, poPortrait, 9, 210, 297},
      {9, 0, 0, poLandscape, 9, 297, 210},
      {1, 10, 10, poPortrait, 1, 215.9, 279.4},
      {256, 100, 150, poPortrait, 256, 100, 150},
      {256, 100, 150, poLandscape, 256, 100, 150},
      {48, 120, 80, poPortrait, 256, 120, 80},  // a code the table lacks: custom
  };
  TvlxVirtualPrinter printer(QStringLiteral("V"), QString());
  printer.Init();
  for (const Case& c : cases) {
    // One printer serves all the cases, so a call must fully replace the paper and orientation of
    // the call before.
    printer.SetViewParams(c.paper, c.width, c.height, c.orientation);
    EXPECT_EQ(printer.Paper(), c.expectPaper) << c.paper;
    EXPECT_EQ(printer.Orientation(), c.orientation);
    EXPECT_DOUBLE_EQ(printer.PaperWidth(), c.expectWidth) << c.paper;
    EXPECT_DOUBLE_EQ(printer.PaperHeight(), c.expectHeight) << c.paper;
    EXPECT_EQ(printer.LeftMargin(), 5);
    EXPECT_EQ(printer.TopMargin(), 5);
    EXPECT_EQ(printer.RightMargin(), 5);
    EXPECT_EQ(printer.BottomMargin(), 5);
  }
  // The arguments are paper, width, height, orientation, tray, duplex and copies; here the tray is
  // 4.
  printer.SetPrintParams(9, 0, 0, poPortrait, 4, 0, 1);
  EXPECT_EQ(printer.Bin(), 4);
  // Jobs do nothing and never fail.
  printer.BeginDoc();
  printer.BeginPage();
  printer.EndPage();
  EXPECT_TRUE(printer.EndDoc());
}

TEST(VirtualPrinter, StandsInWhenNoServerIsReachable)
{
  // Set before the list is created, because the constructor is what asks the server for its
  // queues.
  ServerGuard server(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));
  PrintersPtr printers(new TvlxPrinters());
  EXPECT_FALSE(printers->HasPhysicalPrinters());
  ASSERT_EQ(printers->Count(), 1);
  ASSERT_EQ(printers->Printers()->Count(), 1);
  EXPECT_EQ(printers->PrinterIndex(), 0);
  TvlxCustomPrinter* printer = printers->Printer();
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(printer->InheritsFrom(TvlxVirtualPrinter::StaticClass()));
  EXPECT_EQ(printer->Name(), vlxGlobalResources().Get(QStringLiteral("prVirtual")));
  EXPECT_EQ(printers->Printers()->Strings(0), printer->Name());
  EXPECT_TRUE(printer->Initialized());
  EXPECT_EQ(printer->DPI(), (TPoint{600, 600}));
  EXPECT_EQ(printer->DefPaper(), 9);
  EXPECT_EQ(printer->PaperWidth(), 210);
  EXPECT_EQ(printer->PaperHeight(), 297);
  EXPECT_EQ(printer->LeftMargin(), 5);
  EXPECT_EQ(printer->BottomMargin(), 5);
  // An index outside the list gives a null pointer, not an exception.
  EXPECT_EQ(printers->GetItem(-1), nullptr);
  EXPECT_EQ(printers->GetItem(1), nullptr);
  // Printer names are compared without regard to case.
  EXPECT_EQ(printers->IndexOf(printer->Name().toUpper()), 0);
  // The server's default cannot be asked: no current printer.
  printers->SetPrinterIndex(-1);
  EXPECT_EQ(printers->PrinterIndex(), -1);
  EXPECT_EQ(printers->Printer(), nullptr);
}

// ---- the queues of a real server -------------------------------------------------------

class CupsPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // A skip in SetUp also keeps the test body from running, so FPrinters may stay empty here.
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("VELMORA_TEST_IPP_SPOOL"))
      GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one; cupsd could not be started)";
    // A new list for each test, so trays, duplex, titles and file names set on a printer do not
    // reach the next test.
    FPrinters.reset(new TvlxPrinters());
  }

  // Finds a queue by name and initialises it, or returns null if the server does not list it,
  // which callers check first. The printer belongs to FPrinters and must not be freed.
  TvlxPrinter* Queue(const char* name)
  {
    const int index = FPrinters->IndexOf(QString::fromLatin1(name));
    if (index < 0) return nullptr;
    auto* printer = static_cast<TvlxPrinter*>(FPrinters->GetItem(index));
    printer->Init();
    return printer;
  }

  PrintersPtr FPrinters;
};

TEST_F(CupsPrinterTest, QueuesAreListedAndTheServersDefaultIsCurrent)
{
  EXPECT_TRUE(FPrinters->HasPhysicalPrinters());
  EXPECT_GE(FPrinters->IndexOf(QStringLiteral("velmora")), 0);
  EXPECT_GE(FPrinters->IndexOf(QStringLiteral("velmora-raw")), 0);
  EXPECT_EQ(FPrinters->IndexOf(QStringLiteral("VELMORA")), FPrinters->IndexOf(QStringLiteral("velmora")));
  EXPECT_EQ(FPrinters->IndexOf(QStringLiteral("no-such-queue")), -1);
  EXPECT_EQ(vlxDefaultPrinterName(), QStringLiteral("velmora"));
  ASSERT_NE(FPrinters->Printer(), nullptr);
  EXPECT_EQ(FPrinters->Printer()->Name(), QStringLiteral("velmora"));
  EXPECT_TRUE(FPrinters->Printer()->InheritsFrom(TvlxPrinter::StaticClass()));
  EXPECT_TRUE(FPrinters->Printer()->Initialized());
  EXPECT_EQ(FPrinters->Count(), FPrinters->Printers()->Count());
  // The list of names and the printer objects share one order, so an index from either is valid in
  // the other.
  for (int i = 0; i < FPrinters->Count(); ++i)
    EXPECT_EQ(FPrinters->Printers()->Strings(i), FPrinters->GetItem(i)->Name());
}

TEST_F(CupsPrinterTest, PapersTraysResolutionAndMarginsComeFromTheQueue)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(printer->Initialized());
  EXPECT_EQ(printer->DPI(), (TPoint{600, 600}));
  EXPECT_EQ(printer->DefPaper(), 9);
  EXPECT_EQ(printer->Paper(), 9);
  EXPECT_EQ(printer->DefOrientation(), poPortrait);
  EXPECT_EQ(printer->DefDuplex(), DMDUP_SIMPLEX);
  EXPECT_EQ(printer->DefPaperWidth(), 210);
  EXPECT_EQ(printer->DefPaperHeight(), 297);

  // Margins as the server states them for the default paper (hundredths of
  // a millimetre), read here with ipptool.
  const QString attrs =
      RunTool(QStringLiteral("ipptool"),
              {QStringLiteral("-tv"),
               QStringLiteral("ipp://%1/printers/velmora").arg(qEnvironmentVariable("CUPS_SERVER")),
               QStringLiteral("get-printer-attributes.test")});
  // The dot does not match a line break, so the capture ends with the attribute's own line.
  const QRegularExpressionMatch col =
      QRegularExpression(QStringLiteral("media-col-default \\(collection\\) = (.*)")).match(attrs);
  ASSERT_TRUE(col.hasMatch()) << attrs.left(2000).toStdString();
  auto margin = [&](const char* side) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("media-%1-margin=(\\d+)").arg(QLatin1String(side)))
            .match(col.captured(1));
    // A side that is not found gives 0, since toInt on an empty string returns 0.
    return m.captured(1).toInt();
  };
  const int left = margin("left"), top = margin("top"), right = margin("right"), bottom = margin("bottom");
  EXPECT_EQ(printer->LeftMargin(), qRound(left / 100.0));
  EXPECT_EQ(printer->TopMargin(), qRound(top / 100.0));
  // The right margin is what the rounded printable width and left margin leave over, so the three
  // add up to 210. With 635 on both sides, left is 6, the printable width 197.3 becomes 197, and
  // right is 210 - 197 - 6 = 7, not 6.
  EXPECT_EQ(printer->RightMargin(), 210 - qRound((21000 - left - right) / 100.0) - qRound(left / 100.0));
  EXPECT_EQ(printer->BottomMargin(), 297 - qRound((29700 - top - bottom) / 100.0) - qRound(top / 100.0));
  // With margins of 0 the four comparisons above would prove little.
  EXPECT_GT(printer->LeftMargin() + printer->TopMargin(), 0);

  // Papers: the custom entry first, then the queue's sizes by code.
  EXPECT_EQ(CodeAt(*printer->Papers(), 0), DMPAPER_USER);
  EXPECT_EQ(printer->Papers()->Strings(0), vlxGlobalResources().Get(QStringLiteral("prCustom")));
  // Compared with 0 and not -1: the custom entry holds position 0, so an offered paper has to come
  // after it.
  for (int code : {9, 1, 5, 27, 20})
    EXPECT_GT(printer->PaperIndex(code), 0) << code;
  EXPECT_EQ(printer->PaperIndex(8), -1);  // A3: not offered
  EXPECT_EQ(printer->Papers()->Strings(printer->PaperIndex(9)), QStringLiteral("A4"));
  EXPECT_EQ(printer->PaperNameToNumber(QStringLiteral("A4")), 9);
  EXPECT_EQ(printer->PaperNameToNumber(QStringLiteral("A9 landscape")), DMPAPER_USER);

  // Trays: "Default" (automatic) once, at the top, then main, manual, by-pass.
  ASSERT_EQ(printer->Bins()->Count(), 4);
  EXPECT_EQ(CodeAt(*printer->Bins(), 0), DMBIN_AUTO);
  EXPECT_EQ(printer->Bins()->Strings(0), vlxGlobalResources().Get(QStringLiteral("prDefault")));
  EXPECT_EQ(CodeAt(*printer->Bins(), 1), DMBIN_UPPER);
  EXPECT_EQ(CodeAt(*printer->Bins(), 2), DMBIN_MANUAL);
  // A tray without a standard code gets one above DMBIN_USER, so it cannot collide with the
  // predefined ones.
  EXPECT_GT(CodeAt(*printer->Bins(), 3), DMBIN_USER);
  EXPECT_EQ(printer->BinNameToNumber(QStringLiteral("No such tray")), DMBIN_AUTO);
}

TEST_F(CupsPrinterTest, ViewParamsMeasureThePaper)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  printer->SetViewParams(1, 0, 0, poPortrait);
  EXPECT_EQ(printer->Paper(), 1);
  // A queue measures in whole millimetres, so Letter's 215.9 x 279.4 becomes 216 x 279; the
  // virtual printer keeps the fractions.
  EXPECT_EQ(printer->PaperWidth(), 216);
  EXPECT_EQ(printer->PaperHeight(), 279);
  printer->SetViewParams(9, 0, 0, poLandscape);
  EXPECT_EQ(printer->Orientation(), poLandscape);
  EXPECT_EQ(printer->PaperWidth(), 297);
  EXPECT_EQ(printer->PaperHeight(), 210);
  // A custom size keeps its size and is measured on A4.
  printer->SetViewParams(9, 0, 0, poPortrait);
  const Extended a4Left = printer->LeftMargin();
  printer->SetViewParams(DMPAPER_USER, 100, 150, poPortrait);
  EXPECT_EQ(printer->Paper(), DMPAPER_USER);
  EXPECT_EQ(printer->PaperWidth(), 100);
  EXPECT_EQ(printer->PaperHeight(), 150);
  EXPECT_EQ(printer->LeftMargin(), a4Left);
  // The device mode is left on A4 by the measuring, while Paper() reports the custom size.
  // SetPrintParams is what puts a custom size into the device mode.
  EXPECT_EQ(printer->DeviceMode()->PaperSize, 9);
}

TEST_F(CupsPrinterTest, ThreePageGraphicJobArrivesAsPdf)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  // The title is how the document is found again on the receiving side, so it must not match that
  // of another job.
  const QString title = UniqueTitle("graphic");
  printer->SetTitle(title);
  // Set before BeginDoc, because a job takes its options from the settings in force when it
  // starts.
  printer->SetPrintParams(9, 0, 0, poPortrait, DMBIN_AUTO, 0, 1);
  printer->BeginDoc();
  EXPECT_TRUE(printer->Printing());
  for (int page = 1; page <= 3; ++page) {
    printer->BeginPage();
    TvlxPrinterCanvas* canvas = printer->Canvas();
    canvas->Font()->SetName(QStringLiteral("Arial"));
    canvas->Font()->SetSize(12);
    // The font follows the printer's resolution, so 12 points are 100 pixels high here.
    EXPECT_EQ(canvas->Font()->PixelsPerInch(), 600);
    canvas->Rectangle(100, 100, 2000, 600);
    canvas->TextOut(200, 200, QStringLiteral("Velmora page %1").arg(page));
    printer->EndPage();
  }
  // EndDoc reports whether the job was accepted; on failure LastError holds the reason.
  EXPECT_TRUE(printer->EndDoc()) << printer->LastError().toStdString();
  EXPECT_FALSE(printer->Printing());
  EXPECT_TRUE(printer->LastError().isEmpty());

  const QString pdf = WaitForIppDocument(title);
  ASSERT_FALSE(pdf.isEmpty()) << "the job did not arrive at ippeveprinter";
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
  // A4 in points is 210 / 25.4 * 72 = 595.3 by 841.9, hence 841 or 842 for the height.
  EXPECT_TRUE(
      info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
      << info.toStdString();
  // What was drawn is there: the last page rendered has dark pixels.
  QTemporaryDir pages;
  // Renders page 3 alone, in grey at 30 dpi, which is enough to see whether the drawing reached
  // the last page.
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-gray"),
                                       QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"),
                                       QStringLiteral("3"), pdf, pages.filePath(QStringLiteral("p"))});
  const QStringList rendered = QDir(pages.path()).entryList({QStringLiteral("p*.pgm")}, QDir::Files);
  ASSERT_EQ(rendered.size(), 1);
  const QImage image(pages.filePath(rendered.first()));
  int dark = 0;
  // Counts pixels darker than mid-grey. The limit below is loose because at this size thin lines
  // and text are blended with the white around them.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 20);
  // The job asked for A4 and one-sided printing.
  EXPECT_EQ(JobAttribute(printer->JobId(), "sides"), QStringLiteral("one-sided"));
}

TEST_F(CupsPrinterTest, RawJobArrivesByteIdentical)
{
  TvlxPrinter* printer = Queue("velmora-raw");
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(printer->Initialized());
  QByteArray data;
  // Each byte value occurs 300 times, zero and the control characters included, so a conversion of
  // line ends or text on the way would show. With the five bytes added below, the data is 76805
  // bytes long.
  for (int round = 0; round < 300; ++round)
    for (int b = 0; b < 256; ++b)
      data.append(char(b));
  // The length is given, so the bytes are taken as they are and not as a zero-terminated string.
  data.append("\x1b@\r\n\x0c", 5);
  printer->SetTitle(UniqueTitle("raw"));
  printer->BeginRAWDoc();
  // Eleven writes: ten of 7001 bytes and a last one of 6795, as mid() stops at the end of the
  // data. The pieces must be joined without gaps or additions.
  for (qsizetype at = 0; at < data.size(); at += 7001)
    printer->WriteRAWDoc(data.mid(at, 7001));
  ASSERT_TRUE(printer->EndRAWDoc()) << printer->LastError().toStdString();
  // CUPS keeps a job's first document as the letter d, the job number in at least five digits, and
  // -001: job 42 is stored as d00042-001.
  const QString stored = QStringLiteral("%1/d%2-001")
                             .arg(qEnvironmentVariable("VELMORA_TEST_CUPS_SPOOL"))
                             .arg(printer->JobId(), 5, 10, QLatin1Char('0'));
  QFile file(stored);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << stored.toStdString();
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing both byte arrays.
  EXPECT_TRUE(file.readAll() == data);
  EXPECT_EQ(JobAttribute(printer->JobId(), "document-format"), QStringLiteral("application/vnd.cups-raw"));
}

TEST_F(CupsPrinterTest, FailedJobsAreFailuresWithTheServersText)
{
  TvlxPrinter* printer = Queue("velmora-rejecting");
  ASSERT_NE(printer, nullptr);
  // The Begin and Write calls return nothing; a refusal shows in the result of EndRAWDoc, and
  // EndDoc works the same way for a drawn job.
  printer->BeginRAWDoc();
  printer->WriteRAWDoc(QByteArray("data"));
  EXPECT_FALSE(printer->EndRAWDoc());
  EXPECT_TRUE(printer->LastError().contains(QLatin1String("not accepting jobs")))
      << printer->LastError().toStdString();

  printer->BeginDoc();
  DrawSquarePage(printer, 100);
  EXPECT_FALSE(printer->EndDoc());
  EXPECT_TRUE(printer->LastError().contains(QLatin1String("not accepting jobs")))
      << printer->LastError().toStdString();

  // A queue the server does not have (a name from a template) stays
  // uninitialised, and its jobs fail instead of going anywhere else.
  for (const char* name : {"../no such queue", "velmora/../velmora-raw", "velmora?x", "no-such-queue"}) {
    TvlxPrinter other(QString::fromLatin1(name), QString());
    other.Init();
    EXPECT_FALSE(other.Initialized()) << name;
    EXPECT_EQ(other.Handle(), 0u) << name;
  }
  TvlxPrinter missing(QStringLiteral("../no such queue"), QString());
  missing.Init();
  // Starting a job on an uninitialised printer does not throw; the failure is reported at the end,
  // for raw and drawn jobs alike.
  missing.BeginRAWDoc();
  EXPECT_FALSE(missing.EndRAWDoc());
  missing.BeginDoc();
  EXPECT_FALSE(missing.EndDoc());
  EXPECT_FALSE(missing.LastError().isEmpty());
}

TEST_F(CupsPrinterTest, TemplateDuplexBecomesExplicitSides)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  struct Case {
    int templateDuplex;  // dmNone, dmVertical, dmHorizontal, dmSimplex
    int duplex;
    bool flagged;
    const char* sides;
  };
  // Values 0 and 3 both give one-sided printing without the duplex flag, and the job still states
  // "one-sided" explicitly.
  const Case cases[] = {
      {3, DMDUP_SIMPLEX, false, "one-sided"},
      {1, DMDUP_VERTICAL, true, "two-sided-long-edge"},
      {2, DMDUP_HORIZONTAL, true, "two-sided-short-edge"},
      {0, DMDUP_SIMPLEX, false, "one-sided"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, since a flag left by the case before would hide that this one does
    // not set it.
    printer->DeviceMode()->Fields = 0;
    printer->SetPrintParams(9, 0, 0, poPortrait, DMBIN_AUTO, c.templateDuplex, 1);
    EXPECT_EQ(printer->DeviceMode()->Duplex, c.duplex) << c.templateDuplex;
    EXPECT_EQ((printer->DeviceMode()->Fields & DM_DUPLEX) != 0, c.flagged) << c.templateDuplex;
    printer->SetTitle(UniqueTitle("duplex"));
    printer->BeginDoc();
    printer->BeginPage();
    printer->Canvas()->Rectangle(0, 0, 10, 10);
    printer->EndPage();
    ASSERT_TRUE(printer->EndDoc()) << printer->LastError().toStdString();
    EXPECT_EQ(JobAttribute(printer->JobId(), "sides"), QString::fromLatin1(c.sides)) << c.templateDuplex;
  }
  // After the job: the defaults again.
  EXPECT_EQ(printer->DeviceMode()->Duplex, printer->DefDuplex());
  EXPECT_EQ(printer->DeviceMode()->DefaultSource, printer->DefBin());
}

TEST_F(CupsPrinterTest, PrintingToAFileWritesOnlyThatFile)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("out.pdf"));
  printer->SetFileName(target);
  printer->SetTitle(UniqueTitle("file"));
  // Remembered to show that printing to a file leaves the job number as it was.
  const int lastJob = printer->JobId();
  printer->SetPrintParams(9, 0, 0, poLandscape, DMBIN_AUTO, 0, 1);
  printer->BeginDoc();
  DrawSquarePage(printer, 100);
  EXPECT_TRUE(printer->EndDoc()) << printer->LastError().toStdString();
  // The file name stays set after the job; clearing it sends later jobs to the queue again.
  printer->SetFileName(QString());
  EXPECT_EQ(printer->JobId(), lastJob);  // no job went to the queue
  // Hidden files are listed too, so a temporary file left beside the target would be noticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.pdf")});
  const QString info = RunTool(QStringLiteral("pdfinfo"), {target});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
  // The job was set to landscape, so the A4 sides appear in the order 842 x 595.
  EXPECT_TRUE(
      info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))))
      << info.toStdString();
}

TEST_F(CupsPrinterTest, PropertiesDialogSetsTrayAndSides)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  ScriptedUI ui;
  // Answers are queued before the dialog is opened, and the dialog takes the next one instead of
  // waiting for a user.
  ui->PushCancel();
  printer->PropertiesDlg();
  // The value -1 means that nothing was chosen, so a template's own settings stay in force.
  EXPECT_EQ(printer->Bin(), -1);
  EXPECT_EQ(printer->Duplex(), -1);
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukPrinterOptions);
  EXPECT_EQ(ui->Requests()[0].Caption, QStringLiteral("velmora"));

  // Tray 2 (manual), sides 1 (two-sided long edge).
  ui->PushPrinterOptions(-1, 2, 1, -1);
  printer->PropertiesDlg();
  EXPECT_EQ(printer->Bin(), DMBIN_MANUAL);
  EXPECT_EQ(printer->Duplex(), DMDUP_VERTICAL);
  // The dialog's choice overrides the template's duplex and automatic bin.
  printer->SetPrintParams(9, 0, 0, poPortrait, DMBIN_AUTO, 3, 1);
  EXPECT_EQ(printer->DeviceMode()->Duplex, DMDUP_VERTICAL);
  EXPECT_EQ(printer->DeviceMode()->DefaultSource, DMBIN_MANUAL);
  // An aborted job sends nothing.
  const int lastJob = printer->JobId();
  printer->BeginDoc();
  DrawSquarePage(printer, 100);
  printer->Abort();
  EXPECT_EQ(printer->JobId(), lastJob);
  EXPECT_FALSE(printer->Printing());
  // Aborting also drops the dialog's choice, so it applies to one job and not to the next.
  EXPECT_EQ(printer->Bin(), -1);
  EXPECT_EQ(printer->Duplex(), -1);
}

TEST_F(CupsPrinterTest, CanvasFontKeepsItsPointSizeAtPrinterResolution)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  TvlxPrinterCanvas* canvas = printer->Canvas();
  // Given a screen resolution on purpose, so that UpdateFont has something to correct.
  canvas->Font()->SetPixelsPerInch(96);
  canvas->Font()->SetSize(10);
  canvas->UpdateFont();
  EXPECT_EQ(canvas->Font()->PixelsPerInch(), 600);
  EXPECT_EQ(canvas->Font()->Size(), 10);
  // 10 points at 600 dpi are 83.33 pixels, rounded to 83. A negative height means the size of the
  // characters, without the leading above them.
  EXPECT_EQ(canvas->Font()->Height(), -83);
  // Without an open job the canvas measures but does not draw.
  EXPECT_GT(canvas->TextWidth(QStringLiteral("Velmora")), 0);
  EXPECT_THROW(canvas->Rectangle(0, 0, 10, 10), Exception);
}

TEST_F(CupsPrinterTest, PrintParamsFillTheDeviceMode)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  // The same device mode is used throughout; SetPrintParams changes it in place.
  TvlxDeviceMode* mode = printer->DeviceMode();
  ASSERT_NE(mode, nullptr);
  EXPECT_NE(printer->Handle(), 0u);
  // A custom sheet is described in portrait, in tenths of a millimetre.
  struct Case {
    TPrinterOrientation orientation;
    int width, length;
    Extended paperWidth, paperHeight;
  };
  // The landscape sheet is passed as 150 x 100 mm and turned back, so the device mode has width
  // 1000 and length 1500 in both cases. PaperWidth() and PaperHeight() still return the size as
  // passed.
  const Case cases[] = {{poPortrait, 1000, 1500, 100, 150}, {poLandscape, 1000, 1500, 150, 100}};
  for (const Case& c : cases) {
    // The flags are cleared so that those found below come from this call.
    mode->Fields = 0;
    printer->SetPrintParams(DMPAPER_USER, c.paperWidth, c.paperHeight, c.orientation, DMBIN_AUTO, 0, 2);
    EXPECT_EQ(mode->PaperSize, DMPAPER_USER);
    EXPECT_EQ(mode->PaperWidth, c.width);
    EXPECT_EQ(mode->PaperLength, c.length);
    EXPECT_EQ(mode->Copies, 2);
    EXPECT_EQ(mode->Fields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE),
              DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE);
    EXPECT_EQ(printer->Paper(), DMPAPER_USER);
    EXPECT_EQ(printer->PaperWidth(), c.paperWidth);
    EXPECT_EQ(printer->PaperHeight(), c.paperHeight);
  }
  mode->Fields = 0;
  printer->SetPrintParams(9, 0, 0, poPortrait, DMBIN_AUTO, 0, 1);
  // A paper with a code needs no measurements: the sizes of the custom sheet are zeroed and their
  // flags stay unset.
  EXPECT_EQ(mode->PaperWidth, 0);
  EXPECT_EQ(mode->PaperLength, 0);
  EXPECT_EQ(mode->Fields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
  // Bin 7 takes the printer's default tray; another bin is taken as it is.
  EXPECT_EQ(mode->DefaultSource, printer->DefBin());
  printer->SetPrintParams(9, 0, 0, poPortrait, DMBIN_MANUAL, 0, 1);
  EXPECT_EQ(mode->DefaultSource, DMBIN_MANUAL);
}

TEST_F(CupsPrinterTest, PagesOfOneJobKeepTheirOwnPaper)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  const QString title = UniqueTitle("papers");
  printer->SetTitle(title);
  printer->SetPrintParams(9, 0, 0, poPortrait, DMBIN_UPPER, 0, 2);
  printer->BeginDoc();
  DrawSquarePage(printer, 600);
  // Called between two pages of an open job: the page already drawn keeps A4, and the next one is
  // Letter in landscape.
  printer->SetPrintParams(1, 0, 0, poLandscape, DMBIN_UPPER, 0, 2);
  EXPECT_EQ(printer->PaperWidth(), 279);
  DrawSquarePage(printer, 600);
  ASSERT_TRUE(printer->EndDoc()) << printer->LastError().toStdString();
  // The document as the server received it (the server's filters then fit
  // every page to the job's paper for the printer).
  const QString pdf = QStringLiteral("%1/d%2-001")
                          .arg(qEnvironmentVariable("VELMORA_TEST_CUPS_SPOOL"))
                          .arg(printer->JobId(), 5, 10, QLatin1Char('0'));
  // With a page range pdfinfo prints a size line for each page, which is what the expressions
  // below look for. Letter in landscape is 11 x 8.5 inches, or 792 x 612 points.
  const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                           QStringLiteral("-l"), QStringLiteral("2"), pdf});
  EXPECT_TRUE(info.contains(
      QRegularExpression(QStringLiteral("Page +1 size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
      << info.toStdString();
  EXPECT_TRUE(
      info.contains(QRegularExpression(QStringLiteral("Page +2 size:\\s+792(\\.\\d+)? x 612(\\.\\d+)? pts"))))
      << info.toStdString();
  EXPECT_FALSE(WaitForIppDocument(title).isEmpty());
  // The job's options come from the settings it started with.
  EXPECT_EQ(JobAttribute(printer->JobId(), "media"), QStringLiteral("iso_a4_210x297mm"));
  EXPECT_EQ(JobAttribute(printer->JobId(), "media-source"), QStringLiteral("main"));
  EXPECT_EQ(JobInteger(printer->JobId(), "copies"), 2);
}

TEST_F(CupsPrinterTest, DrawingStartsAtThePrintableArea)
{
  TvlxPrinter* printer = Queue("velmora");
  ASSERT_NE(printer, nullptr);
  printer->SetPrintParams(9, 0, 0, poPortrait, DMBIN_AUTO, 0, 1);
  // Without a margin, the printable area and the sheet would start at the same point and the test
  // could not tell them apart.
  ASSERT_GT(printer->LeftMargin() + printer->TopMargin(), 0);
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("origin.pdf"));
  printer->SetFileName(target);
  printer->BeginDoc();
  printer->BeginPage();
  // A black square of one inch at (0, 0).
  printer->Canvas()->Brush()->SetColor(clBlack);
  // As many pixels as the resolution in both directions, which makes one inch whatever the
  // printer's dpi.
  printer->Canvas()->FillRect(TRect{0, 0, printer->DPI().X, printer->DPI().Y});
  printer->EndPage();
  ASSERT_TRUE(printer->EndDoc()) << printer->LastError().toStdString();
  printer->SetFileName(QString());

  // Rendered at 100 dpi the square covers 100 x 100 pixels from the margins.
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                       target, dir.filePath(QStringLiteral("p"))});
  const QStringList rendered = QDir(dir.path()).entryList({QStringLiteral("p*.pgm")}, QDir::Files);
  ASSERT_EQ(rendered.size(), 1);
  const QImage image(dir.filePath(rendered.first()));
  // Millimetres to pixels at 100 dpi: a margin of 6 mm is 6 / 25.4 * 100 = 23.6, so 24 pixels.
  const int left = qRound(printer->LeftMargin() / 25.4 * 100),
            top = qRound(printer->TopMargin() / 25.4 * 100);
  auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  // The points lie two or three pixels inside or outside the edges, which leaves room for rounding
  // and softened borders. The two inside are opposite corners, so a square of the wrong size is
  // noticed as well as a shifted one.
  EXPECT_TRUE(dark(left + 2, top + 2));
  EXPECT_TRUE(dark(left + 97, top + 97));
  EXPECT_FALSE(dark(left - 3, top + 50));
  EXPECT_FALSE(dark(left + 50, top - 3));
  EXPECT_FALSE(dark(left + 103, top + 50));
  EXPECT_FALSE(dark(left + 50, top + 103));
}
