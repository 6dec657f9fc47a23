// The query builder's own string table: texts by name, with the builder's
// defaults registered when the library starts.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace velmora {

class TStream;

class TtvkResources {
 public:
  TtvkResources();
  ~TtvkResources();
  TtvkResources(const TtvkResources&) = delete;
  TtvkResources& operator=(const TtvkResources&) = delete;

  // Adds a text, or replaces the text of a name the table holds.
  void Add(const QString& Ref, const QString& Str);
  // Lines "name=text"; lines with an empty name or text are skipped.
  void AddStrings(const QString& Str);
  void Clear();
  // The text of the name, or the name itself when the table does not hold it.
  QString Get(const QString& StrName) const;
  void LoadFromFile(const QString& FileName);
  // Clears, then adds every line split at its first "=" whose parts are both
  // non-empty.
  void LoadFromStream(TStream& Stream);

 private:
  QMap<QString, int> FNames;  // sorted; each name carries the index of its text
  QStringList FValues;
};

// The process-wide table, created with the builder's defaults on first use.
TtvkResources& tvkGlobalResources();
// The text of a numeric key.
QString tvkTextById(int Id);
// Frees the process-wide table (library shutdown).
void tvkFreeGlobalResources();

}  // namespace velmora
