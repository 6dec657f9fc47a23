// The OLE object in its least form: its properties, the "OLE" bytes kept
// unchanged through the template format and from a blob field, the
// placeholder picture and frame, the registration and the script binding.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>

#include "ObjectPicture.h"
#include "core/vlxDBDataset.h"
#include "core/vlxImageList.h"
#include "core/vlxMemo.h"
#include "core/vlxResources.h"
#include "platform/base/Streams.h"
#include "platform/data/DBClient.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using OLEView = ObjectFixture;

// Bytes as an embedded document could hold them: a compound-file
// signature, every byte value, and text.
QByteArray DocumentBytes()
{
  QByteArray bytes = QByteArray::fromHex("d0cf11e0a1b11ae1");
  for (int i = 0; i < 256; ++i)
    bytes += char(i);
  bytes += "cmd.exe /c calc\r\n";
  return bytes;
}

QByteArray Saved(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return stream.Bytes();
}

// The PropData attribute of the object named Name in a template ("" when
// it has none).
QString PropData(const QByteArray& Xml, const QString& Name)
{
  const QString text = QString::fromUtf8(Xml);
  const qsizetype at = text.indexOf(QStringLiteral("Name=\"%1\"").arg(Name));
  if (at < 0) return QStringLiteral("<no object>");
  const qsizetype start = text.lastIndexOf(u'<', at), end = text.indexOf(u'>', at);
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral(" PropData=\"([^\"]*)\"")).match(text.mid(start, end - start));
  return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

TEST_F(OLEView, NewObjectHasNoDocumentAndTahoma8)
{
  TvlxOLEView view(nullptr);
  EXPECT_FALSE(view.OleContainer()->HasObject());
  EXPECT_EQ(view.SizeMode(), fsmClip);
  EXPECT_FALSE(view.Stretched());
  EXPECT_EQ(view.Color(), TColor(0x1FFFFFFF));
  EXPECT_EQ(view.BrushStyle(), bsSolid);
  EXPECT_EQ(view.Font()->Name(), QStringLiteral("Tahoma"));
  EXPECT_EQ(view.Font()->Size(), 8);
  EXPECT_EQ(view.GetDescription(), QStringLiteral("OLE object"));
}

// A template with a document loads and saves it byte for byte; an empty
// view stores no "OLE" data.
TEST_F(OLEView, DocumentBytesSurviveTheTemplateUnchanged)
{
  auto* view = Add<TvlxOLEView>(5, 6, 80, 60);
  view->SetName(QStringLiteral("Doc"));
  view->SetSizeMode(fsmScale);
  view->SetStretched(true);
  TBytesStream document(DocumentBytes());
  view->OleContainer()->LoadFromStream(document);
  auto* empty = Add<TvlxOLEView>(5, 80, 80, 60);
  empty->SetName(QStringLiteral("Empty"));

  const QByteArray first = Saved(*report);
  EXPECT_EQ(PropData(first, QStringLiteral("Empty")), QString());
  const QString data = PropData(first, QStringLiteral("Doc"));
  ASSERT_FALSE(data.isEmpty());

  TvlxReport copy;
  TBytesStream in(first);
  copy.LoadFromStream(in);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  auto* loaded = dynamic_cast<TvlxOLEView*>(copy.FindObject(QStringLiteral("Doc")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->OleContainer()->Data(), DocumentBytes());
  EXPECT_EQ(loaded->SizeMode(), fsmScale);
  EXPECT_TRUE(loaded->Stretched());
  auto* loadedEmpty = dynamic_cast<TvlxOLEView*>(copy.FindObject(QStringLiteral("Empty")));
  ASSERT_NE(loadedEmpty, nullptr);
  EXPECT_FALSE(loadedEmpty->OleContainer()->HasObject());

  const QByteArray second = Saved(copy);
  EXPECT_EQ(PropData(second, QStringLiteral("Doc")), data);
  EXPECT_EQ(PropData(second, QStringLiteral("Empty")), QString());
}

TEST_F(OLEView, BlobFieldBecomesTheDocument)
{
  TClientDataSet data;
  data.FieldDefs().Add(QStringLiteral("DOC"), ftBlob);
  data.CreateDataSet();
  data.Append();
  data.FieldByName(QStringLiteral("DOC"))->SetAsBytes(DocumentBytes());
  data.Post();
  data.First();
  auto* ds = new TvlxDBDataset(report.get());
  ds->SetName(QStringLiteral("DataSet1"));
  ds->SetUserName(QStringLiteral("Data"));
  ds->SetDataSet(&data);
  report->DataSets()->Add(ds);
  auto* view = Add<TvlxOLEView>(0, 0, 40, 40);
  view->SetDataSetName(QStringLiteral("Data"));
  view->SetDataField(QStringLiteral("DOC"));
  view->GetData();
  EXPECT_EQ(view->OleContainer()->Data(), DocumentBytes());
}

// With or without a document the view shows its background, the object
// image 22 one pixel right of and two below its corner, and its frame;
// a view of no pixels shows no picture.
TEST_F(OLEView, DrawsThePlaceholderPictureAndFrame)
{
  TvlxImageList& images = vlxGlobalResources().ObjectImages();
  ASSERT_GT(images.Count(), 22);
  TBitmap icon;
  icon.SetSize(16, 16);
  icon.Canvas()->Brush()->SetColor(clYellow);
  icon.Canvas()->FillRect({0, 0, 16, 16});
  images.Draw(*icon.Canvas(), 0, 0, 22);
  icon.Canvas()->ReleaseHandle();

  for (bool withDocument : {false, true}) {
    SCOPED_TRACE(withDocument);
    auto* view = Add<TvlxOLEView>(10, 10, 60, 50);
    view->SetColor(clYellow);
    view->Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
    if (withDocument) {
      TBytesStream document(DocumentBytes());
      view->OleContainer()->LoadFromStream(document);
    }
    ObjectPicture picture(80, 70);
    picture.Draw(*view);
    const QImage& image = picture.Image();
    int same = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (image.pixel(11 + x, 12 + y) == icon.Image().pixel(x, y)) ++same;
    EXPECT_EQ(same, 16 * 16);
    EXPECT_EQ(image.pixel(40, 40), qRgb(255, 255, 0));  // background
    EXPECT_EQ(image.pixel(10, 40), qRgb(0, 0, 0));      // frame
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));  // nothing outside
    delete view;
  }
  auto* flat = Add<TvlxOLEView>(10, 10, 60, 0.2);
  ObjectPicture picture(80, 70);
  picture.Draw(*flat);
  int ink = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x)
      if (picture.Image().pixel(x, y) != qRgb(255, 255, 255)) ++ink;
  EXPECT_EQ(ink, 0);
}

TEST_F(OLEView, RegisteredWithImage22AndScriptsReachTheContainer)
{
  EXPECT_EQ(RegisteredImage(TvlxOLEView::StaticClass()), 22);
  auto* view = Add<TvlxOLEView>(0, 0, 20, 20);
  view->SetName(QStringLiteral("Doc"));
  auto* memo = new TvlxMemoView(band);
  memo->SetName(QStringLiteral("Memo1"));
  RunScript(
      QStringLiteral("begin\n"
                     "  Doc.SizeMode := fsmScale;\n"
                     "  Doc.Stretched := True;\n"
                     "  if Doc.OleContainer <> nil then Memo1.Memo.Text := 'container';\n"
                     "end."));
  EXPECT_EQ(view->SizeMode(), fsmScale);
  EXPECT_TRUE(view->Stretched());
  EXPECT_EQ(memo->Memo()->Text().trimmed(), QStringLiteral("container"));
}
