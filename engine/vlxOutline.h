// The outline of a prepared report: a bookmark tree kept in the store's XML
// document as nested "item" elements (attributes "text", "page" and "top"),
// so that it is saved with the prepared report.
#pragma once

#include "core/vlxContracts.h"

namespace velmora {

class TvlxXMLItem;

class TvlxOutline : public TvlxCustomOutline {
  VELMORA_CLASS(TvlxOutline, TvlxCustomOutline)

 public:
  explicit TvlxOutline(TvlxCustomPreviewPages* APreviewPages);

  // Children of the current item; 0 without one.
  int Count() override;
  // Appends an item under the current one and goes down into it.
  void AddItem(const QString& Text, int Top) override;
  void LevelDown(int Index) override;
  void LevelRoot() override;
  // Stays at Root when already there.
  void LevelUp() override;
  // Text, page and top of the current item's child Index; a value that the
  // item lacks leaves the caller's variable as it was.
  void GetItem(int Index, QString& Text, int& Page, int& Top) override;
  // After a keep-together block moved to the next page: the item after
  // From, with its descendants, moves to the next page and to NewTop.
  void ShiftItems(TvlxXMLItem* From, int NewTop) override;
  // The same for a block that moved to the next column of the same page:
  // new tops, same page.
  void ShiftItemsInPage(TvlxXMLItem* From, int NewTop);
  // The current item's last child; nullptr when it has none.
  TvlxXMLItem* GetCurPosition() override;

  // The "outline" item of the store's document (created when absent);
  // nullptr when the store keeps no document.
  TvlxXMLItem* Root();

 private:
  void Shift(TvlxXMLItem* From, int NewTop, int PageDelta);
};

}  // namespace velmora
