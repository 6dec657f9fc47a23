/*
 * Edits and reads a tree of nested "item" elements through one cursor, CurItem, which adding,
 * counting, reading and level changes share. AddItem goes down into the new item, so a caller that
 * wants siblings must call LevelUp between two additions. The shifting methods leave the cursor
 * alone and start from an item the caller holds, such as one taken earlier from GetCurPosition.
 */
#include "engine/vlxOutline.h"

#include "core/vlxXML.h"
#include "engine/vlxPreviewPages.h"

namespace velmora {

namespace {

// Adds the same deltas to Item and to all its descendants, so distances inside the subtree stay as
// they were.
void shiftTree(TvlxXMLItem* Item, int Delta, int PageDelta)
{
  Item->SetProp(QStringLiteral("top"), QString::number(vlxIntProp(Item, QStringLiteral("top"), 0) + Delta));
  if (PageDelta)
    Item->SetProp(QStringLiteral("page"),
                  QString::number(vlxIntProp(Item, QStringLiteral("page"), 0) + PageDelta));
  for (int i = 0; i < Item->Count(); ++i)
    shiftTree(Item->GetItem(i), Delta, PageDelta);
}

}  // namespace

TvlxOutline::TvlxOutline(TvlxCustomPreviewPages* APreviewPages) : TvlxCustomOutline(APreviewPages) {}

TvlxXMLItem* TvlxOutline::Root()
{
  auto* pages = dynamic_cast<TvlxPreviewPages*>(PreviewPages);
  if (!pages) return nullptr;
  return pages->XMLDoc()->Root()->FindItem(QStringLiteral("outline"));
}

int TvlxOutline::Count()
{
  return CurItem ? CurItem->Count() : 0;
}

void TvlxOutline::AddItem(const QString& Text, int Top)
{
  if (!CurItem) CurItem = Root();
  if (!CurItem) return;
  TvlxXMLItem* item = CurItem->Add(QStringLiteral("item"));
  item->SetText(QStringLiteral("text=\"%1\" page=\"%2\" top=\"%3\"")
                    .arg(vlxEscapeXMLText(Text))
                    .arg(PreviewPages ? PreviewPages->CurPage : 0)
                    .arg(Top));
  CurItem = item;
}

void TvlxOutline::LevelDown(int Index)
{
  if (CurItem) CurItem = CurItem->GetItem(Index);
}

void TvlxOutline::LevelRoot()
{
  CurItem = Root();
}

void TvlxOutline::LevelUp()
{
  if (CurItem && CurItem != Root() && CurItem->Parent()) CurItem = CurItem->Parent();
}

void TvlxOutline::GetItem(int Index, QString& Text, int& Page, int& Top)
{
  if (!CurItem) return;
  const TvlxXMLItem* item = CurItem->GetItem(Index);
  Text = item->GetProp(QStringLiteral("text"));
  Page = vlxIntProp(item, QStringLiteral("page"), Page);
  Top = vlxIntProp(item, QStringLiteral("top"), Top);
}

TvlxXMLItem* TvlxOutline::GetCurPosition()
{
  if (!CurItem || CurItem->Count() == 0) return nullptr;
  return CurItem->GetItem(CurItem->Count() - 1);
}

void TvlxOutline::Shift(TvlxXMLItem* From, int NewTop, int PageDelta)
{
  if (!From || !From->Parent()) return;
  TvlxXMLItem* parent = From->Parent();
  const int next = parent->IndexOf(From) + 1;
  // When From is the last child nothing follows it, so nothing moves.
  if (next <= 0 || next >= parent->Count()) return;
  TvlxXMLItem* item = parent->GetItem(next);
  // The delta comes from the item's own top: with top 300 and NewTop 40 it is -260, and a
  // descendant at 350 lands on 90.
  shiftTree(item, NewTop - vlxIntProp(item, QStringLiteral("top"), 0), PageDelta);
}

void TvlxOutline::ShiftItems(TvlxXMLItem* From, int NewTop)
{
  Shift(From, NewTop, 1);
}

void TvlxOutline::ShiftItemsInPage(TvlxXMLItem* From, int NewTop)
{
  Shift(From, NewTop, 0);
}

}  // namespace velmora
