/*
 * Keeps the host's error texts in one vector, each tagged with the scope and key of the call that
 * left it. Begin stores those tags and the current entry count, Add and Collect append under them,
 * and End compares counts to decide whether older entries go. Begin therefore has to run before
 * the adds and End after them.
 */
#include "adapter/vlxHostErrors.h"

#include <algorithm>

#include "platform/base/StringList.h"

namespace velmora {

namespace {

// Whether a new call of Scope and Key supersedes an entry left earlier.
bool Supersedes(TvlxErrorScope Scope, const QString& Key, TvlxErrorScope Old, const QString& OldKey)
{
  switch (Scope) {
    case TvlxErrorScope::Template:
      return Old == TvlxErrorScope::Template || Old == TvlxErrorScope::Run || Old == TvlxErrorScope::Output;
    case TvlxErrorScope::Run:
      return Old == TvlxErrorScope::Run || Old == TvlxErrorScope::Output;
    case TvlxErrorScope::Output:
    case TvlxErrorScope::Keyed:
      // The scope is compared as well, so an output call and a keyed call with equal keys leave
      // each other's entries alone.
      return Old == Scope && OldKey == Key;
    case TvlxErrorScope::Data:
    case TvlxErrorScope::Query:
      return false;
  }
  return false;
}

}  // namespace

void TvlxHostErrors::Begin(TvlxErrorScope Scope, const QString& Key)
{
  FQuery = Scope == TvlxErrorScope::Query;
  if (FQuery) return;
  FScope = Scope;
  FKey = Key;
  FMark = FEntries.size();
}

void TvlxHostErrors::End()
{
  // With a mark of 2, one Add makes the size 3 and the older entries stay; the erase runs only if
  // the size is still 2.
  if (FQuery || FEntries.size() != FMark) return;
  std::erase_if(FEntries, [this](const TEntry& e) { return Supersedes(FScope, FKey, e.Scope, e.Key); });
  FMark = FEntries.size();
}

void TvlxHostErrors::Add(const QString& Text)
{
  FEntries.push_back(TEntry{FScope, FKey, Text});
}

void TvlxHostErrors::Collect(TStringList& ReportErrors)
{
  for (int i = 0; i < ReportErrors.Count(); ++i)
    Add(ReportErrors.Strings(i));
  ReportErrors.Clear();
}

void TvlxHostErrors::ClearData()
{
  std::erase_if(FEntries, [](const TEntry& e) { return e.Scope == TvlxErrorScope::Data; });
}

bool TvlxHostErrors::TemplateFailed() const
{
  return std::any_of(FEntries.begin(), FEntries.end(),
                     [](const TEntry& e) { return e.Scope == TvlxErrorScope::Template; });
}

QStringList TvlxHostErrors::Lines() const
{
  QStringList lines;
  lines.reserve(qsizetype(FEntries.size()));
  for (const TEntry& e : FEntries)
    lines << e.Text;
  return lines;
}

}  // namespace velmora
