#include "core/vlxReport.h"

namespace velmora {

TvlxReport::TvlxReport(TComponent* AOwner) : TvlxComponent(AOwner), FErrors(std::make_unique<TStringList>())
{
  FErrors->SetSorted(true);
  FErrors->SetDuplicates(dupIgnore);
}

TvlxReport::~TvlxReport()
{
  // The tree goes first, while the error list and the rest still stand.
  Clear();
}

TPersistent* TvlxReport::GetAncestor(const QString&)
{
  return nullptr;
}

void TvlxReport::DoNotifyEvent(TObject*, const QString&, bool) {}

void TvlxReport::DoParamEvent(const QString&, std::vector<Variant>&, bool) {}

void TvlxReport::SetProgressMessage(const QString&, bool) {}

std::recursive_mutex& vlxTemplateLock()
{
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace velmora
