// The cross-tab's output into the prepared pages: the laid-out table
// becomes ordinary text objects, copies of the template memos, in
// temporary bands that the engine prints: one band per column header
// piece, one per row header piece and one per table row.
//
// A table wider than the page is cut into column pieces, a table longer
// than the page into row pieces. The pieces print across then down (or
// down then across), with the headers on every piece or only on the first
// ones (RepeatHeaders).
#pragma once

#include <memory>
#include <vector>

#include "core/vlxClass.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxBand;
class TvlxCustomCrossView;
class TvlxCustomEngine;
class TvlxCustomMemoView;
class TvlxCustomPreviewPages;
class TvlxCrossHeader;
class TvlxReport;

// One piece of a cut header: the band with the header objects of the piece
// and the first and last terminal position it covers.
struct TvlxCutBandItem {
  std::unique_ptr<TvlxBand> Band;
  int FromIndex = 0;
  int ToIndex = 0;
};

class TvlxCutBands {
 public:
  TvlxCutBands();
  ~TvlxCutBands();
  void Add(std::unique_ptr<TvlxBand> ABand, int AFromIndex, int AToIndex);
  int Count() const { return int(FItems.size()); }
  TvlxCutBandItem& Items(int Index) { return FItems[size_t(Index)]; }
  void Clear();

 private:
  std::vector<TvlxCutBandItem> FItems;
};

class TvlxCrossOutput {
 public:
  explicit TvlxCrossOutput(TvlxCustomCrossView& Cross);
  ~TvlxCrossOutput();
  // Prints the finished matrix with the engine of the cross-tab's report;
  // nothing without a running engine.
  void Run();

  // Less than this much of a header object beyond a cut moves it whole to
  // the piece before the cut instead of splitting it.
  static constexpr Extended CutTolerance = 5;

 private:
  // A work band of copies of the header nodes with a memo, at the nodes'
  // bounds; Column chooses the column header events.
  std::unique_ptr<TvlxBand> HeaderBand(TvlxCrossHeader& Root, bool Column, bool SkipRoot);
  void BuildColumnPieces();
  void BuildRowPieces();
  // Moves the objects of Work before the limit L into a new piece band at
  // X0 (column pieces) or Y0 (row pieces), split at L, shifted back by D.
  void CutColumnPiece(TvlxBand& Work, Extended X0, Extended L, Extended D, int First, int Last);
  void CutRowPiece(TvlxBand& Work, Extended Y0, Extended L, Extended D, int First, int Last);
  void AcrossThenDown();
  void DownThenAcross();
  // Row piece Row and column piece Column from the vertical position FS.
  void PrintPiece(int Row, int Column);
  // The band of one table row for the column piece Piece at the left offset X.
  std::unique_ptr<TvlxBand> RowBand(TvlxCrossHeader& Row, int RowPosition, TvlxCutBandItem& Piece,
                                    Extended X);
  // A copy of Template owned by Band (with its contained objects when All).
  TvlxCustomMemoView* CopyMemo(TvlxCustomMemoView& Template, TvlxBand& Band, bool All);
  // The report's before-print processing of Memo with Value as the current value.
  void BeforePrintProcessing(TvlxCustomMemoView& Memo, const Variant& Value);
  void PrintCorner(Extended X, Extended Y);
  void SetPosition(const QString& Name, int Value);
  // Pending messages are processed; false when the report was stopped.
  bool GoOn();
  // The space of a page below the headers for the row pieces after the first.
  Extended NextPageSpace();

  TvlxCustomCrossView& FCross;
  TvlxReport* FReport;
  TvlxCustomEngine* FEngine = nullptr;
  TvlxCustomPreviewPages* FPages = nullptr;
  TvlxCutBands FColumnPieces;
  TvlxCutBands FRowPieces;
  std::vector<TvlxCrossHeader*> FColumnTerms;
  std::vector<TvlxCrossHeader*> FRowTerms;
  // The vertical position of the piece being printed.
  Extended FS = 0;
  // The rightmost edge printed by the current piece.
  Extended FRightEdge = 0;
};

}  // namespace velmora
