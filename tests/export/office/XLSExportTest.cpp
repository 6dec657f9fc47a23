// The spreadsheet automation export and its session with the application,
// driven through a recording automation object: the calls each path makes,
// in order and with the kinds of their arguments, the batched ranges of the
// fast path, the clear error of the library's own automation (no server on
// this system) and a failed save listed as an error.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QSet>

#include "OfficeTestSupport.h"
#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "export/office/vlxExportXLS.h"
#include "export/office/vlxExportXLSDialog.h"
#include "export/vlxExportStrings.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedUI.h"
#include "support/SolidPicture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// What the recording objects share: the calls in order, the value last
// assigned to a member named "Value", the members that fail and short
// names for objects with long paths.
struct TRecording {
  QStringList Calls;
  Variant LastValue;
  QSet<QString> Failing;
  QMap<QString, QString> Aliases;
};

// The text of an argument with its kind: True, 7, 7:short, 7.5:double,
// 409:cur, "text", _ (left out), [r1..r2,c1..c2].
QString ArgText(const Variant& V)
{
  switch (V.VarType()) {
    case varBoolean:
      return V.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case varInteger:
      return QString::number(V.AsInteger());
    case varSmallint:
      return QString::number(V.AsInteger()) + QStringLiteral(":short");
    case varDouble:
      return QString::number(V.AsDouble(), 'g', 10) + QStringLiteral(":double");
    case varCurrency:
      return QString::number(V.AsDouble(), 'g', 10) + QStringLiteral(":cur");
    case varError:
      return QStringLiteral("_");
    default:
      break;
  }
  if (V.IsString()) return u'"' + V.AsString() + u'"';
  if (V.IsArray())
    return QStringLiteral("[%1..%2,%3..%4]")
        .arg(V.LowBound(1))
        .arg(V.HighBound(1))
        .arg(V.LowBound(2))
        .arg(V.HighBound(2));
  return VarTypeAsText(V.VarType());
}

QString ArgsText(const IAutomationObject::TArgs& Args)
{
  QStringList texts;
  for (const Variant& a : Args)
    texts << ArgText(a);
  return texts.join(u',');
}

// Every member read gives an object named by its path, except Left and Top,
// which read 10; assignments and calls are recorded as "path.Member = value"
// and "path.Member(args)".
class TRecObject : public IAutomationObject {
 public:
  TRecObject(std::shared_ptr<TRecording> Rec, QString Path) : FRec(std::move(Rec)), FPath(std::move(Path)) {}

  Variant Get(const QString& Name, const TArgs& Args) override
  {
    Check(Name);
    if (Name == u"Left" || Name == u"Top") {
      FRec->Calls << FPath + u'.' + Name;
      return 10.0;
    }
    return Child(Args.empty() ? Name : Name + u'(' + ArgsText(Args) + u')');
  }
  void Set(const QString& Name, const Variant& Value, const TArgs& Args) override
  {
    Check(Name);
    FRec->Calls << FPath + u'.' + Name + ArgsSuffix(Args) + QStringLiteral(" = ") + ArgText(Value);
    if (Name == u"Value") FRec->LastValue = Value;
  }
  Variant Call(const QString& Name, const TArgs& Args) override
  {
    Check(Name);
    const QString call = Name + u'(' + ArgsText(Args) + u')';
    FRec->Calls << FPath + u'.' + call;
    return Child(call);
  }

 private:
  QString ArgsSuffix(const TArgs& Args) const
  {
    return Args.empty() ? QString() : u'(' + ArgsText(Args) + u')';
  }
  void Check(const QString& Name) const
  {
    if (FRec->Failing.contains(Name) || FRec->Failing.contains(FPath + u'.' + Name))
      throw EAutomationError(QStringLiteral("%1 refused").arg(Name));
  }
  Variant Child(const QString& Member) const
  {
    const QString path = FPath + u'.' + Member;
    return Variant::FromInterface(std::make_shared<TRecObject>(FRec, FRec->Aliases.value(path, path)));
  }

  std::shared_ptr<TRecording> FRec;
  QString FPath;
};

std::shared_ptr<TRecording> NewRecording()
{
  auto rec = std::make_shared<TRecording>();
  rec->Aliases.insert(QStringLiteral("xl.WorkBooks.Add()"), QStringLiteral("book"));
  rec->Aliases.insert(QStringLiteral("book.WorkSheets(1)"), QStringLiteral("sheet"));
  rec->Aliases.insert(QStringLiteral("xl.Application"), QStringLiteral("app"));
  return rec;
}

TAutomationFactory RecordingFactory(const std::shared_ptr<TRecording>& Rec, QStringList* Created = nullptr)
{
  return [Rec, Created](const QString& ProgId) {
    if (Created) *Created << ProgId;
    return std::make_shared<TRecObject>(Rec, QStringLiteral("xl"));
  };
}

// A session opened on a recording application, its opening calls cleared.
struct TSession {
  TSession() : Rec(NewRecording()), Excel(RecordingFactory(Rec))
  {
    Excel.OpenExcel();
    Rec->Calls.clear();
  }
  std::shared_ptr<TRecording> Rec;
  TvlxExcel Excel;
};

// The calls of Calls that match one of Prefixes, in order.
QStringList Matching(const QStringList& Calls, const QStringList& Prefixes)
{
  QStringList out;
  for (const QString& call : Calls)
    for (const QString& prefix : Prefixes)
      if (call.startsWith(prefix)) {
        out << call;
        break;
      }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the session

TEST(XLSExcel, OpensInvisibleWithoutAlerts)
{
  auto rec = NewRecording();
  QStringList created;
  TvlxExcel excel(RecordingFactory(rec, &created));
  EXPECT_FALSE(excel.IsOpened());
  excel.SetVisible(true);
  EXPECT_TRUE(rec->Calls.isEmpty());
  excel.OpenExcel();
  EXPECT_TRUE(excel.IsOpened());
  EXPECT_EQ(created, QStringList{"Excel.Application"});
  EXPECT_EQ(rec->Calls,
            QStringList({"app.ScreenUpdating = False", "app.DisplayAlerts = False", "xl.WorkBooks.Add()"}));
  excel.SetVisible(true);
  EXPECT_EQ(rec->Calls.last(), "xl.Visible = True");

  // A refusal reaches the caller and leaves the session closed.
  auto refusing = NewRecording();
  refusing->Failing.insert(QStringLiteral("WorkSheets"));
  TvlxExcel closed(RecordingFactory(refusing));
  EXPECT_THROW(closed.OpenExcel(), EAutomationError);
  EXPECT_FALSE(closed.IsOpened());
}

TEST(XLSExcel, LibraryAutomationNamesWhatIsMissing)
{
  TvlxExcel excel;
  try {
    excel.OpenExcel();
    ADD_FAILURE() << "no exception";
  } catch (const EAutomationError& e) {
    EXPECT_TRUE(e.Message().startsWith(
        "No automation server is available on this system: \"Excel.Application\" cannot be started"))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("Excel XML")) << e.Message().toStdString();
  }
  EXPECT_FALSE(excel.IsOpened());
}

TEST(XLSExcel, ColumnAndCellNames)
{
  const struct {
    int Column;
    const char* Name;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}};
  for (const auto& c : cases)
    EXPECT_EQ(TvlxExcel::ColumnName(c.Column), QString::fromLatin1(c.Name)) << c.Column;
  EXPECT_EQ(TvlxExcel::CellName(27, 1048), "AA1048");
}

TEST(XLSExcel, RangesStayInsideTheSheet)
{
  TSession s;
  s.Excel.SetRange(2, 3, 2, 4);
  s.Excel.SetRange(300, 1, 2, 2);  // starts at column 255: nothing
  s.Excel.SetRange(255, 1, 1, 1);
  s.Excel.SetRange(250, 1, 10, 2);  // cut to end at column 254
  s.Excel.SetRange(1, 1, 0, 3);
  s.Excel.MergeCells();
  EXPECT_EQ(s.Rec->Calls, QStringList({"sheet.Range(\"IP1\",\"IT2\").MergeCells = True"}));
  // A refused range leaves the current one.
  s.Rec->Failing.insert(QStringLiteral("Range"));
  s.Excel.SetRange(1, 1, 1, 1);
  s.Excel.MergeCells();
  EXPECT_EQ(s.Rec->Calls.last(), "sheet.Range(\"IP1\",\"IT2\").MergeCells = True");
}

TEST(XLSExcel, RowAndColumnSizes)
{
  TSession s;
  s.Excel.SetRowSize(3, 500);
  s.Excel.SetRowSize(4, 0);
  s.Excel.SetRowSize(5, 12.75);
  s.Excel.SetColSize(2, 300);
  s.Excel.SetColSize(256, 10);
  s.Excel.SetColSize(2, 0);
  s.Excel.SetColSize(7, 12.5);
  EXPECT_EQ(s.Rec->Calls, QStringList({"sheet.Rows.Rows(3).RowHeight = 409:double",
                                       "sheet.Rows.Rows(5).RowHeight = 12.75:double",
                                       "sheet.Columns.Columns(7).ColumnWidth = 12.5:double"}));
  // Column widths swallow a refusal; row heights do not.
  s.Rec->Failing.insert(QStringLiteral("ColumnWidth"));
  s.Rec->Failing.insert(QStringLiteral("RowHeight"));
  EXPECT_NO_THROW(s.Excel.SetColSize(7, 12.5));
  EXPECT_THROW(s.Excel.SetRowSize(3, 10), EAutomationError);
}

TEST(XLSExcel, FramesAndPageSetup)
{
  TSession s;
  s.Excel.SetRange(1, 1, 2, 1);
  s.Excel.SetCellFrame(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  s.Excel.SetPageMargin(26, 13, 52, 0, poLandscape);
  const QString range = QStringLiteral("sheet.Range(\"A1\",\"B1\")");
  EXPECT_EQ(s.Rec->Calls,
            QStringList(
                {range + ".Cells.Borders.Item(7).Linestyle = 1",
                 range + ".Cells.Borders.Item(10).Linestyle = 1", range + ".Borders.Item(8).Linestyle = 1",
                 range + ".Borders.Item(9).Linestyle = 1", "xl.ActiveSheet.PageSetup.LeftMargin = 26:double",
                 "xl.ActiveSheet.PageSetup.RightMargin = 13:double",
                 "xl.ActiveSheet.PageSetup.TopMargin = 52:double",
                 "xl.ActiveSheet.PageSetup.BottomMargin = 0:double", "sheet.PageSetup.Orientation = 2"}));
  // The page set-up swallows a refusal; a frame does not.
  s.Rec->Failing.insert(QStringLiteral("LeftMargin"));
  EXPECT_NO_THROW(s.Excel.SetPageMargin(1, 1, 1, 1, poPortrait));
  s.Rec->Failing.insert(QStringLiteral("Linestyle"));
  EXPECT_THROW(s.Excel.SetCellFrame(TvlxFrameTypes{ftTop}), EAutomationError);
}

// Names of one value are joined by the list separator into texts of at
// most 255 characters; another value sends what was collected.
TEST(XLSExcel, BatchesJoinRangesUpTo255Characters)
{
  TSession s;
  TvlxExcelRanges styles;
  for (int row = 1; row <= 60; ++row)
    vlxInsertSortedRange(styles, {TvlxExcel::CellName(1, row) + u':' + TvlxExcel::CellName(3, row), 4});
  vlxInsertSortedRange(styles, {QStringLiteral("D1"), 2});
  vlxInsertSortedRange(styles, {QStringLiteral("D2"), 2});
  vlxInsertSortedRange(styles, {QStringLiteral("E1"), 9});
  // Sorted by value; a value met again goes before the equal ones.
  EXPECT_EQ(styles[0].Name, "D2");
  EXPECT_EQ(styles[1].Name, "D1");
  EXPECT_EQ(styles[2].Name, "A60:C60");
  s.Excel.ApplyToRanges(styles, 0, nullptr);
  QStringList names;
  int longest = 0;
  for (const QString& call : s.Rec->Calls) {
    const qsizetype open = call.indexOf(u'"'), close = call.indexOf(u'"', open + 1);
    const QString text = call.mid(open + 1, close - open - 1);
    longest = std::max(longest, int(text.size()));
    names += text.split(u',');
  }
  EXPECT_LE(longest, 255);
  EXPECT_GT(longest, 240);
  EXPECT_EQ(names.size(), 63);
  EXPECT_EQ(s.Rec->Calls.first(), "sheet.Range(\"D2,D1\").Style = \"S2\"");
  EXPECT_EQ(s.Rec->Calls.last(), "sheet.Range(\"E1\").Style = \"S9\"");
  // A call ends only where the next name would not fit.
  QStringList texts;
  for (const QString& call : s.Rec->Calls)
    if (call.endsWith("\"S4\"")) texts << call.section(u'"', 1, 1);
  ASSERT_GE(texts.size(), 2);
  for (qsizetype i = 0; i + 1 < texts.size(); ++i)
    EXPECT_GT(texts[i].size() + 1 + texts[i + 1].section(u',', 0, 0).size(), 255) << i;

  s.Rec->Calls.clear();
  s.Excel.ApplyToRanges({{"A1:B1", int(TvlxFrameTypes{ftLeft, ftBottom}.ToInt())}}, 1, nullptr);
  s.Excel.ApplyToRanges({{"A1:B1", 0}, {"C3:D4", 0}}, 2, nullptr);
  EXPECT_EQ(s.Rec->Calls, QStringList({"sheet.Range(\"A1:B1\").Cells.Borders.Item(7).Linestyle = 1",
                                       "sheet.Range(\"A1:B1\").Cells.Borders.Item(9).Linestyle = 1",
                                       "sheet.Range(\"A1:B1,C3:D4\").MergeCells = True"}));
  // Refusals are swallowed.
  s.Rec->Failing.insert(QStringLiteral("MergeCells"));
  EXPECT_NO_THROW(s.Excel.ApplyToRanges({{"A1:B1", 0}}, 2, nullptr));
}

TEST(XLSExcel, NumberFormatsByFormat)
{
  TSession s;
  s.Excel.SetNumberFormats({"0.00=A1", "0.00=A2", "#=B1", "0.00=A3", "=C1"}, nullptr);
  EXPECT_EQ(s.Rec->Calls,
            QStringList(
                {"sheet.Range(\"A1,A2\").NumberFormat = \"0.00\"", "sheet.Range(\"B1\").NumberFormat = \"#\"",
                 "sheet.Range(\"A3\").NumberFormat = \"0.00\"", "sheet.Range(\"C1\").NumberFormat = \"\""}));
}

// The most common height once for all rows; runs of other heights joined
// by ";" per height; the last collection through the rows of its range.
TEST(XLSExcel, RowHeightsByRuns)
{
  TSession s;
  const std::vector<Currency> heights{Currency::FromScaled(150000), Currency::FromScaled(300000),
                                      Currency::FromScaled(127500)};
  TvlxExcelRanges runs;
  for (const TvlxExcelRange& run :
       {TvlxExcelRange{"A1:A4", 0}, {"A5", 1}, {"A6:A9", 0}, {"A10", 2}, {"A11:A12", 0}, {"A13:A13", 1}})
    vlxInsertSortedRange(runs, run);
  s.Excel.SetRowHeights(runs, heights, nullptr, 14, 0);
  EXPECT_EQ(s.Rec->Calls, QStringList({"sheet.Range(\"A1:A14\").RowHeight = 15:cur",
                                       "sheet.Range(\"A13:A13;A5\").RowHeight = 30:cur",
                                       "sheet.Range(\"A10\").Rows.RowHeight = 12.75:cur"}))
      << s.Rec->Calls.join('\n').toStdString();
  s.Rec->Calls.clear();
  s.Excel.SetRowHeights({}, heights, nullptr, 14, 0);
  EXPECT_TRUE(s.Rec->Calls.isEmpty());

  // Many runs of one other height: joined up to 255 characters a call.
  runs.clear();
  for (int row = 1; row <= 200; row += 2) {
    vlxInsertSortedRange(runs, {QStringLiteral("A%1").arg(row), 0});
    vlxInsertSortedRange(runs, {QStringLiteral("A%1").arg(row + 1), 1});
  }
  s.Excel.SetRowHeights(runs, heights, nullptr, 200, 0);
  const QStringList sends = Matching(s.Rec->Calls, {"sheet.Range(\"A"});
  ASSERT_GE(sends.size(), 3);
  EXPECT_EQ(sends.first(), "sheet.Range(\"A1:A200\").RowHeight = 15:cur");
  int rows = 0;
  for (const QString& send : sends.mid(1)) {
    const QString names = send.section(u'"', 1, 1);
    EXPECT_LE(names.size(), 255);
    EXPECT_TRUE(send.endsWith("RowHeight = 30:cur")) << send.toStdString();
    rows += int(names.split(u';').size());
  }
  EXPECT_EQ(rows, 100);
}

TEST(XLSExcel, NumberFormatTexts)
{
  const struct {
    const char* Format;
    const char* Decimal;
    const char* Thousand;
    const char* Expected;
  } cases[] = {{"%2.2n", ".", ",", "#,# #0.00"},
               {"%2.2m", ",", "", "# # #0,00"},
               {"%g", ".", ",", ""},
               {"%10.3f", ".", ",", "0.000"},
               {"%0.0f", ".", ",", "0"},
               {"%.2d", ".", ",", "#.##"},
               {"%d", ".", ",", "#"},
               {"", ".", ",", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(vlxExcelNumberFormat(QString::fromLatin1(c.Format), QString::fromLatin1(c.Decimal),
                                   QString::fromLatin1(c.Thousand)),
              QString::fromLatin1(c.Expected))
        << c.Format;
  EXPECT_DOUBLE_EQ(vlxNumberTextToFloat("1234.5"), 1234.5);
  EXPECT_DOUBLE_EQ(vlxNumberTextToFloat("-12,25 EUR"), -12.25);
  EXPECT_DOUBLE_EQ(vlxNumberTextToFloat("7."), 7);
  EXPECT_THROW(vlxNumberTextToFloat("n/a"), EConvertError);
}

// ---------------------------------------------------------------- the export

namespace {

// One page: a memo over two columns with a frame, a long memo, a numeric
// memo "1 234,5" (blank thousands, decimal comma) and a memo rotated 270
// degrees, side by side.
TOfficeReport Sample(bool Picture = false)
{
  return TOfficeReport(1, [Picture](TvlxBand* Band, int) {
    TvlxMemoView* wide = AddMemo(Band, "Wide", 0, 0, 200, 20, QStringLiteral("Wide"));
    wide->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftBottom});
    AddMemo(Band, "Narrow", 0, 20, 100, 20, QStringLiteral("Narrow"));
    AddMemo(Band, "Long", 100, 20, 100, 20, QString(1000, u'x'));
    TvlxMemoView* number = AddMemo(Band, "Number", 200, 0, 100, 20, QStringLiteral("1 234,5"));
    number->DisplayFormat()->SetKind(fkNumeric);
    number->DisplayFormat()->SetDecimalSeparator(QStringLiteral(","));
    number->DisplayFormat()->SetThousandSeparator(QStringLiteral(" "));
    number->DisplayFormat()->SetFormatStr(QStringLiteral("%2.1n"));
    AddMemo(Band, "Turned", 200, 20, 100, 20, QStringLiteral("Turned"))->SetRotation(270);
    if (Picture) addSolidPicture(Band, QStringLiteral("Picture"), 0, 40, 138, 69, QColor(0, 160, 0));
  });
}

// The calls on ranges, rows, pictures, the workbook and the application,
// in order (styles and columns are checked apart).
QStringList Writing(const QStringList& Calls)
{
  return Matching(Calls, {"sheet.Range(", "sheet.Rows", "sheet.Pictures", "sheet.Cells", "book.",
                          "app.DisplayAlerts = True", "app.ScreenUpdating = True", "xl.Quit", "xl.Visible"});
}

QString Cell(const Variant& Cells, int Row, int Column)
{
  return VarToStr(Cells.GetElement({Row, Column}));
}

struct TExportRun {
  explicit TExportRun(bool Picture = false) : r(Sample(Picture)), rec(NewRecording())
  {
    filter.AutomationFactory = RecordingFactory(rec);
  }
  bool Run() { return r.Export(filter, "book.xls"); }
  QString Errors() const { return r.report.Errors()->Text(); }
  TOfficeReport r;
  std::shared_ptr<TRecording> rec;
  TvlxXLSExport filter{nullptr};
};

}  // namespace

TEST(XLSExport, StandardPathCellByCell)
{
  TExportRun run(true);
  run.filter.SetFastExport(false);
  ASSERT_TRUE(run.Run()) << run.Errors().toStdString();
  const QString saveAs =
      QStringLiteral("book.SaveAs(\"%1\",-4143:short,_,_,_,_,1,_,_,_)").arg(run.r.Path("book.xls"));
  EXPECT_EQ(Writing(run.rec->Calls),
            QStringList(
                {"sheet.Rows.Rows(1).RowHeight = 15.20912548:double",
                 "sheet.Rows.Rows(2).RowHeight = 15.20912548:double",
                 "sheet.Rows.Rows(3).RowHeight = 52.47148289:double",
                 // One page: one break, below the grid's last row.
                 "sheet.Rows(5).PageBreak = -4135:short", "sheet.Range(\"A1\",\"C1\").Style = \"S0\"",
                 "sheet.Range(\"A1\",\"C1\").MergeCells = True",
                 "sheet.Range(\"A1\",\"C1\").Cells.Borders.Item(7).Linestyle = 1",
                 "sheet.Range(\"A1\",\"C1\").Borders.Item(9).Linestyle = 1",
                 "sheet.Range(\"D1\",\"D1\").Style = \"S2\"", "sheet.Range(\"A2\",\"A2\").Style = \"S1\"",
                 "sheet.Range(\"B2\",\"C2\").Style = \"S1\"", "sheet.Range(\"B2\",\"C2\").MergeCells = True",
                 "sheet.Range(\"D2\",\"D2\").Style = \"S3\"",
                 "sheet.Range(\"A3\",\"B3\").PasteSpecial(_,_,_,_)", "sheet.Pictures(1).Width = 100:double",
                 "sheet.Pictures(1).Height = 50:double", "sheet.Range(\"A1\",\"D3\").Value = [0..3,0..4]",
                 "sheet.Cells.WrapText = True", "sheet.Range(\"A1\",\"A1\").Select()", saveAs,
                 "app.DisplayAlerts = True", "app.ScreenUpdating = True", "xl.Quit()"}))
      << Writing(run.rec->Calls).join('\n').toStdString();
  EXPECT_EQ(Matching(run.rec->Calls, {"sheet.Columns"}),
            QStringList({"sheet.Columns.Columns(1).ColumnWidth = 12.5:double",
                         "sheet.Columns.Columns(2).ColumnWidth = 4.75:double",
                         "sheet.Columns.Columns(3).ColumnWidth = 7.75:double",
                         "sheet.Columns.Columns(4).ColumnWidth = 12.5:double"}));
  // Every style in full, the interior colour even without a fill; no
  // rotation on this path.
  const QString s4 = QStringLiteral("xl.ActiveWorkbook.Styles.Add(\"S4\")");
  EXPECT_EQ(Matching(run.rec->Calls, {s4}),
            QStringList({s4, s4 + ".Font.Bold = False", s4 + ".Font.Italic = False",
                         s4 + ".Font.Underline = False", s4 + ".Font.Name = \"Arial\"",
                         s4 + ".Font.Size = 10", s4 + ".Font.Color = 0", s4 + ".Interior.Color = 16777215",
                         s4 + ".VerticalAlignment = -4160", s4 + ".HorizontalAlignment = -4131"}));
  EXPECT_EQ(Matching(run.rec->Calls, {"xl.ActiveWorkbook.Styles.Add(\"S0\").Interior"}).size(), 1);
  EXPECT_TRUE(Matching(run.rec->Calls, {"xl.ActiveWorkbook.Styles.Add(\"S3\").Orientation"}).isEmpty());
  // Texts as they are, cut to 900 characters; the array starts at A1.
  const Variant& cells = run.rec->LastValue;
  EXPECT_EQ(Cell(cells, 0, 0), "Wide");
  EXPECT_EQ(Cell(cells, 0, 3), "1 234,5");
  EXPECT_EQ(Cell(cells, 1, 1), QString(900, u'x'));
  EXPECT_EQ(Cell(cells, 1, 3), "Turned");
  // The picture went through the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(138, 69));
}

TEST(XLSExport, FastPathByRanges)
{
  TExportRun run(true);
  ASSERT_TRUE(run.filter.FastExport());
  ASSERT_TRUE(run.Run()) << run.Errors().toStdString();
  const QString saveAs =
      QStringLiteral("book.SaveAs(\"%1\",-4143:short,_,_,_,_,1,_,_,_)").arg(run.r.Path("book.xls"));
  EXPECT_EQ(
      Writing(run.rec->Calls),
      QStringList(
          {"sheet.Rows(5).PageBreak = -4135:short",
           // The common height for all rows; row 3 on its own.
           "sheet.Range(\"A1:A4\").RowHeight = 15.25:cur", "sheet.Range(\"A3:A3\").Rows.RowHeight = 52.5:cur",
           // The picture lands a point right of and below its cell.
           "sheet.Range(\"A3\",\"B3\").PasteSpecial(_,_,_,_)", "sheet.Pictures(1).Left",
           "sheet.Pictures(1).Left = 11:double", "sheet.Pictures(1).Top", "sheet.Pictures(1).Top = 11:double",
           "sheet.Pictures(1).Width = 100:double", "sheet.Pictures(1).Height = 50:double",
           "sheet.Range(\"A1:C1\").Style = \"S0\"", "sheet.Range(\"B2:C2,A2\").Style = \"S1\"",
           "sheet.Range(\"D1\").Style = \"S2\"", "sheet.Range(\"D2\").Style = \"S3\"",
           "sheet.Range(\"A1:C1\").Cells.Borders.Item(7).Linestyle = 1",
           "sheet.Range(\"A1:C1\").Cells.Borders.Item(9).Linestyle = 1",
           "sheet.Range(\"D1\").NumberFormat = \"#,# #0.0\"",
           "sheet.Range(\"A1:C1,B2:C2\").MergeCells = True", "sheet.Range(\"A1\",\"E4\").Value = [1..4,1..5]",
           "sheet.Cells.WrapText = True", "sheet.Range(\"A1\",\"A1\").Select()", saveAs,
           "app.DisplayAlerts = True", "app.ScreenUpdating = True", "xl.Quit()"}))
      << Writing(run.rec->Calls).join('\n').toStdString();
  // A white fill sets no interior; 270 degrees turn -90.
  EXPECT_TRUE(Matching(run.rec->Calls, {"xl.ActiveWorkbook.Styles.Add(\"S4\").Interior"}).isEmpty());
  EXPECT_EQ(Matching(run.rec->Calls, {"xl.ActiveWorkbook.Styles.Add(\"S3\").Orientation"}),
            QStringList{"xl.ActiveWorkbook.Styles.Add(\"S3\").Orientation = -90"});
  const Variant& cells = run.rec->LastValue;
  EXPECT_EQ(Cell(cells, 1, 1), "'Wide");
  EXPECT_EQ(cells.GetElement({1, 4}).VarType(), varDouble);
  EXPECT_DOUBLE_EQ(cells.GetElement({1, 4}).AsDouble(), 1234.5);
  EXPECT_EQ(Cell(cells, 2, 2), u'\'' + QString(900, u'x'));
}

TEST(XLSExport, FastPathOptions)
{
  const struct {
    bool AsText, Truncate;
    const char* Number;
    int LongSize;
  } cases[] = {{true, true, "'1 234,5", 901}, {false, false, nullptr, 1001}};
  for (const auto& c : cases) {
    TExportRun run;
    run.filter.SetAsText(c.AsText);
    run.filter.SetTruncateLongTexts(c.Truncate);
    run.filter.SetGridLines(false);
    ASSERT_TRUE(run.Run()) << run.Errors().toStdString();
    EXPECT_TRUE(run.rec->Calls.contains("xl.ActiveWindow.DisplayGridlines = False"));
    const Variant& cells = run.rec->LastValue;
    if (c.Number) {
      EXPECT_EQ(Cell(cells, 1, 3), c.Number);
    }
    EXPECT_EQ(Cell(cells, 2, 2).size(), c.LongSize);
    EXPECT_EQ(Matching(run.rec->Calls, {"sheet.Range(\"C1\").NumberFormat"}).size(), c.AsText ? 0 : 1);
  }
}

// This system has no automation server: the export ends with the error
// that says so, in the report's errors (silent mode: no dialog), and
// writes nothing.
TEST(XLSExport, WithoutAutomationServerTheErrorIsListed)
{
  ScriptedUI ui;
  TOfficeReport r = Sample();
  TvlxXLSExport filter(nullptr);
  EXPECT_FALSE(r.Export(filter, "book.xls"));
  EXPECT_TRUE(r.report.Errors()->Text().contains(
      "No automation server is available on this system: \"Excel.Application\" cannot be started"))
      << r.report.Errors()->Text().toStdString();
  EXPECT_TRUE(ui->Requests().isEmpty());
  EXPECT_FALSE(FileExists(r.Path("book.xls")));

  // With error boxes the box goes through the UI services.
  r.report.EngineOptions()->SetNewSilentMode(simMessageBoxes);
  ui->PushResult(mrOk);
  EXPECT_FALSE(r.Export(filter, "book.xls"));
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_TRUE(ui->Requests()[0].Text.contains("Excel.Application"));
}

// A refused save is an error of the export, not a quiet success: the
// application gets its alerts back and stays (not quit) with the workbook.
TEST(XLSExport, FailedSaveIsAnError)
{
  TExportRun run;
  run.rec->Failing.insert(QStringLiteral("SaveAs"));
  EXPECT_FALSE(run.Run());
  EXPECT_TRUE(run.Errors().contains(
      QStringLiteral("The workbook could not be saved as %1: SaveAs refused").arg(run.r.Path("book.xls"))))
      << run.Errors().toStdString();
  EXPECT_TRUE(run.rec->Calls.contains("app.DisplayAlerts = True"));
  EXPECT_TRUE(run.rec->Calls.contains("app.ScreenUpdating = True"));
  EXPECT_FALSE(run.rec->Calls.contains("xl.Quit()"));
}

// A numeric memo without digits ends the writing; what was written is
// saved and the error reported.
TEST(XLSExport, WritingErrorStillSaves)
{
  TOfficeReport r(1, [](TvlxBand* Band, int) {
    TvlxMemoView* memo = AddMemo(Band, "Number", 0, 0, 100, 20, QStringLiteral("n/a"));
    memo->DisplayFormat()->SetKind(fkNumeric);
  });
  auto rec = NewRecording();
  TvlxXLSExport filter(nullptr);
  filter.AutomationFactory = RecordingFactory(rec);
  EXPECT_FALSE(r.Export(filter, "book.xls"));
  EXPECT_FALSE(r.report.Errors()->Text().isEmpty());
  EXPECT_TRUE(Matching(rec->Calls, {"sheet.Range(\"A1\",\"B2\").Value"}).isEmpty());
  EXPECT_EQ(Matching(rec->Calls, {"book.SaveAs"}).size(), 1);
  EXPECT_TRUE(rec->Calls.contains("xl.Quit()"));
}

TEST(XLSExport, OpenAfterExportShowsTheApplication)
{
  TExportRun run;
  run.filter.SetOpenExcelAfterExport(true);
  ASSERT_TRUE(run.Run());
  const QStringList tail = Writing(run.rec->Calls).mid(Writing(run.rec->Calls).size() - 4);
  EXPECT_EQ(tail.first(), "xl.Visible = True");
  EXPECT_FALSE(run.rec->Calls.contains("xl.Quit()"));
}

TEST(XLSExport, StartNeedsAFileName)
{
  TvlxXLSExport filter(nullptr);
  EXPECT_FALSE(filter.Start());
  EXPECT_EQ(filter.GetDescription(), "Excel table (OLE)");
  EXPECT_EQ(filter.DefaultExt, ".xls");
  filter.SetDefaultPath(QStringLiteral("/srv/out"));
  filter.SetFileName(QStringLiteral("book.xls"));
  EXPECT_TRUE(filter.Start());
  EXPECT_EQ(filter.FileName(), "/srv/out/book.xls");
  EXPECT_THROW(filter.Finish(), Exception);
}

// Driven by the e-mail export, the workbook goes under the report's name
// into the temporary folder, and the application is never left open.
TEST(XLSExport, SlaveExportSavesUnderTheReportsName)
{
  TExportRun run;
  run.r.report.SetFileName(QStringLiteral("/srv/reports/sales.vl3"));
  run.r.report.EngineOptions()->SetTempDir(run.r.Dir.path());
  run.filter.SlaveExport = true;
  run.filter.SetOpenExcelAfterExport(true);
  ScriptedUI ui;
  run.filter.SetShowDialog(true);
  bool shown = false, openOffered = true;
  WhenDialogShows<TvlxXLSExportDialog>([&](TvlxXLSExportDialog& d) { openOffered = d.OpenCB->Visible(); },
                                       mrOk, shown);
  run.filter.SetShowProgress(false);
  EXPECT_TRUE(run.r.pages->Export(&run.filter)) << run.Errors().toStdString();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(openOffered);
  EXPECT_FALSE(run.filter.OpenExcelAfterExport());
  EXPECT_EQ(run.filter.FileName(), run.r.Path("sales.xls"));
  EXPECT_EQ(Matching(run.rec->Calls, {"book.SaveAs(\"" + run.r.Path("sales.xls") + "\""}).size(), 1);
  EXPECT_TRUE(run.rec->Calls.contains("xl.Quit()"));
  // No save dialog was asked for.
  EXPECT_EQ(ui->PendingAnswers(), 0);
  EXPECT_TRUE(ui->Requests().isEmpty());
}

TEST(XLSExportDialog, OptionsRoundTrip)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxXLSExport filter(nullptr);
  filter.SetFastExport(false);
  filter.SetGridLines(false);
  filter.PageNumbers = QStringLiteral("2-3");
  ui->Push(SaveAs(QStringLiteral("/tmp/chosen.xls")));
  bool shown = false;
  QString seen;
  WhenDialogShows<TvlxXLSExportDialog>(
      [&](TvlxXLSExportDialog& d) {
        seen = QStringLiteral("%1|%2|%3%4%5%6|%7|%8")
                   .arg(d.Caption(), d.PageNumbersE->Text())
                   .arg(d.FastExpCB->Checked())
                   .arg(d.GridLinesCB->Checked())
                   .arg(d.PicturesCB->Checked())
                   .arg(d.ContinuousCB->Checked())
                   .arg(d.GridLinesCB->Caption(), d.OpenCB->Caption());
        d.ContinuousCB->SetChecked(true);
        d.AsTextCB->SetChecked(true);
        d.MergeCB->SetChecked(false);
        d.FastExpCB->SetChecked(true);
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen, QStringLiteral("Export to Excel|2-3|0010|Grid Lines|Open Excel after export"))
      << seen.toStdString();
  EXPECT_FALSE(filter.EmptyLines());
  EXPECT_TRUE(filter.SuppressPageHeadersFooters);
  EXPECT_TRUE(filter.AsText());
  EXPECT_FALSE(filter.MergeCells());
  EXPECT_TRUE(filter.FastExport());
  EXPECT_EQ(filter.PageNumbers, "2-3");
  EXPECT_EQ(filter.FileName(), QStringLiteral("/tmp/chosen.xls"));
}

namespace {

// A progress window whose Cancel is pressed at the first step of the
// export's first phase (the driver's and the grid's own windows go on).
class TCancellingProgress : public test::TRecordingProgress {
 public:
  using TRecordingProgress::TRecordingProgress;
  void Execute(int Max, const QString& Msg, bool Cancel, bool Bar) override
  {
    TRecordingProgress::Execute(Max, Msg, Cancel, Bar);
    FCancels = FCancels || Msg.startsWith(QLatin1String("Setting up rows"));
  }
  bool Terminated() const override { return FTerminated; }
  void SetTerminated(bool Value) override { FTerminated = Value; }
  void Tick() override { FTerminated = FTerminated || FCancels; }

 private:
  bool FCancels = false;
  bool FTerminated = false;
};

}  // namespace

// Cancel ends the phase it is pressed in and skips the later ones; the
// cells are still written and the workbook saved.
TEST(XLSExport, CancelSkipsTheLaterPhases)
{
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    TExportRun run;
    QStringList shown;
    const TvlxProgressFactory previous = vlxSetProgressFactory(
        [&shown](TComponent* AOwner) { return new TCancellingProgress(AOwner, shown); });
    run.filter.SetFastExport(fast);
    run.filter.SetFileName(run.r.Path("book.xls"));
    run.filter.SetShowDialog(false);
    run.filter.SetShowProgress(true);
    EXPECT_TRUE(run.r.pages->Export(&run.filter)) << run.Errors().toStdString();
    vlxSetProgressFactory(previous);
    EXPECT_TRUE(shown.contains(fast ? "Setting up rows - 1" : "Setting up rows"))
        << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains("Setting up columns")) << shown.join(u'|').toStdString();
    EXPECT_TRUE(Matching(run.rec->Calls, {"sheet.Columns", "xl.ActiveWorkbook.Styles"}).isEmpty())
        << run.rec->Calls.join('\n').toStdString();
    EXPECT_EQ(
        Matching(run.rec->Calls, {"sheet.Range(\"A1\",\"C2\").Value", "sheet.Range(\"A1\",\"D3\").Value"})
            .size(),
        1)
        << run.rec->Calls.join('\n').toStdString();
    EXPECT_EQ(Matching(run.rec->Calls, {"book.SaveAs"}).size(), 1);
  }
}
