// The cross-tab's output into the prepared pages: the laid-out table
// becomes ordinary text objects, copies of the template memos, in
// temporary bands that the engine prints: one band for the column header,
// one for the row header (with the corner) and one per table row.
//
// This form prints the table as one piece from the engine's position: a
// table wider or longer than the page is not cut into pieces yet.
#pragma once

#include <memory>
#include <vector>

#include "core/vlxClass.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxBand;
class TvlxCustomCrossView;
class TvlxCustomMemoView;
class TvlxCrossHeader;
class TvlxReport;

class TvlxCrossOutput {
 public:
  explicit TvlxCrossOutput(TvlxCustomCrossView& Cross);
  ~TvlxCrossOutput();
  // Prints the finished matrix with the engine of the cross-tab's report;
  // nothing without a running engine.
  void Run();

 private:
  // A band of copies of the header nodes with a memo, at the nodes' bounds
  // moved by (DX, DY); Column chooses the column header events.
  std::unique_ptr<TvlxBand> HeaderBand(TvlxCrossHeader& Root, bool Column, bool SkipRoot, Extended DX,
                                       Extended DY);
  // The band of one table row at the left offset X.
  std::unique_ptr<TvlxBand> RowBand(TvlxCrossHeader& Row, Extended X);
  // A copy of Template owned by Band (with its contained objects when All).
  TvlxCustomMemoView* CopyMemo(TvlxCustomMemoView& Template, TvlxBand& Band, bool All);
  // The report's before-print processing of Memo with Value as the current value.
  void BeforePrintProcessing(TvlxCustomMemoView& Memo, const Variant& Value);
  void PrintCorner(Extended X, Extended Y);
  void SetPosition(const QString& Name, int Value);

  TvlxCustomCrossView& FCross;
  TvlxReport* FReport;
};

}  // namespace velmora
