#include "engine/vlxDictionary.h"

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
  while (n > 1 && !Exists(Base + QString::number(n)))
    n /= 2;
  while (Exists(Base + QString::number(n)))
    ++n;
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
