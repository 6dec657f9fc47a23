// The template writer's output pinned byte for byte (a saved template and
// an inherited one), and the undo snapshot of the same report restoring
// exactly what it stored, pictures through the picture cache included.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxView.h"
#include "core/vlxXMLSerializer.h"
#include "designer/vlxUndoBuffer.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

QByteArray TemplateWriterFixture(const QString& Name)
{
  QFile file(fixturePath(QStringLiteral("core/templates/") + Name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name.toStdString();
  return file.readAll();
}

QByteArray TemplateWriterSave(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return stream.Bytes();
}

class TemplateWriter : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    Report = std::make_unique<TvlxReport>(nullptr);
    TBytesStream stream(TemplateWriterFixture(QStringLiteral("pinned-source.vl3")));
    Report->LoadFromStream(stream);
    ASSERT_EQ(Report->Errors()->Count(), 0) << Report->Errors()->Text().toStdString();
  }
  TvlxComponent* Find(const char* Name) const
  {
    return static_cast<TvlxComponent*>(Report->FindObject(QString::fromLatin1(Name)));
  }
  std::unique_ptr<TvlxReport> Report;
};

}  // namespace

TEST_F(TemplateWriter, TheSavedTemplateOfTheFixtureIsPinned)
{
  // Escaped texts, non-ASCII, fractions, negative positions, fonts, frames,
  // enumerations, sub-objects, string lists, references, a picture, pages
  // of three kinds: byte for byte as saved templates have always been.
  const QByteArray saved = TemplateWriterSave(*Report);
  const QByteArray pinned = TemplateWriterFixture(QStringLiteral("pinned-saved.vl3"));
  EXPECT_EQ(saved, pinned) << saved.toStdString();
}

TEST_F(TemplateWriter, AnInheritedTemplateWritesTheSameDifferences)
{
  // The fixture as the parent of a template that changes a few values and
  // adds an object: only what differs from the parent is written.
  QTemporaryDir dir;
  Report->SaveToFile(dir.filePath(QStringLiteral("parent.vl3")));
  QFile file(dir.filePath(QStringLiteral("child.vl3")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<inherited Name=\"\" ParentReport=\"parent.vl3\"/>\n");
  file.close();
  auto child = std::make_unique<TvlxReport>(nullptr);
  ASSERT_TRUE(child->LoadFromFile(file.fileName()));
  ASSERT_EQ(child->Errors()->Count(), 0) << child->Errors()->Text().toStdString();
  auto* memo = static_cast<TvlxMemoView*>(child->FindObject(QStringLiteral("Memo1")));
  memo->SetText(QString());
  memo->SetLeft(1.25);
  memo->Font()->SetStyle(TFontStyles());
  static_cast<TvlxMemoView*>(child->FindObject(QStringLiteral("Memo3")))->Frame()->SetWidth(3);
  auto* memo4 =
      new TvlxMemoView(static_cast<TvlxComponent*>(child->FindObject(QStringLiteral("MasterData1"))));
  memo4->SetName(QStringLiteral("Memo4"));
  memo4->SetText(QStringLiteral("new"));
  const QByteArray saved = TemplateWriterSave(*child);
  EXPECT_EQ(saved, TemplateWriterFixture(QStringLiteral("pinned-inherited.vl3"))) << saved.toStdString();
}

TEST_F(TemplateWriter, AnUndoSnapshotRestoresWhatItStoredPicturesIncluded)
{
  TvlxPictureCache cache;
  auto* logo = static_cast<TvlxPictureView*>(Find("Logo"));
  const int pictureWidth = logo->Picture()->Width();
  ASSERT_GT(pictureWidth, 0);
  logo->SetImageIndex(cache.AddPicture(logo->Picture()));
  const QByteArray before = TemplateWriterSave(*Report);
  TvlxUndoBuffer buffer;
  buffer.SetPictureCache(&cache);
  buffer.AddUndo(Report.get());
  // The snapshot holds the picture's index, not the picture.
  EXPECT_LT(buffer.Bytes(), before.size() - 1000);
  EXPECT_TRUE(logo->IsPictureStored());
  EXPECT_FALSE(logo->IsImageIndexStored());

  Find("Memo1")->SetLeft(300);
  static_cast<TvlxMemoView*>(Find("Memo3"))->SetText(QStringLiteral("changed"));
  delete Find("Shape1");
  logo->Picture()->SetGraphic(nullptr);
  buffer.AddUndo(Report.get());
  buffer.GetUndo(Report.get());

  EXPECT_EQ(TemplateWriterSave(*Report), before);
  EXPECT_EQ(static_cast<TvlxPictureView*>(Find("Logo"))->Picture()->Width(), pictureWidth);
}

TEST(TemplateWriterFloats, FloatsAreWrittenAsFloatToStrWritesThem)
{
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  TvlxReport report(nullptr);
  auto* memo = new TvlxMemoView(new TvlxReportPage(&report));
  TMemoryStream stream;
  TvlxXMLSerializer serializer(stream);
  for (double value : {0.0, -0.0, 1.0, -1.0, 718.0, 718.11, 0.5, -2.25, 1e-7, 1e14, 999999999999999.0,
                       -999999999999999.0, 1e15, -1e15, 1e16, 123456789.125}) {
    memo->SetLeft(value);
    const QString attributes = serializer.ObjToXML(memo);
    EXPECT_TRUE(attributes.contains(QStringLiteral(" Left=\"%1\"").arg(FloatToStr(value))))
        << value << ": " << attributes.toStdString();
  }
}
