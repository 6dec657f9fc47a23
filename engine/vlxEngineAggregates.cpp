// The engine's calls into the aggregate totals (SUM, AVG, MIN, MAX, COUNT of
// memo expressions): the places where rows are counted, totals reset and
// keep-together blocks moved go to the engine's aggregate list.
#include "core/vlxBands.h"
#include "engine/vlxAggregate.h"
#include "engine/vlxEngine.h"

namespace velmora {

void TvlxEngine::AggCreate()
{
  FAggregates = new TvlxAggregateList(Report());
}

void TvlxEngine::AggDestroy()
{
  delete FAggregates;
  FAggregates = nullptr;
}

void TvlxEngine::AggClear()
{
  FAggregates->Clear();
}

void TvlxEngine::AggAddItems(TvlxReportPage* Page)
{
  FAggregates->AddItems(Page);
}

void TvlxEngine::AggAddValue(TvlxBand* Band, int VColumn)
{
  if (Band) FAggregates->AddValue(Band, VColumn);
}

void TvlxEngine::AggDeleteValue(TvlxBand* Band)
{
  if (Band) FAggregates->DeleteValue(Band);
}

void TvlxEngine::AggReset(TvlxBand* ParentBand)
{
  if (ParentBand) FAggregates->Reset(ParentBand);
}

void TvlxEngine::AggStartKeep()
{
  FAggregates->StartKeep();
}

void TvlxEngine::AggEndKeep()
{
  FAggregates->EndKeep();
}

void TvlxEngine::AggClearValues()
{
  FAggregates->ClearValues();
}

Variant TvlxEngine::GetAggregateValue(const QString& Name, const QString& Expression, TvlxComponent* Band,
                                      int Flags)
{
  return FAggregates->GetValue(FCurBand, CurVColumn, Name, Expression, Band, Flags);
}

}  // namespace velmora
