/*
 * Reads TrueType font data, a single font or a collection, into one object per table and gives
 * tables the means to be written out again. TrueTypeCollection::Initialize creates a TrueTypeFont
 * for each member without parsing it; PrepareFont then reads the directory, loads the tables in
 * the order they depend on each other and compares checksums. The numeric accessors of TTFData
 * decode big-endian values and raise ETrueTypeError when a read would leave the data. For output,
 * Save copies a table and points its directory entry at the new place, and StoreDescriptor then
 * writes that entry, so Save has to come first.
 */
#include "export/pdf/vlxTrueType.h"

#include <algorithm>
#include <cstring>

#include "core/vlxCrypto.h"

namespace velmora {

namespace {

// Classes by tag; a tag not listed gets a plain TrueTypeTable.
std::unique_ptr<TrueTypeTable> createTable(const TTFData& data, std::uint64_t record)
{
  // The tag is read straight from memory, before the table constructor checks the record. The
  // caller must already have checked that the record lies in the data, as ReadDirectory does for
  // the whole directory.
  const QByteArray tag(reinterpret_cast<const char*>(data.Data() + record), 4);
  if (tag == "head") return std::make_unique<FontHeaderClass>(data, record);
  if (tag == "maxp") return std::make_unique<MaximumProfileClass>(data, record);
  if (tag == "hhea") return std::make_unique<HorizontalHeaderClass>(data, record);
  if (tag == "post") return std::make_unique<PostScriptClass>(data, record);
  if (tag == "OS/2") return std::make_unique<OS2WindowsMetricsClass>(data, record);
  if (tag == "prep") return std::make_unique<PreProgramClass>(data, record);
  if (tag == "hmtx") return std::make_unique<HorizontalMetrixClass>(data, record);
  if (tag == "loca") return std::make_unique<IndexToLocationClass>(data, record);
  if (tag == "glyf") return std::make_unique<GlyphTableClass>(data, record);
  if (tag == "cmap") return std::make_unique<CmapTableClass>(data, record);
  if (tag == "name") return std::make_unique<NameTableClass>(data, record);
  if (tag == "kern") return std::make_unique<KerningTableClass>(data, record);
  if (tag == "GSUB") return std::make_unique<GlyphSubstitutionClass>(data, record);
  return std::make_unique<TrueTypeTable>(data, record);
}

// Raises the format error unless the table holds at least `size` bytes.
void requireLength(const TrueTypeTable& table, std::uint32_t size)
{
  // This tests the length the directory declares. That the declared range lies inside the file is
  // checked separately in ReadDirectory.
  if (table.length() < size) vlxTrueTypeFail();
}

}  // namespace

// Never returns. Callers depend on that: they go on to use indexes and lengths that this call has
// just rejected.
void vlxTrueTypeFail(const char* message)
{
  throw ETrueTypeError(QString::fromLatin1(message));
}

// ---------------------------------------------------------------------------
// TTFData

void TTFData::Check(std::uint64_t offset, std::uint64_t length) const
{
  // Two comparisons instead of testing offset + length, which could wrap around in 64 bits. The
  // first one keeps the subtraction from underflowing: with 100 bytes, offset 96 and length 8,
  // only 4 bytes remain and 8 > 4 raises.
  if (offset > FSize || length > FSize - offset) vlxTrueTypeFail();
}

std::uint8_t TTFData::U8(std::uint64_t offset) const
{
  Check(offset, 1);
  return FData[offset];
}

std::uint16_t TTFData::U16(std::uint64_t offset) const
{
  Check(offset, 2);
  return std::uint16_t(FData[offset] << 8 | FData[offset + 1]);
}

std::uint32_t TTFData::U32(std::uint64_t offset) const
{
  Check(offset, 4);
  return vlxLoadBE32(FData + offset);
}

void vlxPutUInt16(QByteArray& out, std::uint64_t at, std::uint16_t v)
{
  // Grows the buffer with zeros up to the end of the value, so fields can be written in any order
  // and gaps read as zero. Bytes beyond the value are kept.
  if (std::uint64_t(out.size()) < at + 2) out.resize(qsizetype(at + 2), '\0');
  out[qsizetype(at)] = char(v >> 8);
  out[qsizetype(at + 1)] = char(v);
}

void vlxPutUInt32(QByteArray& out, std::uint64_t at, std::uint32_t v)
{
  // The high half goes first, which gives big-endian order: 0x00010000 is stored as 00 01 00 00.
  vlxPutUInt16(out, at, std::uint16_t(v >> 16));
  vlxPutUInt16(out, at + 2, std::uint16_t(v));
}

// ---------------------------------------------------------------------------
// TrueTypeTable

TrueTypeTable::TrueTypeTable(const TTFData& data, std::uint64_t offset)
{
  // A directory record is 16 bytes: tag, checksum, offset and length. The offset counts from the
  // start of the whole data, not from this font's directory, which matters for members of a
  // collection.
  data.Check(offset, 16);
  std::memcpy(entry.tag, data.Data() + offset, 4);
  entry.checkSum = data.U32(offset + 4);
  entry.offset = data.U32(offset + 8);
  entry.length = data.U32(offset + 12);
}

TrueTypeTable::~TrueTypeTable() = default;

// Tables without a class of their own need no parsing: the directory entry is enough for Save to
// copy their bytes.
void TrueTypeTable::Load(TrueTypeFont&) {}

std::uint32_t TrueTypeTable::PutBytes(QByteArray& out, std::uint32_t offset, const std::uint8_t* bytes,
                                      std::uint32_t size)
{
  // The returned end is where the next table can start, on a multiple of four. Five bytes placed
  // at 12 end at 17, so bytes 17 to 19 are padding and 20 is returned.
  const std::uint32_t end = TTF_Helpers::Align4(std::uint64_t(offset) + size);
  if (std::uint64_t(out.size()) < end) out.resize(end, '\0');
  if (size) std::memcpy(out.data() + offset, bytes, size);
  // The padding is cleared explicitly because resize only zeroes bytes it adds; a buffer that was
  // already long enough could hold old content here.
  std::memset(out.data() + offset + size, 0, end - offset - size);
  // From here on the entry describes the output, with the length excluding the padding. Anything
  // that still needs the table's place in the source data must read it before this point.
  entry.offset = offset;
  entry.length = size;
  return end;
}

std::uint32_t TrueTypeTable::Save(TrueTypeFont& font, QByteArray& out, std::uint32_t offset)
{
  // The entry still holds the source position here. Its values are passed to PutBytes by value, so
  // overwriting the entry there does not disturb the copy.
  font.Data().Check(entry.offset, entry.length);
  return PutBytes(out, offset, font.Data().Data() + entry.offset, entry.length);
}

std::uint64_t TrueTypeTable::StoreDescriptor(QByteArray& out, std::uint64_t at) const
{
  // Each tag character passes through an unsigned byte, since a negative char would otherwise
  // spread its sign bits over the rest of the value. The checksum below goes out as the entry
  // holds it, because PutBytes updates only offset and length.
  vlxPutUInt32(out, at,
               std::uint32_t(std::uint8_t(entry.tag[0])) << 24 | std::uint8_t(entry.tag[1]) << 16 |
                   std::uint8_t(entry.tag[2]) << 8 | std::uint8_t(entry.tag[3]));
  vlxPutUInt32(out, at + 4, entry.checkSum);
  vlxPutUInt32(out, at + 8, entry.offset);
  vlxPutUInt32(out, at + 12, entry.length);
  return at + 16;
}

// ---------------------------------------------------------------------------
// Table classes

void FontHeaderClass::Load(TrueTypeFont& font)
{
  // The fields read below end at byte 54, so one length test covers them all.
  requireLength(*this, 54);
  const TTFData& d = font.Data();
  const std::uint64_t o = offset();
  // The keyword struct is required: the member named FontHeader hides the type of the same name.
  struct FontHeader& h = FontHeader;
  h.version = d.U32(o);
  h.revision = d.U32(o + 4);
  h.checkSumAdjustment = d.U32(o + 8);
  h.magicNumber = d.U32(o + 12);
  h.flags = d.U16(o + 16);
  h.unitsPerEm = d.U16(o + 18);
  h.CreatedDateTime = std::uint64_t(d.U32(o + 20)) << 32 | d.U32(o + 24);
  h.ModifiedDateTime = std::uint64_t(d.U32(o + 28)) << 32 | d.U32(o + 32);
  h.xMin = d.I16(o + 36);
  h.yMin = d.I16(o + 38);
  h.xMax = d.I16(o + 40);
  h.yMax = d.I16(o + 42);
  h.macStyle = d.U16(o + 44);
  h.lowestRecPPEM = d.U16(o + 46);
  h.fontDirectionHint = d.I16(o + 48);
  h.indexToLocFormat = d.I16(o + 50);
  h.glyphDataFormat = d.I16(o + 52);
}

// Writes the 54 bytes at the same positions Load reads them from, except that the checksum
// adjustment comes from the caller and not from the loaded value. It neither pads the table nor
// touches the directory entry.
void FontHeaderClass::SaveFontHeader(QByteArray& out, std::uint64_t at, std::uint32_t CheckSum) const
{
  const struct FontHeader& h = FontHeader;
  vlxPutUInt32(out, at, h.version);
  vlxPutUInt32(out, at + 4, h.revision);
  vlxPutUInt32(out, at + 8, CheckSum);
  vlxPutUInt32(out, at + 12, h.magicNumber);
  vlxPutUInt16(out, at + 16, h.flags);
  vlxPutUInt16(out, at + 18, h.unitsPerEm);
  vlxPutUInt32(out, at + 20, std::uint32_t(h.CreatedDateTime >> 32));
  vlxPutUInt32(out, at + 24, std::uint32_t(h.CreatedDateTime));
  vlxPutUInt32(out, at + 28, std::uint32_t(h.ModifiedDateTime >> 32));
  vlxPutUInt32(out, at + 32, std::uint32_t(h.ModifiedDateTime));
  vlxPutUInt16(out, at + 36, std::uint16_t(h.xMin));
  vlxPutUInt16(out, at + 38, std::uint16_t(h.yMin));
  vlxPutUInt16(out, at + 40, std::uint16_t(h.xMax));
  vlxPutUInt16(out, at + 42, std::uint16_t(h.yMax));
  vlxPutUInt16(out, at + 44, h.macStyle);
  vlxPutUInt16(out, at + 46, h.lowestRecPPEM);
  vlxPutUInt16(out, at + 48, std::uint16_t(h.fontDirectionHint));
  vlxPutUInt16(out, at + 50, std::uint16_t(h.indexToLocFormat));
  vlxPutUInt16(out, at + 52, std::uint16_t(h.glyphDataFormat));
}

void MaximumProfileClass::Load(TrueTypeFont& font)
{
  // Six bytes are the whole of a version 0.5 table and the start of a version 1.0 table, so both
  // are accepted.
  requireLength(*this, 6);
  version = font.Data().U32(offset());
  numGlyphs = font.Data().U16(offset() + 4);
}

void HorizontalHeaderClass::Load(TrueTypeFont& font)
{
  requireLength(*this, 36);
  const TTFData& d = font.Data();
  const std::uint64_t o = offset();
  HorizontalHeader& h = Header;
  h.Version = d.U32(o);
  h.Ascender = d.I16(o + 4);
  h.Descender = d.I16(o + 6);
  h.LineGap = d.I16(o + 8);
  h.advanceWidthMax = d.U16(o + 10);
  h.minLeftSideBearing = d.I16(o + 12);
  h.minRightSideBearing = d.I16(o + 14);
  h.xMaxExtent = d.I16(o + 16);
  h.caretSlopeRise = d.I16(o + 18);
  h.caretSlopeRun = d.I16(o + 20);
  // Covers bytes 22 to 31, which places the next field at 32.
  for (int i = 0; i < 5; ++i)
    h.reserved[i] = d.I16(o + 22 + 2 * std::uint64_t(i));
  h.metricDataFormat = d.I16(o + 32);
  h.numberOfHMetrics = d.U16(o + 34);
}

void PostScriptClass::Load(TrueTypeFont& font)
{
  // Only the fixed 32-byte header is read; glyph names that follow it in some versions are
  // ignored.
  requireLength(*this, 32);
  const TTFData& d = font.Data();
  const std::uint64_t o = offset();
  Version = d.U32(o);
  FItalicAngle = std::int32_t(d.U32(o + 4));
  underlinePosition = d.I16(o + 8);
  underlineThickness = d.I16(o + 10);
  isFixedPitch = d.U32(o + 12);
  minMemType42 = d.U32(o + 16);
  maxMemType42 = d.U32(o + 20);
  minMemType1 = d.U32(o + 24);
  maxMemType1 = d.U32(o + 28);
}

// Builds a version 3.0 table, which has a header and no glyph names, from the loaded fields
// instead of copying the source. Load must therefore have run; the result is 32 bytes whatever the
// source table's length.
std::uint32_t PostScriptClass::Save(TrueTypeFont&, QByteArray& out, std::uint32_t offset)
{
  std::uint8_t header[32];
  QByteArray bytes;
  vlxPutUInt32(bytes, 0, 0x00030000);
  vlxPutUInt32(bytes, 4, std::uint32_t(FItalicAngle));
  vlxPutUInt16(bytes, 8, std::uint16_t(underlinePosition));
  vlxPutUInt16(bytes, 10, std::uint16_t(underlineThickness));
  vlxPutUInt32(bytes, 12, isFixedPitch);
  vlxPutUInt32(bytes, 16, minMemType42);
  vlxPutUInt32(bytes, 20, maxMemType42);
  vlxPutUInt32(bytes, 24, minMemType1);
  vlxPutUInt32(bytes, 28, maxMemType1);
  std::memcpy(header, bytes.constData(), 32);
  return PutBytes(out, offset, header, 32);
}

void OS2WindowsMetricsClass::Load(TrueTypeFont& font)
{
  const TTFData& d = font.Data();
  const std::uint64_t o = offset(), end = o + length();
  OS2WindowsMetrics& m = Metrics;
  // Starts from the defaults, so fields that a shorter table lacks keep them. A 78-byte table, for
  // example, ends after usWinDescent, and the code page ranges, heights and later fields stay at
  // their defaults.
  m = OS2WindowsMetrics();
  // Reads a field only when the table is long enough to hold it.
  auto u16 = [&](std::uint64_t at, std::uint16_t& v) {
    if (o + at + 2 <= end) v = d.U16(o + at);
  };
  auto i16 = [&](std::uint64_t at, std::int16_t& v) {
    if (o + at + 2 <= end) v = d.I16(o + at);
  };
  auto u32 = [&](std::uint64_t at, std::uint32_t& v) {
    if (o + at + 4 <= end) v = d.U32(o + at);
  };
  u16(0, m.Version);
  i16(2, m.xAvgCharWidth);
  u16(4, m.usWeightClass);
  u16(6, m.usWidthClass);
  u16(8, m.fsType);
  i16(10, m.ySubscriptXSize);
  i16(12, m.ySubscriptYSize);
  i16(14, m.ySubscriptXOffset);
  i16(16, m.ySubscriptYOffset);
  i16(18, m.ySuperscriptXSize);
  i16(20, m.ySuperscriptYSize);
  i16(22, m.ySuperscriptXOffset);
  i16(24, m.ySuperscriptYOffset);
  i16(26, m.yStrikeoutSize);
  i16(28, m.yStrikeoutPosition);
  i16(30, m.sFamilyClass);
  // The ten bytes are taken as a whole or not at all: 32 + 10 = 42.
  if (o + 42 <= end) {
    d.Check(o + 32, 10);
    std::memcpy(m.panose, d.Data() + o + 32, 10);
  }
  u32(42, m.ulUnicodeRange1);
  u32(46, m.ulUnicodeRange2);
  u32(50, m.ulUnicodeRange3);
  u32(54, m.ulUnicodeRange4);
  if (o + 62 <= end) {
    d.Check(o + 58, 4);
    std::memcpy(m.achVendID, d.Data() + o + 58, 4);
  }
  u16(62, m.fsSelection);
  u16(64, m.usFirstCharIndex);
  u16(66, m.usLastCharIndex);
  i16(68, m.sTypoAscender);
  i16(70, m.sTypoDescender);
  i16(72, m.sTypoLineGap);
  u16(74, m.usWinAscent);
  u16(76, m.usWinDescent);
  u32(78, m.ulCodePageRange1);
  u32(82, m.ulCodePageRange2);
  i16(86, m.sxHeight);
  i16(88, m.sCapHeight);
  u16(90, m.usDefaultChar);
  u16(92, m.usBreakChar);
  u16(94, m.usMaxContext);
}

void PreProgramClass::Load(TrueTypeFont& font)
{
  font.Data().Check(offset(), length());
  // This constructor copies the bytes, so Program does not depend on the font data afterwards.
  Program = QByteArray(reinterpret_cast<const char*>(font.Data().Data() + offset()), qsizetype(length()));
}

void HorizontalMetrixClass::Load(TrueTypeFont& font)
{
  // NumberOfMetrics comes from "hhea" and must be set before this call. Each metric takes four
  // bytes, so 3 metrics need a table of at least 12; bearings stored after the full metrics are
  // not read.
  if (NumberOfMetrics < 0 || std::uint64_t(NumberOfMetrics) * 4 > length()) vlxTrueTypeFail();
  MetrixTable.resize(std::size_t(NumberOfMetrics));
  for (int i = 0; i < NumberOfMetrics; ++i) {
    MetrixTable[std::size_t(i)].advanceWidth = font.Data().U16(offset() + 4 * std::uint64_t(i));
    MetrixTable[std::size_t(i)].lsb = font.Data().I16(offset() + 4 * std::uint64_t(i) + 2);
  }
}

// Glyphs past the last full metric share its advance width, as in fonts whose final glyphs are
// equally wide. With 3 metrics, glyph 7 gets the width of glyph 2 and a bearing of 0, because the
// extra bearings were not loaded. An empty table or a negative index gives zeros.
longHorMetric HorizontalMetrixClass::GetItem(int index) const
{
  if (MetrixTable.empty() || index < 0) return {};
  if (std::size_t(index) < MetrixTable.size()) return MetrixTable[std::size_t(index)];
  return {MetrixTable.back().advanceWidth, 0};
}

void IndexToLocationClass::LoadIndexToLocation(TrueTypeFont& font, const FontHeaderClass& font_header)
{
  // Format 0 holds 16-bit values that are half the real offsets, format 1 holds 32-bit offsets.
  // The values are kept as stored; GetGlyph does the doubling.
  Format = font_header.IndexToLocFormat();
  const TTFData& d = font.Data();
  d.Check(offset(), length());
  if (Format == 0) {
    Short.resize(length() / 2);
    for (std::size_t i = 0; i < Short.size(); ++i)
      Short[i] = d.U16(offset() + 2 * std::uint64_t(i));
  } else if (Format == 1) {
    Long.resize(length() / 4);
    for (std::size_t i = 0; i < Long.size(); ++i)
      Long[i] = d.U32(offset() + 4 * std::uint64_t(i));
  } else {
    vlxTrueTypeFail("Unsupported Index to Location format");
  }
  // Every glyph needs its entry and the next one.
  const std::size_t entries = Format == 0 ? Short.size() : Long.size();
  // NumGlyphs comes from "maxp", which must be loaded first. The extra entry marks the end of the
  // last glyph.
  if (entries < std::size_t(font.NumGlyphs()) + 1) vlxTrueTypeFail();
}

// Returns the glyph's size and sets location to its start relative to the "glyf" table. In the
// short format, entries 100 and 130 give a location of 200 and a size of 60; two equal entries
// mean a glyph without an outline, size 0.
std::uint32_t IndexToLocationClass::GetGlyph(int i2l_idx, const FontHeaderClass& font_header,
                                             std::uint32_t& location) const
{
  location = 0;
  std::uint64_t begin = 0, end = 0;
  const int format = font_header.IndexToLocFormat();
  // Tested before the cast, which would turn a negative index into a huge one.
  if (i2l_idx < 0) vlxTrueTypeFail();
  const std::size_t i = std::size_t(i2l_idx);
  if (format == 0) {
    if (i + 1 >= Short.size()) vlxTrueTypeFail();
    begin = std::uint64_t(Short[i]) * 2;
    end = std::uint64_t(Short[i + 1]) * 2;
  } else if (format == 1) {
    if (i + 1 >= Long.size()) vlxTrueTypeFail();
    begin = Long[i];
    end = Long[i + 1];
  } else {
    return 0;
  }
  // Offsets must not descend, or the subtraction below would wrap. GlyphTableLength is filled in
  // by LoadTables once "glyf" is loaded, so glyphs can be looked up only after that.
  if (end < begin || end > GlyphTableLength) vlxTrueTypeFail();
  location = std::uint32_t(begin);
  return std::uint32_t(end - begin);
}

void GlyphTableClass::Load(TrueTypeFont& font)
{
  font.Data().Check(offset(), length());
  // Keeps the table's source position apart from the directory entry, whose offset PutBytes
  // overwrites.
  glyph_table_ptr = offset();
}

// Checks one glyph's range and returns the ids of the glyphs it is composed of, in stored order
// and with repeats. Simple and empty glyphs give an empty list. Only direct components are listed:
// a caller that needs nested ones must call this again for each id.
QList<std::uint16_t> GlyphTableClass::CheckGlyph(const TrueTypeFont& font, std::uint32_t glyph_offset,
                                                 std::uint32_t glyph_size) const
{
  QList<std::uint16_t> components;
  if (std::uint64_t(glyph_offset) + glyph_size > length()) vlxTrueTypeFail();
  if (glyph_size == 0) return components;
  // A glyph that is not empty starts with ten bytes: the contour count and four bounds.
  if (glyph_size < 10) vlxTrueTypeFail();
  const TTFData& d = font.Data();
  const std::uint64_t start = std::uint64_t(glyph_table_ptr) + glyph_offset, end = start + glyph_size;
  // A negative contour count marks a composite glyph; other glyphs refer to no further ones.
  if (d.I16(start) >= 0) return components;
  std::uint64_t p = start + 10;
  for (;;) {
    // Every record advances by at least six bytes, so this test also ends the loop when the "more
    // components" flag is never cleared.
    if (p + 4 > end) vlxTrueTypeFail();
    const std::uint16_t flags = d.U16(p);
    components.append(d.U16(p + 2));
    p += 4;
    // The record's size depends on its flags: two arguments as words or bytes, then one, two or
    // four scale values. Flags 0x0029 mean word arguments, one scale and another record to follow,
    // so this one takes 4 + 4 + 2 = 10 bytes.
    p += (flags & 0x0001) ? 4 : 2;
    if (flags & 0x0008)
      p += 2;
    else if (flags & 0x0040)
      p += 4;
    else if (flags & 0x0080)
      p += 8;
    if (p > end) vlxTrueTypeFail();
    // Bit 0x0020 says that another component follows.
    if (!(flags & 0x0020)) break;
  }
  return components;
}

// Loads the Windows Unicode subtable (platform 3, encoding 1) in format 4. Should several qualify,
// the last one replaces the others. When none does, no error is raised and the segment arrays are
// not filled.
void CmapTableClass::LoadCmapTable(TrueTypeFont& font)
{
  const TTFData& d = font.Data();
  const std::uint64_t base = offset(), tableEnd = base + length();
  requireLength(*this, 4);
  const std::uint16_t numTables = d.U16(base + 2);
  if (4 + std::uint64_t(numTables) * 8 > length()) vlxTrueTypeFail();
  for (std::uint16_t t = 0; t < numTables; ++t) {
    const std::uint64_t record = base + 4 + 8 * std::uint64_t(t);
    if (d.U16(record) != 3 || d.U16(record + 2) != 1) continue;
    const std::uint64_t sub = base + d.U32(record + 4);
    // The format word must lie inside the table before the switch reads it.
    if (sub + 2 > tableEnd) vlxTrueTypeFail();
    switch (d.U16(sub)) {
      case 0:
        vlxTrueTypeFail("TO DO: ByteEncoding cmap format not implemented");
      case 2:
        vlxTrueTypeFail("TO DO: HighByteMapping cmap format not implemented");
      case 6:
        vlxTrueTypeFail("TO DO: TrimmedTable cmap format not implemented");
      case 4:
        break;
      default:
        // Continues the loop over the subtables: a format not listed here is passed over and a
        // later record may still serve.
        continue;
    }
    if (sub + 14 > tableEnd) vlxTrueTypeFail();
    const std::uint64_t subLength = d.U16(sub + 2);
    // The file stores twice the number of segments.
    const int segments = d.U16(sub + 6) / 2;
    // Fourteen header bytes, a two-byte pad and four arrays of two bytes per segment. With 3
    // segments that is 16 + 24 = 40, so a subtable of 60 bytes leaves room for 10 glyph index
    // entries.
    const std::uint64_t arrays = 16 + 8 * std::uint64_t(segments);
    if (subLength < arrays || sub + subLength > tableEnd) vlxTrueTypeFail();
    segment_count = segments;
    endCount.resize(std::size_t(segments));
    startCount.resize(std::size_t(segments));
    idDelta.resize(std::size_t(segments));
    idRangeOffset.resize(std::size_t(segments));
    for (int i = 0; i < segments; ++i) {
      // The pad word sits between the end codes and the start codes, hence the + 2 from the second
      // array on. With 3 segments the stride is 6 and the arrays start at 14, 22, 28 and 34.
      const std::uint64_t at = sub + 14 + 2 * std::uint64_t(i), stride = 2 * std::uint64_t(segments);
      endCount[std::size_t(i)] = d.U16(at);
      startCount[std::size_t(i)] = d.U16(at + stride + 2);
      idDelta[std::size_t(i)] = d.I16(at + 2 * stride + 2);
      idRangeOffset[std::size_t(i)] = d.U16(at + 3 * stride + 2);
    }
    // GetGlyphIndex may only halve its search when the ends ascend; for other tables it falls back
    // to a linear scan.
    SortedEnds = std::is_sorted(endCount.begin(), endCount.end());
    GlyphIndexArray.resize(std::size_t((subLength - arrays) / 2));
    for (std::size_t i = 0; i < GlyphIndexArray.size(); ++i)
      GlyphIndexArray[i] = d.U16(sub + arrays + 2 * i);
  }
}

// Maps a character to its glyph id; 0 is the missing glyph and also the answer for characters
// above 0xFFFF, which format 4 cannot hold.
std::uint16_t CmapTableClass::GetGlyphIndex(std::uint32_t ch) const
{
  if (ch > 0xFFFF) return 0;
  // The first segment whose end is at or above ch; the ends of a well-formed
  // table ascend, so the search halves.
  std::size_t i = 0;
  if (SortedEnds)
    i = std::size_t(std::lower_bound(endCount.begin(), endCount.end(), ch) - endCount.begin());
  else
    while (i < endCount.size() && endCount[i] < ch)
      ++i;
  // The segment found may start above ch, which means that ch falls into a gap between segments.
  if (i >= endCount.size() || ch < startCount[i]) return 0;
  // The sum is taken modulo 65536, so a negative delta works: character 65 with delta -29 gives
  // glyph 36.
  if (idRangeOffset[i] == 0) return std::uint16_t(ch + std::uint32_t(idDelta[i]));
  // A range offset counts bytes from its own slot in idRangeOffset, and the glyph array follows
  // the last slot. The slots from i onwards are therefore subtracted: with 3 segments, i = 1,
  // offset 4 and the third character of the segment, the index is 2 + 2 - 2 = 2.
  const std::int64_t index = std::int64_t(idRangeOffset[i] / 2) + std::int64_t(ch - startCount[i]) -
                             (std::int64_t(segment_count) - std::int64_t(i));
  if (index < 0 || std::size_t(index) >= GlyphIndexArray.size()) return 0;
  const std::uint16_t glyph = GlyphIndexArray[std::size_t(index)];
  // A stored 0 stays the missing glyph; adding the delta would turn it into some other glyph.
  return glyph == 0 ? 0 : std::uint16_t(glyph + std::uint32_t(idDelta[i]));
}

void NameTableClass::Load(TrueTypeFont& font)
{
  requireLength(*this, 6);
  // GetName receives no font, so the accessor to the data is kept here.
  FData = font.Data();
  TableVersion = FData.U16(offset());
  Count = FData.U16(offset() + 2);
  stringOffset = FData.U16(offset() + 4);
  if (6 + 12 * std::uint64_t(Count) > length()) vlxTrueTypeFail();
}

// Returns the first Unicode string (Windows platform with encoding 1, or platform 0) for the name
// id, whatever its language, or an empty string if there is none.
QString NameTableClass::GetName(int id) const
{
  const std::uint64_t base = offset(), tableEnd = base + length();
  for (std::uint16_t n = 0; n < Count; ++n) {
    const std::uint64_t record = base + 6 + 12 * std::uint64_t(n);
    const std::uint16_t platform = FData.U16(record), encoding = FData.U16(record + 2);
    if (!((platform == 3 && encoding == 1) || platform == 0)) continue;
    // Only the low byte of the stored id takes part, so a record with id 0x0101 also matches id 1.
    if ((FData.U16(record + 6) & 0xFF) != id) continue;
    const std::uint64_t size = FData.U16(record + 8);
    // String offsets count from the start of the storage area, which itself lies stringOffset
    // bytes into the table.
    const std::uint64_t at = base + stringOffset + FData.U16(record + 10);
    if (at + size > tableEnd) vlxTrueTypeFail();
    // UTF-16 big-endian code units.
    QString text;
    text.reserve(qsizetype(size / 2));
    // An odd last byte is dropped: a size of 7 gives 3 characters.
    for (std::uint64_t k = 0; k + 1 < size; k += 2)
      text.append(QChar(FData.U16(at + k)));
    return text;
  }
  return QString();
}

void KerningTableClass::Load(TrueTypeFont& font)
{
  requireLength(*this, 4);
  Version = font.Data().U16(offset());
  nTables = font.Data().U16(offset() + 2);
  // Makes one default entry per announced subtable; the subtables' contents are not read here.
  Subtables.resize(nTables);
}

void GlyphSubstitutionClass::Load(TrueTypeFont& font)
{
  // The ten bytes hold the version and three list offsets, which are kept as stored without
  // following them.
  requireLength(*this, 10);
  Version = font.Data().U32(offset());
  ScriptList = font.Data().U16(offset() + 4);
  FeatureList = font.Data().U16(offset() + 6);
  LookupList = font.Data().U16(offset() + 8);
}

// ---------------------------------------------------------------------------
// TrueTypeFont

TrueTypeFont::TrueTypeFont(const TTFData& bgn, std::uint32_t font, ChecksumFaultAction action)
    : beginfile_ptr(bgn), selector_ptr(font), checksum_action(action)
{
}

TrueTypeFont::~TrueTypeFont() = default;

// Returns null for a table the font lacks or that the skip list left out. The tag must have at
// least four characters, since four are read.
TrueTypeTable* TrueTypeFont::Table(const char* tag) const
{
  const auto it = ListOfTables.find(QByteArray(tag, 4));
  return it == ListOfTables.end() ? nullptr : it->second.get();
}

void TrueTypeFont::PrepareFont(const QList<QByteArray>& skip_list)
{
  // Cleared once at the start, because both the directory pass and the checksum pass add warnings.
  FWarnings.clear();
  ReadDirectory(skip_list);
  LoadTables();
  CheckChecksums();
}

void TrueTypeFont::ReadDirectory(const QList<QByteArray>& skip_list)
{
  const TTFData& d = beginfile_ptr;
  // Destroys the tables of an earlier run. The typed pointers such as font_header point into this
  // map, so they must not be used until LoadTables has set them again.
  ListOfTables.clear();
  dir.sfntversion = d.U32(selector_ptr);
  // TrueType outlines only ("true" is the older Apple tag for them).
  if (dir.sfntversion != 0x00010000 && dir.sfntversion != 0x74727565) vlxTrueTypeFail();
  dir.numTables = d.U16(selector_ptr + 4);
  dir.searchRange = d.U16(selector_ptr + 6);
  dir.entrySelector = d.U16(selector_ptr + 8);
  dir.rangeShift = d.U16(selector_ptr + 10);
  // Covers all records at once, which createTable needs before it reads a tag.
  d.Check(std::uint64_t(selector_ptr) + 12, 16 * std::uint64_t(dir.numTables));
  for (int i = 0; i < dir.numTables; ++i) {
    std::unique_ptr<TrueTypeTable> table =
        createTable(d, std::uint64_t(selector_ptr) + 12 + 16 * std::uint64_t(i));
    // Skipped tables are neither range-checked nor kept. Listing a table that LoadTables requires,
    // such as "cmap", makes the preparation fail.
    if (skip_list.contains(table->tag())) continue;
    d.Check(table->offset(), table->length());
    if (ListOfTables.count(table->tag())) {
      FWarnings << QStringLiteral("Table ID \"%1\" appears more than once; the later entry is ignored.")
                       .arg(table->TAGLINE());
      continue;
    }
    ListOfTables[table->tag()] = std::move(table);
  }
  // The count now covers the tables kept: 12 records with 2 skipped and 1 duplicate leave 9. The
  // search fields keep the values from the file.
  dir.numTables = std::uint16_t(ListOfTables.size());
}

// Sets the typed pointers and loads each table once those it depends on are ready: "head" and
// "maxp" before "loca", and "hhea" before "hmtx". The casts hold because createTable chose each
// class by the same tag.
void TrueTypeFont::LoadTables()
{
  auto need = [this](const char* tag, const char* message) {
    TrueTypeTable* table = Table(tag);
    if (!table) vlxTrueTypeFail(message);
    return table;
  };
  font_header = static_cast<FontHeaderClass*>(need("head", "FontHeader not found."));
  font_header->Load(*this);
  profile = static_cast<MaximumProfileClass*>(need("maxp", "MaximuProfile not found."));
  profile->Load(*this);
  // The metric tables, which a font for the PDF writer may lack (it takes
  // its outline metrics from elsewhere then).
  auto metrics = [this, &need](const char* tag, const char* message) {
    // With metrics_optional a missing table gives null instead of an error, so users of these
    // pointers have to test them.
    return metrics_optional ? Table(tag) : need(tag, message);
  };
  horizontal_header = static_cast<HorizontalHeaderClass*>(metrics("hhea", "HorizontalHeader not found."));
  if (horizontal_header) horizontal_header->Load(*this);
  postscript = static_cast<PostScriptClass*>(Table("post"));
  if (postscript) postscript->Load(*this);
  windows_metrix =
      static_cast<OS2WindowsMetricsClass*>(metrics("OS/2", "OS2WindowsMetrics table not found."));
  if (windows_metrix) windows_metrix->Load(*this);
  index_to_location = static_cast<IndexToLocationClass*>(need("loca", "IndexToLocation not found."));
  index_to_location->LoadIndexToLocation(*this, *font_header);
  cmap_table = static_cast<CmapTableClass*>(need("cmap", "CMAP not found."));
  cmap_table->LoadCmapTable(*this);
  name_table = static_cast<NameTableClass*>(need("name", "Name not found."));
  name_table->Load(*this);
  glyph_table = static_cast<GlyphTableClass*>(need("glyf", "Glyphs not found."));
  glyph_table->Load(*this);
  // GetGlyph checks glyph ranges against this length, which is known only now.
  index_to_location->GlyphTableLength = glyph_table->length();
  kerning_table = static_cast<KerningTableClass*>(Table("kern"));
  if (kerning_table) kerning_table->Load(*this);
  gsub_table = static_cast<GlyphSubstitutionClass*>(Table("GSUB"));
  if (gsub_table) gsub_table->Load(*this);
  preprogram_table = static_cast<PreProgramClass*>(Table("prep"));
  if (preprogram_table) preprogram_table->Load(*this);
  // Its number of metrics is in "hhea": without it "hmtx" is not read.
  horizontal_metrix_table = horizontal_header ? static_cast<HorizontalMetrixClass*>(Table("hmtx")) : nullptr;
  if (horizontal_metrix_table) {
    // "hmtx" does not store its own count, so it has to be set before Load.
    horizontal_metrix_table->NumberOfMetrics = horizontal_header->NumberOfHMetrics();
    horizontal_metrix_table->Load(*this);
  }
}

// Adds up the data as big-endian 32-bit words, wrapping on overflow, with the last word filled up
// with zeros. The five bytes 00 00 00 01 80 give 1 + 0x80000000 = 0x80000001.
std::uint32_t TrueTypeFont::CalcChecksum(const std::uint8_t* data, std::uint64_t length)
{
  std::uint32_t sum = 0;
  std::uint64_t i = 0;
  for (; i + 4 <= length; i += 4)
    sum += std::uint32_t(data[i]) << 24 | std::uint32_t(data[i + 1]) << 16 | std::uint32_t(data[i + 2]) << 8 |
           data[i + 3];
  std::uint32_t last = 0;
  for (int k = 0; i < length; ++i, ++k)
    last |= std::uint32_t(data[i]) << (24 - 8 * k);
  return sum + last;
}

std::uint32_t TrueTypeFont::CalcTableChecksum(const TrueTypeTable& table) const
{
  beginfile_ptr.Check(table.offset(), table.length());
  std::uint32_t sum = CalcChecksum(beginfile_ptr.Data() + table.offset(), table.length());
  // The adjustment field at byte 8 counts as zero in the checksum of "head", so its value is taken
  // out of the sum again. The length test makes sure the field exists.
  if (table.tag() == "head" && table.length() >= 12) sum -= beginfile_ptr.U32(table.offset() + 8);
  return sum;
}

// Compares each kept table with its directory checksum, using source positions, so it belongs
// before any Save. A mismatch raises at the first table or adds a warning for each, depending on
// checksum_action.
void TrueTypeFont::CheckChecksums()
{
  if (checksum_action == IgnoreChecksum) return;
  for (const auto& [tag, table] : ListOfTables) {
    const std::uint32_t sum = CalcTableChecksum(*table);
    if (sum == table->checkSum()) continue;
    const QString text = QStringLiteral("Table ID \"%1\" checksum error.%2 %3")
                             .arg(table->TAGLINE())
                             .arg(sum)
                             .arg(table->checkSum());
    if (checksum_action == ThrowException) throw ETrueTypeError(text);
    FWarnings << text;
  }
}

void TrueTypeFont::GetOutlineTextMetrics(TOutlineTextMetric& FTextMetric) const
{
  // "hhea" and "OS/2" may be null even after PrepareFont when the metrics are optional; such a
  // font ends up here too.
  if (!font_header || !windows_metrix || !horizontal_header || !name_table)
    throw EInvalidOperation(QStringLiteral("The font is not prepared"));
  TOutlineTextMetric& m = FTextMetric;
  const OS2WindowsMetrics& os2 = windows_metrix->Metrics;
  m = TOutlineTextMetric();
  m.otmSize = 212;
  m.tmAscent = os2.usWinAscent;
  m.tmDescent = os2.usWinDescent;
  m.tmHeight = m.tmAscent + m.tmDescent;
  // The part of the line height beyond the em square: ascent 1900 and descent 500 with 2048 units
  // per em give 352. It is negative when the height is smaller than the em.
  m.tmInternalLeading = m.tmHeight - font_header->unitsPerEm();
  m.tmAveCharWidth = os2.xAvgCharWidth;
  m.tmMaxCharWidth = horizontal_header->MaxWidth();
  m.tmWeight = os2.usWeightClass;
  m.tmFirstChar = os2.usFirstCharIndex;
  m.tmLastChar = os2.usLastCharIndex;
  m.tmDefaultChar = os2.usDefaultChar;
  m.tmBreakChar = os2.usBreakChar;
  std::memcpy(m.otmPanoseNumber, os2.panose, 10);
  // The integer part of the 16.16 angle (towards zero), in tenths.
  const std::int32_t angle = postscript ? postscript->ItalicAngle() : 0;
  // A plain shift would round negative angles down. For -12.5 degrees, stored as -819200, negating
  // first gives 12 and the result is -120, where the shift alone would give -130. The 64-bit step
  // lets the smallest 32-bit value be negated.
  m.otmItalicAngle = (angle < 0 ? -(-std::int64_t(angle) >> 16) : angle >> 16) * 10;
  m.otmEMSquare = font_header->unitsPerEm();
  m.otmAscent = horizontal_header->Ascender();
  m.otmDescent = horizontal_header->Descender();
  // A negative gap is reported as 0.
  m.otmLineGap = std::max(horizontal_header->LineGap(), 0);
  m.otmsCapEmHeight = os2.sCapHeight;
  m.otmsXHeight = os2.sxHeight;
  m.otmrcFontBoxLeft = font_header->FontHeader.xMin;
  m.otmrcFontBoxBottom = font_header->FontHeader.yMin;
  m.otmrcFontBoxRight = font_header->FontHeader.xMax;
  m.otmrcFontBoxTop = font_header->FontHeader.yMax;
  // Name id 1 is the family name and 4 the full name; either is empty when the font has no
  // matching record.
  m.FamilyName = name_table->GetName(1);
  m.FullName = name_table->GetName(4);
}

// ---------------------------------------------------------------------------
// TrueTypeCollection

TrueTypeCollection::TrueTypeCollection() = default;
TrueTypeCollection::~TrueTypeCollection() = default;

// Replaces the fonts of an earlier call. The new ones are not parsed yet: each needs PrepareFont
// before its tables can be used.
void TrueTypeCollection::Initialize(const void* FD, std::uint64_t FontDataSize)
{
  fonts_collection.clear();
  // A null pointer counts as empty data, so the read of the first word raises the format error.
  const TTFData d(static_cast<const std::uint8_t*>(FD), FD ? FontDataSize : 0);
  const std::uint32_t magic = d.U32(0);
  if (magic == 0x00010000) {
    fonts_collection.push_back(std::make_unique<TrueTypeFont>(d, 0, Warn));
    return;
  }
  if (magic != 0x74746366)  // "ttcf"
    vlxTrueTypeFail();
  const std::uint32_t version = d.U32(4);
  if (version != 0x00010000 && version != 0x00020000) vlxTrueTypeFail("Unknown font collection version");
  const std::uint32_t numFonts = d.U32(8);
  // Checked before the loop, in 64 bits, so an oversized count fails before a single font is
  // created.
  d.Check(12, 4 * std::uint64_t(numFonts));
  for (std::uint32_t i = 0; i < numFonts; ++i) {
    const std::uint32_t member = d.U32(12 + 4 * std::uint64_t(i));
    // Member offsets count from the start of the collection. Twelve bytes are the fixed part of a
    // font directory; its records are checked in ReadDirectory.
    d.Check(member, 12);
    fonts_collection.push_back(std::make_unique<TrueTypeFont>(d, member, Warn));
  }
}

// Reaches only fonts that exist already and takes effect when their tables are loaded, so call it
// between Initialize and PrepareFont.
void TrueTypeCollection::SetMetricsOptional(bool Value)
{
  for (const auto& font : fonts_collection)
    font->metrics_optional = Value;
}

// Joins the members' warnings in collection order; a member contributes nothing until it has been
// prepared.
QStringList TrueTypeCollection::Warnings() const
{
  QStringList all;
  for (const auto& font : fonts_collection)
    all << font->Warnings();
  return all;
}

}  // namespace velmora
