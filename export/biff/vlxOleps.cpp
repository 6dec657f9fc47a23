/*
 * Serialises document properties into the binary layout of OLE property-set streams, with all
 * numbers little-endian. A property collects its value bytes, a set collects properties and a
 * stream collects sets; nothing reaches the target before TOlepsStream::Flush. Flushing works from
 * the inside out: each level lays out its contents first and records their offsets, then writes
 * the index that refers to them, because an index comes before the data it points to. The two
 * summary functions run this whole path for one set each.
 */
#include "export/biff/vlxOleps.h"

#include <QtEndian>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

// Count may be at most 4, the size of the buffer; higher bytes of Value are dropped, so 0x1234
// with Count 2 gives 34 12.
void AppendLE(QByteArray& Bytes, uint32_t Value, int Count)
{
  uint8_t buffer[4];
  qToLittleEndian(Value, buffer);
  Bytes.append(reinterpret_cast<const char*>(buffer), Count);
}

void PadTo4(QByteArray& Bytes)
{
  while (Bytes.size() % 4 != 0)
    Bytes.append('\0');
}

const TOlepsFmtId& SummaryFmtId()
{
  static const TOlepsFmtId id = OlepsFmtId("F29F85E0-4FF9-1068-AB91-08002B27B3D9");
  return id;
}

const TOlepsFmtId& DocumentSummaryFmtId()
{
  static const TOlepsFmtId id = OlepsFmtId("D5CDD502-2E9C-101B-9397-08002B2CF9AE");
  return id;
}

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t FileTimeEpochOffset = 11644473600;

}  // namespace

TOlepsFmtId OlepsFmtId(const char* Text)
{
  // fromHex skips characters that are not hex digits, so a mistyped text shows up as a length
  // other than 16 and throws.
  const QByteArray hex = QByteArray(Text).replace('-', "");
  const QByteArray bytes = QByteArray::fromHex(hex);
  if (bytes.size() != 16) throw EAssertionFailed(QStringLiteral("Bad format identifier %1").arg(Text));
  TOlepsFmtId id{};
  // The first three fields are stored little-endian, the last eight bytes
  // as they are.
  static constexpr int Order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i)
    id[size_t(i)] = uint8_t(bytes.at(Order[i]));
  return id;
}

uint64_t OlepsFileTime(const QDateTime& Time)
{
  // The sum is in milliseconds, and a date before 1601 gives 0. 1970-01-01 UTC gives
  // 11644473600000 ms, times 10000 for 116444736000000000 intervals.
  const int64_t ms = Time.toMSecsSinceEpoch() + FileTimeEpochOffset * 1000;
  return ms < 0 ? 0 : uint64_t(ms) * 10000;
}

// -------------------------------------------------------------- TOlepsProp

void TOlepsProp::WriteVal(uint32_t Value, int BytesCount)
{
  if (BytesCount < 1 || BytesCount > 4) throw EAssertionFailed(QStringLiteral("Bad value size"));
  AppendLE(FData, Value, BytesCount);
}

void TOlepsProp::WriteAnsi(const QByteArray& Str)
{
  if (Str.isEmpty()) {
    AppendLE(FData, 0, 4);
    return;
  }
  AppendLE(FData, uint32_t(Str.size() + 1), 4);
  FData.append(Str);
  FData.append('\0');
  PadTo4(FData);
}

void TOlepsProp::WriteUCS(const QString& Str)
{
  if (Str.isEmpty()) {
    AppendLE(FData, 0, 4);
    return;
  }
  // The count is in bytes, not characters: "AB" gives (2 + 1) * 2 = 6, and its 4 + 6 = 10 bytes
  // are then padded to 12.
  AppendLE(FData, uint32_t((Str.size() + 1) * 2), 4);
  for (QChar c : Str)
    AppendLE(FData, c.unicode(), 2);
  AppendLE(FData, 0, 2);
  PadTo4(FData);
}

// ----------------------------------------------------------- TOlepsPropSet

TOlepsProp* TOlepsPropSet::Add(uint32_t PropId, uint16_t PropType)
{
  // The set owns the property; the pointer stays valid while the set lives, since a growing vector
  // moves only the unique_ptrs. Ids are not compared, so adding one twice writes two entries.
  FProps.push_back(std::make_unique<TOlepsProp>(PropId, PropType));
  return FProps.back().get();
}

TOlepsProp* TOlepsPropSet::AddAnsi(uint32_t PropId, const QByteArray& Str)
{
  if (Str.isEmpty()) return nullptr;
  TOlepsProp* prop = Add(PropId, olepsVtLpstr);
  prop->WriteAnsi(Str);
  return prop;
}

TOlepsProp* TOlepsPropSet::AddUCS(uint32_t PropId, const QString& Str)
{
  if (Str.isEmpty()) return nullptr;
  TOlepsProp* prop = Add(PropId, olepsVtLpstr);
  prop->WriteUCS(Str);
  return prop;
}

TOlepsProp* TOlepsPropSet::AddUnicode(uint32_t PropId, const QString& Str)
{
  if (Str.isEmpty()) return nullptr;
  TOlepsProp* prop = Add(PropId, olepsVtLpwstr);
  // Unlike WriteUCS, a type-31 value counts characters with the terminator, so "AB" gives 3 here
  // and not 6.
  prop->WriteVal(uint32_t(Str.size() + 1), 4);
  for (QChar c : Str)
    prop->WriteVal(c.unicode(), 2);
  prop->WriteVal(0, 2);
  PadTo4(prop->FData);
  return prop;
}

TOlepsProp* TOlepsPropSet::AddTime(uint32_t PropId, const QDateTime& Time)
{
  const uint64_t fileTime = OlepsFileTime(Time);
  TOlepsProp* prop = Add(PropId, olepsVtFiletime);
  prop->WriteVal(uint32_t(fileTime), 4);
  prop->WriteVal(uint32_t(fileTime >> 32), 4);
  return prop;
}

TOlepsProp* TOlepsPropSet::AddCodePage(uint16_t CodePage)
{
  TOlepsProp* prop = Add(olepsPidCodePage, olepsVtI2);
  // A 2-byte value padded to 4, as every value is.
  prop->WriteVal(CodePage, 2);
  prop->WriteVal(0, 2);
  return prop;
}

QByteArray TOlepsPropSet::ValueArea()
{
  QByteArray area;
  for (const auto& prop : FProps) {
    // The offset is taken after the padding, so each value starts on a multiple of 4; it points to
    // the type field, not to the data behind it.
    PadTo4(area);
    prop->Offset = int(area.size());
    AppendLE(area, prop->PropType, 2);
    AppendLE(area, 0, 2);
    area.append(prop->FData);
  }
  return area;
}

void TOlepsPropSet::Flush(TStream& Stream)
{
  // Has to run before the index is written, because it fills in the Offset of each property.
  const QByteArray area = ValueArea();
  // Size and count take 8 bytes and each index entry another 8; with two properties the values
  // start at 24, and an Offset of 8 becomes 32.
  const uint32_t indexSize = 8 + 8 * uint32_t(FProps.size());
  QByteArray section;
  AppendLE(section, indexSize + uint32_t(area.size()), 4);
  AppendLE(section, uint32_t(FProps.size()), 4);
  for (const auto& prop : FProps) {
    AppendLE(section, prop->PropId, 4);
    AppendLE(section, indexSize + uint32_t(prop->Offset), 4);
  }
  section.append(area);
  Stream.WriteBytes(section);
}

// ------------------------------------------------------------ TOlepsStream

TOlepsPropSet* TOlepsStream::Add(const TOlepsFmtId& FmtId)
{
  FPropSets.push_back(std::make_unique<TOlepsPropSet>(FmtId));
  return FPropSets.back().get();
}

void TOlepsStream::Flush(TStream& Stream)
{
  TMemoryStream sections;
  for (const auto& set : FPropSets) {
    set->Offset = int(sections.Size());
    set->Flush(sections);
  }
  // 28 fixed bytes and 20 per set, an identifier of 16 and an offset of 4; with one set the
  // section starts at 48.
  const uint32_t headerSize = 28 + 20 * uint32_t(FPropSets.size());
  QByteArray header;
  AppendLE(header, 0xFFFE, 2);
  AppendLE(header, 0, 2);
  AppendLE(header, 0x00020001, 4);
  header.append(16, '\0');
  AppendLE(header, uint32_t(FPropSets.size()), 4);
  for (const auto& set : FPropSets) {
    header.append(reinterpret_cast<const char*>(set->FmtId.data()), 16);
    AppendLE(header, headerSize + uint32_t(set->Offset), 4);
  }
  Stream.WriteBytes(header);
  sections.SaveToStream(Stream);
}

// ------------------------------------------------------- summary streams

void OlepsWriteSummaryInformation(const TOlepsSummary& Summary, TStream& Stream)
{
  TOlepsStream ps;
  TOlepsPropSet* set = ps.Add(SummaryFmtId());
  // The strings below are UTF-16 in type-30 properties, which a reader can tell only from this
  // code page.
  set->AddCodePage(olepsCodePageUnicode);
  set->AddUCS(2, Summary.Title);
  set->AddUCS(3, Summary.Subject);
  set->AddUCS(4, Summary.Author);
  set->AddUCS(5, Summary.Keywords);
  set->AddUCS(8, Summary.Author);  // last saved by
  set->AddUCS(9, Summary.Revision);
  set->AddUCS(18, Summary.Application);
  set->AddUCS(6, Summary.Comments);
  set->AddTime(12, Summary.Created);
  set->AddTime(13, Summary.Created);  // last saved
  // Access is written even when it is 0, unlike the strings, which are skipped when empty.
  set->Add(19, olepsVtI4)->WriteVal(uint32_t(Summary.Access), 4);
  ps.Flush(Stream);
}

void OlepsWriteDocumentSummaryInformation(const TOlepsSummary& Summary, TStream& Stream)
{
  TOlepsStream ps;
  TOlepsPropSet* set = ps.Add(DocumentSummaryFmtId());
  set->AddCodePage(olepsCodePageUnicode);
  set->AddUCS(2, Summary.Category);
  set->AddUCS(15, Summary.Company);
  set->AddUCS(14, Summary.Manager);
  ps.Flush(Stream);
}

QString OlepsSummaryInformationName()
{
  return QChar(5) + QStringLiteral("SummaryInformation");
}

QString OlepsDocumentSummaryInformationName()
{
  return QChar(5) + QStringLiteral("DocumentSummaryInformation");
}

}  // namespace velmora
