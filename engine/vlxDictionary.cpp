/*
 * Keeps aliases in a map that ignores case and holds an index into a vector of source entries.
 * AddUnique gets a free number from CreateUniqueName and records the alias through Add; the
 * lookups follow the index back to the entry.
 */
#include "engine/vlxDictionary.h"

#include <algorithm>

#include "platform/base/TextCase.h"

namespace velmora {

bool TvlxDictionary::TLess::operator()(const QString& a, const QString& b) const
{
  return CompareText(a, b) < 0;
}

void TvlxDictionary::Clear()
{
  FNames.clear();
  FSourceNames.clear();
  FTakenRuns.clear();
}

void TvlxDictionary::Add(const QString& Name, const QString& SourceName, TvlxComponent* Obj)
{
  FSourceNames.push_back({SourceName, Obj});
  FNames.emplace(Name, int(FSourceNames.size()) - 1);
}

QString TvlxDictionary::AddUnique(const QString& Base, const QString& SourceName, TvlxComponent* Obj)
{
  const QString name = CreateUniqueName(Base);
  Add(name, SourceName, Obj);
  return name;
}

QString TvlxDictionary::CreateUniqueName(const QString& Base) const
{
  int n = 10000;
  // With m1 to m5 present the halving passes 10000, 5000 and so on down to 9, stops at the
  // existing m4, and counting up then gives m6.
  while (n > 1 && !Exists(Base + QString::number(n)))
    n /= 2;
  const int from = n;
  const auto run = FTakenRuns.find(Base);
  if (run != FTakenRuns.end() && run->second.first <= n && n <= run->second.second)
    n = run->second.second + 1;
  while (Exists(Base + QString::number(n)))
    ++n;
  // Every number from `from` below n is taken.
  if (n > from) {
    // A run grows only when the new stretch starts inside it or right after its end; otherwise
    // numbers between the two would be taken for used.
    if (run != FTakenRuns.end() && run->second.first <= from && from <= run->second.second + 1)
      run->second.second = std::max(run->second.second, n - 1);
    else
      FTakenRuns[Base] = {from, n - 1};
  }
  return Base + QString::number(n);
}

TvlxComponent* TvlxDictionary::GetObject(const QString& Name) const
{
  const auto it = FNames.find(Name);
  return it == FNames.end() ? nullptr : FSourceNames[size_t(it->second)].Obj;
}

QString TvlxDictionary::GetSourceName(const QString& Name) const
{
  const auto it = FNames.find(Name);
  return it == FNames.end() ? QString() : FSourceNames[size_t(it->second)].SourceName;
}

}  // namespace velmora
