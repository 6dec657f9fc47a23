/*
 * Tests the PDF writer and its password protection, from single number and string helpers up to
 * whole documents. A document is made by Start, then StartPage, additions to Content and
 * FinishPage for each page, then Finish; the output goes to a given stream or, when that is null,
 * to a named file. The results are checked on the raw bytes, by outside tools (qpdf and pdfinfo),
 * and against zlib and Qt as references for compression and number formatting. Further tests cover
 * what an aborted or failed write leaves in the target directory.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "export/pdf/vlxPDFSecurity.h"
#include "export/pdf/vlxPDFWriter.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// Writes a document of `pages` pages, each holding a filled rectangle whose
// grey level tells the page, and returns its bytes.
QByteArray writeDocument(int pages, const TvlxPDFWriterOptions& options = {})
{
  // Writing to a memory stream needs no file name, hence the empty one passed to Start. With zero
  // pages the loop is skipped and Finish follows Start directly.
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start(options, &stream, QString());
  for (int i = 0; i < pages; ++i) {
    writer.StartPage(595.5, 842.25);
    writer.Content() +=
        "0 0 0 RG\r\n" + vlxPDFReal(i % 10 / 10.0) + " g\r\n10.00 20.00 100.00 50.00 re\r\nB\r\n";
    writer.FinishPage();
  }
  writer.Finish();
  return stream.Bytes();
}

// True when pdfinfo's output has the line "key:   value".
bool hasInfo(const QByteArray& out, const QByteArray& key, const QByteArray& value)
{
  // The whole trimmed value is compared, so a count of 5 does not match a line that says 57.
  for (const QByteArray& line : out.split('\n'))
    if (line.startsWith(key + ":") && line.mid(key.size() + 1).trimmed() == value) return true;
  return false;
}

// The outside tools need a file on disk. With the default name each call in the same directory
// replaces the file of the call before, so a path is good only until the next save.
QString saveTemp(const QTemporaryDir& dir, const QByteArray& bytes, const QString& name = "out.pdf")
{
  const QString path = dir.filePath(name);
  SaveFileAtomic(path, bytes);
  return path;
}

}  // namespace

TEST(PDFWriter, DocumentsOfZeroOneAndManyPagesPassQpdf)
{
  QTemporaryDir dir;
  for (int pages : {0, 1, 57}) {
    SCOPED_TRACE(pages);
    const QByteArray pdf = writeDocument(pages);
    // Object 1 is the page tree, which is written after the pages, so a document with pages can
    // begin with object 2. The empty document is exempt from this check.
    EXPECT_TRUE(pdf.startsWith("%PDF-1.5\r\n1 0 obj") || pages == 0 || pdf.startsWith("%PDF-1.5\r\n2 0 obj"));
    const QString path = saveTemp(dir, pdf);
    const auto check = runTool("qpdf", {"--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();
    // Warnings are looked for separately from the exit code, so that a file qpdf merely tolerates
    // does not pass unnoticed.
    EXPECT_FALSE(check.err.contains("WARNING")) << check.err.constData();
    const auto npages = runTool("qpdf", {"--show-npages", path});
    EXPECT_EQ(npages.out.trimmed().toInt(), pages);
    if (pages == 0) {
      // The reader of pdfinfo refuses documents without pages.
      EXPECT_TRUE(pdf.contains("/Kids []\r\n/Count 0\r\n"));
      continue;
    }
    const auto info = runTool("pdfinfo", {path});
    ASSERT_EQ(info.exitCode, 0) << info.err.constData();
    EXPECT_TRUE(hasInfo(info.out, "Pages", QByteArray::number(pages))) << info.out.constData();
    EXPECT_TRUE(hasInfo(info.out, "Author", "Velmora")) << info.out.constData();
    EXPECT_TRUE(hasInfo(info.out, "Subject", "Velmora PDF export")) << info.out.constData();
    EXPECT_TRUE(hasInfo(info.out, "PDF version", "1.5"));
  }
}

TEST(PDFWriter, CrossReferenceEntriesPointAtTheirObjects)
{
  const QByteArray pdf = writeDocument(3);
  // The leading line break in the search keeps startxref from matching; adding 2 steps over it, so
  // the offset is that of the x in xref.
  const qsizetype xref = pdf.lastIndexOf("\r\nxref\r\n") + 2;
  const QByteArray start = pdf.mid(pdf.lastIndexOf("startxref\r\n") + 11);
  // The number after startxref must be the byte offset of the table, since readers begin there.
  EXPECT_EQ(start.left(start.indexOf('\r')).toLongLong(), xref);
  const QList<QByteArray> lines = pdf.mid(xref).split('\n');
  // The subsection line reads "0 N", where N also counts the free entry of object 0. The objects
  // to check are therefore 1 to N - 1.
  const int count = lines[1].trimmed().split(' ')[1].toInt();
  ASSERT_GT(count, 1);
  EXPECT_EQ(lines[2], "0000000000 65535 f\r");
  // Steps over the two heading lines, the 2 newlines that split removed from them, and the 20
  // bytes of the free entry, to reach the entry of object 1.
  const qsizetype first = xref + lines[0].size() + lines[1].size() + 2 + 20;
  for (int n = 1; n < count; ++n) {
    // Entries have a fixed size of 20 bytes: ten digits of offset, a space, five of generation, a
    // space, the letter and CR LF. That is why entry n can be found by arithmetic alone.
    const QByteArray entry = pdf.mid(first + (n - 1) * 20, 20);
    ASSERT_TRUE(entry.endsWith(" 00000 n\r\n")) << entry.constData();
    const qint64 offset = entry.left(10).toLongLong();
    EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(n) + " 0 obj\r\n")) << n;
  }
  // The page tree is object 1 and stands after the pages.
  EXPECT_GT(pdf.indexOf("1 0 obj\r\n<<\r\n/Type /Pages"), pdf.indexOf("/Type /Page\r\n"));
  EXPECT_TRUE(pdf.contains("/ID [<"));
  EXPECT_TRUE(pdf.contains("/PrintScaling /None\r\n"));
  EXPECT_FALSE(pdf.contains("/DisplayDocTitle"));
  // No title was set: the entry is still written, holding just the UTF-16 byte order mark, while
  // DisplayDocTitle is left out.
  EXPECT_TRUE(pdf.contains("/Title <FEFF>\r\n"));
}

TEST(PDFWriter, UncompressedStreamLengthIsTheBufferSize)
{
  TvlxPDFWriterOptions options;
  options.Compressed = false;
  options.Title = QStringLiteral("Tést");
  options.Outline = true;
  const QByteArray pdf = writeDocument(1, options);
  // These are the bytes writeDocument adds for page 0, 50 in all (10 + 8 + 29 + 3). Length must be
  // exactly that: the line break after the stream keyword is not counted, and endstream follows
  // the last CR LF of the content directly.
  const QByteArray body = "0 0 0 RG\r\n0.00 g\r\n10.00 20.00 100.00 50.00 re\r\nB\r\n";
  EXPECT_TRUE(pdf.contains("<< /Length " + QByteArray::number(body.size()) + " >>\r\nstream\r\n" + body +
                           "endstream\r\n"));
  // The title is UTF-16, high byte first, after the mark FEFF: T is 0054, é is 00E9, s is 0073 and
  // t is 0074.
  EXPECT_TRUE(pdf.contains("/Title <FEFF005400E900730074>\r\n"));
  EXPECT_TRUE(pdf.contains("/DisplayDocTitle true\r\n"));
  EXPECT_TRUE(pdf.contains("/PageMode /UseOutlines\r\n"));
  // The option alone asks the viewer to show the outline pane; with no items supplied, no outline
  // is referred to.
  EXPECT_FALSE(pdf.contains("/Outlines "));
}

TEST(PDFWriter, ViewerPreferencesFollowTheOptions)
{
  TvlxPDFWriterOptions options;
  options.HideToolbar = options.HideMenubar = options.HideWindowUI = true;
  // PrintScaling set to true shows as an absence: the block below must close right after
  // CenterWindow, without the /PrintScaling /None line that default options give.
  options.FitWindow = options.CenterWindow = options.PrintScaling = true;
  const QByteArray pdf = writeDocument(0, options);
  EXPECT_TRUE(
      pdf.contains("/ViewerPreferences <<\r\n/HideToolbar true\r\n/HideMenubar true\r\n"
                   "/HideWindowUI true\r\n/FitWindow true\r\n/CenterWindow true\r\n>>\r\n"));
}

TEST(PDFWriter, FileIsReplacedOnlyWhenComplete)
{
  QTemporaryDir dir;
  const QString target = dir.filePath("report.pdf");
  SaveFileAtomic(target, "old contents");
  {
    TvlxPDFWriter writer;
    // With a null stream the writer produces the named file itself. The old contents must still be
    // there after a finished page, and also after Abort.
    writer.Start({}, nullptr, target);
    writer.StartPage(100, 100);
    writer.FinishPage();
    EXPECT_EQ(LoadFileBytes(target), "old contents");
    writer.Abort();
  }
  EXPECT_EQ(LoadFileBytes(target), "old contents");
  // The directory must list the target alone, so no partly written file stays beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.pdf"});

  TvlxPDFWriter writer;
  writer.Start({}, nullptr, target);
  writer.StartPage(100, 100);
  writer.FinishPage();
  writer.Finish();
  // The writer is still in scope here, so the new contents must be in place once Finish returns,
  // without waiting for the destructor.
  EXPECT_TRUE(LoadFileBytes(target).startsWith("%PDF-1.5"));
  EXPECT_EQ(runTool("qpdf", {"--check", target}).exitCode, 0);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.pdf"});
}

TEST(PDFWriter, OffsetsBeyondTheLimitRaiseAndLeaveNoFile)
{
  QTemporaryDir dir;
  const QString target = dir.filePath("big.pdf");
  {
    TvlxPDFWriter writer;
    // Lowers the limit to 4000 bytes so that a hundred tiny pages exceed it; reaching the real one
    // would take gigabytes of output.
    writer.SetOffsetLimit(4000);
    writer.Start({}, nullptr, target);
    // The error may come while pages are being written or only in Finish, so both stand inside the
    // try.
    try {
      for (int i = 0; i < 100; ++i) {
        writer.StartPage(100, 100);
        writer.Content() += QByteArray(200, 'x');
        writer.FinishPage();
      }
      writer.Finish();
      FAIL() << "no error";
    } catch (const EvlxPDFError& e) {
      EXPECT_TRUE(e.Message().contains("4 GiB")) << e.Message().toStdString();
    }
  }
  // Abort is not called here. Leaving the block above destroys the writer, and after that neither
  // the target nor a leftover may be listed.
  EXPECT_FALSE(FileExists(target));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(PDFSecurity, PermissionValues)
{
  // The value is negative because the high bits are set. No permission gives -64; printing adds 4
  // and copying 16, so the pair gives -64 + 4 + 16 = -44, and the full set reaches -4.
  EXPECT_EQ(vlxPDFPermissionValue(vlxPDFAllPermissions), -4);
  EXPECT_EQ(vlxPDFPermissionValue({}), -64);
  EXPECT_EQ(vlxPDFPermissionValue({ePrint, eCopy}), -44);
}

TEST(PDFSecurity, PaddingAndEscaping)
{
  // Passwords are brought to exactly 32 bytes: an empty one becomes the standard padding string, a
  // longer one is cut, and a shorter one is filled up from the start of that string.
  EXPECT_EQ(TvlxPDFSecurity::PadPassword("").toHex(),
            "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
  EXPECT_EQ(TvlxPDFSecurity::PadPassword(QByteArray(40, 'a')), QByteArray(32, 'a'));
  EXPECT_EQ(TvlxPDFSecurity::PadPassword("ab").left(4), QByteArray("ab\x28\xbf"));
  // The lengths are passed because the data holds a zero byte, which would end a C string early.
  // Five characters gain a backslash, so 13 bytes become 18, and the zero byte passes through
  // unchanged.
  EXPECT_EQ(TvlxPDFSecurity::EscapeString(QByteArray("a\rb\nc(d)e\\f\0g", 13)),
            QByteArray("a\\rb\\nc\\(d\\)e\\\\f\0g", 18));
}

// What qpdf and pdfinfo make of protected documents.
TEST(PDFSecurity, ProtectedDocumentsOpenWithTheirPasswords)
{
  struct Case {
    QByteArray user, owner;
    TvlxPDFEncBits flags;
    QByteArray expectP;
  };
  // The cases cover both passwords, user only, owner only, and a user password longer than the 32
  // bytes that count. The last one allows annotations only: -64 + 32 = -32.
  const Case cases[] = {
      {"user", "owner", vlxPDFAllPermissions, "P = -4"},
      {"user", "", {ePrint, eCopy}, "P = -44"},
      {"", "owner", {}, "P = -64"},
      {QByteArray(40, 'L'), "o", {eAnnot}, "P = -32"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user.toStdString() + "/" + c.owner.toStdString());
    TvlxPDFWriterOptions options;
    options.UserPassword = c.user;
    options.OwnerPassword = c.owner;
    options.ProtectionFlags = c.flags;
    // Parentheses and a backslash have a meaning in PDF strings, so this title shows whether
    // escaping survives the encryption.
    options.Title = QStringLiteral("Secret (report)\\");
    const QString path = saveTemp(dir, writeDocument(2, options));
    // Without an owner password the user password takes its place, so it is what opens the file
    // with owner rights below.
    const QByteArray owner = c.owner.isEmpty() ? c.user : c.owner;

    const auto enc = runTool("qpdf", {"--show-encryption", "--password=" + QString::fromLatin1(owner), path});
    EXPECT_EQ(enc.exitCode, 0) << enc.err.constData();
    EXPECT_TRUE(enc.out.contains("R = 3")) << enc.out.constData();
    EXPECT_TRUE(enc.out.contains(c.expectP)) << enc.out.constData();
    // qpdf recovers the user password from the owner one. The newline in the search makes sure
    // that it ends there: of the 40 letters only 32 may come back.
    EXPECT_TRUE(enc.out.contains("User password = " + c.user.left(32) + "\n")) << enc.out.constData();
    EXPECT_TRUE(enc.out.contains("print low resolution: " +
                                 QByteArray(c.flags.Contains(ePrint) ? "allowed" : "not allowed")))
        << enc.out.constData();
    EXPECT_TRUE(enc.out.contains("extract for any purpose: " +
                                 QByteArray(c.flags.Contains(eCopy) ? "allowed" : "not allowed")))
        << enc.out.constData();

    const auto check = runTool("qpdf", {"--check", "--password=" + QString::fromLatin1(owner), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();

    if (!c.user.isEmpty()) {
      // A document with a user password must not open without it.
      EXPECT_NE(runTool("pdfinfo", {path}).exitCode, 0);
      const auto info = runTool("pdfinfo", {"-upw", QString::fromLatin1(c.user.left(32)), path});
      EXPECT_EQ(info.exitCode, 0) << info.err.constData();
      EXPECT_TRUE(hasInfo(info.out, "Title", "Secret (report)\\")) << info.out.constData();
    } else {
      // With an empty user password anyone can open the document, yet it has to be reported as
      // encrypted.
      const auto info = runTool("pdfinfo", {path});
      EXPECT_EQ(info.exitCode, 0) << info.err.constData();
      EXPECT_TRUE(info.out.contains("Encrypted:       yes") || info.out.contains("Encrypted:      yes"))
          << info.out.constData();
      EXPECT_TRUE(hasInfo(info.out, "Author", "Velmora")) << info.out.constData();
    }

    // The decrypted content streams hold what was drawn.
    const QString plain = dir.filePath("plain.pdf");
    // The qdf form leaves the streams uncompressed, so the drawing operators can be searched as
    // plain text.
    const auto dec = runTool("qpdf", {"--password=" + QString::fromLatin1(owner), "--decrypt", "--qdf",
                                      "--object-streams=disable", path, plain});
    ASSERT_EQ(dec.exitCode, 0) << dec.err.constData();
    EXPECT_TRUE(LoadFileBytes(plain).contains("10.00 20.00 100.00 50.00 re"));
  }
}

// The fast real formatting equals the general conversion: random values of
// every magnitude, exact ties (halves away from zero), near ties, signs.
TEST(PDFWriter, RealsMatchTheGeneralConversion)
{
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  // Picked by hand: both zeros, ties that binary holds exactly (0.125), decimals that only look
  // like ties (2.675, 1.005), values that round to zero, and very large ones.
  std::vector<double> values = {0,      -0.0,  0.125, -0.125, 0.375, 2.675,         1.005, -0.001,
                                -0.005, 0.005, 12.5,  1e9,    -1e9,  999999999.995, 1e15,  0.0049999999999999,
                                595.5};
  for (int i = 0; i < 200000; ++i) {
    // The exponent runs from -3 to 8, so the values reach from thousandths up to hundreds of
    // millions.
    const double scale = std::pow(10.0, double(i % 12) - 3);
    values.push_back(unit(random) * scale);
    // A whole number of thousandths, moved by -0.0005, 0 or +0.0005. Where the third decimal is 5,
    // as in 12.345, this lands just below, on or just above the point where two decimals round the
    // other way.
    values.push_back(std::round(unit(random) * 1e6) / 1000 + 0.0005 * (i % 3 - 1));  // near ties
  }
  // Stops at the first difference, as a broken formatter could otherwise report hundreds of
  // thousands of values.
  for (double v : values)
    ASSERT_EQ(vlxPDFReal(v), QByteArray::number(v, 'f', 2)) << v;
}

namespace {

// zlib's own one-call compression at the level the writer uses.
QByteArray pdfWriterZlibLevelOne(const QByteArray& Data)
{
  // compressBound gives the largest size the result can need. compress2 then overwrites size with
  // the length really used, and the buffer is cut to that.
  uLongf size = compressBound(uLong(Data.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(Data.constData()), uLong(Data.size()), 1),
            Z_OK);
  out.truncate(qsizetype(size));
  return out;
}

// The decompressed bytes of every FlateDecode stream of a document, in order.
QList<QByteArray> pdfWriterInflatedStreams(const QByteArray& Pdf)
{
  QList<QByteArray> result;
  qsizetype at = 0;
  while ((at = Pdf.indexOf("/FlateDecode /Length ", at)) >= 0) {
    // 21 is the length of the text searched for, so at now stands on the first digit of the
    // compressed length.
    at += 21;
    const qsizetype length = Pdf.mid(at, Pdf.indexOf(' ', at) - at).toLongLong();
    // Length1 holds the size before compression. It sizes the output buffer, and uncompress
    // reports an error if the data turns out longer.
    const qsizetype length1At = Pdf.indexOf("/Length1 ", at) + 9;
    const qsizetype length1 = Pdf.mid(length1At, Pdf.indexOf(' ', length1At) - length1At).toLongLong();
    const qsizetype start = Pdf.indexOf("stream\r\n", at) + 8;
    QByteArray inflated(length1, Qt::Uninitialized);
    uLongf size = uLongf(length1);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                         reinterpret_cast<const Bytef*>(Pdf.constData() + start), uLong(length)),
              Z_OK);
    inflated.truncate(qsizetype(size));
    result.append(inflated);
    // Goes on behind the compressed bytes, so that nothing inside them is taken for another stream
    // dictionary.
    at = start + length;
  }
  return result;
}

}  // namespace

// The deflate state is kept between streams: each stream still comes out
// as zlib compresses it alone, whatever came before it.
TEST(PDFWriter, EachStreamIsDeflatedAsZlibDoesAlone)
{
  std::mt19937 random(7);
  // Random letters from a to g: compressible, but large enough to leave plenty of matching state
  // behind.
  QByteArray noise(300000, Qt::Uninitialized);
  for (char& c : noise)
    c = char(random() % 7 + 'a');
  // The order matters. Short and empty inputs follow the large one, and the last noise repeats its
  // first 1000 bytes, so any history carried over would change the result.
  const QList<QByteArray> inputs = {
      QByteArray(), QByteArray("BT /F1 10 Tf ET\r\n"), noise, QByteArray("0 g\r\n"), noise.left(1000),
      QByteArray()};
  for (const QByteArray& input : inputs)
    EXPECT_EQ(vlxPDFDeflate(input), pdfWriterZlibLevelOne(input)) << input.size();
}

// The content buffer keeps its room from page to page (and gives up a very
// large one), never its bytes.
TEST(PDFWriter, EveryPageStreamHoldsOnlyItsOwnContent)
{
  // The second page holds over 3 MiB, enough to make the buffer grow; the short and the empty page
  // after it would show any bytes left over from it.
  const QList<QByteArray> contents = {"0.10 g\r\n1.00 2.00 3.00 4.00 re\r\nf\r\n",
                                      QByteArray(3 << 20, ' ') + "0.20 g\r\n", "0.30 g\r\n", QByteArray()};
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start({}, &stream, QString());
  for (const QByteArray& content : contents) {
    writer.StartPage(595.5, 842.25);
    // Checked before anything is added, so StartPage must hand out an empty buffer even after the
    // very large page.
    EXPECT_TRUE(writer.Content().isEmpty());
    writer.Content() += content;
    writer.FinishPage();
  }
  writer.Finish();
  const QList<QByteArray> streams = pdfWriterInflatedStreams(stream.Bytes());
  // One compressed stream per page, the empty page included. The comparison by index below relies
  // on the streams standing in page order.
  ASSERT_EQ(streams.size(), contents.size());
  for (qsizetype i = 0; i < contents.size(); ++i)
    EXPECT_EQ(streams[i], contents[i]) << i;
}
