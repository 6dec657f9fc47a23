// Property-set streams (the document's title, author and similar facts in
// the SummaryInformation and DocumentSummaryInformation streams of a
// compound file). Sets and their typed properties are built in memory and
// written in one call.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

class TStream;

// Variant types of property values.
inline constexpr uint16_t olepsVtI2 = 2;
inline constexpr uint16_t olepsVtI4 = 3;
inline constexpr uint16_t olepsVtLpstr = 30;
inline constexpr uint16_t olepsVtLpwstr = 31;
inline constexpr uint16_t olepsVtFiletime = 64;

// The property that names the code page of a set's 8-bit strings, and the
// code page under which those strings hold UTF-16 code units.
inline constexpr uint32_t olepsPidCodePage = 1;
inline constexpr uint16_t olepsCodePageUnicode = 1200;

// A format identifier in its stored byte order.
using TOlepsFmtId = std::array<uint8_t, 16>;
// The identifier of the registry form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
TOlepsFmtId OlepsFmtId(const char* Text);

// 100-nanosecond intervals since 1601-01-01 UTC.
uint64_t OlepsFileTime(const QDateTime& Time);

// One property: its id, its variant type and its value bytes.
class TOlepsProp {
 public:
  TOlepsProp(uint32_t PropId, uint16_t PropType) : PropId(PropId), PropType(PropType) {}

  // The low BytesCount (1..4) bytes of Value, little-endian.
  void WriteVal(uint32_t Value, int BytesCount);
  // Byte count with the terminator (4 bytes), the bytes, a 0 byte, zero
  // bytes to a multiple of 4; an empty string writes only a count of 0.
  void WriteAnsi(const QByteArray& Str);
  // The same in UTF-16 code units, for sets whose code page is 1200.
  void WriteUCS(const QString& Str);
  const QByteArray& Data() const { return FData; }

  uint32_t PropId;
  uint16_t PropType;
  // Where the value went, relative to the set's value area; set by Flush.
  int Offset = 0;

 private:
  friend class TOlepsPropSet;
  QByteArray FData;
};

class TOlepsPropSet {
 public:
  explicit TOlepsPropSet(const TOlepsFmtId& FmtId) : FmtId(FmtId) {}

  // A property with no value bytes yet; the caller writes them.
  TOlepsProp* Add(uint32_t PropId, uint16_t PropType);
  // Type-30 properties; nothing (null) for an empty string.
  TOlepsProp* AddAnsi(uint32_t PropId, const QByteArray& Str);
  TOlepsProp* AddUCS(uint32_t PropId, const QString& Str);
  // A type-31 property; nothing (null) for an empty string.
  TOlepsProp* AddUnicode(uint32_t PropId, const QString& Str);
  // A FILETIME property holding the time in UTC.
  TOlepsProp* AddTime(uint32_t PropId, const QDateTime& Time);
  // The code-page property (type 2).
  TOlepsProp* AddCodePage(uint16_t CodePage);

  const std::vector<std::unique_ptr<TOlepsProp>>& Props() const { return FProps; }
  // Writes the section: its size, the property index and the value area.
  void Flush(TStream& Stream);

  TOlepsFmtId FmtId;
  // Where the section went, relative to the sections area; set by Flush.
  int Offset = 0;

 private:
  QByteArray ValueArea();

  std::vector<std::unique_ptr<TOlepsProp>> FProps;
};

class TOlepsStream {
 public:
  TOlepsPropSet* Add(const TOlepsFmtId& FmtId);
  const std::vector<std::unique_ptr<TOlepsPropSet>>& PropSets() const { return FPropSets; }
  // Writes the header, the set index and the sections.
  void Flush(TStream& Stream);

 private:
  std::vector<std::unique_ptr<TOlepsPropSet>> FPropSets;
};

// What a workbook's two property-set streams say of the document.
struct TOlepsSummary {
  QString Title;
  QString Subject;
  QString Author;
  QString Keywords;
  QString Revision;
  QString Application;
  QString Comments;
  QString Category;
  QString Company;
  QString Manager;
  QDateTime Created;
  int32_t Access = 0;
};

// The SummaryInformation and DocumentSummaryInformation streams of a
// summary. Each has one set whose strings are UTF-16 (code page 1200);
// strings that are empty are left out.
void OlepsWriteSummaryInformation(const TOlepsSummary& Summary, TStream& Stream);
void OlepsWriteDocumentSummaryInformation(const TOlepsSummary& Summary, TStream& Stream);

// The stream names in a compound file: the character 5, then the name.
QString OlepsSummaryInformationName();
QString OlepsDocumentSummaryInformationName();

}  // namespace velmora
