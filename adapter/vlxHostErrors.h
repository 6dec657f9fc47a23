// The error list of an instance as GetErrors hands it to the host.
//
// Every failing call leaves its own entries, also when an earlier call
// failed with the same text. A call that succeeds (leaves no entry) drops
// the entries it supersedes:
// - a template load (or Clear): the entries of earlier loads, runs and
//   outputs;
// - a run (PrepareReport, ShowReport, LoadFPFile): those of earlier runs
//   and outputs; a template's load entries stay until a load succeeds, so
//   a run after a failed load still shows why;
// - an output call (DoExport of a filter, Print, SaveToFPFile, ...): those
//   of earlier calls of the same function and target;
// - a keyed call (a property, a variable, a setting): those of earlier
//   calls with the same key;
// - the entries of feeding host datasets stay until ClearDB drops the data;
// - a query (the cargo, GetErrors) supersedes nothing.
//
// While a call runs the report collects its own errors (sorted, each text
// once, as the report's list does); they join the list when the outermost
// call ends.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace velmora {

class TStringList;

enum class TvlxErrorScope { Template, Run, Output, Keyed, Data, Query };

class TvlxHostErrors {
 public:
  // An outermost call of that scope starts; Key tells apart output and
  // keyed calls (the function, with its target).
  void Begin(TvlxErrorScope Scope, const QString& Key);
  // It ends: when it left no entry, the entries it supersedes go.
  void End();
  // Adds one entry for the running call (or the last one).
  void Add(const QString& Text);
  // Moves the report's collected errors into the list (the report's list is
  // emptied).
  void Collect(TStringList& ReportErrors);
  // Drops the entries of feeding host datasets.
  void ClearData();
  // Whether a template load failed since the last one that succeeded.
  bool TemplateFailed() const;
  // Every entry, in the order the calls left them.
  QStringList Lines() const;

 private:
  struct TEntry {
    TvlxErrorScope Scope;
    QString Key;
    QString Text;
  };

  std::vector<TEntry> FEntries;
  TvlxErrorScope FScope = TvlxErrorScope::Keyed;
  QString FKey;
  // The running call is a query: what it leaves belongs to the call before.
  bool FQuery = false;
  // The number of entries when the running call began.
  size_t FMark = 0;
};

}  // namespace velmora
