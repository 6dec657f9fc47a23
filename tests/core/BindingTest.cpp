// Views and memos bound to dataset fields, and memo styles.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxStyles.h"
#include "core/vlxView.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

// A dataset of one record with a few fields of each kind.
class FieldDataSet : public TvlxDataSet {
 public:
  explicit FieldDataSet(TComponent* AOwner) : TvlxDataSet(AOwner) {}
  // Notes and Photo fall through to Null here because their content is delivered by AssignBlobTo.
  // Zero is a number and ZeroText a string, so a test can tell the two apart.
  Variant Value(const QString& FieldName) override
  {
    if (FieldName == QStringLiteral("Price")) return Variant(1234.5);
    if (FieldName == QStringLiteral("Zero")) return Variant(0);
    if (FieldName == QStringLiteral("ZeroText")) return Variant(QStringLiteral("0"));
    return Variant::Null();
  }
  // Price shows a text that its raw value lacks, which reveals whether a memo printed the display
  // text or formatted the value itself.
  QString DisplayText(const QString& FieldName) override
  {
    return FieldName == QStringLiteral("Price") ? QStringLiteral("1234.5 EUR") : VarToStr(Value(FieldName));
  }
  bool IsBlobField(const QString& FieldName) override
  {
    return FieldName == QStringLiteral("Notes") || FieldName == QStringLiteral("Photo");
  }
  // The dynamic type of Obj must fit the field: Notes goes only into a TStrings and Photo only
  // into a TStream. With other pairings Obj is left untouched.
  void AssignBlobTo(const QString& FieldName, TObject* Obj) override
  {
    if (auto* lines = dynamic_cast<TStrings*>(Obj); lines && FieldName == QStringLiteral("Notes"))
      lines->SetText(QStringLiteral("line 1\r\nline 2"));
    else if (auto* stream = dynamic_cast<TStream*>(Obj); stream && FieldName == QStringLiteral("Photo"))
      stream->WriteBytes(Photo);
  }
  QByteArray Photo;
};

// The text is copied out between GetData and AfterPrint, so the result is what the memo holds
// while printing, whatever AfterPrint does to it.
QString Printed(TvlxMemoView& memo)
{
  memo.BeforePrint();
  memo.GetData();
  const QString text = memo.Text();
  memo.AfterPrint();
  return text;
}

}  // namespace

TEST(Binding, MemoReadsItsField)
{
  TvlxReport report;
  // Created without an owner, because the test frees it by hand while the memo is still bound.
  auto* data = new FieldDataSet(nullptr);
  data->SetUserName(QStringLiteral("Data"));
  auto* memo = new TvlxMemoView(&report);
  memo->SetText(QStringLiteral("[template]"));
  memo->SetDataSet(data);
  EXPECT_EQ(memo->DataSetName(), QStringLiteral("Data"));
  memo->SetDataField(QStringLiteral("Price"));
  EXPECT_TRUE(memo->IsDataField());
  EXPECT_EQ(Printed(*memo), QStringLiteral("1234.5 EUR\r\n"));
  EXPECT_EQ(memo->Value().AsDouble(), 1234.5);

  // With a numeric format the memo formats the value 1234.5 and no longer prints the display text
  // with its currency.
  memo->DisplayFormat()->SetKind(fkNumeric);
  memo->DisplayFormat()->SetFormatStr(QStringLiteral("#,##0.00"));
  EXPECT_EQ(Printed(*memo), QStringLiteral("1,234.50\r\n"));
  memo->DisplayFormat()->SetKind(fkText);

  // Hiding applies to the numeric 0, which prints as nothing, but not to the string "0".
  memo->SetHideZeros(true);
  memo->SetDataField(QStringLiteral("Zero"));
  EXPECT_EQ(Printed(*memo), QString());
  memo->SetDataField(QStringLiteral("ZeroText"));
  EXPECT_EQ(Printed(*memo), QStringLiteral("0\r\n"));

  memo->SetDataField(QStringLiteral("Notes"));
  EXPECT_EQ(Printed(*memo), QStringLiteral("line 1\r\nline 2\r\n"));

  // Freeing the dataset unbinds the memo; the name stays.
  data->Free();
  EXPECT_EQ(memo->DataSet(), nullptr);
  EXPECT_EQ(memo->DataSetName(), QStringLiteral("Data"));
}

TEST(Binding, PictureReadsItsBlob)
{
  TvlxReport report;
  FieldDataSet data(nullptr);
  QImage image(6, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  // The buffer writes straight into data.Photo, so the dataset hands out the finished PNG. The
  // unequal sides would expose swapped dimensions.
  QBuffer buffer(&data.Photo);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  auto* picture = new TvlxPictureView(&report);
  picture->SetDataSet(&data);
  picture->SetDataField(QStringLiteral("Photo"));
  picture->GetData();
  EXPECT_EQ(picture->Picture()->Width(), 6);
  EXPECT_EQ(picture->Picture()->Height(), 3);
  // Locals are destroyed in reverse order, so data goes before report; the picture is unbound
  // while both still exist.
  picture->SetDataSet(nullptr);
}

TEST(Binding, MemoStyleComesFromTheReport)
{
  TvlxReport report;
  TvlxStyleItem* item = report.Styles()->Add();
  item->SetName(QStringLiteral("Title"));
  item->SetColor(clYellow);
  item->Font()->SetName(QStringLiteral("Courier New"));
  item->Frame()->SetTyp(TvlxFrameTypes({ftTop}));
  auto* memo = new TvlxMemoView(&report);
  // The lookup ignores case, yet Style() returns the spelling that was passed in.
  memo->SetStyle(QStringLiteral("title"));
  EXPECT_EQ(memo->Style(), QStringLiteral("title"));
  EXPECT_EQ(memo->Color(), clYellow);
  EXPECT_EQ(memo->Font()->Name(), QStringLiteral("Courier New"));
  EXPECT_EQ(memo->Frame()->Typ(), TvlxFrameTypes({ftTop}));
  // An unknown style name leaves the look taken from the previous style in place.
  memo->SetStyle(QStringLiteral("missing"));
  EXPECT_EQ(memo->Color(), clYellow);
}
