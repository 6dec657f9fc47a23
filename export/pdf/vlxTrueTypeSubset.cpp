// Font subsetting: the outlines of unused glyphs are removed, glyph indices
// are kept, every other table is copied. The subset is built in a buffer of
// its own from the untouched source block.
#include <QMap>
#include <algorithm>
#include <cstring>

#include "export/pdf/vlxTrueType.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

namespace {

// Tables left out of every subset (bitmaps, device metrics, the signature
// that the subset would break).
const QList<QByteArray>& skippedTables()
{
  static const QList<QByteArray> tags = {"EBLC", "EBDT", "hdmx", "VDMX", "DSIG"};
  return tags;
}

// Deepest nesting of composite glyphs that is followed.
constexpr int kMaxComponentDepth = 16;

// Japanese face names as the platform reports them, and the English full
// names the fonts' name tables hold.
QString englishFaceName(const QString& face)
{
  static const QMap<QString, QString> names = {
      {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic")},
      {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic")},
      {QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho")},
      {QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("MS PMincho")},
      {QStringLiteral("メイリオ"), QStringLiteral("Meiryo")},
  };
  return names.value(face, face);
}

}  // namespace

void TrueTypeFont::AddCharacterToKeepList(std::uint32_t ch)
{
  if (ch > 0xFFFF) vlxTrueTypeFail("Format errir");
  if (!ListOfUsedGlyphs.contains(std::uint16_t(ch))) ListOfUsedGlyphs.append(std::uint16_t(ch));
}

void TrueTypeFont::SetUsedGlyphs(const QList<std::uint32_t>& glyphs)
{
  ListOfUsedGlyphs.clear();
  for (const std::uint32_t g : glyphs)
    AddCharacterToKeepList(g);
}

std::vector<TrueTypeTable*> TrueTypeFont::TablesByOffset() const
{
  std::vector<TrueTypeTable*> tables;
  for (const auto& [tag, table] : ListOfTables)
    tables.push_back(table.get());
  // Tables sharing one source offset are all kept, empty ones first, then in
  // tag order; so a subset packs again into the same bytes.
  std::stable_sort(tables.begin(), tables.end(), [](const TrueTypeTable* a, const TrueTypeTable* b) {
    return a->offset() != b->offset() ? a->offset() < b->offset() : a->length() < b->length();
  });
  return tables;
}

void TrueTypeFont::CollectGlyph(std::uint16_t glyph, int depth, std::vector<std::uint8_t>& state,
                                std::vector<std::uint16_t>& collected) const
{
  // state: 0 not seen, 1 on the current component path, 2 collected.
  if (glyph >= state.size()) vlxTrueTypeFail();
  if (state[glyph] == 2) return;
  if (state[glyph] == 1 || depth > kMaxComponentDepth) vlxTrueTypeFail();  // a cycle, or nested too deep
  std::uint32_t location = 0;
  const std::uint32_t size = index_to_location->GetGlyph(glyph, *font_header, location);
  if (size == 0) return;
  state[glyph] = 1;
  for (const std::uint16_t component : glyph_table->CheckGlyph(*this, location, size))
    CollectGlyph(component, depth + 1, state, collected);
  state[glyph] = 2;
  collected.push_back(glyph);
}

std::vector<std::uint16_t> TrueTypeFont::CollectGlyphs(bool glyph_mode) const
{
  std::vector<std::uint8_t> state(std::size_t(NumGlyphs()), 0);
  std::vector<std::uint16_t> collected;
  for (const std::uint16_t value : ListOfUsedGlyphs) {
    const std::uint16_t glyph = glyph_mode ? value : cmap_table->GetGlyphIndex(value);
    // A glyph the font does not have has nothing to keep.
    if (glyph >= NumGlyphs()) continue;
    CollectGlyph(glyph, 0, state, collected);
  }
  std::sort(collected.begin(), collected.end());
  return collected;
}

void TrueTypeFont::PackGlyphTable(bool glyph_mode)
{
  const int format = font_header->IndexToLocFormat();
  if (format != 0 && format != 1) vlxTrueTypeFail("Unknown IndexToLoc value");
  std::sort(ListOfUsedGlyphs.begin(), ListOfUsedGlyphs.end());
  ListOfUsedGlyphs.removeAll(0);
  ListOfUsedGlyphs.append(0);  // the missing-glyph outline is always kept

  const std::vector<std::uint16_t> kept = CollectGlyphs(glyph_mode);
  const int numGlyphs = NumGlyphs();
  FPackedGlyphs.clear();
  FPackedLocations.assign(std::size_t(numGlyphs) + 1, 0);
  std::size_t next = 0;
  for (const std::uint16_t g : kept) {
    while (next <= g)
      FPackedLocations[next++] = std::uint32_t(FPackedGlyphs.size());
    std::uint32_t location = 0;
    const std::uint32_t size = index_to_location->GetGlyph(g, *font_header, location);
    FPackedGlyphs.append(
        reinterpret_cast<const char*>(beginfile_ptr.Data() + glyph_table->glyph_table_ptr + location),
        qsizetype(size));
  }
  while (next <= std::size_t(numGlyphs))
    FPackedLocations[next++] = std::uint32_t(FPackedGlyphs.size());
}

std::uint32_t GlyphTableClass::Save(TrueTypeFont& font, QByteArray& out, std::uint32_t offset)
{
  return PutBytes(out, offset, reinterpret_cast<const std::uint8_t*>(font.FPackedGlyphs.constData()),
                  std::uint32_t(font.FPackedGlyphs.size()));
}

std::uint32_t IndexToLocationClass::Save(TrueTypeFont& font, QByteArray& out, std::uint32_t offset)
{
  QByteArray entries;
  const std::vector<std::uint32_t>& locations = font.FPackedLocations;
  for (std::size_t i = 0; i < locations.size(); ++i) {
    if (Format == 0)
      vlxPutUInt16(entries, 2 * i, std::uint16_t(locations[i] / 2));
    else
      vlxPutUInt32(entries, 4 * i, locations[i]);
  }
  return PutBytes(out, offset, reinterpret_cast<const std::uint8_t*>(entries.constData()),
                  std::uint32_t(entries.size()));
}

void TrueTypeFont::WriteTableDirectory(QByteArray& out, const std::vector<TrueTypeTable*>& tables) const
{
  const std::uint16_t count = std::uint16_t(tables.size());
  // Binary-search fields for the new table count.
  std::uint16_t entrySelector = 0;
  while ((2u << entrySelector) <= count)
    ++entrySelector;
  const std::uint16_t searchRange = std::uint16_t(16u << entrySelector);
  vlxPutUInt32(out, 0, dir.sfntversion);
  vlxPutUInt16(out, 4, count);
  vlxPutUInt16(out, 6, count ? searchRange : 0);
  vlxPutUInt16(out, 8, count ? entrySelector : 0);
  vlxPutUInt16(out, 10, count ? std::uint16_t(16 * count - searchRange) : 0);
  std::vector<TrueTypeTable*> byTag = tables;
  std::sort(byTag.begin(), byTag.end(),
            [](const TrueTypeTable* a, const TrueTypeTable* b) { return a->tag() < b->tag(); });
  std::uint64_t at = 12;
  for (const TrueTypeTable* table : byTag)
    at = table->StoreDescriptor(out, at);
}

QByteArray TrueTypeFont::PackFont(bool glyph_mode)
{
  if (!font_header) throw EInvalidOperation(QStringLiteral("The font is not prepared"));
  const std::vector<TrueTypeTable*> tables = TablesByOffset();
  // Saving moves the entries to the subset's places; they return to the
  // source's afterwards, so the font can be read and packed again.
  std::vector<TableEntry> sourceEntries;
  for (const TrueTypeTable* table : tables)
    sourceEntries.push_back(table->entry);
  struct Restore {
    const std::vector<TrueTypeTable*>& tables;
    const std::vector<TableEntry>& entries;
    ~Restore()
    {
      for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i]->entry = entries[i];
    }
  } restore{tables, sourceEntries};
  PackGlyphTable(glyph_mode);

  QByteArray out;
  std::uint32_t next = TTF_Helpers::Align4(12 + 16 * std::uint64_t(tables.size()));
  out.resize(next, '\0');
  for (TrueTypeTable* table : tables) {
    next = table->Save(*this, out, next);
    if (next % 4) vlxTrueTypeFail("Align error");
  }
  // The head goes in with a zero adjustment; every table's checksum is that
  // of the bytes written.
  font_header->SaveFontHeader(out, font_header->offset(), 0);
  for (TrueTypeTable* table : tables)
    table->entry.checkSum = CalcChecksum(
        reinterpret_cast<const std::uint8_t*>(out.constData()) + table->offset(), table->length());
  WriteTableDirectory(out, tables);
  const std::uint32_t adjustment =
      0xB1B0AFBAu -
      CalcChecksum(reinterpret_cast<const std::uint8_t*>(out.constData()), std::uint64_t(out.size()));
  font_header->SaveFontHeader(out, font_header->offset(), adjustment);
  FPackedGlyphs.clear();
  FPackedLocations.clear();
  return out;
}

QByteArray TrueTypeCollection::PackFont(const TFont& font, const QList<std::uint32_t>& UsedAlphabet,
                                        int FaceIndex)
{
  return PackFont(font.Name(), font.HasStyle(fsBold), font.HasStyle(fsItalic), UsedAlphabet, FaceIndex);
}

QByteArray TrueTypeCollection::PackFont(const QString& FaceName, bool Bold, bool Italic,
                                        const QList<std::uint32_t>& UsedAlphabet, int FaceIndex)
{
  if (fonts_collection.empty()) vlxTrueTypeFail();
  TrueTypeFont* chosen = nullptr;
  if (FaceIndex >= 0 && std::size_t(FaceIndex) < fonts_collection.size()) {
    chosen = fonts_collection[std::size_t(FaceIndex)].get();
    chosen->PrepareFont(skippedTables());
  } else {
    QString name = englishFaceName(FaceName);
    if (Bold) name += QStringLiteral(" Bold");
    if (Italic) name += QStringLiteral(" Italic");
    for (const auto& member : fonts_collection) {
      chosen = member.get();
      chosen->PrepareFont(skippedTables());
      if (chosen->Names()->GetName(4) == name) break;
    }
  }
  chosen->ListOfUsedGlyphs.clear();
  for (const std::uint32_t glyph : UsedAlphabet)
    chosen->AddCharacterToKeepList(glyph);
  return chosen->PackFont(true);
}

}  // namespace velmora
