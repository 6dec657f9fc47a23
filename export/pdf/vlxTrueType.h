// TrueType font reader and subsetter for the PDF writer. The reader parses a
// single font or a collection from a memory block that the caller owns and
// keeps alive; table objects hold offsets into it. Nothing in the block is
// trusted: every offset, length, count and glyph index is checked against
// the block, and a malformed font raises ETrueTypeError ("TrueType font
// format error" or one of the texts below) instead of reading out of bounds.
// The block is never written: subsetting builds the new font in a buffer of
// its own, so the source can be read again (and packed again).
// All font data is big-endian.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

class TFont;
class TrueTypeFont;

VELMORA_DECLARE_EXCEPTION(ETrueTypeError, Exception)

// The general text for a font whose data contradicts itself.
inline constexpr const char* vlxTrueTypeFormatError = "TrueType font format error";

class TTF_Helpers {
 public:
  static const std::uint8_t* Increment(const std::uint8_t* p, std::int64_t count) { return p + count; }
  static std::int16_t SwapInt16(std::int16_t v) { return std::int16_t(SwapUInt16(std::uint16_t(v))); }
  static std::uint16_t SwapUInt16(std::uint16_t v) { return std::uint16_t(v << 8 | v >> 8); }
  static std::int32_t SwapInt32(std::int32_t v) { return std::int32_t(SwapUInt32(std::uint32_t(v))); }
  static std::uint32_t SwapUInt32(std::uint32_t v)
  {
    return v << 24 | (v & 0xff00u) << 8 | (v >> 8 & 0xff00u) | v >> 24;
  }
  static std::uint64_t SwapUInt64(std::uint64_t v)
  {
    return std::uint64_t(SwapUInt32(std::uint32_t(v))) << 32 | SwapUInt32(std::uint32_t(v >> 32));
  }
  // An offset rounded up to the next multiple of four (tables start there).
  static std::uint32_t Align4(std::uint64_t v) { return std::uint32_t((v + 3) & ~std::uint64_t(3)); }
};

// A bounds-checked view of the caller's block.
class TTFData {
 public:
  TTFData() = default;
  TTFData(const std::uint8_t* data, std::uint64_t size) : FData(data), FSize(size) {}
  const std::uint8_t* Data() const { return FData; }
  std::uint64_t Size() const { return FSize; }
  // Raises ETrueTypeError unless [offset, offset + length) lies in the block.
  void Check(std::uint64_t offset, std::uint64_t length) const;
  std::uint8_t U8(std::uint64_t offset) const;
  std::uint16_t U16(std::uint64_t offset) const;
  std::int16_t I16(std::uint64_t offset) const { return std::int16_t(U16(offset)); }
  std::uint32_t U32(std::uint64_t offset) const;

 private:
  const std::uint8_t* FData = nullptr;
  std::uint64_t FSize = 0;
};

[[noreturn]] void vlxTrueTypeFail(const char* message = vlxTrueTypeFormatError);

struct TableDirectory {
  std::uint32_t sfntversion = 0;
  std::uint16_t numTables = 0;
  std::uint16_t searchRange = 0;
  std::uint16_t entrySelector = 0;
  std::uint16_t rangeShift = 0;
};

struct TableEntry {
  char tag[4] = {};  // file byte order
  std::uint32_t checkSum = 0;
  std::uint32_t offset = 0;  // from the start of the block
  std::uint32_t length = 0;  // unpadded
};

// Big-endian writers for building fonts.
void vlxPutUInt16(QByteArray& out, std::uint64_t at, std::uint16_t v);
void vlxPutUInt32(QByteArray& out, std::uint64_t at, std::uint32_t v);

class TrueTypeTable : public TTF_Helpers {
 public:
  TrueTypeTable() = default;
  // Copies the parent's entry.
  explicit TrueTypeTable(const TrueTypeTable& parent) = default;
  // Reads a 16-byte directory record at `offset` of the block.
  TrueTypeTable(const TTFData& data, std::uint64_t offset);
  virtual ~TrueTypeTable();

  // Reads the table from the block; the base reads nothing.
  virtual void Load(TrueTypeFont& font);
  // Writes the table at `offset` of `out` (which it grows as needed),
  // records the new place in the entry and returns the 4-aligned offset past
  // it. The base copies the table's bytes from the source block.
  virtual std::uint32_t Save(TrueTypeFont& font, QByteArray& out, std::uint32_t offset);
  // Writes the entry as a big-endian directory record at `at` of `out` and
  // returns the offset after it.
  std::uint64_t StoreDescriptor(QByteArray& out, std::uint64_t at) const;

  TableEntry entry;
  QByteArray tag() const { return QByteArray(entry.tag, 4); }
  std::uint32_t checkSum() const { return entry.checkSum; }
  std::uint32_t offset() const { return entry.offset; }
  std::uint32_t length() const { return entry.length; }
  QString TAGLINE() const { return QString::fromLatin1(entry.tag, 4); }

 protected:
  // Writes `bytes` at `offset` of `out`, zero-padded to a multiple of 4.
  std::uint32_t PutBytes(QByteArray& out, std::uint32_t offset, const std::uint8_t* bytes,
                         std::uint32_t size);
};

struct FontHeader {
  std::uint32_t version = 0, revision = 0, checkSumAdjustment = 0, magicNumber = 0;
  std::uint16_t flags = 0, unitsPerEm = 0;
  std::uint64_t CreatedDateTime = 0, ModifiedDateTime = 0;
  std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::uint16_t macStyle = 0, lowestRecPPEM = 0;
  std::int16_t fontDirectionHint = 0, indexToLocFormat = 0, glyphDataFormat = 0;
};

class FontHeaderClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  // Writes every field at `at` of `out` with the given checkSumAdjustment.
  void SaveFontHeader(QByteArray& out, std::uint64_t at, std::uint32_t CheckSum) const;
  std::uint16_t unitsPerEm() const { return FontHeader.unitsPerEm; }
  int IndexToLocFormat() const { return FontHeader.indexToLocFormat; }
  struct FontHeader FontHeader;
};

class MaximumProfileClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  std::uint32_t version = 0;
  std::uint16_t numGlyphs = 0;
};

struct HorizontalHeader {
  std::uint32_t Version = 0;
  std::int16_t Ascender = 0, Descender = 0, LineGap = 0;
  std::uint16_t advanceWidthMax = 0;
  std::int16_t minLeftSideBearing = 0, minRightSideBearing = 0, xMaxExtent = 0;
  std::int16_t caretSlopeRise = 0, caretSlopeRun = 0;
  std::int16_t reserved[5] = {};
  std::int16_t metricDataFormat = 0;
  std::uint16_t numberOfHMetrics = 0;
};

class HorizontalHeaderClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  int Ascender() const { return Header.Ascender; }
  int Descender() const { return Header.Descender; }
  int LineGap() const { return Header.LineGap; }
  int MaxWidth() const { return Header.advanceWidthMax; }
  int NumberOfHMetrics() const { return Header.numberOfHMetrics; }
  HorizontalHeader Header;
};

class PostScriptClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  // Writes the 32-byte header only, as version 3.0 (no glyph names).
  std::uint32_t Save(TrueTypeFont& font, QByteArray& out, std::uint32_t offset) override;
  std::int32_t ItalicAngle() const { return FItalicAngle; }  // 16.16 fixed

  std::uint32_t Version = 0;
  std::int32_t FItalicAngle = 0;
  std::int16_t underlinePosition = 0, underlineThickness = 0;
  std::uint32_t isFixedPitch = 0, minMemType42 = 0, maxMemType42 = 0, minMemType1 = 0, maxMemType1 = 0;
};

struct OS2WindowsMetrics {
  std::uint16_t Version = 0;
  std::int16_t xAvgCharWidth = 0;
  std::uint16_t usWeightClass = 0, usWidthClass = 0, fsType = 0;
  std::int16_t ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0, ySubscriptYOffset = 0;
  std::int16_t ySuperscriptXSize = 0, ySuperscriptYSize = 0, ySuperscriptXOffset = 0, ySuperscriptYOffset = 0;
  std::int16_t yStrikeoutSize = 0, yStrikeoutPosition = 0, sFamilyClass = 0;
  std::uint8_t panose[10] = {};
  std::uint32_t ulUnicodeRange1 = 0, ulUnicodeRange2 = 0, ulUnicodeRange3 = 0, ulUnicodeRange4 = 0;
  char achVendID[4] = {};
  std::uint16_t fsSelection = 0, usFirstCharIndex = 0, usLastCharIndex = 0;
  std::int16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0;
  std::uint16_t usWinAscent = 0, usWinDescent = 0;
  std::uint32_t ulCodePageRange1 = 0, ulCodePageRange2 = 0;
  std::int16_t sxHeight = 0, sCapHeight = 0;
  std::uint16_t usDefaultChar = 0, usBreakChar = 0, usMaxContext = 0;
};

// "OS/2": the fields a table of its length holds are read (the rest stay 0);
// the table is copied into a subset with its real length.
class OS2WindowsMetricsClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  int Ascent() const { return Metrics.usWinAscent; }
  int Descent() const { return Metrics.usWinDescent; }
  int AvgCharWidth() const { return Metrics.xAvgCharWidth; }
  int FirstCharIndex() const { return Metrics.usFirstCharIndex; }
  int LastCharIndex() const { return Metrics.usLastCharIndex; }
  int DefaultChar() const { return Metrics.usDefaultChar; }
  int BreakChar() const { return Metrics.usBreakChar; }
  const std::uint8_t* Panose() const { return Metrics.panose; }
  OS2WindowsMetrics Metrics;
};

class PreProgramClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  QByteArray Program;
};

struct longHorMetric {
  std::uint16_t advanceWidth = 0;
  std::int16_t lsb = 0;
};

class HorizontalMetrixClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  // The pair of a glyph; indices at or above NumberOfMetrics take the last
  // advance width (and lsb 0); an empty table gives zeros.
  longHorMetric GetItem(int index) const;
  int NumberOfMetrics = 0;
  std::vector<longHorMetric> MetrixTable;
};

class IndexToLocationClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void LoadIndexToLocation(TrueTypeFont& font, const FontHeaderClass& font_header);
  // Writes the entries of the packed glyph table.
  std::uint32_t Save(TrueTypeFont& font, QByteArray& out, std::uint32_t offset) override;
  // Byte offset of glyph i2l_idx in the glyph table (location) and its
  // length as the result; a glyph outside the table raises ETrueTypeError.
  std::uint32_t GetGlyph(int i2l_idx, const FontHeaderClass& font_header, std::uint32_t& location) const;
  int Format = 0;
  std::vector<std::uint16_t> Short;
  std::vector<std::uint32_t> Long;
  std::uint32_t GlyphTableLength = 0;  // the glyf length the entries are checked against
};

class GlyphTableClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  // Writes the packed glyph table.
  std::uint32_t Save(TrueTypeFont& font, QByteArray& out, std::uint32_t offset) override;
  // The component glyph indices of a composite glyph (empty for a simple
  // glyph), read from the glyph at glyph_offset of the glyph table.
  QList<std::uint16_t> CheckGlyph(const TrueTypeFont& font, std::uint32_t glyph_offset,
                                  std::uint32_t glyph_size) const;
  std::uint32_t glyph_table_ptr = 0;  // offset of the table in the block
};

class CmapTableClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void LoadCmapTable(TrueTypeFont& font);
  // Glyph index of a character code (0 when unmapped).
  std::uint16_t GetGlyphIndex(std::uint32_t ch) const;
  int segment_count = 0;
  std::vector<std::uint16_t> endCount, startCount, idRangeOffset;
  std::vector<std::int16_t> idDelta;
  std::vector<std::uint16_t> GlyphIndexArray;
  bool SortedEnds = true;  // segment ends ascend (the lookup may halve)
};

class NameTableClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  // The text of the first Windows Unicode (3/1) or Unicode-platform (0/*)
  // name record whose name ID's low byte is `id`; empty when absent.
  QString GetName(int id) const;
  std::uint16_t TableVersion = 0, Count = 0, stringOffset = 0;

 private:
  TTFData FData;
};

class KerningSubtableClass {};

class KerningTableClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  // Kerning pairs are not read: every pair gives 0.
  int GetKerning(int, int) const { return 0; }
  std::uint16_t Version = 0, nTables = 0;
  std::vector<KerningSubtableClass> Subtables;
};

class GlyphSubstitutionClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(TrueTypeFont& font) override;
  std::uint32_t Version = 0;
  std::uint16_t ScriptList = 0, FeatureList = 0, LookupList = 0;
};

enum ChecksumFaultAction { IgnoreChecksum = 0, ThrowException = 1, Warn = 2 };

// What GetOutlineTextMetrics fills: the outline-text-metric values the PDF
// writer needs, in font design units.
struct TOutlineTextMetric {
  int otmSize = 0;
  int tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0;
  int tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
  int tmFirstChar = 0, tmLastChar = 0, tmDefaultChar = 0, tmBreakChar = 0;
  std::uint8_t otmPanoseNumber[10] = {};
  int otmItalicAngle = 0;  // tenths of a degree
  int otmEMSquare = 0;
  int otmAscent = 0, otmDescent = 0, otmLineGap = 0;
  int otmsCapEmHeight = 0, otmsXHeight = 0;
  int otmrcFontBoxLeft = 0, otmrcFontBoxBottom = 0, otmrcFontBoxRight = 0, otmrcFontBoxTop = 0;
  QString FamilyName, FullName;
};

class TrueTypeFont : public TTF_Helpers {
 public:
  // The block, the offset of this font's directory in it, and what to do
  // with a table whose checksum is wrong.
  TrueTypeFont(const TTFData& bgn, std::uint32_t font, ChecksumFaultAction action);
  ~TrueTypeFont();
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  // Reads the directory without the tags in skip_list, loads the tables and
  // checks the checksums. Must run before anything below.
  void PrepareFont(const QList<QByteArray>& skip_list = {});
  // True when the tables of the outline metrics ("hhea", "OS/2") are
  // there; only a font prepared with metrics_optional can lack them.
  bool HasOutlineMetrics() const { return font_header && horizontal_header && windows_metrix && name_table; }
  void GetOutlineTextMetrics(TOutlineTextMetric& FTextMetric) const;

  // The kept list for subsetting: distinct 16-bit values in the order added.
  void AddCharacterToKeepList(std::uint32_t ch);
  // Replaces the kept list; a value above 65535 raises "Format errir".
  void SetUsedGlyphs(const QList<std::uint32_t>& glyphs);
  const QList<std::uint16_t>& UsedGlyphs() const { return ListOfUsedGlyphs; }
  // The subset font: every table but the skipped ones, outlines only for
  // the kept glyphs (glyph mode: the kept values are glyph indices, else
  // character codes mapped through the cmap) and their components.
  QByteArray PackFont(bool glyph_mode = true);

  // The checksum of `length` bytes at `offset` of the block (zero-padded);
  // the head's checkSumAdjustment counts as 0.
  std::uint32_t CalcTableChecksum(const TrueTypeTable& table) const;
  static std::uint32_t CalcChecksum(const std::uint8_t* data, std::uint64_t length);

  const NameTableClass* Names() const { return name_table; }
  int NumGlyphs() const { return profile ? profile->numGlyphs : 0; }
  // Warnings of the last PrepareFont (duplicate tags, bad checksums): the
  // caller puts them into the report's errors.
  const QStringList& Warnings() const { return FWarnings; }
  const TTFData& Data() const { return beginfile_ptr; }
  TrueTypeTable* Table(const char* tag) const;

  TTFData beginfile_ptr;
  std::uint32_t selector_ptr = 0;
  ChecksumFaultAction checksum_action = Warn;
  // Lets PrepareFont accept a font without "hhea" or "OS/2" (then without
  // outline metrics and without reading "hmtx"); otherwise their absence
  // raises the format errors.
  bool metrics_optional = false;
  TableDirectory dir;
  FontHeaderClass* font_header = nullptr;
  MaximumProfileClass* profile = nullptr;
  HorizontalHeaderClass* horizontal_header = nullptr;
  PostScriptClass* postscript = nullptr;
  OS2WindowsMetricsClass* windows_metrix = nullptr;
  IndexToLocationClass* index_to_location = nullptr;
  CmapTableClass* cmap_table = nullptr;
  NameTableClass* name_table = nullptr;
  GlyphTableClass* glyph_table = nullptr;
  KerningTableClass* kerning_table = nullptr;
  GlyphSubstitutionClass* gsub_table = nullptr;
  PreProgramClass* preprogram_table = nullptr;
  HorizontalMetrixClass* horizontal_metrix_table = nullptr;
  std::map<QByteArray, std::unique_ptr<TrueTypeTable>> ListOfTables;
  QList<std::uint16_t> ListOfUsedGlyphs;

  // Glyph data of the last PackFont, for the tables' Save.
  QByteArray FPackedGlyphs;
  std::vector<std::uint32_t> FPackedLocations;

 private:
  void ReadDirectory(const QList<QByteArray>& skip_list);
  void LoadTables();
  void CheckChecksums();
  std::vector<TrueTypeTable*> TablesByOffset() const;
  void PackGlyphTable(bool glyph_mode);
  std::vector<std::uint16_t> CollectGlyphs(bool glyph_mode) const;
  void CollectGlyph(std::uint16_t glyph, int depth, std::vector<std::uint8_t>& state,
                    std::vector<std::uint16_t>& collected) const;
  void WriteTableDirectory(QByteArray& out, const std::vector<TrueTypeTable*>& tables) const;
  QStringList FWarnings;
};

class TrueTypeCollection : public TTF_Helpers {
 public:
  TrueTypeCollection();
  ~TrueTypeCollection();
  TrueTypeCollection(const TrueTypeCollection&) = delete;
  TrueTypeCollection& operator=(const TrueTypeCollection&) = delete;

  // Recognises a single font (00 01 00 00) or a collection ("ttcf", version
  // 1 or 2) in FontDataSize bytes at FD and creates one font per member,
  // checksum action Warn. Anything else raises "TrueType font format error";
  // another collection version "Unknown font collection version".
  void Initialize(const void* FD, std::uint64_t FontDataSize);
  const std::vector<std::unique_ptr<TrueTypeFont>>& FontCollection() const { return fonts_collection; }
  // Sets metrics_optional of every member.
  void SetMetricsOptional(bool Value);

  // The subset of the member that `font` names (its face name, " Bold",
  // " Italic" against each member's full name; the last member when none
  // matches), keeping the glyph indices of UsedAlphabet. A FaceIndex of 0 or
  // more (the face index the font resolver reported) chooses the member
  // directly.
  QByteArray PackFont(const TFont& font, const QList<std::uint32_t>& UsedAlphabet, int FaceIndex = -1);
  // The same with the member's name given as text.
  QByteArray PackFont(const QString& FaceName, bool Bold, bool Italic,
                      const QList<std::uint32_t>& UsedAlphabet, int FaceIndex = -1);
  // Warnings of every prepared member.
  QStringList Warnings() const;

 private:
  std::vector<std::unique_ptr<TrueTypeFont>> fonts_collection;
};

}  // namespace velmora
