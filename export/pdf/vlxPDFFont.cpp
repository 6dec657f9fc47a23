/*
 * Turns lines of text into glyph ids of one font file and, once the text is done, writes the PDF
 * objects that make those ids displayable and searchable. A constructor loads the file into a
 * collection parser, which gives metrics and the subset, and into a shaper, which gives glyph ids
 * and advances. RemapString takes the quickest of three routes: a direct ASCII table, lines shaped
 * earlier, or shaping run by run. New glyphs pass through Record into three parallel lists.
 * WriteFont builds its objects from those lists, so it has to run after the last text of the
 * document is shaped; a glyph met later would be in none of them.
 */
#include "export/pdf/vlxPDFFont.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/vlxMD5.h"
#include "core/vlxUtils.h"
#include "export/pdf/vlxPDFWriter.h"
#include "platform/base/CodePages.h"
#include "platform/base/Files.h"
#include "platform/graphics/FontResolver.h"
#include "platform/graphics/TextShaper.h"

namespace velmora {

namespace {

// Printable ASCII, the characters mapped without shaping.
constexpr char16_t kAsciiStart = 0x20, kAsciiEnd = 0x7F;
// A glyph width not asked for yet.
constexpr int kUnmeasured = std::numeric_limits<int>::min();

// Views with their lengths known at compile time: the names are compared
// for every memo drawn.
constexpr QStringView kSimulatedStyleFaces[] = {
    u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",        // MS Gothic (full-width letters)
    u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",  // MS PGothic
    u"\uFF2D\uFF33 \u660E\u671D",                    // MS Mincho
    u"\uFF2D\uFF33 \uFF30\u660E\u671D",              // MS PMincho
    u"MS UI Gothic",
};

QByteArray FontNum(std::int64_t v)
{
  return QByteArray::number(qlonglong(v));
}

// The outline metrics of the font the resolver gives for "Arial" in that
// style, for a font that has none of its own.
TOutlineTextMetric ArialMetrics(const QString& FaceName, bool Bold, bool Italic)
{
  const TFontFace arial = ResolveFontFace(QStringLiteral("Arial"), Bold, Italic, true);
  const auto fail = [&FaceName] {
    return EvlxPDFError(
        QStringLiteral(
            "The font \"%1\" has no outline metrics and no Arial font is installed to take them from")
            .arg(FaceName));
  };
  if (arial.FileName.isEmpty()) throw fail();
  const QByteArray data = LoadFileBytes(arial.FileName);
  TrueTypeCollection collection;
  collection.Initialize(data.constData(), std::uint64_t(data.size()));
  const auto& members = collection.FontCollection();
  // A face index outside the file's members falls back to the first one, as Load does for the
  // document's own font.
  const std::size_t index = arial.Index >= 0 && std::size_t(arial.Index) < members.size() ? arial.Index : 0;
  TrueTypeFont& font = *members[index];
  font.PrepareFont();
  TOutlineTextMetric metrics;
  font.GetOutlineTextMetrics(metrics);
  return metrics;
}

// Four digits are the least, not a limit: 0x41 gives "0041". The values passed in are 16-bit glyph
// ids and UTF-16 units, so the result is exactly four.
QByteArray Hex4(std::uint32_t v)
{
  return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

}  // namespace

// The comparison is exact, including case and full-width letters, so a name spelled another way
// counts as an ordinary face with real bold and italic files.
bool vlxPDFIsSimulatedStyleFace(const QString& FaceName)
{
  for (QStringView face : kSimulatedStyleFaces)
    if (FaceName == face) return true;
  return false;
}

TvlxPDFFont::TvlxPDFFont(const QString& FaceName, bool Bold, bool Italic, bool Underline, bool StrikeOut)
    : FFaceName(FaceName), FBold(Bold), FItalic(Italic), FUnderline(Underline), FStrikeOut(StrikeOut)
{
  const bool simulated = vlxPDFIsSimulatedStyleFace(FaceName);
  // A simulated face is resolved and loaded in its regular style whatever was asked. FBold and
  // FItalic still hold the request, but Matches and GetFontName ignore them for such faces.
  const TFontFace face = ResolveFontFace(FaceName, Bold && !simulated, Italic && !simulated, true);
  if (face.FileName.isEmpty())
    throw EvlxPDFError(QStringLiteral("No TrueType font is installed for the face \"%1\"").arg(FaceName));
  Load(face, Bold && !simulated, Italic && !simulated);
}

TvlxPDFFont::TvlxPDFFont(const TFontFace& Face)
    : FFaceName(Face.Family), FBold(Face.Bold), FItalic(Face.Italic), FUnderline(false), FStrikeOut(false)
{
  Load(Face, Face.Bold, Face.Italic);
}

// The order matters: the face index is corrected before the shaper is made from it, so that parser
// and shaper work on the same member and agree on glyph ids.
void TvlxPDFFont::Load(const TFontFace& Face, bool Bold, bool Italic)
{
  FFileName = Face.FileName;
  FFaceIndex = Face.Index;
  FFontData = LoadFileBytes(FFileName);

  FCollection.Initialize(FFontData.constData(), std::uint64_t(FFontData.size()));
  const auto& members = FCollection.FontCollection();
  if (FFaceIndex < 0 || std::size_t(FFaceIndex) >= members.size()) FFaceIndex = 0;
  FTrueType = members[std::size_t(FFaceIndex)].get();
  // A font without the metric tables is still written; its descriptor takes
  // Arial's metrics, its name and glyphs stay its own.
  FCollection.SetMetricsOptional(true);
  FTrueType->PrepareFont();
  if (FTrueType->HasOutlineMetrics())
    FTrueType->GetOutlineTextMetrics(FTextMetric);
  else
    FTextMetric = ArialMetrics(FFaceName, Bold, Italic);
  // Falls back to 1000 units when the font has no header table or gives no em size.
  const int ownEm = FTrueType->font_header ? FTrueType->font_header->unitsPerEm() : 0;
  FUnitsPerEm = ownEm > 0 ? ownEm : 1000;
  // Taken from the metrics and not from the font header, since the metrics may be Arial's with a
  // different em. WriteFont scales the descriptor by this value.
  FMetricsUnitsPerEm = FTextMetric.otmEMSquare > 0 ? FTextMetric.otmEMSquare : 1000;
  // At least one slot, even when the font reports no glyphs. Both tables have the same length and
  // are indexed by glyph id.
  FSeen.fill(0, std::max(FTrueType->NumGlyphs(), 1));
  FGlyphWidths.assign(std::size_t(FSeen.size()), kUnmeasured);

  FShaper = std::make_unique<TTextShaper>(FFontData, FFaceIndex);
  // With substitutions a character's glyph may depend on its neighbours, so the table stays empty
  // and MapAscii then refuses every text. Otherwise it holds 95 entries, 0x20 to 0x7E.
  if (!FShaper->Substitutes()) {
    FAsciiGlyphs.resize(kAsciiEnd - kAsciiStart);
    for (char16_t c = kAsciiStart; c < kAsciiEnd; ++c)
      FAsciiGlyphs[c - kAsciiStart] = std::uint16_t(FShaper->NominalGlyph(c));
  }
}

TvlxPDFFont::~TvlxPDFFont() = default;

// Underline and strikeout count too, so plain and underlined text of one face get separate fonts
// although both use the same glyphs.
bool TvlxPDFFont::Matches(const QString& FaceName, bool Bold, bool Italic, bool Underline,
                          bool StrikeOut) const
{
  if (FaceName != FFaceName) return false;
  if (vlxPDFIsSimulatedStyleFace(FaceName)) return true;
  return Bold == FBold && Italic == FItalic && Underline == FUnderline && StrikeOut == FStrikeOut;
}

bool TvlxPDFFont::HasGlyphsOf(const TFontFace& Face) const
{
  return Face.FileName == FFileName && Face.Index == FFaceIndex;
}

// Rounded to whole thousandths: an advance of 1229 in a font of 2048 units per em gives 600.1,
// stored as 600. Ids beyond the table are measured at each call and not kept.
int TvlxPDFFont::GlyphWidth(std::uint16_t Glyph) const
{
  const auto measure = [&] {
    return int(std::lround(double(FShaper->GlyphAdvance(Glyph)) * 1000.0 / FShaper->UnitsPerEm()));
  };
  if (Glyph >= FGlyphWidths.size()) return measure();
  int& width = FGlyphWidths[Glyph];
  if (width == kUnmeasured) width = measure();
  return width;
}

// Ids within the font's glyph count are answered by a flag; an id beyond it needs a search through
// the used list.
bool TvlxPDFFont::Known(std::uint16_t Glyph) const
{
  return Glyph < FSeen.size() ? FSeen[Glyph] != 0 : FUsedAlphabet.contains(Glyph);
}

// Does nothing for a glyph already recorded, so the first text a glyph stood for is the one it
// keeps. The three appends must stay together: WriteFont pairs id, width and text by their
// position in the lists.
void TvlxPDFFont::Record(std::uint16_t Glyph, const QString& Unicode)
{
  if (Glyph < FSeen.size()) {
    if (FSeen[Glyph]) return;
    FSeen[Glyph] = 1;
  } else if (FUsedAlphabet.contains(Glyph)) {
    return;
  }
  FUsedAlphabet.append(Glyph);
  FWidths.append(GlyphWidth(Glyph));
  FUsedAlphabetUnicode.append(Unicode);
}

void TvlxPDFFont::ShapeRun(const QString& Text, int Start, int Length, bool Rtl, QList<std::uint16_t>& Out)
{
  // Kerning and optional ligatures stay off: the text layout measured
  // nominal advances of single characters, and each glyph keeps its text.
  const std::vector<TShapedGlyph> info = FShaper->Shape(Text, Start, Length, Rtl);
  const auto count = unsigned(info.size());
  // The characters of a cluster run up to the next cluster start.
  std::vector<unsigned> starts;
  starts.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    starts.push_back(info[i].Cluster);
  // Clusters of a right-to-left run come in descending order, so they are sorted to find where
  // each one ends in the logical text.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<unsigned> given;  // clusters whose text a glyph already carries
  for (unsigned i = 0; i < count; ++i) {
    const unsigned cluster = info[i].Cluster;
    const auto glyph = std::uint16_t(info[i].Glyph);
    Out.append(glyph);
    const bool first = std::find(given.begin(), given.end(), cluster) == given.end();
    if (first) given.push_back(cluster);
    if (Known(glyph)) continue;  // its text is recorded already
    // Used when an earlier glyph of the same cluster already carries the characters; repeating
    // them here would double them in copied text.
    QString unicode = QString(QChar(char16_t(FTextMetric.tmDefaultChar)));
    if (first) {
      // The cluster's text ends at the next greater start, or at the end of the run. For a run of
      // characters 0 to 2 with clusters 0 and 2, cluster 0 takes two characters and cluster 2
      // takes one.
      const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
      const unsigned end = next == starts.end() ? unsigned(Start + Length) : *next;
      unicode = Text.mid(int(cluster), int(end - cluster));
    }
    Record(glyph, unicode);
  }
}

// Checks the whole text before touching Out, so after a false result the caller can shape into the
// same list.
bool TvlxPDFFont::MapAscii(const QString& Text, QList<std::uint16_t>& Out)
{
  if (FAsciiGlyphs.empty()) return false;
  const auto* chars = reinterpret_cast<const char16_t*>(Text.utf16());
  const qsizetype n = Text.size();
  for (qsizetype i = 0; i < n; ++i)
    if (chars[i] < kAsciiStart || chars[i] >= kAsciiEnd) return false;
  const qsizetype start = Out.size();
  Out.resize(start + n);
  std::uint16_t* out = Out.data() + start;
  for (qsizetype i = 0; i < n; ++i) {
    // "A" (0x41) reads entry 33. Characters that share a glyph, such as several the font lacks,
    // record only the first of them.
    const std::uint16_t glyph = FAsciiGlyphs[chars[i] - kAsciiStart];
    out[i] = glyph;
    if (!Known(glyph)) Record(glyph, Text.mid(i, 1));
  }
  return true;
}

QList<std::uint16_t> TvlxPDFFont::RemapString(const QString& Text, bool RightToLeft)
{
  QList<std::uint16_t> glyphs;
  if (Text.isEmpty()) return glyphs;
  // A left-to-right line of printable ASCII is one run of single-character
  // clusters; without substitutions it needs no shaping.
  if (!RightToLeft && MapAscii(Text, glyphs)) return glyphs;
  QHash<QString, QList<std::uint16_t>>& shaped = FShaped[RightToLeft ? 1 : 0];
  // Both references are picked by paragraph direction, because the same text can give another
  // glyph order when the direction differs.
  QHash<QString, QList<std::uint16_t>>& before = FShapedBefore[RightToLeft ? 1 : 0];
  const auto known = shaped.constFind(Text);
  if (known != shaped.constEnd()) return known.value();
  if (const auto old = before.constFind(Text); old != before.constEnd()) {
    // The list is copied out before the generations change below, which would drop the entry that
    // old points to.
    glyphs = old.value();
  } else {
    // Runs of one direction, shaped one by one in visual order.
    for (const TvlxBidiRun& run : vlxBidiRuns(Text, RightToLeft))
      ShapeRun(Text, run.Start, run.Length, run.Rtl, glyphs);
  }
  constexpr qsizetype kShapedLimit = 4096;
  // At 4096 lines the current generation replaces the older one, whose lines are forgotten. Each
  // direction therefore keeps at most 8192 lines. A forgotten line is simply shaped again, and its
  // glyphs stay recorded.
  if (shaped.size() >= kShapedLimit) {
    before = std::move(shaped);
    shaped = {};
  }
  shaped.insert(Text, glyphs);
  return glyphs;
}

QByteArray TvlxPDFFont::HexGlyphs(const QList<std::uint16_t>& Glyphs)
{
  QByteArray out;
  AppendHexGlyphs(out, Glyphs);
  return out;
}

void TvlxPDFFont::AppendHexGlyphs(QByteArray& Out, const QList<std::uint16_t>& Glyphs)
{
  const qsizetype start = Out.size();
  // Grows by the exact size WriteHexGlyphs fills: three glyphs take 14 bytes, brackets included.
  Out.resize(start + Glyphs.size() * 4 + 2);
  WriteHexGlyphs(Out.data() + start, Glyphs);
}

char* TvlxPDFFont::WriteHexGlyphs(char* Out, const QList<std::uint16_t>& Glyphs)
{
  static const char digits[] = "0123456789ABCDEF";
  char* p = Out;
  *p++ = '<';
  // Highest digit first, as the two-byte codes of the content need: glyph 0x01A4 becomes 01A4. No
  // terminating zero is written.
  for (std::uint16_t g : Glyphs) {
    *p++ = digits[g >> 12];
    *p++ = digits[g >> 8 & 15];
    *p++ = digits[g >> 4 & 15];
    *p++ = digits[g & 15];
  }
  *p++ = '>';
  return p;
}

// Escapes in two passes: Courier New in bold gives "Courier#20New,Bold".
QByteArray TvlxPDFFont::GetFontName() const
{
  QByteArray name = TextToCodePage(FFaceName, CP_ACP);
  static const std::pair<char, const char*> escapes[] = {
      {' ', "#20"}, {'(', "#28"}, {')', "#29"}, {'%', "#25"}, {'<', "#3C"}, {'>', "#3E"},
      {'[', "#5B"}, {']', "#5D"}, {'{', "#7B"}, {'}', "#7D"}, {'/', "#2F"}, {'#', "#23"},
  };
  // Delimiters are replaced before the style suffix is added, and "#" is handled only here.
  // Escaping it in the later pass would also hit the "#" of the escapes themselves.
  QByteArray escaped;
  for (char c : name) {
    const auto it =
        std::find_if(std::begin(escapes), std::end(escapes), [c](const auto& e) { return e.first == c; });
    if (it != std::end(escapes))
      escaped += it->second;
    else
      escaped += c;
  }
  // "#" itself and control bytes are escaped too, so that the name always
  // reads back as written.
  if (!vlxPDFIsSimulatedStyleFace(FFaceName)) {
    QByteArray suffix;
    if (FBold) suffix += "Bold";
    if (FItalic) suffix += "Italic";
    if (!suffix.isEmpty()) escaped += "," + suffix;
  }
  QByteArray out;
  for (char c : escaped) {
    const auto b = std::uint8_t(c);
    // Only bytes below 33 or from 128 up change here, for example 0xE9 to "#E9"; the escapes and
    // the comma of the suffix pass through.
    if (b >= 128 || b < 33)
      out += "#" + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    else
      out += c;
  }
  return out;
}

// When no subset can be made the whole file is embedded instead. The glyph ids in the content fit
// either one.
QByteArray TvlxPDFFont::GetFontFile()
{
  QList<std::uint32_t> used;
  used.reserve(FUsedAlphabet.size());
  for (std::uint16_t g : FUsedAlphabet)
    used.append(g);
  QByteArray subset = FCollection.PackFont(FFaceName, FBold, FItalic, used, FFaceIndex);
  return subset.isEmpty() ? FFontData : subset;
}

// Name must be set and the glyph list complete before this is called, since both go into the
// digest. Ids count in order of first use. Each of the first six digest bytes gives one letter: 27
// % 26 is 1, so "B".
QByteArray TvlxPDFFont::SubsetTag() const
{
  TvlxMD5 md5;
  md5.Init();
  const QByteArray name = Name + GetFontName();
  md5.Update(name.constData(), std::size_t(name.size()));
  md5.Update(FUsedAlphabet.constData(), std::size_t(FUsedAlphabet.size()) * sizeof(std::uint16_t));
  md5.Finalize();
  QByteArray tag(6, 'A');
  for (int i = 0; i < 6; ++i)
    tag[i] = char('A' + md5.Digest()[i] % 26);
  return tag;
}

void TvlxPDFFont::WriteFont(TvlxPDFWriter& Writer)
{
  // The program is always a subset, so the written names carry its tag.
  const QByteArray family = GetFontName();
  const QByteArray name = SubsetTag() + "+" + family;
  const bool compressed = Writer.Options().Compressed;
  // Length is the size of the bytes as stored, Length1 the size before compression.
  auto streamDictionary = [&](const QByteArray& data, const QByteArray& packed) {
    return compressed ? "<< /Length " + FontNum(packed.size()) + "  /Filter /FlateDecode /Length1 " +
                            FontNum(data.size()) + " >>"
                      : "<< /Length " + FontNum(data.size()) + " /Length1 " + FontNum(data.size()) + " >>";
  };

  // 1. The font program: always embedded, because the content shows glyph
  // ids, which only this program's glyphs match.
  const int program = Writer.NewObjectNumber();
  {
    const QByteArray data = GetFontFile();
    const QByteArray packed = compressed ? vlxPDFDeflate(data) : data;
    Writer.WriteLine(FontNum(program) + " 0 obj");
    Writer.WriteStreamBody(program, streamDictionary(data, packed), packed, true);
  }

  // 2. The descriptor, in thousandths of an em.
  const auto em = [this](int v) { return FontNum(std::lround(double(v) * 1000.0 / FMetricsUnitsPerEm)); };
  const TOutlineTextMetric& m = FTextMetric;
  const int descriptor = Writer.NewObjectNumber();
  Writer.WriteLine(FontNum(descriptor) + " 0 obj");
  Writer.WriteLine("<<");
  Writer.WriteLine("/Type /FontDescriptor");
  Writer.WriteLine("/FontName /" + name);
  Writer.WriteLine("/FontFamily /" + family);
  Writer.WriteLine("/Flags 32");
  Writer.WriteLine("/FontBBox [" + em(m.otmrcFontBoxLeft) + " " + em(m.otmrcFontBoxBottom) + " " +
                   em(m.otmrcFontBoxRight) + " " + em(m.otmrcFontBoxTop) + " ]");
  // The metric is in tenths of a degree, so -120 gives -12; a fraction of a degree is cut off.
  Writer.WriteLine("/ItalicAngle " + FontNum(m.otmItalicAngle / 10));
  Writer.WriteLine("/Ascent " + em(m.otmAscent));
  Writer.WriteLine("/Descent " + em(m.otmDescent));
  Writer.WriteLine("/Leading " + em(m.tmInternalLeading));
  Writer.WriteLine("/CapHeight " + em(m.otmsCapEmHeight));
  // The stem width is estimated from the weight: 400 gives 38 + 50 = 88, and 700 gives 116 + 50 =
  // 166.
  Writer.WriteLine("/StemV " + FontNum(std::lround(std::pow(m.tmWeight / 65.0, 2)) + 50));
  Writer.WriteLine("/AvgWidth " + em(m.tmAveCharWidth));
  Writer.WriteLine("/MxWidth " + em(m.tmMaxCharWidth));
  Writer.WriteLine("/MissingWidth " + em(m.tmAveCharWidth));
  Writer.WriteLine("/FontFile2 " + FontNum(program) + " 0 R");
  Writer.WriteLine(">>");
  Writer.WriteLine("endobj");

  // 3. The ToUnicode map: one entry per glyph, at most 100 per block.
  const int toUnicode = Writer.NewObjectNumber();
  {
    QByteArray cmapName = family;
    // The comma before a style suffix becomes a plus sign, as in "Arial+Bold".
    cmapName.replace(',', '+');
    QByteArray text =
        "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n/CIDSystemInfo\r\n"
        "<< /Registry (Adobe)\r\n/Ordering (UCS)\r\n/Supplement 0\r\n>> def\r\n"
        "/CMapName /" +
        cmapName +
        " def\r\n/CMapType 2 def\r\n"
        "1 begincodespacerange\r\n<0000> <FFFF>\r\nendcodespacerange\r\n";
    // Glyph 0 (a character no installed face has) stands for no text.
    QList<qsizetype> mapped;
    // Keeps positions and not ids, because the text of a glyph is found at the same position in
    // FUsedAlphabetUnicode.
    for (qsizetype i = 0; i < FUsedAlphabet.size(); ++i)
      if (FUsedAlphabet[i] != 0) mapped.append(i);
    for (qsizetype first = 0; first < mapped.size(); first += 100) {
      const qsizetype last = std::min(mapped.size(), first + 100);
      // The count has to equal the number of entries that follow: 250 glyphs give blocks of 100,
      // 100 and 50.
      text += FontNum(last - first) + " beginbfchar\r\n";
      for (qsizetype k = first; k < last; ++k) {
        const qsizetype i = mapped[k];
        QByteArray unicode;
        // Written as UTF-16 units, so one glyph may map to several characters, and a character
        // beyond 0xFFFF gives its surrogate pair: U+1F600 becomes D83DDE00.
        for (const QChar c : FUsedAlphabetUnicode[i])
          unicode += Hex4(c.unicode());
        if (unicode.isEmpty()) unicode = "0000";
        text += "<" + Hex4(FUsedAlphabet[i]) + "> <" + unicode + ">\r\n";
      }
      text += "endbfchar\r\n";
    }
    text += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
    const QByteArray packed = compressed ? vlxPDFDeflate(text) : text;
    Writer.WriteLine(FontNum(toUnicode) + " 0 obj");
    Writer.WriteStreamBody(toUnicode, streamDictionary(text, packed), packed, compressed);
  }

  // 4. The CID system information.
  const int systemInfo = Writer.NewObjectNumber();
  Writer.WriteLine(FontNum(systemInfo) + " 0 obj");
  Writer.WriteLine("<<");
  // In a protected document the strings go through the writer together with the number of the
  // object that holds them.
  if (Writer.Protected())
    Writer.WriteLine("/Registry " + Writer.ByteString("Adobe", systemInfo) + " /Ordering " +
                     Writer.ByteString("Identity", systemInfo) + " /Supplement 0");
  else
    Writer.WriteLine("/Registry (Adobe) /Ordering (Identity) /Supplement 0");
  Writer.WriteLine(">>");
  Writer.WriteLine("endobj");

  // 5. The CID font with the widths of the used glyphs.
  const int cidFont = Writer.NewObjectNumber();
  Writer.WriteLine(FontNum(cidFont) + " 0 obj");
  Writer.WriteLine("<<");
  Writer.WriteLine("/Type /Font");
  Writer.WriteLine("/Subtype /CIDFontType2");
  Writer.WriteLine("/BaseFont /" + name);
  Writer.WriteLine("/CIDSystemInfo " + FontNum(systemInfo) + " 0 R");
  Writer.WriteLine("/FontDescriptor " + FontNum(descriptor) + " 0 R");
  QByteArray widths = "/W [ ";
  // Each glyph gets a bracket of its own, as in "36 [667] 68 [556]", because the ids stand in
  // order of first use and need not be consecutive. A glyph left out would take the PDF default
  // width of 1000.
  for (qsizetype i = 0; i < FUsedAlphabet.size(); ++i)
    widths += FontNum(FUsedAlphabet[i]) + " [" + FontNum(FWidths[i]) + "] ";
  Writer.WriteRaw(widths);
  Writer.WriteLine("]");
  Writer.WriteLine(">>");
  Writer.WriteLine("endobj");

  // 6. The Type0 font at its reserved number.
  if (!Reference)
    Reference = Writer.NewObjectNumber();
  else
    Writer.SetObjectOffset(Reference);
  // Reference is nonzero by now: either the number that pages already use for this font, or a new
  // one.
  Writer.WriteLine(FontNum(Reference) + " 0 obj");
  Writer.WriteLine("<<");
  Writer.WriteLine("/Type /Font");
  Writer.WriteLine("/Subtype /Type0");
  Writer.WriteLine("/BaseFont /" + name);
  // With Identity-H each two-byte code in the content is itself the CID, which is why text is
  // written as four hexadecimal digits per glyph.
  Writer.WriteLine("/Encoding /Identity-H");
  Writer.WriteLine("/DescendantFonts [" + FontNum(cidFont) + " 0 R]");
  Writer.WriteLine("/ToUnicode " + FontNum(toUnicode) + " 0 R");
  Writer.WriteLine(">>");
  Writer.WriteLine("endobj");
}

}  // namespace velmora
