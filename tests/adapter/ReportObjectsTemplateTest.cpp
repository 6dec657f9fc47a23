// The report objects go through the template format: every published
// property of shapes, lines, pictures and memos is written and read back.
#include <gtest/gtest.h>

#include <QImage>

#include "adapter/vlxLibrary.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"

using namespace velmora;

// Builds a report with two memos, a shape, a line and a picture on one band, saves it to a memory
// stream and loads the stream into a second report. The objects are then looked up by name in the
// copy and their properties compared with what was set. Values are chosen to strain the format:
// markup characters, line breaks, a negative number, a set, a link between objects and image data.
TEST(ReportObjectsTemplate, ViewsAndMemosSurviveSaveAndLoad)
{
  vlxLibraryStartup();
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  page->SetName(QStringLiteral("Page1"));
  auto* band = new TvlxMasterData(page);
  band->SetName(QStringLiteral("MasterData1"));
  band->SetBounds(0, 20, 700, 200);

  auto* memo = new TvlxMemoView(band);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetBounds(10, 5, 150, 40);
  // Brackets, a line break, tags and double quotes in one text: the characters an XML attribute
  // must escape or would otherwise lose.
  memo->SetText(QStringLiteral("Hello [1+1]\r\n<b>second</b> \"line\""));
  memo->SetHAlign(haBlock);
  memo->SetVAlign(vaCenter);
  // Given as more than a full turn on purpose: 450 - 360 = 90, which is the angle expected after
  // the load.
  memo->SetRotation(450);
  memo->SetLineSpacing(-2);
  memo->SetAllowHTMLTags(true);
  memo->SetExpressionDelimiters(QStringLiteral("<%,%>"));
  memo->Highlight()->SetCondition(QStringLiteral("1 = 1"));
  memo->Highlight()->SetColor(clYellow);
  memo->DisplayFormat()->SetKind(fkNumeric);
  memo->DisplayFormat()->SetFormatStr(QStringLiteral("#,##0.00"));
  memo->DisplayFormat()->SetDecimalSeparator(QStringLiteral(","));
  memo->Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftBottom}));
  memo->Frame()->SetStyle(fsDouble);
  memo->SetTagStr(QStringLiteral("tag [x]"));
  memo->SetCursor(-21);
  auto* next = new TvlxMemoView(band);
  next->SetName(QStringLiteral("Memo2"));
  // The link points at a memo added to the band after this one, so the load has to connect two
  // objects and not just read a value.
  memo->SetFlowTo(next);

  auto* shape = new TvlxShapeView(band);
  shape->SetName(QStringLiteral("Shape1"));
  shape->SetShape(skDiamond);
  shape->SetCurve(3);
  shape->SetBrushStyle(bsCross);
  auto* line = new TvlxLineView(band);
  line->SetName(QStringLiteral("Line1"));
  line->SetDiagonal(true);
  line->SetArrowEnd(true);
  line->SetArrowLength(12);
  auto* picture = new TvlxPictureView(band);
  picture->SetName(QStringLiteral("Picture1"));
  // The sides differ, so an image read back with width and height swapped would fail the size
  // checks.
  QImage image(5, 4, QImage::Format_RGB32);
  image.fill(Qt::green);
  TPngImage png;
  png.SetImage(image);
  picture->Picture()->SetGraphic(&png);
  picture->SetCenter(true);
  picture->SetKeepAspectRatio(false);
  picture->SetFileLink(QStringLiteral("[PhotoPath]"));
  picture->SetTransparent(true);

  TMemoryStream stream;
  report.SaveToStream(stream);
  // Saving leaves the position at the end of the data; without the rewind the load would find
  // nothing to read.
  stream.SetPosition(0);
  TvlxReport copy;
  copy.LoadFromStream(stream);
  // Checked before the single properties, because the listed errors say more about a failed load
  // than a wrong value further down.
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();

  // The cast gives null both when the name is missing and when the object came back as another
  // class; the assertion stops the test before the pointer is used.
  auto* m = dynamic_cast<TvlxMemoView*>(copy.FindObject(QStringLiteral("Memo1")));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Text(), memo->Text());
  EXPECT_EQ(m->HAlign(), haBlock);
  EXPECT_EQ(m->VAlign(), vaCenter);
  EXPECT_EQ(m->Rotation(), 90);
  EXPECT_EQ(m->LineSpacing(), -2);
  EXPECT_TRUE(m->AllowHTMLTags());
  EXPECT_EQ(m->ExpressionDelimiters(), QStringLiteral("<%,%>"));
  EXPECT_EQ(m->Highlight()->Condition(), QStringLiteral("1 = 1"));
  EXPECT_EQ(m->Highlight()->Color(), clYellow);
  EXPECT_EQ(m->DisplayFormat()->Kind(), fkNumeric);
  EXPECT_EQ(m->DisplayFormat()->FormatStr(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(m->DisplayFormat()->DecimalSeparator(), QStringLiteral(","));
  EXPECT_EQ(m->Frame()->Typ(), TvlxFrameTypes({ftLeft, ftBottom}));
  EXPECT_EQ(m->Frame()->Style(), fsDouble);
  EXPECT_EQ(m->TagStr(), QStringLiteral("tag [x]"));
  EXPECT_EQ(m->Cursor(), -21);
  ASSERT_NE(m->FlowTo(), nullptr);
  // The target belongs to the copy, not to the first report, so it is compared by name and not by
  // pointer.
  EXPECT_EQ(m->FlowTo()->Name(), QStringLiteral("Memo2"));
  EXPECT_EQ(m->Left(), 10);
  EXPECT_EQ(m->Width(), 150);

  auto* s = dynamic_cast<TvlxShapeView*>(copy.FindObject(QStringLiteral("Shape1")));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Shape(), skDiamond);
  EXPECT_EQ(s->Curve(), 3);
  EXPECT_EQ(s->BrushStyle(), bsCross);
  auto* l = dynamic_cast<TvlxLineView*>(copy.FindObject(QStringLiteral("Line1")));
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->Diagonal());
  EXPECT_TRUE(l->ArrowEnd());
  EXPECT_EQ(l->ArrowLength(), 12);
  auto* p = dynamic_cast<TvlxPictureView*>(copy.FindObject(QStringLiteral("Picture1")));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Picture()->Width(), 5);
  EXPECT_EQ(p->Picture()->Height(), 4);
  EXPECT_TRUE(p->Center());
  EXPECT_FALSE(p->KeepAspectRatio());
  EXPECT_EQ(p->FileLink(), QStringLiteral("[PhotoPath]"));
  EXPECT_TRUE(p->Transparent());
  // No colour was set above; a transparent picture reports clTransparent as its colour.
  EXPECT_EQ(p->Color(), clTransparent);
}
