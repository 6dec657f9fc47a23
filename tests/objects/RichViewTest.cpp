// The rich-text object: a text split over pages whose parts make the whole
// (read back by LibreOffice from the RTF export and by pdftotext), the
// expressions between delimiters found at their place, data-field content
// taken as data, FlowTo leaving the template as it found it, the template
// storage, measuring, the registration and the script binding.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include "ObjectPicture.h"
#include "RichTestSupport.h"
#include "core/vlxDBDataset.h"
#include "export/rtf/vlxExportRTF.h"
#include "objects/rich/RxRichRtf.h"
#include "objects/rich/vlxRich.h"
#include "platform/base/Streams.h"
#include "platform/data/DBClient.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class RichView : public ObjectFixture {
 protected:
  void StartUnits() override { vlxRichStartup(); }
  void StopUnits() override { vlxRichShutdown(); }

  TvlxRichView* AddRich(TvlxComponent* Parent, const QString& Name, Extended Top, Extended Height)
  {
    auto* view = new TvlxRichView(Parent);
    view->SetName(Name);
    view->SetBounds(10, Top, 400, Height);
    return view;
  }

  static void SetRtf(TvlxRichView* View, const QByteArray& Rtf)
  {
    TMemoryStream stream;
    stream.WriteBytes(Rtf);
    stream.SetPosition(0);
    View->RichEdit()->Lines()->LoadFromStream(stream);
  }

  // Paragraphs as RTF, each its own \par.
  static QByteArray Paragraphs(const QStringList& Lines)
  {
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs20 ";
    for (int i = 0; i < Lines.size(); ++i)
      rtf += (i ? "\\par " : "") + Lines[i].toUtf8();
    return rtf + "}";
  }

  static QString Plain(TvlxRichView* View) { return vlxRichPlainText(*View->RichEdit()->Document()); }

  // Every rich-text object of the prepared pages, in page order.
  std::vector<TvlxRichView*> PreparedRich()
  {
    std::vector<TvlxRichView*> found;
    TvlxCustomPreviewPages* pages = report->PreviewPages();
    for (int p = 0; p < pages->Count(); ++p)
      for (TvlxComponent* b : pages->GetPage(p)->Objects())
        for (TvlxComponent* object : b->Objects())
          if (auto* rich = dynamic_cast<TvlxRichView*>(object)) found.push_back(rich);
    return found;
  }

  TvlxDBDataset* AddNotes(const QStringList& Notes)
  {
    data = std::make_unique<TClientDataSet>(nullptr);
    data->FieldDefs().Add(QStringLiteral("NOTE"), ftString, 200);
    data->CreateDataSet();
    for (const QString& note : Notes) {
      data->Append();
      data->FieldByName(QStringLiteral("NOTE"))->SetAsString(note);
      data->Post();
    }
    data->First();
    auto* ds = new TvlxDBDataset(report.get());
    ds->SetName(QStringLiteral("DataSet1"));
    ds->SetUserName(QStringLiteral("Data"));
    ds->SetDataSet(data.get());
    report->DataSets()->Add(ds);
    return ds;
  }

  std::unique_ptr<TClientDataSet> data;
};

}  // namespace

TEST_F(RichView, TextSplitOverThreePagesMakesTheWholeInEveryReader)
{
  QStringList lines;
  for (int i = 1; i <= 200; ++i)
    lines << QStringLiteral("Line %1 of the long rich text").arg(i, 3, 10, QLatin1Char('0'));
  lines[2] = QStringLiteral("Third paragraph holds [1+2*3] in place");
  band->Free();
  band = nullptr;
  auto* title = new TvlxReportTitle(page);
  title->SetName(QStringLiteral("ReportTitle1"));
  title->SetBounds(0, 0, 700, 60);
  title->SetAllowSplit(true);
  title->SetStretched(true);
  TvlxRichView* rich = AddRich(title, QStringLiteral("RichView1"), 0, 50);
  rich->SetStretchMode(smActualHeight);
  SetRtf(rich, Paragraphs(lines));

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_GE(report->PreviewPages()->Count(), 3);
  const std::vector<TvlxRichView*> parts = PreparedRich();
  ASSERT_GE(parts.size(), 3u);
  QStringList texts;
  for (TvlxRichView* part : parts)
    texts << Plain(part);
  lines[2] = QStringLiteral("Third paragraph holds 7 in place");
  EXPECT_EQ(texts.join(QStringLiteral("\r\n")), lines.join(QStringLiteral("\r\n")));
  // The template is as it was.
  auto* original = dynamic_cast<TvlxRichView*>(report->FindObject(QStringLiteral("RichView1")));
  ASSERT_NE(original, nullptr);
  EXPECT_TRUE(Plain(original).contains(QStringLiteral("[1+2*3]")));

  // Through the RTF export, LibreOffice reads the whole text in order, as
  // text and as PDF.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("split.rtf"));
  {
    TvlxRTFExport filter(nullptr);
    filter.SetFileName(file);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    // Rows at least as high as the parts: LibreOffice's line spacing for
    // the font is a little wider than the layout's here.
    filter.SetAutoSize(true);
    ASSERT_TRUE(report->Export(&filter));
  }
  const QString whole = Squeezed(lines.join(u' '));
  const QString txt =
      QString::fromUtf8(ReadFile(OfficeConvert({file}, QStringLiteral("txt"), dir.path())[0]));
  EXPECT_TRUE(Squeezed(txt).contains(whole)) << Squeezed(txt).left(400).toStdString();
  const QString pdf = PdfText(OfficeConvert({file}, QStringLiteral("pdf"), dir.path())[0]);
  EXPECT_TRUE(Squeezed(pdf).contains(whole)) << Squeezed(pdf).left(400).toStdString();
}

TEST_F(RichView, DataFieldContentIsTakenAsDataNeverEvaluated)
{
  TvlxDBDataset* ds = AddNotes({QStringLiteral("Price [1+1] \u20ac and \u0436\u0443\u043a")});
  band->SetDataSet(ds);
  band->SetHeight(40);
  TvlxRichView* rich = AddRich(band, QStringLiteral("RichView1"), 0, 30);
  rich->SetDataSet(ds);
  rich->SetDataField(QStringLiteral("NOTE"));
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  const std::vector<TvlxRichView*> parts = PreparedRich();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(Plain(parts[0]), QStringLiteral("Price [1+1] \u20ac and \u0436\u0443\u043a"));
}

TEST_F(RichView, ExpressionsFollowTheDelimitersAndRtfValuesKeepTheirFormat)
{
  band->Free();
  band = nullptr;
  auto* title = new TvlxReportTitle(page);
  title->SetName(QStringLiteral("ReportTitle1"));
  title->SetBounds(0, 0, 700, 120);
  TvlxRichView* angle = AddRich(title, QStringLiteral("Angle"), 0, 30);
  angle->SetExpressionDelimiters(QStringLiteral("<,>"));
  SetRtf(angle, Paragraphs({QStringLiteral("a <1+1> b [2+2] c")}));
  TvlxRichView* rich = AddRich(title, QStringLiteral("Rich"), 40, 30);
  // The text holds x ['{\rtf1 {\b BOLD}}'] y: a string whose value is RTF.
  SetRtf(rich, Paragraphs({QStringLiteral("x ['\\{\\\\rtf1 \\{\\\\b BOLD\\}\\}'] y"),
                           QStringLiteral("next ['[5+5]']")}));
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  const std::vector<TvlxRichView*> parts = PreparedRich();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(Plain(parts[0]), QStringLiteral("a 2 b [2+2] c"));
  // A value that holds delimiters is text: it is not evaluated again.
  EXPECT_EQ(Plain(parts[1]), QStringLiteral("x BOLD y\r\nnext [5+5]"));
  QTextCursor bold(parts[1]->RichEdit()->Document());
  bold.setPosition(3);
  EXPECT_GE(bold.charFormat().fontWeight(), QFont::Bold);
  // The delimiters are stored only when they are not the default.
  TMemoryStream stream;
  report->SaveToStream(stream);
  const QString xml = QString::fromUtf8(stream.Bytes());
  EXPECT_EQ(xml.count(QStringLiteral("ExpressionDelimiters=")), 1);
}

TEST_F(RichView, FlowToKeepsWhatFitsAndLeavesTheTemplateAsItFoundIt)
{
  TvlxRichView* first = AddRich(band, QStringLiteral("First"), 0, 40);
  TvlxRichView* second = AddRich(band, QStringLiteral("Second"), 50, 200);
  QStringList lines;
  for (int i = 1; i <= 8; ++i)
    lines << QStringLiteral("Flow line %1 [%1*10]").arg(i);
  SetRtf(first, Paragraphs(lines));
  first->SetAllowExpressions(false);
  first->SetFlowTo(second);
  SetRtf(second, Paragraphs({QStringLiteral("Second template [1+1]")}));
  ASSERT_TRUE(second->AllowExpressions());

  for (TvlxRichView* v : {first, second})
    v->BeforePrint();
  first->GetData();
  second->GetData();
  const QString kept = Plain(first), flowed = Plain(second);
  EXPECT_TRUE(kept.startsWith(QStringLiteral("Flow line 1 [1*10]")));
  EXPECT_FALSE(kept.contains(QStringLiteral("Flow line 8")));
  // The rest went on, its expressions not evaluated a second time.
  EXPECT_TRUE(flowed.endsWith(QStringLiteral("Flow line 8 [8*10]"))) << flowed.toStdString();
  EXPECT_EQ(kept + QStringLiteral("\r\n") + flowed, lines.join(QStringLiteral("\r\n")));
  EXPECT_FALSE(second->AllowExpressions());
  for (TvlxRichView* v : {first, second})
    v->AfterPrint();
  // After the run the second object has its template and its option back.
  EXPECT_TRUE(second->AllowExpressions());
  EXPECT_EQ(Plain(second), QStringLiteral("Second template [1+1]"));
  EXPECT_EQ(Plain(first), lines.join(QStringLiteral("\r\n")));
}

TEST_F(RichView, ContentIsStoredAsRichEditPropData)
{
  TvlxRichView* rich = AddRich(band, QStringLiteral("RichView1"), 0, 30);
  SetRtf(rich, "{\\rtf1\\ansi plain {\\b bold} \\u1078?\\par second}");
  TMemoryStream stream;
  report->SaveToStream(stream);
  EXPECT_TRUE(QString::fromUtf8(stream.Bytes()).contains(QStringLiteral("PropData=")));
  TvlxReport copy(nullptr);
  stream.SetPosition(0);
  copy.LoadFromStream(stream);
  auto* loaded = dynamic_cast<TvlxRichView*>(copy.FindObject(QStringLiteral("RichView1")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Plain(loaded), QStringLiteral("plain bold \u0436\r\nsecond"));
  QTextCursor c(loaded->RichEdit()->Document());
  c.setPosition(7);
  EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(RichView, MeasuringAndTheEdgesOfSplitting)
{
  TvlxRichView* rich = AddRich(band, QStringLiteral("RichView1"), 0, 30);
  EXPECT_EQ(rich->CalcHeight(), 0);
  SetRtf(rich, Paragraphs({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
  const Extended three = rich->CalcHeight();
  SetRtf(rich, Paragraphs({QStringLiteral("one")}));
  const Extended one = rich->CalcHeight();
  EXPECT_GT(one, 2 * rich->GapY() + 2);
  EXPECT_NEAR(three - (2 * rich->GapY() + 2), 3 * (one - (2 * rich->GapY() + 2)), 3);
  // No room at all: nothing changes.
  rich->SetStretchMode(smActualHeight);
  SetRtf(rich, Paragraphs({QStringLiteral("one"), QStringLiteral("two")}));
  rich->InitPart();
  rich->SetHeight(2);
  EXPECT_EQ(rich->DrawPart(), 2);
  EXPECT_FALSE(rich->HasNextDataPart());
  // Room for all: the final part reports no unused height.
  rich->SetHeight(300);
  EXPECT_EQ(rich->DrawPart(), 0);
  EXPECT_FALSE(rich->HasNextDataPart());
}

TEST_F(RichView, DrawsItsTextInsideTheGaps)
{
  TvlxRichView* rich = AddRich(band, QStringLiteral("RichView1"), 0, 40);
  rich->SetLeft(0);
  SetRtf(rich, "{\\rtf1\\ansi\\fs40 WWWWWWWW}");
  ObjectPicture picture(420, 60);
  picture.Draw(*rich);
  const QImage& image = picture.Image();
  int dark = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 400; ++x)
      dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100);
  // Nothing outside the object.
  for (int x = 0; x < 420; ++x)
    EXPECT_GT(qGray(image.pixel(x, 50)), 200);
}

TEST_F(RichView, RegisteredWithItsImageAndScriptBinding)
{
  EXPECT_EQ(RegisteredImage(TvlxRichView::StaticClass()), 26);
  TvlxRichView* rich = AddRich(band, QStringLiteral("RichView1"), 0, 40);
  RunScript(QStringLiteral("begin RichView1.RichEdit.Visible := False; end."));
  EXPECT_FALSE(rich->RichEdit()->Visible());
}

// A table taller than the page goes over several parts, split between
// rows; every row lands once, in order, and the parts come to an end (a
// cut inside a table used to move the whole table on, part after part).
TEST_F(RichView, TableTallerThanThePageSplitsBetweenRows)
{
  TvlxRichView* rich = AddRich(band, QStringLiteral("RichView1"), 0, 30);
  rich->SetStretchMode(smActualHeight);
  QByteArray rtf = "{\\rtf1\\ansi Heading\\par ";
  for (int r = 1; r <= 40; ++r)
    rtf += "\\trowd\\cellx2000\\cellx4000\\pard\\intbl R" + QByteArray::number(r) + "A\\cell R" +
           QByteArray::number(r) + "B\\cell\\row ";
  rtf += "\\pard Closing words\\par}";
  SetRtf(rich, rtf);
  rich->InitPart();
  rich->SetHeight(120);
  QStringList parts;
  int count = 0;
  do {
    rich->DrawPart();
    parts << vlxRichPlainText(*rich->RichEdit()->Document()).simplified();
  } while (rich->HasNextDataPart() && ++count < 100);
  ASSERT_LT(count, 100) << "the parts never end";
  EXPECT_GE(parts.size(), 4);
  QStringList expected{QStringLiteral("Heading")};
  for (int r = 1; r <= 40; ++r)
    expected << QStringLiteral("R%1A R%1B").arg(r);
  expected << QStringLiteral("Closing words");
  EXPECT_EQ(parts.join(u' ').simplified(), expected.join(u' '));
  for (const QString& part : parts)
    EXPECT_FALSE(part.isEmpty());
}
