// The query builder's controller: it reaches the engine, the grid and the
// table area of the open builder window, generates the SQL from the model
// and keeps the model as text (an INI form, compressed with zlib and encoded
// as one line of Base64) behind the SQL.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/base/Component.h"
#include "platform/base/StringList.h"

namespace velmora {

class TtvkEngine;
class TtvkGrid;
class TtvkTableArea;

class TtvkCore {
 public:
  // Only tvkCore() creates the instance; a second one raises EtvkError.
  TtvkCore();
  ~TtvkCore();
  TtvkCore(const TtvkCore&) = delete;
  TtvkCore& operator=(const TtvkCore&) = delete;

  // Raise EtvkError "tvkCore.<name> not assigned" when unset.
  TtvkEngine* Engine() const;
  void SetEngine(TtvkEngine* Value) { FEngine = Value; }
  TtvkGrid* Grid() const;
  void SetGrid(TtvkGrid* Value) { FGrid = Value; }
  TtvkTableArea* TableArea() const;
  void SetTableArea(TtvkTableArea* Value) { FTableArea = Value; }
  bool HasEngine() const { return FEngine != nullptr; }
  bool HasGrid() const { return FGrid != nullptr; }
  bool HasTableArea() const { return FTableArea != nullptr; }

  bool UsingQuotes() const { return FUsingQuotes; }
  void SetUsingQuotes(bool Value) { FUsingQuotes = Value; }
  bool SchemaInsideSQL() const { return FSchemaInsideSQL; }
  void SetSchemaInsideSQL(bool Value);
  QString SQL() const;
  void SetSQL(const QString& Value);
  QString SQLSchema() const;
  void SetSQLSchema(const QString& Value);
  // The SQL followed by the model comment.
  const QString& Text() const { return FText; }
  void SetText(const QString& Value) { FText = Value; }

  // Frees the grid rows, then the table windows from the last (their links
  // go with them).
  void Clear();
  // The SELECT statement of the model, lines ended by CR LF; empty for an
  // empty grid. Also becomes Text.
  QString GenerateSQL();
  // The SQL, "/*_TVKMODEL", the encoded model and "_TVKEND*/" (an empty list
  // for an empty model).
  void SaveToStr(TStringList& Str);
  void SaveToFile(const QString& FileName);
  // Loads a model file; without a model nothing is loaded.
  void LoadFromFile(const QString& FileName);
  void LoadFromStr(const TStringList& Str);
  // Rebuilds the model from an INI-form model file when crc32 is the
  // checksum stored in it; otherwise tells the user the SQL was changed.
  void RecognizeModel(std::uint32_t crc32, const QString& FileName);

  // Text helpers of the model comment.
  static QString ExtractModel(const QString& Text);
  static QString RemoveModel(const QString& Text);
  // Line breaks removed and runs of blanks collapsed to one.
  static QString NormalForm(const QString& Text);
  // The CRC-32 of the normal form's bytes in the ANSI code page.
  static std::uint32_t SQLChecksum(const QString& SQL);
  // INI text -> ANSI bytes -> zlib level 9 -> Base64, and back; decoding
  // raises EtvkError for text that is not Base64 or not a zlib stream.
  static QString EncodeModel(const QString& IniText);
  static QString DecodeModel(const QString& Model);

 private:
  void RebuildText();
  QString ModelIniText(const QString& SQL);
  void LoadTables(const QList<QPair<QString, QString>>& Lines);
  bool LoadGrid(const QList<QPair<QString, QString>>& Lines);
  void LoadLinks(const QList<QPair<QString, QString>>& Lines);

  TtvkEngine* FEngine = nullptr;
  TtvkGrid* FGrid = nullptr;
  bool FSchemaInsideSQL = false;
  QString FSQL;
  QString FSQLSchema;
  TtvkTableArea* FTableArea = nullptr;
  bool FUseCoding = true;
  QString FText;
  bool FUsingQuotes = false;
};

// The one core, created on first call.
TtvkCore* tvkCore();
// Frees the core (library shutdown).
void tvkFreeCore();

}  // namespace velmora
