// The engine's calls into the aggregate totals (SUM, AVG, MIN, MAX, COUNT of
// memo expressions): the places where rows are counted, totals reset and
// keep-together blocks moved. Each call goes to the engine's aggregate list.
//
// Until the aggregate list is part of the engine these calls do nothing and
// aggregate values are Null.
#include "core/vlxBands.h"
#include "engine/vlxEngine.h"

namespace velmora {

void TvlxEngine::AggCreate() {}
void TvlxEngine::AggDestroy() {}
void TvlxEngine::AggClear() {}
void TvlxEngine::AggAddItems(TvlxReportPage* Page)
{
  (void)Page;
}
void TvlxEngine::AggAddValue(TvlxBand* Band, int VColumn)
{
  (void)Band, (void)VColumn;
}
void TvlxEngine::AggDeleteValue(TvlxBand* Band)
{
  (void)Band;
}
void TvlxEngine::AggReset(TvlxBand* ParentBand)
{
  (void)ParentBand;
}
void TvlxEngine::AggStartKeep() {}
void TvlxEngine::AggEndKeep() {}
void TvlxEngine::AggClearValues() {}

Variant TvlxEngine::GetAggregateValue(const QString& Name, const QString& Expression, TvlxComponent* Band,
                                      int Flags)
{
  (void)Name, (void)Expression, (void)Band, (void)Flags;
  return Variant::Null();
}

}  // namespace velmora
