/*
 * Exercises the component tree: ownership and parenting, naming, inherited fonts, bounds,
 * alignment, copying, difference text and drawing, and then the dialog components that wrap a
 * control. The fixture builds a report with a page and a band, and its tests hang memos below them
 * that go away with the report. The DialogControl tests build their own report, and one of them
 * replaces the report's event hooks to log what reaches it. Registries, the object images and the
 * shared parent form are global, so tests that fill or create them free what later tests should
 * not see.
 */
#include <gtest/gtest.h>

#include "TreeModel.h"
#include "core/vlxClass.h"
#include "core/vlxImageList.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

using namespace velmora;
using namespace velmora::treetest;

namespace {

// Holds the report, page and band that the tests build on. The report owns the components created
// below it, so the destructor frees only the report and tests need not free what they add.
class ComponentTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterTreeModel(); }

  ComponentTree()
  {
    report = new TvlxReport();
    page = new TvlxReportPage(report);
    page->SetName(QStringLiteral("Page1"));
    band = new TvlxBand(page);
    band->SetName(QStringLiteral("Band1"));
  }
  ~ComponentTree() override { report->Free(); }

  // An empty name leaves the memo unnamed, which the naming test needs before it calls
  // CreateUniqueName.
  TvlxMemoView* memo(TvlxComponent* parent, const QString& name)
  {
    auto* m = new TvlxMemoView(parent);
    if (!name.isEmpty()) m->SetName(name);
    return m;
  }

  TvlxReport* report;
  TvlxReportPage* page;
  TvlxBand* band;
};

TEST_F(ComponentTree, ConstructionJoinsTheTreeAndTheReport)
{
  TvlxMemoView* m = memo(band, QStringLiteral("Memo1"));
  // Owner and parent differ: the band lists the memo as its child, while the report at the root of
  // the tree owns it.
  EXPECT_EQ(m->Owner(), report);
  EXPECT_EQ(m->Parent(), band);
  EXPECT_EQ(band->Objects().back(), m);
  EXPECT_EQ(m->Report(), report);
  EXPECT_EQ(m->Page(), page);
  // A page counts as its own page; the report lies above the pages and so has none.
  EXPECT_EQ(page->Page(), page);
  EXPECT_EQ(report->Page(), nullptr);
  EXPECT_EQ(m->BaseName(), QStringLiteral("Memo"));
  EXPECT_EQ(band->BaseName(), QStringLiteral("Band"));
  TvlxButtonControl button(nullptr);
  EXPECT_EQ(button.BaseName(), QStringLiteral("Button"));
  EXPECT_EQ(m->Font()->Name(), QStringLiteral("Arial"));
  EXPECT_EQ(m->Font()->Size(), 10);
  EXPECT_EQ(m->Font()->Color(), clBlack);
  EXPECT_EQ(m->Font()->Charset(), 1);
  EXPECT_TRUE(m->ParentFont());
  EXPECT_TRUE(m->Visible());
  EXPECT_TRUE(m->vlComponentStyle().Contains(csPreviewVisible));

  // Without a report the component has no owner but still a parent.
  TvlxBand loose(nullptr);
  auto* child = new TvlxMemoView(&loose);
  EXPECT_EQ(child->Owner(), nullptr);
  EXPECT_EQ(child->Parent(), &loose);
}

TEST_F(ComponentTree, ReparentingMovesBetweenChildLists)
{
  TvlxMemoView* m = memo(band, QStringLiteral("Memo1"));
  auto* band2 = new TvlxBand(page);
  m->SetParent(band2);
  EXPECT_TRUE(band->Objects().empty());
  ASSERT_EQ(band2->Objects().size(), 1u);
  // Setting the current parent again must not list the child twice.
  m->SetParent(band2);
  EXPECT_EQ(band2->Objects().size(), 1u);
  // The memo is already a child of band2, so this move would close a cycle and is refused.
  EXPECT_THROW(band2->SetParent(m), EInvalidOperation);
  m->Free();
  EXPECT_TRUE(band2->Objects().empty());
}

TEST_F(ComponentTree, Names)
{
  TvlxMemoView* m1 = memo(band, QStringLiteral("Memo1"));
  // Renaming a component to its own name in other letter case is accepted but keeps the stored
  // spelling.
  m1->SetName(QStringLiteral("MEMO1"));
  EXPECT_EQ(m1->Name(), QStringLiteral("Memo1"));
  memo(band, QStringLiteral("memo3"));
  TvlxMemoView* fresh = memo(band, QString());
  // Numbers are tried upwards and compared without regard to case: Memo1 and memo3 are taken, so
  // the first call gives Memo2 and the next one Memo4.
  fresh->CreateUniqueName();
  EXPECT_EQ(fresh->Name(), QStringLiteral("Memo2"));
  TvlxMemoView* next = memo(band, QString());
  next->CreateUniqueName();
  EXPECT_EQ(next->Name(), QStringLiteral("Memo4"));
  // An object created without an owner and put into the tree counts too.
  auto* adopted = new TvlxMemoView(nullptr);
  adopted->SetName(QStringLiteral("Adopted"));
  adopted->SetParent(band);
  EXPECT_THROW(next->SetName(QStringLiteral("ADOPTED")), EDuplicateName);
  EXPECT_EQ(next->Name(), QStringLiteral("Memo4"));
  // The component's own name counts as taken too.
  fresh->CreateUniqueName();
  EXPECT_EQ(fresh->Name(), QStringLiteral("Memo5"));

  try {
    // Clashes with Memo5 despite the letter case. The exception leaves the old name in place, as
    // the check after the block shows.
    next->SetName(QStringLiteral("MEMO5"));
    FAIL() << "no error";
  } catch (const EDuplicateName& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Duplicate name"));
  }
  EXPECT_EQ(next->Name(), QStringLiteral("Memo4"));

  // A component marked as coming from an ancestor report cannot be renamed, even to a free name.
  m1->SetAncestorFlag(true);
  try {
    m1->SetName(QStringLiteral("Other"));
    FAIL() << "no error";
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Could not rename Memo1, it was introduced in the ancestor report"));
  }
  // A name may not start with a digit.
  EXPECT_THROW(next->SetName(QStringLiteral("1bad")), EComponentError);

  // Without a report the names of the parent's subtree count.
  TvlxBand loose(nullptr);
  new TvlxMemoView(&loose);
  loose.Objects()[0]->SetName(QStringLiteral("Memo1"));
  auto* second = new TvlxMemoView(&loose);
  second->CreateUniqueName();
  EXPECT_EQ(second->Name(), QStringLiteral("Memo2"));
}

TEST_F(ComponentTree, FindObjectAndAllObjectsInPreOrder)
{
  TvlxMemoView* a = memo(band, QStringLiteral("A"));
  auto* band2 = new TvlxBand(page);
  band2->SetName(QStringLiteral("Band2"));
  TvlxMemoView* b = memo(band2, QStringLiteral("B"));
  // Pre-order puts a parent before its children and keeps siblings in list order. The component
  // the walk starts from is not in the result.
  const std::vector<TvlxComponent*> expected{page, band, a, band2, b};
  EXPECT_EQ(report->AllObjects(), expected);
  EXPECT_EQ(band->AllObjects(), std::vector<TvlxComponent*>{a});
  EXPECT_EQ(report->FindObject(QStringLiteral("b")), b);
  EXPECT_EQ(report->FindObject(QStringLiteral("BAND2")), band2);
  // The search covers only the subtree of the component asked, and B sits under the other band.
  EXPECT_EQ(band->FindObject(QStringLiteral("B")), nullptr);
  EXPECT_EQ(report->FindObject(QStringLiteral("none")), nullptr);
}

TEST_F(ComponentTree, ParentFontCascades)
{
  TFont tahoma;
  tahoma.SetName(QStringLiteral("Tahoma"));
  tahoma.SetSize(8);
  // Assigning a font ends the band's own inheritance, but memos created below it afterwards start
  // with this font.
  band->SetFont(&tahoma);
  EXPECT_FALSE(band->ParentFont());
  TvlxMemoView* m = memo(band, QStringLiteral("Memo1"));
  TvlxMemoView* inner = memo(m, QStringLiteral("Inner"));
  EXPECT_EQ(m->Font()->Name(), QStringLiteral("Tahoma"));
  EXPECT_EQ(m->Font()->Size(), 8);
  EXPECT_TRUE(m->ParentFont());

  // A change made inside the font object, not just a new font, travels down both levels, and the
  // receivers still count as inheriting.
  band->Font()->SetSize(12);
  EXPECT_EQ(m->Font()->Size(), 12);
  EXPECT_EQ(inner->Font()->Size(), 12);
  EXPECT_TRUE(m->ParentFont());
  EXPECT_TRUE(inner->ParentFont());

  // Changing the memo's own font cuts it off from the band, while inner keeps following the memo.
  // So inner moves to 14, and the band's later 9 no longer reaches the memo.
  m->Font()->SetSize(14);
  EXPECT_FALSE(m->ParentFont());
  EXPECT_EQ(inner->Font()->Size(), 14);
  band->Font()->SetSize(9);
  EXPECT_EQ(m->Font()->Size(), 14);

  // Switching inheritance back on takes over the parent's font at once, from 14 to 9.
  m->SetParentFont(true);
  EXPECT_EQ(m->Font()->Size(), 9);
  EXPECT_TRUE(m->ParentFont());
}

TEST_F(ComponentTree, BoundsAndRestrictions)
{
  TvlxMemoView* m = memo(band, QStringLiteral("Memo1"));
  m->SetBounds(1, 2, 3, 4);
  m->SetRestrictions(TvlxRestrictions{rfDontMove});
  m->SetLeft(10);
  EXPECT_EQ(m->Left(), 10);  // at run time the assignment applies
  m->SetIsDesigning(true);
  // While designing, rfDontMove holds the position at 10 and 2, but the size part of the same call
  // goes through.
  m->SetBounds(20, 30, 40, 50);
  EXPECT_EQ(m->Left(), 10);
  EXPECT_EQ(m->Top(), 2);
  EXPECT_EQ(m->Width(), 40);
  EXPECT_EQ(m->Height(), 50);
  m->SetRestrictions(TvlxRestrictions{rfDontSize});
  // The reverse case: the position changes to 20 and 30, and the size stays at 40 by 50.
  m->SetBounds(20, 30, 1, 1);
  EXPECT_EQ(m->Left(), 20);
  EXPECT_EQ(m->Top(), 30);
  EXPECT_EQ(m->Width(), 40);

  auto* designed =
      static_cast<TvlxMemoView*>(TvlxComponent::DesignCreate(TvlxMemoView::StaticClass(), band, 0));
  EXPECT_TRUE(designed->IsDesigning());
  EXPECT_EQ(designed->Parent(), band);
  // A frame class is refused here with an exception instead of being created under the band.
  EXPECT_THROW(TvlxComponent::DesignCreate(TvlxFrame::StaticClass(), band, 0), EInvalidOperation);
}

TEST_F(ComponentTree, AbsolutePositions)
{
  page->SetLeft(5);
  band->SetLeft(20);
  band->SetTop(7);
  TvlxMemoView* m = memo(band, QStringLiteral("Memo1"));
  m->SetLeft(10);
  m->SetTop(1);
  // The offsets add up along the parents: 5 for the page, 20 for the band and 10 for the memo give
  // 35. Vertically it is 0 + 7 + 1 = 8.
  EXPECT_EQ(m->AbsLeft(), 35);
  EXPECT_EQ(m->AbsTop(), 8);

  auto* dialog = new TvlxDialogPage(report);
  dialog->SetLeft(100);
  auto* button = new TvlxButtonControl(dialog);
  button->SetLeft(12);
  // A dialog page's own position is left out of the sum, so its 100 does not appear; the nested
  // button gives 12 + 3 = 15.
  EXPECT_EQ(button->AbsLeft(), 12);
  auto* inner = new TvlxButtonControl(button);
  inner->SetLeft(3);
  EXPECT_EQ(inner->AbsLeft(), 15);
  EXPECT_EQ(report->AbsLeft(), 0);
}

TEST_F(ComponentTree, AssignCopiesStoredPropertiesAndKeepsName)
{
  TvlxMemoView* source = memo(band, QStringLiteral("Source"));
  source->SetBounds(1.5, 2, 30, 40);
  // Contains a quote and angle brackets, which would be damaged by a copy that went through markup
  // text without escaping.
  source->SetTagStr(QStringLiteral("a\"b<c>"));
  source->SetText(QStringLiteral("Hello\r\nWorld"));
  source->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftBottom});
  source->Font()->SetStyle(TFontStyles{fsBold});
  TvlxMemoView* target = memo(band, QStringLiteral("Target"));
  // This child must be gone after Assign, which copies the properties but clears the target's
  // children.
  memo(target, QStringLiteral("Child"));
  target->Assign(source);
  EXPECT_EQ(target->Name(), QStringLiteral("Target"));
  EXPECT_TRUE(target->Objects().empty());
  EXPECT_EQ(target->Left(), 1.5);
  EXPECT_EQ(target->Width(), 30);
  EXPECT_EQ(target->TagStr(), source->TagStr());
  EXPECT_EQ(target->Text(), QStringLiteral("Hello\r\nWorld\r\n"));
  EXPECT_EQ(target->Frame()->Typ(), source->Frame()->Typ());
  EXPECT_TRUE(target->Font()->HasStyle(fsBold));
  // Setting the style ended font inheritance in the source, and that state is copied along with
  // the font.
  EXPECT_FALSE(target->ParentFont());
  EXPECT_EQ(target->Parent(), band);

  // With children (into another report, where the names are free).
  memo(source, QStringLiteral("Kid"));
  TvlxReport other;
  auto* copy = new TvlxMemoView(new TvlxBand(new TvlxReportPage(&other)));
  copy->AssignAll(source);
  ASSERT_EQ(copy->Objects().size(), 1u);
  EXPECT_EQ(copy->Objects()[0]->Name(), QStringLiteral("Kid"));
  TFont font;
  // A font is not a source that a component can copy from, so the call raises a conversion error.
  EXPECT_THROW(copy->Assign(&font), EConvertError);
}

TEST_F(ComponentTree, ClearSparesAncestorChildren)
{
  TvlxMemoView* keep = memo(band, QStringLiteral("Keep"));
  memo(keep, QStringLiteral("KeepChild"));
  TvlxMemoView* kept2 = memo(keep, QStringLiteral("KeptToo"));
  kept2->SetAncestor(true);
  keep->SetAncestor(true);
  memo(band, QStringLiteral("Drop"));
  // KeepChild carries csAncestor too (SetAncestor marks what the component owns,
  // and the report owns them all), so clear it explicitly.
  keep->Objects()[0]->SetAncestor(false);
  // Clearing also works inside the children it spares. Drop is removed, Keep stays for its
  // ancestor mark, and within Keep the unmarked KeepChild goes while KeptToo remains.
  band->Clear();
  ASSERT_EQ(band->Objects().size(), 1u);
  EXPECT_EQ(band->Objects()[0], keep);
  ASSERT_EQ(keep->Objects().size(), 1u);
  EXPECT_EQ(keep->Objects()[0], kept2);
  EXPECT_EQ(report->FindObject(QStringLiteral("Drop")), nullptr);
}

TEST_F(ComponentTree, BaseDiff)
{
  TvlxMemoView* a = memo(band, QStringLiteral("A"));
  TvlxMemoView* b = memo(band, QStringLiteral("B"));
  EXPECT_EQ(a->BaseDiff(b), QString());
  // A band writes its top even when nothing differs, here when compared with itself.
  EXPECT_EQ(band->BaseDiff(band), QStringLiteral(" t=\"0\""));

  // The height of 0.00005 is within the comparison tolerance of 0.0001, so no height attribute
  // appears in the expected text.
  a->SetBounds(10.5, 2, 30, 0.00005);
  a->SetVisible(false);
  a->SetTag(7);
  a->Font()->SetName(QStringLiteral("A&B"));
  a->Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
  // The style is written as a sum of bits, bold 1 plus underline 4. The ampersand in the font name
  // is escaped, and ParentFont turns 0 because the font was changed.
  EXPECT_EQ(a->BaseDiff(b), QStringLiteral(" l=\"10.5\" t=\"2\" w=\"30\" Visible=\"0\" Font.Name=\"A&#38;B\""
                                           " Font.Style=\"5\" ParentFont=\"0\" Tag=\"7\""));
  // With automatic width the stored width carries no information and is left out, although it
  // still differs.
  a->SetAutoWidth(true);
  EXPECT_FALSE(a->BaseDiff(b).contains(QStringLiteral(" w=")));
}

// The Frame.* attributes of A's difference from B as text.
QString frameDiff(const TvlxFrame& A, const TvlxFrame& B)
{
  TvlxDiffText text;
  A.WriteDiff(&B, text);
  return text.Text();
}

TEST_F(ComponentTree, FrameDiff)
{
  TvlxFrame a, b;
  EXPECT_EQ(frameDiff(a, b), QString());
  a.SetColor(255);
  a.SetTyp(TvlxFrameTypes{ftLeft, ftTop});
  a.SetWidth(2);
  // Set after the frame's colour, so that this line keeps black while the other three follow the
  // frame.
  a.TopLine()->SetColor(clBlack);
  a.SetDropShadow(true);
  // Colour and width changed for the frame: only TopLine deviates from the new colour.
  EXPECT_EQ(frameDiff(a, b),
            QStringLiteral(" Frame.Color=\"255\" Frame.DropShadow=\"1\" Frame.Typ=\"5\" Frame.Width=\"2\""
                           " Frame.TopLine.Color=\"0\""));
  TvlxFrame c;
  c.BottomLine()->SetStyle(fsDot);
  EXPECT_EQ(frameDiff(c, b), QStringLiteral(" Frame.BottomLine.Style=\"2\""));
  TvlxFrame d;
  // Assign has to carry over the individual lines as well, or the difference would still list the
  // top line's colour.
  d.Assign(&a);
  EXPECT_EQ(frameDiff(d, a), QString());
  EXPECT_EQ(d.TopLine()->Color(), clBlack);
}

TEST_F(ComponentTree, AllDiff)
{
  TvlxMemoView* a = memo(band, QStringLiteral("A"));
  TvlxMemoView* b = memo(band, QStringLiteral("B"));
  a->SetLeft(4);
  // Without a component to compare with, the text opens with the full property name Left and not
  // the short l of BaseDiff.
  const QString all = a->AllDiff(nullptr);
  EXPECT_TRUE(all.startsWith(QStringLiteral("Left=\"4\""))) << all.toStdString();
  EXPECT_FALSE(all.endsWith(QStringLiteral("/>")));
  EXPECT_TRUE(a->AllDiff(b).endsWith(QStringLiteral("  l=\"4\""))) << a->AllDiff(b).toStdString();
  auto* null = new TvlxNullBand(page);
  null->SetLeft(3);
  // This band writes its top even when it is 0.
  EXPECT_TRUE(null->AllDiff(nullptr).endsWith(QStringLiteral(" l=\"3\" t=\"0\"")));
}

TEST_F(ComponentTree, AlignChildren)
{
  band->SetWidth(200);
  band->SetHeight(50);
  TvlxMemoView* first = memo(band, QStringLiteral("First"));
  TvlxMemoView* second = memo(band, QStringLiteral("Second"));
  first->SetBounds(30, 0, 20, 10);
  second->SetBounds(80, 0, 25, 10);
  first->SetAlign(baLeft);
  second->SetAlign(baLeft);
  // Views aligned left are packed in order from the band's edge: First moves to 0 and, being 20
  // wide, puts Second at 20.
  band->AlignChildren();
  EXPECT_EQ(first->Left(), 0);
  EXPECT_EQ(second->Left(), 20);

  // A baWidth view between a baLeft and a baRight view fills the gap.
  TvlxMemoView* right = memo(band, QStringLiteral("Right"));
  right->SetBounds(150, 0, 30, 10);
  right->SetAlign(baRight);
  TvlxMemoView* fill = memo(band, QStringLiteral("Fill"));
  fill->SetBounds(100, 5, 10, 10);
  fill->SetAlign(baWidth);
  // Second leaves the packing and moves to top 30, below the heights 5 to 15 that Fill covers, so
  // only First and Right bound the gap.
  second->SetAlign(baNone);
  second->SetTop(30);
  band->AlignChildren();
  // Right ends at the band's width, 200 - 30 = 170. Fill then runs from First's right edge at 20
  // to 170, which is 150 wide.
  EXPECT_EQ(right->Left(), 170);
  EXPECT_EQ(fill->Left(), 20);
  EXPECT_EQ(fill->Width(), 150);

  TvlxMemoView* client = memo(page, QStringLiteral("Client"));
  // The page aligns within its printable area.
  page->SetSizeAndDimensions(256, 100, 200);
  page->SetLeftMargin(10);
  page->SetTopMargin(20);
  client->SetAlign(baClient);
  TvlxMemoView* center = memo(band, QStringLiteral("Center"));
  center->SetBounds(0, 0, 100, 10);
  center->SetAlign(baCenter);
  TvlxMemoView* bottom = memo(band, QStringLiteral("Bottom"));
  bottom->SetBounds(0, 0, 10, 10);
  bottom->SetAlign(baBottom);
  // The page goes first because it changes the band's width, and the band needs the new width to
  // centre its child.
  page->AlignChildren();
  band->AlignChildren();
  EXPECT_EQ(client->Left(), 0);
  // The paper of 100 by 200 less the left margin of 10 and the top margin of 20 leaves 90 by 180,
  // scaled by vl01mm. The left edge is 0 because positions count from the printable area.
  EXPECT_DOUBLE_EQ(client->Width(), 90 * vl01mm);
  EXPECT_DOUBLE_EQ(client->Height(), 180 * vl01mm);
  EXPECT_EQ(page->Width(), 378);  // back to the whole paper
  // The page gave the band the printable width.
  EXPECT_DOUBLE_EQ(band->Width(), 90 * vl01mm - band->Left());
  EXPECT_DOUBLE_EQ(center->Left(), (band->Width() - 100) / 2);
  EXPECT_EQ(bottom->Top(), band->Height() - 10);
}

TEST_F(ComponentTree, PrintingKeepsBounds)
{
  TvlxMemoView* m = memo(band, QStringLiteral("Memo1"));
  m->SetBounds(1, 2, 3, 4);
  // BeforePrint remembers the bounds and AfterPrint brings them back, so whatever changes them
  // while printing is undone.
  m->BeforePrint();
  m->SetBounds(9, 9, 9, 9);
  m->AfterPrint();
  EXPECT_EQ(m->Left(), 1);
  EXPECT_EQ(m->Height(), 4);
  band->SetLeft(10);
  // Real bounds are absolute: the band's 10 plus the memo's 1 give 11, and the width of 3 puts the
  // right edge at 14.
  const TvlxRect r = m->GetRealBounds();
  EXPECT_EQ(r.Left, 11);
  EXPECT_EQ(r.Right, 14);
  TvlxReportComponent bare(nullptr);
  EXPECT_THROW(bare.Draw(nullptr, 1, 1, 0, 0), EAbstractError);
}

TEST_F(ComponentTree, DialogComponentStoresItsPosition)
{
  auto* timer = new TvlxTimerComponent(page);
  timer->SetName(QStringLiteral("Timer1"));
  EXPECT_EQ(timer->Width(), 28);
  EXPECT_FALSE(timer->vlComponentStyle().Contains(csPreviewVisible));
  timer->SetLeft(12.5);  // rounds to 12 (halves to even)
  timer->SetTop(300);
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WriteDefinedProperties(timer);
  EXPECT_EQ(stream.Bytes().toHex().toUpper(), QByteArray("05704C656674020C") + "0470546F70032C01");

  // A component whose position was never set writes no bytes at all.
  TvlxTimerComponent loose(nullptr);
  TMemoryStream none;
  TWriter noneWriter(none);
  noneWriter.WriteDefinedProperties(&loose);
  EXPECT_EQ(none.Size(), 0);

  auto* owned = new TComponent(nullptr);
  timer->SetComponent(owned);
  EXPECT_EQ(timer->Component(), owned);

  // The design view shows the palette image its class is registered with.
  TBitmap red;
  red.SetSize(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect{0, 0, 16, 16});
  // The mask colour does not occur in the red bitmap, so no pixel of it becomes transparent.
  const int image = vlxGlobalResources().ObjectImages().AddMasked(red, clFuchsia);
  vlxObjectRegistry()->RegisterObject1(TvlxTimerComponent::StaticClass(), nullptr, QString(), QString(), 0,
                                       image, TvlxObjectCategories());
  TBitmap bitmap;
  bitmap.SetSize(100, 100);
  timer->SetBounds(10, 10, 5, 5);
  timer->Draw(bitmap.Canvas(), 1, 1, 0, 0);
  // The width still reads 28 although the bounds asked for 5.
  EXPECT_EQ(timer->Width(), 28);
  // The 16 pixel image is centred in the 28 pixel box, an inset of (28 - 16) / 2 = 6. Position 10,
  // inset 6 and half the image, 8, hit its middle.
  EXPECT_EQ(bitmap.Canvas()->Pixels(10 + 6 + 8, 10 + 6 + 8), clRed);
  // Drops the global registration made above, so it does not carry over into other tests.
  vlxFreeRegistries();
}

TEST(DialogControl, WrapsItsControl)
{
  RegisterTreeModel();
  TvlxReport report;
  auto* dialog = new TvlxDialogPage(&report);
  auto* button = new TvlxButtonControl(dialog);
  TControl* control = button->Control();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Parent(), dialog->DialogForm());
  button->SetBounds(10.5, 11.5, 80, 25);
  // The control has whole-number coordinates, and halves go to the even neighbour: 10.5 becomes 10
  // and 11.5 becomes 12.
  EXPECT_EQ(control->Left(), 10);
  EXPECT_EQ(control->Top(), 12);
  EXPECT_EQ(control->Width(), 80);
  button->SetColor(clRed);
  EXPECT_EQ(control->Color(), clRed);
  button->SetHint(QStringLiteral("tip"));
  EXPECT_EQ(control->Hint(), QStringLiteral("tip"));
  button->SetEnabled(false);
  EXPECT_FALSE(control->Enabled());
  button->SetVisible(false);
  EXPECT_FALSE(control->Visible());
  button->SetTabStop(false);
  EXPECT_FALSE(button->TabStop());
  button->Font()->SetSize(14);
  EXPECT_EQ(control->Font()->Size(), 14);

  // The caption follows the name while it equals it.
  button->SetName(QStringLiteral("Button1"));
  button->SetCaption(QStringLiteral("Button1"));
  button->SetName(QStringLiteral("Ok"));
  EXPECT_EQ(button->Caption(), QStringLiteral("Ok"));
  EXPECT_EQ(control->Caption(), QStringLiteral("Ok"));
  // Once the caption differs from the name, a rename no longer touches it.
  button->SetCaption(QStringLiteral("Press"));
  button->SetName(QStringLiteral("Ok2"));
  EXPECT_EQ(button->Caption(), QStringLiteral("Press"));

  // Elsewhere than on a dialog page, the control's window is the hidden form;
  // inside another windowed control, that control's window.
  auto* page = new TvlxReportPage(&report);
  button->SetParent(page);
  EXPECT_EQ(control->Parent(), vlxSharedParentForm());
  auto* outer = new TvlxButtonControl(dialog);
  button->SetParent(outer);
  EXPECT_EQ(control->Parent(), outer->Control());
  // The components go before the shared form, since a control placed on a report page has that
  // form as its parent.
  report.Clear();
  vlxFreeSharedParentForm();
}

// Overrides the hooks in which control events end and logs them in one shared list, so a test can
// check their order as well as their arguments.
class RecordingReport : public TvlxReport {
 public:
  // The exclamation mark in the log records that the call was forced.
  void DoNotifyEvent(TObject* Sender, const QString& Handler, bool Force) override
  {
    Calls.push_back(Handler + (Force ? QStringLiteral("!") : QString()));
    EXPECT_NE(Sender, nullptr);
  }
  // Stands in for a handler that changes its arguments. Params is a reference, so a new value in
  // Params[1] gets back to the caller, which must pass it on to the control's key.
  void DoParamEvent(const QString& Handler, std::vector<Variant>& Params, bool) override
  {
    Calls.push_back(Handler + QStringLiteral("/") + QString::number(Params.size()));
    if (Handler == QLatin1String("KeyDown")) Params[1] = Variant(65);
    if (Handler == QLatin1String("KeyPress")) Params[1] = Variant(QString());
    if (Handler == QLatin1String("Down")) Calls.push_back(QString::number(Params[1].AsInteger()));
  }
  void SetProgressMessage(const QString& Value, bool) override
  {
    Calls.push_back(QStringLiteral("msg:") + Value);
  }
  std::vector<QString> Calls;
};

TEST(DialogControl, RoutesEventsToTheReport)
{
  RegisterTreeModel();
  RecordingReport report;
  auto* dialog = new TvlxDialogPage(&report);
  auto* button = new TvlxButtonControl(dialog);
  // The key events are reached through the windowed control type, while Control() returns the more
  // general one.
  auto* control = static_cast<TWinControl*>(button->Control());
  button->SetOnClick(QStringLiteral("Click"));
  button->SetOnKeyDown(QStringLiteral("KeyDown"));
  button->SetOnKeyPress(QStringLiteral("KeyPress"));
  button->SetOnMouseMove(QStringLiteral("Move"));
  button->SetOnMouseDown(QStringLiteral("Down"));
  button->SetHint(QStringLiteral("short|long hint"));
  button->SetShowHint(true);
  // The handlers installed on the control are called directly, as if the control had raised the
  // events itself.
  control->OnClick()(control);
  quint16 key = 13;
  control->OnKeyDown()(control, key, TShiftState{ssShift});
  // The 65 that the handler stored in its second parameter has replaced the 13 passed in.
  EXPECT_EQ(key, 65);
  key = 13;
  control->OnKeyUp()(control, key, TShiftState());  // no handler: not called
  EXPECT_EQ(key, 13);
  QChar ch(u'a');
  control->OnKeyPress()(control, ch);
  // The handler returned an empty string, which cancels the character by turning it into 0.
  EXPECT_EQ(ch, QChar(0));
  // With ShowHint on, a mouse move first sends the hint's part after the bar as a progress
  // message, then calls the handler. The expected list depends on that order.
  control->OnMouseMove()(control, TShiftState{ssCtrl}, 1, 2);
  // The button reaches the handler as a number, so the log ends with 1 for mbRight.
  control->OnMouseDown()(control, mbRight, TShiftState(), 1, 2);
  const std::vector<QString> expected{QStringLiteral("Click!"),     QStringLiteral("KeyDown/3"),
                                      QStringLiteral("KeyPress/2"), QStringLiteral("msg:long hint"),
                                      QStringLiteral("Move/4"),     QStringLiteral("Down/5"),
                                      QStringLiteral("1")};
  EXPECT_EQ(report.Calls, expected);
  // Each state has its own bit: shift 1, control 4 and double click 64, together 69.
  EXPECT_EQ(vlxShiftStateByte(TShiftState{ssShift, ssCtrl, ssDouble}), 1 + 4 + 64);

  // The design view paints the control at its absolute position.
  TBitmap bitmap;
  bitmap.SetSize(200, 100);
  button->SetBounds(10, 10, 60, 20);
  button->Draw(bitmap.Canvas(), 1, 1, 0, 0);
}

TEST(ComponentTreeHelpers, ValuesDifferAndRounding)
{
  // A difference of 0.0001 still counts as equal, and 0.00011 is just beyond the limit.
  EXPECT_FALSE(vlxValuesDiffer(1.0, 1.0001));
  EXPECT_TRUE(vlxValuesDiffer(1.0, 1.00011));
  // Scaled by 10 to the 8th this is 12345678.5, and the half goes to the even 12345678. In the
  // next check 0.25 rounds down to 0.
  EXPECT_DOUBLE_EQ(vlxRoundTo8Places(0.123456785), 0.12345678);
  EXPECT_DOUBLE_EQ(vlxRoundTo8Places(2.5e-9), 0.0);
}

}  // namespace
