// The alias dictionary of prepared pages: every source object gets a short
// alias (m1, m2, b1, ...) under which its prepared copies are stored; the
// dictionary maps an alias, ignoring case, to the object's source name
// ("Page" + source page index + "." + object name) and the object.
#pragma once

#include <QString>
#include <map>
#include <vector>

namespace velmora {

class TvlxComponent;

class TvlxDictionary {
 public:
  TvlxDictionary() = default;
  TvlxDictionary(const TvlxDictionary&) = delete;
  TvlxDictionary& operator=(const TvlxDictionary&) = delete;

  void Clear();
  // Records an alias; an alias already present (in any case) keeps its
  // first entry.
  void Add(const QString& Name, const QString& SourceName, TvlxComponent* Obj);
  // Adds under CreateUniqueName(Base) and returns that alias.
  QString AddUnique(const QString& Base, const QString& SourceName, TvlxComponent* Obj);
  // Base + the first free number: aliases of a base are numbered from 1
  // without gaps, so the search halves down from 10000 to an existing one
  // and then counts up.
  QString CreateUniqueName(const QString& Base) const;
  // The source object or source name of an alias; nullptr or empty when
  // the alias is unknown (or recorded without object).
  TvlxComponent* GetObject(const QString& Name) const;
  QString GetSourceName(const QString& Name) const;
  bool Exists(const QString& Name) const { return FNames.count(Name) != 0; }

  int Count() const { return int(FNames.size()); }
  // Visits the aliases in ascending order (text ignoring case).
  template <typename F>
  void ForEach(F&& Visit) const
  {
    for (const auto& [name, index] : FNames)
      Visit(name, FSourceNames[size_t(index)].SourceName);
  }

 private:
  struct TLess {
    bool operator()(const QString& a, const QString& b) const;
  };
  struct TSource {
    QString SourceName;
    TvlxComponent* Obj = nullptr;
  };
  std::map<QString, int, TLess> FNames;  // alias -> index into FSourceNames
  std::vector<TSource> FSourceNames;
  // Per base, a run of numbers known to be taken (aliases are only ever
  // added until Clear), so that counting up skips it: numbering thousands
  // of objects of one base is not quadratic.
  mutable std::map<QString, std::pair<int, int>> FTakenRuns;
};

}  // namespace velmora
