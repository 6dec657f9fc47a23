/*
 * Exercises the utility helpers group by group: rectangle overlap, checksums and hex, number and
 * list text, component lookup, message boxes, temporary files and bitmap drawing. Several tests
 * run a table of inputs and expected results through one call and reuse the same output list,
 * which also shows that old contents are cleared. Others touch state shared by the whole program,
 * namely the decimal separator, the global component finder and the user interface; these are
 * swapped for the length of a test and the first two are put back explicitly. The checksum test
 * also needs python3 on the machine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <optional>

#include "core/vlxClass.h"
#include "core/vlxHex.h"
#include "core/vlxImageList.h"
#include "core/vlxReport.h"
#include "core/vlxUtils.h"
#include "platform/base/Component.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Pictures.h"
#include "tests/support/ScriptedUI.h"
#include "tests/support/TestSupport.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace velmora::utilstest {

// Stand-ins with the class names of the window layer the lookup decides by.
class TCustomForm : public TComponent {
  VELMORA_CLASS(TCustomForm, TComponent)
 public:
  using TComponent::TComponent;
};
class TCustomFrame : public TComponent {
  VELMORA_CLASS(TCustomFrame, TComponent)
 public:
  using TComponent::TComponent;
};

}  // namespace velmora::utilstest

namespace {

using namespace velmora::utilstest;

// Turns a list into a QStringList, so that one comparison covers count, order and text.
QStringList items(const TStrings& list)
{
  QStringList out;
  for (int i = 0; i < list.Count(); ++i)
    out << list.Strings(i);
  return out;
}

// Swaps the program-wide decimal separator for the length of a scope. The destructor puts the old
// one back even when an assertion or an exception leaves the test early.
class DecimalSeparator {
 public:
  // The initialiser reads the old separator before the body overwrites it.
  explicit DecimalSeparator(QChar c) : FSaved(FormatSettings().DecimalSeparator)
  {
    FormatSettings().DecimalSeparator = c;
  }
  ~DecimalSeparator() { FormatSettings().DecimalSeparator = FSaved; }

 private:
  QChar FSaved;
};

TEST(UtilsRectArea, OverlapNeedsMoreThanTouching)
{
  // The arguments are the left, top, right and bottom edges, not a width and a height.
  const TvlxRectArea a(0, 0, 10, 10);
  EXPECT_FALSE(a.InterceptsX(TvlxRectArea(10, 0, 20, 10)));
  EXPECT_FALSE(a.InterceptsY(TvlxRectArea(0, 10, 10, 20)));
  // An overlap of 0.00005 still counts as touching, while the 0.1 in the next check counts as
  // overlap; the tolerance lies between the two.
  EXPECT_FALSE(a.InterceptsX(TvlxRectArea(9.99995, 0, 20, 10)));
  EXPECT_TRUE(a.InterceptsX(TvlxRectArea(9.9, 0, 20, 10)));
  // The horizontal test ignores the vertical position: this rectangle lies at 50 to 60, well below
  // a, yet the shared span 4 to 10 comes back. The vertical fields of the result stay 0.
  auto x = a.InterceptX(TvlxRectArea(4, 50, 20, 60));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->X, 4);
  EXPECT_EQ(x->X1, 10);
  EXPECT_EQ(x->Y, 0);
  EXPECT_EQ(x->Y1, 0);
  // The same along the other axis: -5 to 3 against 0 to 10 leaves 0 to 3.
  auto y = a.InterceptY(TvlxRectArea(50, -5, 60, 3));
  ASSERT_TRUE(y);
  EXPECT_EQ(y->Y, 0);
  EXPECT_EQ(y->Y1, 3);
  EXPECT_FALSE(a.InterceptY(TvlxRectArea(0, 10, 1, 11)));
  TvlxComponent parent(nullptr);
  // The parent is moved off the origin so that a rectangle built from the child's own 5 and 6
  // would be told apart from one built from its absolute position.
  parent.SetLeft(100);
  parent.SetTop(200);
  TvlxComponent child(nullptr);
  child.SetParent(&parent);
  child.SetLeft(5);
  child.SetTop(6);
  child.SetWidth(10);
  child.SetHeight(20);
  const TvlxRectArea b(child);
  EXPECT_EQ(b.X, child.AbsLeft());
  EXPECT_EQ(b.Y, child.AbsTop());
  EXPECT_EQ(b.X1, child.AbsLeft() + 10);
  EXPECT_EQ(b.Y1, child.AbsTop() + 20);
  // Unlinks the two locals before they go out of scope, so neither destructor meets the other.
  child.SetParent(nullptr);
  EXPECT_EQ(TvlxRectArea::Max(1, 2), 2);
  EXPECT_EQ(TvlxRectArea::Min(1, 2), 1);
}

TEST(UtilsStreams, CRC32OfStreamMatchesZlibAndKeepsPosition)
{
  QByteArray data;
  // The i / 13 term shifts the pattern every 13 bytes, so a block read twice or left out changes
  // the checksum.
  for (int i = 0; i < 200000; ++i)
    data += char(i * 7 + i / 13);
  TBytesStream stream(data);
  // Starts in the middle on purpose. The reference below is computed over all the data, so the
  // function has to read from the beginning and then return to 1234.
  stream.SetPosition(1234);
  const std::uint32_t crc = vlxCRC32OfStream(stream);
  EXPECT_EQ(stream.Position(), 1234);
  const auto python = test::runTool(
      QStringLiteral("python3"),
      {QStringLiteral("-c"), QStringLiteral("import sys,zlib;print(zlib.crc32(sys.stdin.buffer.read()))")},
      data);
  ASSERT_EQ(python.exitCode, 0);
  EXPECT_EQ(QString::number(crc), QString::fromLatin1(python.out).trimmed());
  TBytesStream check(QByteArray("123456789"));
  // The published check value of CRC-32 for these nine digits, which needs no outside tool.
  EXPECT_EQ(vlxCRC32OfStream(check), 0xCBF43926u);
}

TEST(UtilsStreams, HexRoundTrip)
{
  TMemoryStream stream;
  // The length is given because the data begins with a zero byte, at which a plain string
  // constructor would stop.
  stream.WriteBytes(QByteArray("\x00\x7f\xab\xff", 4));
  stream.SetPosition(2);
  // All four bytes appear although the stream stood at 2, so the conversion does not begin at the
  // current position.
  EXPECT_EQ(vlxStreamToHex(stream), QStringLiteral("007FABFF"));
  TMemoryStream back;
  // The lenient reading: 00, aB and 7f are taken in either case, ZZ becomes a zero byte and the
  // odd last digit adds nothing.
  vlxHexToStream(QStringLiteral("00aB7fZZ1"), back);
  EXPECT_EQ(back.Bytes(), QByteArray("\x00\xab\x7f\x00", 4));
}

// Strict reading (stored PropData): only pairs of hexadecimal digits.
TEST(UtilsStreams, StrictHexIsAllOrNothing)
{
  // No value stands for refusal, which differs from the empty text, a valid input of no bytes. The
  // last case holds Arabic-Indic digits: Unicode calls them digits, so a check with QChar::isDigit
  // would let them through.
  const std::pair<QString, std::optional<QByteArray>> cases[] = {
      {QStringLiteral(""), QByteArray()},
      {QStringLiteral("00aB7fFF"), QByteArray("\x00\xab\x7f\xff", 4)},
      {QStringLiteral("00aB7"), std::nullopt},
      {QStringLiteral("00ZZ"), std::nullopt},
      {QStringLiteral("0 12"), std::nullopt},
      {QStringLiteral("\u0660\u0661"), std::nullopt},
  };
  for (const auto& [text, bytes] : cases) {
    TMemoryStream stream;
    // Old contents make both outcomes visible: success replaces them, and refusal leaves the
    // stream empty, not half filled or unchanged.
    stream.WriteBytes("old");
    EXPECT_EQ(vlxHexToMemory(text, stream), bytes.has_value()) << text.toStdString();
    EXPECT_EQ(stream.Bytes(), bytes.value_or(QByteArray())) << text.toStdString();
    EXPECT_EQ(stream.Position(), 0);
  }
  QByteArray large(1 << 20, '\0');
  for (int i = 0; i < large.size(); ++i)
    large[i] = char(i * 7 + i / 251);
  TBytesStream source(large);
  TMemoryStream back;
  ASSERT_TRUE(vlxHexToMemory(vlxStreamToHex(source), back));
  EXPECT_EQ(back.Bytes(), large);
  // The source is converted a second time without a rewind and must still give the full text, in
  // upper case.
  EXPECT_EQ(vlxStreamToHex(source), QString::fromLatin1(large.toHex().toUpper()));
}

TEST(UtilsText, SplitToStrings)
{
  // The expected fields fix the rule for empty ones: a separator at the start or after another
  // gives an empty field, one at the very end does not. So ",a,,b," has four fields, not five.
  struct Case {
    QString text;
    QStringList fields;
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("abc"), {QStringLiteral("abc")}},
      {QStringLiteral(",x"), {QString(), QStringLiteral("x")}},
      {QStringLiteral(",a,,b,"), {QString(), QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("a,"), {QStringLiteral("a")}},
  };
  TStringList list;
  // The list is shared by the cases and starts filled, so a call that failed to clear it would
  // show leftovers.
  list.Add(QStringLiteral("old"));
  for (const Case& c : cases) {
    vlxSplitToStrings(c.text, list, u',');
    EXPECT_EQ(items(list), c.fields) << c.text.toStdString();
  }
  EXPECT_EQ(vlxSlashToBackslash(QStringLiteral("a/b/c")), QStringLiteral("a\\b\\c"));
  EXPECT_EQ(vlxReplaceChar(QStringLiteral("a.b"), u'.', u'-'), QStringLiteral("a-b"));
}

TEST(UtilsNumbers, ParseFloatAcceptsEitherSeparator)
{
  // The result must not depend on the separator in force: comma and point are both read under
  // either setting, and spaces between digits are dropped.
  for (QChar separator : {QChar(u'.'), QChar(u',')}) {
    DecimalSeparator use(separator);
    EXPECT_DOUBLE_EQ(vlxParseFloat(QStringLiteral("1 234,5")), 1234.5);
    EXPECT_DOUBLE_EQ(vlxParseFloat(QStringLiteral("-0.25")), -0.25);
    EXPECT_THROW(vlxParseFloat(QStringLiteral("1.5.2")), EConvertError);
    EXPECT_THROW(vlxParseFloat(QStringLiteral("abc")), EConvertError);
    EXPECT_TRUE(vlxIsFloatText(QStringLiteral("3,0")));
    EXPECT_FALSE(vlxIsFloatText(QString()));
  }
}

TEST(UtilsNumbers, ParseFloatReadsPlainDecimalsAsTheGeneralReading)
{
  // Plain decimals take a shorter way: the same double, bit for bit, as
  // the general reading of the same text; the rest still raises.
  DecimalSeparator use(u'.');
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it tests rounding; the 27-digit
  // number goes beyond the digits a 64-bit integer can carry.
  const char* texts[] = {"0",
                         "-0",
                         "70",
                         "-12",
                         "718.11",
                         "3,25",
                         " 1 234.5 ",
                         "0.1",
                         "-0.0",
                         "007.50",
                         "123456789012345678901234567.5",
                         "2.675",
                         "1e3",
                         "+5",
                         "9007199254740993"};
  for (const char* text : texts) {
    const QString value = QString::fromLatin1(text);
    QString general = value;
    // Does by hand what the parser allows for, dropping spaces and turning commas into points:
    // "3,25" becomes "3.25" and " 1 234.5 " becomes "1234.5".
    general.remove(u' ').replace(u',', u'.');
    const double expected = StrToFloat(general);
    const double read = vlxParseFloat(value);
    // The sign is compared apart because -0.0 and 0.0 are equal to the next check.
    EXPECT_EQ(std::signbit(read), std::signbit(expected)) << text;
    EXPECT_EQ(read, expected) << text;
  }
  // For these edge forms the general reading decides the answer, so the test demands agreement and
  // not a fixed result. No case contains a space, so replacing commas is enough here.
  for (const char* text : {"-", "5.", ".5", "1-2", "--1", "1,2,3", "12345678901234567890123456789012345"}) {
    double general = 0;
    EXPECT_EQ(vlxIsFloatText(QString::fromLatin1(text)),
              TryStrToFloat(QString::fromLatin1(text).replace(u',', u'.'), general))
        << text;
  }
}

TEST(UtilsNumbers, ShortAndFixedForms)
{
  DecimalSeparator use(u',');
  // Whole numbers are shown without decimals, others with two and the separator in force, here the
  // comma.
  EXPECT_EQ(vlxFloatToShortStr(3), QStringLiteral("3"));
  EXPECT_EQ(vlxFloatToShortStr(-12), QStringLiteral("-12"));
  EXPECT_EQ(vlxFloatToShortStr(2.5), QStringLiteral("2,50"));
  // The fixed form takes its separator as an argument and ignores the comma set above. It rounds,
  // 1234.5678 to 1234.57, and adds no grouping.
  EXPECT_EQ(vlxFloatToFixed(1234.5678, 2, u'.'), QStringLiteral("1234.57"));
  EXPECT_EQ(vlxFloatToFixed(1234567.5, 3, u';'), QStringLiteral("1234567;500"));
  EXPECT_EQ(vlxFloatToFixed(7, 0, u'.'), QStringLiteral("7"));
  const TvlxRect r = vlxMakeRect(1, 2, 3, 4);
  EXPECT_EQ(r.Left + r.Top + r.Right + r.Bottom, 10);
  EXPECT_EQ(r.Bottom, 4);
  EXPECT_EQ(vlxMakePoint(1.5, 2).X, 1.5);
}

TEST(UtilsNumbers, ExpandPageRanges)
{
  // The field last closes an open range: "7-" with 9 gives 7, 8 and 9. A reversed range gives no
  // pages, and a page named twice is listed twice.
  struct Case {
    QString text;
    int last;
    QStringList pages;
  } cases[] = {
      {QStringLiteral("1,3-5,7-"), 9, {"1", "3", "4", "5", "7", "8", "9"}},
      {QStringLiteral("5-3"), 9, {}},
      {QStringLiteral("2-"), 4, {"2", "3", "4"}},
      {QStringLiteral(" 2 , 2 "), 4, {"2", "2"}},
      {QString(), 4, {}},
  };
  TStringList list;
  for (const Case& c : cases) {
    vlxExpandPageRanges(c.text, list, c.last);
    EXPECT_EQ(items(list), c.pages) << c.text.toStdString();
  }
  for (const char* bad : {"1;2", "a", "1,,2", "-3", "1-2-3", "1-99999999999"})
    EXPECT_THROW(vlxExpandPageRanges(QString::fromLatin1(bad), list, 5), EConvertError) << bad;
  // 2000000000 fits a 32-bit int, unlike the long number in the list above, so the refusal here
  // concerns the size of the range and not the reading of the number.
  EXPECT_THROW(vlxExpandPageRanges(QStringLiteral("1-2000000000"), list, 5), EConvertError);
}

TEST(UtilsNumbers, ColorToHexRGB)
{
  // A TColor keeps red in its lowest byte, so the bytes come out in reverse: 0x123456 gives 56,
  // 34, 12.
  EXPECT_EQ(vlxColorToHexRGB(0x0000FF), QStringLiteral("#ff0000"));
  EXPECT_EQ(vlxColorToHexRGB(0x123456), QStringLiteral("#563412"));
  // A system colour is an index, not an RGB value, and has to be resolved before its bytes mean
  // anything.
  EXPECT_EQ(vlxColorToHexRGB(clBtnFace), vlxColorToHexRGB(ColorToRGB(clBtnFace)));
}

TEST(UtilsText, ExtractBracketed)
{
  // Positions count from 1, and end is the last character of the closing mark: in the first case
  // the bracket opens at 3 and its partner stands at 11. Nested pairs are counted and brackets
  // inside quotes are skipped. If no opening mark stands at start, or it is never closed, the
  // result is empty and end equals start.
  struct Case {
    QString text;
    int start;
    QString result;
    int end;
  } cases[] = {
      {QStringLiteral("a [b [c] d] e"), 3, QStringLiteral("b [c] d"), 11},
      {QStringLiteral("[x \"]\" y]"), 1, QStringLiteral("x \"]\" y"), 9},
      {QStringLiteral("['a]\"' + \"']\"]"), 1, QStringLiteral("'a]\"' + \"']\""), 14},
      {QStringLiteral("x [y]"), 1, QString(), 1},
      {QStringLiteral("[open"), 1, QString(), 1},
      {QStringLiteral("<%a%>"), 1, QStringLiteral("a"), 5},
  };
  for (const Case& c : cases) {
    int start = c.start;
    // No case expects -1, so a call that left end unset would fail.
    int end = -1;
    const QString open = c.text.contains(u'<') ? QStringLiteral("<%") : QStringLiteral("[");
    const QString close = c.text.contains(u'<') ? QStringLiteral("%>") : QStringLiteral("]");
    EXPECT_EQ(vlxExtractBracketed(c.text, open, close, start, end), c.result) << c.text.toStdString();
    EXPECT_EQ(end, c.end) << c.text.toStdString();
    EXPECT_EQ(start, c.start);
  }
}

TEST(UtilsComponents, LocateAndFullName)
{
  // Builds an ownership tree under one local root: the form holds Table1, Frame1 and Report1, the
  // frame holds Query1 and the report holds Memo1. The objects made with new are released through
  // their owners.
  TComponent root(nullptr);
  auto* form = new TCustomForm(&root);
  form->SetName(QStringLiteral("Form1"));
  auto* onForm = new TComponent(form);
  onForm->SetName(QStringLiteral("Table1"));
  auto* frame = new TCustomFrame(form);
  frame->SetName(QStringLiteral("Frame1"));
  auto* inFrame = new TComponent(frame);
  inFrame->SetName(QStringLiteral("Query1"));
  auto* report = new TvlxReport(form);
  report->SetName(QStringLiteral("Report1"));
  auto* own = new TComponent(report);
  own->SetName(QStringLiteral("Memo1"));

  EXPECT_EQ(vlxLocateComponent(report, QStringLiteral("memo1")), own);
  EXPECT_EQ(vlxLocateComponent(report, QStringLiteral("Table1")), onForm);  // the report's owner
  EXPECT_EQ(vlxLocateComponent(report, QStringLiteral("Nothing")), nullptr);
  // From Memo1 the search does not climb through the report to the form, although starting at the
  // report itself reaches Table1.
  EXPECT_EQ(vlxLocateComponent(own, QStringLiteral("Table1")), nullptr);
  EXPECT_THROW(vlxLocateComponent(nullptr, QStringLiteral("Memo1")), EClassNotFound);

  // Form.Component is found only while the form is registered globally.
  EXPECT_EQ(vlxLocateComponent(report, QStringLiteral("Form1.Table1")), nullptr);
  // The setter returns the finder it replaces, which is kept for the end of the test. The lambda
  // holds a pointer to form, so it must be uninstalled before root is destroyed.
  auto previous = vlxSetFindGlobalComponent(
      [form](const QString& name) { return SameName(name, form->Name()) ? form : nullptr; });
  EXPECT_EQ(vlxLocateComponent(nullptr, QStringLiteral("Form1.Table1")), onForm);
  EXPECT_EQ(vlxLocateComponent(nullptr, QStringLiteral("Form1.Frame1.Query1")), inFrame);
  // An unknown form gives null, whereas a finder that raises, as set next, is reported as
  // EClassNotFound.
  EXPECT_EQ(vlxLocateComponent(nullptr, QStringLiteral("Form2.Table1")), nullptr);
  vlxSetFindGlobalComponent([](const QString&) -> TComponent* { throw Exception(QStringLiteral("broken")); });
  // Written out instead of using EXPECT_THROW because the message matters too: it must name the
  // path asked for and not repeat "broken".
  try {
    vlxLocateComponent(nullptr, QStringLiteral("Form1.Table1"));
    ADD_FAILURE();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Missing Form1.Table1"));
  }
  // The finder is global, so later tests would otherwise keep using the raising one.
  vlxSetFindGlobalComponent(std::move(previous));

  EXPECT_EQ(vlxComponentFullName(report, nullptr), QString());
  // Seen from the report, its own components and those of its owner need no prefix. Seen from
  // Memo1, the path starts at the form and names the frames in between.
  EXPECT_EQ(vlxComponentFullName(report, own), QStringLiteral("Memo1"));
  EXPECT_EQ(vlxComponentFullName(report, onForm), QStringLiteral("Table1"));
  EXPECT_EQ(vlxComponentFullName(own, onForm), QStringLiteral("Form1.Table1"));
  EXPECT_EQ(vlxComponentFullName(own, inFrame), QStringLiteral("Form1.Frame1.Query1"));
  TCustomFrame loose(nullptr);
  loose.SetName(QStringLiteral("Loose"));
  // Declared after its owner and so destroyed first; the owner never gets to free a local object.
  TComponent inLoose(&loose);
  inLoose.SetName(QStringLiteral("X"));
  EXPECT_EQ(vlxComponentFullName(own, &inLoose), QStringLiteral("Loose.X"));
  EXPECT_EQ(vlxComponentFullName(report, form), QString());  // owned by a plain component
  EXPECT_EQ(vlxComponentFullName(onForm, form->Components(0)), QStringLiteral("Form1.Table1"));
  TComponent plainOwner(nullptr);
  TComponent other(&plainOwner);
  other.SetName(QStringLiteral("Y"));
  // The owner is neither form, frame nor report, so there is nothing to start a path with and the
  // name stays empty.
  EXPECT_EQ(vlxComponentFullName(own, &other), QString());
}

TEST(UtilsMessages, BoxesUseTableCaptions)
{
  ScriptedUI ui;
  // The error box comes first and uses up this answer, which is ignored there. The confirmation
  // then gets IDYES with nothing queued for it.
  ui->PushResult(IDNO);
  vlxShowErrorBox(QStringLiteral("bad"));
  vlxShowInfoBox(QStringLiteral("fyi"));
  EXPECT_EQ(vlxAskConfirm(QStringLiteral("sure?"), MB_YESNO), IDYES);
  const auto& r = ui->Requests();
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(r[0].Caption, QStringLiteral("Error"));
  EXPECT_EQ(r[0].Flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(r[1].Caption, QStringLiteral("Information"));
  EXPECT_EQ(r[1].Flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(r[2].Caption, QStringLiteral("Confirm"));
  // The caller passed the buttons alone; the question icon is added by the helper.
  EXPECT_EQ(r[2].Flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(r[2].Text, QStringLiteral("sure?"));
}

TEST(UtilsMessages, ReportErrorPolicy)
{
  ScriptedUI ui;
  vlxHandleReportError(simSilent, QStringLiteral("quiet"));
  EXPECT_TRUE(ui->Requests().isEmpty());
  vlxHandleReportError(simMessageBoxes, QStringLiteral("shown"));
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("shown"));
  // The mask isolates the icon bits, so the check does not depend on which buttons the box has.
  EXPECT_EQ(ui->Requests()[0].Flags & MB_ICONMASK, MB_ICONERROR);
  try {
    vlxHandleReportError(simReThrow, QStringLiteral("raised"));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("raised"));
  }
  EXPECT_EQ(GetEnumName(TypeInfoOf<TvlxSilentMode>(), simReThrow), QStringLiteral("simReThrow"));
}

TEST(UtilsFiles, TempFilesAndModule)
{
  EXPECT_EQ(vlxSystemTempFolder(), GetTempPath());
  TTempFolder folder;
  const QString inFolder = vlxNewTempFileIn(folder.Path());
  // The prefix is joined straight to Path(), so this relies on the path ending with a separator.
  EXPECT_TRUE(inFolder.startsWith(folder.Path() + QStringLiteral("vl")));
  EXPECT_NE(vlxNewTempFileIn(folder.Path()), inFolder);
  const QString inTemp = vlxNewTempFileName();
  struct stat info {};
  ASSERT_EQ(::stat(EncodePath(inTemp).constData(), &info), 0);
  // The file must already exist, be empty and be open to its owner alone; the mask strips the file
  // type bits from the mode.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(ExtractFilePath(inTemp), GetTempPath());
  // This file lies outside the folder object above, so the test has to delete it itself.
  EXPECT_TRUE(DeleteFile(inTemp));
  EXPECT_TRUE(vlxModuleFolder().endsWith(u'/'));
  EXPECT_TRUE(FileExists(vlxModuleFileName()));
  EXPECT_EQ(ExtractFilePath(vlxModuleFileName()), vlxModuleFolder());
}

// A bitmap of the given colours, row by row.
std::unique_ptr<TBitmap> bitmapOf(int width, int height, std::initializer_list<TColor> colours)
{
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  // The iterator advances once per pixel without a check, so the list must hold width times height
  // colours.
  auto it = colours.begin();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap->Canvas()->SetPixels(x, y, *it++);
  return bitmap;
}

// Paints nothing: the tests rely on a freshly sized bitmap being white.
std::unique_ptr<TBitmap> whiteTarget(int width, int height)
{
  auto target = std::make_unique<TBitmap>();
  target->SetPixelFormat(pf24bit);
  target->SetSize(width, height);
  return target;
}

TEST(UtilsBitmaps, TransparentAndMaskedDrawing)
{
  // Bottom-left pixel red: red is the transparent colour.
  auto source = bitmapOf(2, 2, {clBlue, clRed, clRed, clGreen});
  auto target = whiteTarget(4, 4);
  // Drawn at 1, 1, so source pixel 0, 0 lands there. The blue and green pixels arrive, and the two
  // red ones leave the white target showing.
  vlxDrawBitmapTransparent(*target->Canvas(), 1, 1, source.get());
  // A null bitmap must be accepted and draw nothing.
  vlxDrawBitmapTransparent(*target->Canvas(), 0, 0, nullptr);
  EXPECT_EQ(target->Canvas()->Pixels(1, 1), clBlue);
  EXPECT_EQ(target->Canvas()->Pixels(2, 1), clWhite);
  EXPECT_EQ(target->Canvas()->Pixels(1, 2), clWhite);
  EXPECT_EQ(target->Canvas()->Pixels(2, 2), clGreen);

  // A two-colour bitmap stretches by dropping lines: no blended pixels.
  auto masked = whiteTarget(4, 4);
  // Red occurs in neither colour of the mask, so a pixel left out cannot be mistaken for one
  // drawn.
  masked->Canvas()->Brush()->SetColor(clRed);
  masked->Canvas()->FillRect(Rect(0, 0, 4, 4));
  auto mono = bitmapOf(2, 2, {clBlack, clWhite, clWhite, clBlack});
  mono->SetPixelFormat(pf1bit);
  // Each source pixel covers a 2 by 2 block. Black fills the top left and bottom right blocks, and
  // white, the colour left out, lets red through in the others.
  vlxDrawMaskedBitmap(*masked->Canvas(), Rect(0, 0, 4, 4), mono.get(), false, clWhite);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(masked->Canvas()->Pixels(x, y), (x < 2) == (y < 2) ? clBlack : clRed) << x << "," << y;

  auto stretched = whiteTarget(8, 8);
  auto solid = bitmapOf(1, 1, {clNavy});
  vlxStretchBitmap(*stretched->Canvas(), Rect(0, 0, 4, 4), solid.get());
  vlxStretchBitmapForPrint(*stretched->Canvas(), Rect(4, 4, 8, 8), solid.get());
  EXPECT_EQ(stretched->Canvas()->Pixels(2, 2), clNavy);
  EXPECT_EQ(stretched->Canvas()->Pixels(6, 6), clNavy);
  EXPECT_EQ(stretched->Canvas()->Pixels(6, 1), clWhite);
}

TEST(UtilsBitmaps, DrawGraphicLeavesOutTransparentColour)
{
  auto picture = bitmapOf(2, 1, {clLime, clYellow});
  // Screen and print drawing must give the same pixels. The 2 by 1 picture is doubled, so lime
  // covers columns 0 and 1 and yellow covers 2 and 3.
  for (bool printing : {false, true}) {
    auto target = whiteTarget(4, 2);
    target->Canvas()->Brush()->SetColor(clBlack);
    target->Canvas()->FillRect(Rect(0, 0, 4, 2));
    vlxDrawGraphic(*target->Canvas(), Rect(0, 0, 4, 2), picture.get(), clLime, true, false, printing);
    // The call leaves the canvas brush white although it was black before, so a caller has to set
    // its own colour again afterwards.
    EXPECT_EQ(target->Canvas()->Brush()->Color(), clWhite);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), clBlack) << printing;
    EXPECT_EQ(target->Canvas()->Pixels(3, 1), clYellow) << printing;
    vlxDrawGraphic(*target->Canvas(), Rect(0, 0, 4, 2), picture.get(), clLime, false, false, printing);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), clLime) << printing;
  }
}

TEST(UtilsBitmaps, SliceImageStripTakesPartialCells)
{
  // 40 x 20 pixels in cells of 16: three columns (the last partial), two rows.
  TBitmap strip;
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(40, 20);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(0, 0, 40, 20));
  strip.Canvas()->SetPixels(5, 5, clBlue);
  TvlxImageList main(16, 16);
  // Without a second list all cells go into the first, 3 columns times 2 rows.
  vlxSliceImageStrip(strip, 16, 16, main, nullptr);
  ASSERT_EQ(main.Count(), 6);
  EXPECT_EQ(qAlpha(main.Image(0).pixel(0, 0)), 0);  // red is the cell's transparent colour
  EXPECT_EQ(main.Image(0).pixel(5, 5), qRgb(0, 0, 255));
  // The partial cell: its filler is blank (white), its bottom-left pixel
  // is red, so red is left out and the filler stays.
  EXPECT_EQ(main.Image(2).pixel(10, 0), qRgb(255, 255, 255));

  TvlxImageList normal(16, 16);
  TvlxImageList disabled(16, 16);
  vlxSliceImageStrip(strip, 16, 16, normal, &disabled);
  // With a second list both end up equally long, so an index valid in one is valid in the other.
  // Index 4 is one past the end and raises.
  EXPECT_EQ(normal.Count(), 4);
  EXPECT_EQ(disabled.Count(), 4);
  EXPECT_THROW(normal.Image(4), EListError);

  auto target = whiteTarget(16, 16);
  main.Draw(*target->Canvas(), 0, 0, 0);
  EXPECT_EQ(target->Canvas()->Pixels(5, 5), clBlue);
  // The corner stays white, so the transparency found while slicing is kept when the image is
  // drawn.
  EXPECT_EQ(target->Canvas()->Pixels(0, 0), clWhite);
}

}  // namespace
