/*
 * Collects what the sheets of a workbook share (strings, fonts, cell and number formats, colours,
 * pictures, sheet links) and writes the workbook stream. Adding takes the lock of the registry
 * concerned and gives back the number by which cells and records name the entry; writing reads the
 * lists directly, so adding must be over by then. Adopt merges the registries of another workbook
 * and returns the table for renumbering its sheets. Layout writes the globals, serializes the
 * sheets and patches their positions in; then Flush appends the sheets to the same stream, or
 * TBiffBookStream writes them out one at a time.
 */
#include "export/biff/vlxBIFFWorkbook.h"

#include <QHash>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <numeric>

#include "export/biff/vlxBIFFRC4.h"
#include "export/biff/vlxBIFFSheet.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// Globals records.
constexpr uint16_t InterfaceHdr = 0x00E1;
constexpr uint16_t Mms = 0x00C1;
constexpr uint16_t InterfaceEnd = 0x00E2;
constexpr uint16_t WriteAccess = 0x005C;
constexpr uint16_t CodePage = 0x0042;
constexpr uint16_t Dsf = 0x0161;
constexpr uint16_t TabId = 0x013D;
constexpr uint16_t WindowProtect = 0x0019;
constexpr uint16_t Protect = 0x0012;
constexpr uint16_t Password = 0x0013;
constexpr uint16_t Prot4Rev = 0x01AF;
constexpr uint16_t Prot4RevPass = 0x01BC;
constexpr uint16_t Window1 = 0x003D;
constexpr uint16_t Backup = 0x0040;
constexpr uint16_t HideObj = 0x008D;
constexpr uint16_t DateMode = 0x0022;
constexpr uint16_t Precision = 0x000E;
constexpr uint16_t RefreshAll = 0x01B7;
constexpr uint16_t BookBool = 0x00DA;
constexpr uint16_t Font = 0x0031;
constexpr uint16_t FormatRecord = 0x041E;
constexpr uint16_t XF = 0x00E0;
constexpr uint16_t Style = 0x0293;
constexpr uint16_t Palette = 0x0092;
constexpr uint16_t UsesElfs = 0x0160;
constexpr uint16_t BoundSheet = 0x0085;
constexpr uint16_t Country = 0x008C;
constexpr uint16_t MsoDrawingGroup = 0x00EB;
constexpr uint16_t SST = 0x00FC;
constexpr uint16_t SupBook = 0x01AE;
constexpr uint16_t ExternSheet = 0x0017;

// The constructor files these first, so an added font takes position 4 or higher and an added cell
// format number 16 or higher.
constexpr int DefaultFonts = 4;
constexpr int DefaultXFs = 16;
// The palette's first colours, which AddColor never matches.
constexpr int FixedColours = 7;
constexpr int FirstCustomFormat = 164;

// Fields in a fixed byte form for hashing.
class THashBytes {
 public:
  // Takes the low Count bytes, 8 at most, in little-endian order, so the hash does not depend on
  // the machine's byte order.
  void Add(int64_t Value, int Count)
  {
    uint8_t bytes[8];
    qToLittleEndian(Value, bytes);
    FBytes.append(reinterpret_cast<const char*>(bytes), Count);
  }
  void Add(const QString& Text)
  {
    FBytes.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
  }
  uint32_t Hash() const { return BiffHash(FBytes.constData(), FBytes.size()); }

 private:
  QByteArray FBytes;
};

// Finds an equal object among those of the same hash, else files the new
// one; returns the object that stays.
template <class T>
T* FindOrAdd(std::unordered_multimap<uint32_t, TBiffObject*>& Index, T& Candidate)
{
  // The hash only narrows the search; Equals decides. The index holds bare pointers, so a caller
  // that gets its own candidate back must keep that object alive as long as the index.
  const uint32_t hash = Candidate.GetHashCode();
  const auto range = Index.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it)
    if (Candidate.Equals(*it->second)) return static_cast<T*>(it->second);
  Index.emplace(hash, &Candidate);
  return &Candidate;
}

}  // namespace

// ---------------------------------------------------------------- TBiffFont

void TBiffFont::Flush(TBiffStream& Stream)
{
  TBiffRecord record = Stream.Add(Font);
  // A height below 20 is written as 0 and one above 8191 as 8191, which keeps the value within the
  // two-byte field.
  record.WriteConst(uint32_t(Data.Height < 20 ? 0 : Data.Height > 8191 ? 8191 : Data.Height), 2);
  record.WriteConst(Data.Options, 2);
  record.WriteConst(Data.Color, 2);
  record.WriteConst(Data.Weight, 2);
  record.WriteConst(uint32_t(Data.Esc), 2);
  record.WriteConst(uint32_t(Data.Underline), 1);
  record.WriteConst(uint32_t(Data.Family), 1);
  record.WriteConst(Data.Charset, 1);
  record.WriteConst(0, 1);
  TBiffUCS name(Name.left(255), false);
  name.Compress = false;
  name.Flush(Stream);
}

uint32_t TBiffFont::GetHashCode()
{
  // 0 means "not computed yet". Once computed, the hash stays, so the fields must have their final
  // values before the first call; a later change would leave the font filed under its old hash.
  if (FHash == 0) {
    THashBytes bytes;
    bytes.Add(Data.Height, 4);
    bytes.Add(Data.Options, 2);
    bytes.Add(Data.Color, 2);
    bytes.Add(Data.Weight, 2);
    bytes.Add(Data.Esc, 1);
    bytes.Add(Data.Underline, 4);
    bytes.Add(Data.Family, 1);
    bytes.Add(Data.Charset, 1);
    bytes.Add(Name);
    FHash = bytes.Hash();
  }
  return FHash;
}

bool TBiffFont::Equals(TBiffObject& Other)
{
  // FontIndex is left out of the comparison: a candidate has no number of its own yet and must
  // still match a font already filed.
  auto* other = dynamic_cast<TBiffFont*>(&Other);
  return other && Data == other->Data && Name == other->Name;
}

int TBiffFont::StrWidth(const QString& Text) const
{
  // Measures by setting up the same font on the canvas of a temporary bitmap. If that raises an
  // Exception the width is 0, so callers must accept 0 for a text that is not empty.
  try {
    TBitmap bitmap;
    TFont* font = bitmap.Canvas()->Font();
    font->SetName(Name);
    font->SetHeight(Data.Height / 10);
    TFontStyles style;
    if (Data.Weight >= 600) style.Include(fsBold);
    if (Data.Options & 0x0002) style.Include(fsItalic);
    if (Data.Underline != 0) style.Include(fsUnderline);
    if (Data.Options & 0x0008) style.Include(fsStrikeOut);
    font->SetStyle(style);
    font->SetCharset(Data.Charset);
    return bitmap.Canvas()->TextWidth(Text);
  } catch (const Exception&) {
    return 0;
  }
}

// ------------------------------------------------------------------ TBiffXF

void TBiffXF::Flush(TBiffStream& Stream)
{
  const TBiffXfData& d = Data;
  TBiffRecord record = Stream.Add(XF);
  record.WriteConst(d.Font, 2);
  record.WriteConst(d.Format, 2);
  // The low three bits hold the protection and style flags, the upper twelve the parent. The
  // constructor's style formats (Prot 5, Parent 0xFFF) give 0xFFF5, its cell format (Prot 1,
  // Parent 0) gives 0x0001.
  record.WriteConst((d.Prot & 7) | (d.Parent << 4), 2);
  record.WriteConst(d.HAlign | (d.WordWrap ? 0x08 : 0) | (d.VAlign << 4) | (d.Justify ? 0x80 : 0), 1);
  record.WriteConst(d.Rotation, 1);
  record.WriteConst((d.Indent & 0x0F) | (d.Shrink ? 0x10 : 0) | (d.Direction << 6), 1);
  // The six attribute flags sit in bits 2 to 7, and a style format (Prot bit 4) stores them
  // inverted. UsedAttrs 0x02 becomes 0x08 and, in a style format, 0xF7; 0xFF becomes 0xFC and then
  // 0x03.
  uint8_t used = uint8_t(d.UsedAttrs << 2);
  if (d.Prot & 4) used = uint8_t(~used);
  record.WriteConst(used, 1);
  // Four line styles of 4 bits, the left and right colours of 7 bits at bits 16 and 23, then one
  // bit for each diagonal. The styles are not masked here, so they must lie in 0..15 or they would
  // run into the next field.
  record.WriteConst(uint32_t(d.L.Style) | uint32_t(d.R.Style) << 4 | uint32_t(d.T.Style) << 8 |
                        uint32_t(d.B.Style) << 12 | uint32_t(d.L.Color & 0x7F) << 16 |
                        uint32_t(d.R.Color & 0x7F) << 23 | uint32_t(d.LTRB) << 30 | uint32_t(d.LBRT) << 31,
                    4);
  // Top, bottom and diagonal colours take bits 0 to 20, the diagonal's style bits 21 to 24 and the
  // fill pattern bits 26 to 31.
  record.WriteConst(uint32_t(d.T.Color & 0x7F) | uint32_t(d.B.Color & 0x7F) << 7 |
                        uint32_t(d.D.Color & 0x7F) << 14 | uint32_t(d.D.Style & 0x0F) << 21 |
                        uint32_t(d.Patt & 0x3F) << 26,
                    4);
  record.WriteConst(uint32_t(d.PattColor & 0x7F) | uint32_t(d.PattBgColor & 0x7F) << 7, 2);
}

uint32_t TBiffXF::GetHashCode()
{
  if (FHash == 0) {
    const TBiffXfData& d = Data;
    THashBytes bytes;
    // Each field enters with its low 16 bits. The list has to cover only fields that Equals
    // compares: one that Equals ignored would give equal formats different hashes, and FindOrAdd
    // would miss the match.
    for (int64_t v :
         {int64_t(d.Font),      int64_t(d.Format),   int64_t(d.Prot),      int64_t(d.Parent),
          int64_t(d.HAlign),    int64_t(d.WordWrap), int64_t(d.VAlign),    int64_t(d.Justify),
          int64_t(d.Rotation),  int64_t(d.Indent),   int64_t(d.Shrink),    int64_t(d.Direction),
          int64_t(d.UsedAttrs), int64_t(d.L.Style),  int64_t(d.L.Color),   int64_t(d.T.Style),
          int64_t(d.T.Color),   int64_t(d.R.Style),  int64_t(d.R.Color),   int64_t(d.B.Style),
          int64_t(d.B.Color),   int64_t(d.D.Style),  int64_t(d.D.Color),   int64_t(d.LTRB),
          int64_t(d.LBRT),      int64_t(d.Patt),     int64_t(d.PattColor), int64_t(d.PattBgColor)})
      bytes.Add(v, 2);
    FHash = bytes.Hash();
  }
  return FHash;
}

bool TBiffXF::Equals(TBiffObject& Other)
{
  auto* other = dynamic_cast<TBiffXF*>(&Other);
  return other && Data == other->Data;
}

// --------------------------------------------------------------- TBiffStyle

void TBiffStyle::Flush(TBiffStream& Stream)
{
  TBiffRecord record = Stream.Add(Style);
  // A style without a name is a built-in one: bit 15 of the format number marks it, and an
  // identifier and a level stand in place of the text.
  if (Name.isEmpty()) {
    record.WriteConst(uint32_t(XF) | 0x8000, 2);
    record.WriteConst(StyleId, 1);
    record.WriteConst(uint32_t(Level), 1);
    return;
  }
  record.WriteConst(uint32_t(XF), 2);
  TBiffUCS(Name, true).Flush(Stream);
}

// ----------------------------------------------------------- TBiffLinkTable

int TBiffLinkTable::GetInternalSheetRef(const QString& SheetName)
{
  // A formula may name a sheet before that sheet is added, so the reference is filed by name, with
  // sheet 0 until SetSheetIndex fills in the position. Asking again for the same name returns the
  // same index; entries are not reordered, so an index stays good.
  std::lock_guard lock(FLock);
  for (size_t i = 0; i < FRefs.size(); ++i)
    if (FRefs[i].Name == SheetName) return int(i);
  FRefs.push_back({SheetName, 0});
  return int(FRefs.size() - 1);
}

void TBiffLinkTable::SetSheetIndex(const QString& SheetName, int Index)
{
  // Called for each sheet when the globals are written. A name that no formula refers to matches
  // nothing and is passed over.
  std::lock_guard lock(FLock);
  for (TRef& ref : FRefs)
    if (ref.Name == SheetName) ref.Sheet = Index;
}

int TBiffLinkTable::RefsCount() const
{
  return int(FRefs.size());
}

void TBiffLinkTable::Flush(TBiffStream& Stream)
{
  // SheetsCount and the sheet positions must be set before this runs, as WriteGlobals does.
  TBiffRecord supbook = Stream.Add(SupBook);
  supbook.WriteConst(uint32_t(SheetsCount), 2);
  supbook.WriteConst(0x0401, 2);  // the bytes 0x01 0x04: this workbook
  TBiffRecord extern_ = Stream.Add(ExternSheet);
  extern_.WriteConst(uint32_t(FRefs.size()), 2);
  // Each entry gives the SUPBOOK index, here 0 for the only one written, then the first and last
  // sheet of a range; the same position twice means a single sheet.
  for (const TRef& ref : FRefs) {
    extern_.WriteConst(0, 2);
    extern_.WriteConst(uint32_t(ref.Sheet), 2);
    extern_.WriteConst(uint32_t(ref.Sheet), 2);
  }
}

// ------------------------------------------------------------ TBiffWorkbook

TBiffWorkbook::TBiffWorkbook()
{
  // Red is in the low byte: 0x0000FF is red and 0xFF0000 blue. Added colours follow from index 8.
  static constexpr uint32_t Fixed[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                        0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
  for (uint32_t colour : Fixed)
    FPalette[size_t(FPalUsed++)] = colour;
  // Formats 0 to 14 are style formats and 15 is the cell format that cells use by default. None of
  // them goes into FXFHash, so AddXF never returns one of them, even for equal data.
  for (int i = 0; i < DefaultXFs; ++i) {
    auto xf = std::make_unique<TBiffXF>();
    xf->XfIndex = i;
    if (i < DefaultXFs - 1) {
      xf->Data.Prot = 5;
      xf->Data.Parent = 0xFFF;
      xf->Data.UsedAttrs = i == 0 ? 0xFF : 0x02;
    } else {
      xf->Data.Prot = 1;
      xf->Data.Parent = 0;
      xf->Data.UsedAttrs = 0;
    }
    FXFs.push_back(std::move(xf));
  }
  auto normal = std::make_unique<TBiffStyle>();
  FStyles.push_back(std::move(normal));
  for (int i = 0; i < DefaultFonts; ++i) {
    FFonts.push_back(std::make_unique<TBiffFont>());
    FFonts.back()->FontIndex = i;
  }
}

TBiffWorkbook::~TBiffWorkbook() = default;

int TBiffWorkbook::AddString(const QString& Str)
{
  // Encoding is done before the lock is taken, so threads wait for one another only while the
  // table is searched.
  TBiffUCS::TBytes bytes;
  TBiffUCS::Encode(Str, true, true, QByteArray(), bytes);
  std::lock_guard lock(FStringsLock);
  return StoreString(bytes.constData(), size_t(bytes.size()));
}

int TBiffWorkbook::AddString(std::unique_ptr<TBiffUCS> Str)
{
  TBiffUCS::TBytes bytes;
  Str->Encode(bytes);
  std::lock_guard lock(FStringsLock);
  return StoreString(bytes.constData(), size_t(bytes.size()));
}

// Returns the string's index in the shared-string table, the existing one if the same bytes are
// already kept. The caller must hold FStringsLock.
int TBiffWorkbook::StoreString(const char* Bytes, size_t Size)
{
  const uint64_t wide = qHash(QByteArrayView(Bytes, qsizetype(Size)));
  const uint32_t hash = uint32_t(wide ^ wide >> 32);
  // The table stays at most half full, so a probe always ends at an empty slot. With 64 slots, 32
  // strings kept make the next call grow it to 128. Growing comes before probing because it
  // replaces the slots that ProbeString refers to.
  if (FStrings.size() * 2 >= FStringTable.size()) GrowStrings();
  for (size_t step = 0;; ++step) {
    TStringSlot& slot = ProbeString(hash, step);
    if (slot.Entry == 0) {
      FStrings.push_back({KeepString(Bytes, Size), uint32_t(Size)});
      // Entry is the index plus one, so that 0 can mark an empty slot: the first string is stored
      // as 1 and returned as 0.
      slot = {hash, uint32_t(FStrings.size())};
      return int(FStrings.size() - 1);
    }
    // The slot's hash is compared first, which spares reading the string's bytes for most
    // mismatches.
    if (slot.Hash != hash) continue;
    const TStringEntry& kept = FStrings[slot.Entry - 1];
    if (kept.Size == uint32_t(Size) && std::memcmp(kept.Bytes, Bytes, Size) == 0) return int(slot.Entry - 1);
  }
}

TBiffNumbering TBiffWorkbook::Adopt(const TBiffWorkbook& Page)
{
  // Page no longer changes: its registries are read without its locks.
  // Colours first: fonts and cell formats name them by palette index (the
  // fixed colours and the system ones beyond the palette stay as they are).
  std::array<int, 64> colours{};
  // The order of the steps matters: fonts need the new colours, cell formats need the new colours,
  // fonts and number formats, and strings with runs need the new fonts.
  for (int i = 0; i < int(colours.size()); ++i)
    colours[size_t(i)] = i < FixedColours || i >= Page.FPalUsed ? i : AddColor(int32_t(Page.FPalette[size_t(i)]));
  const auto colour = [&colours](int Index) {
    return Index >= 0 && Index < int(colours.size()) ? colours[size_t(Index)] : Index;
  };
  // Fonts by their number (there is no font 4).
  std::vector<int> fonts(Page.FFonts.size() + 1);
  // The table is indexed by font number, not position, and has one slot more because number 4 is
  // skipped. Six fonts have the numbers 0 to 3, 5 and 6, so seven slots. The default fonts keep
  // their numbers.
  std::iota(fonts.begin(), fonts.end(), 0);
  for (size_t i = DefaultFonts; i < Page.FFonts.size(); ++i) {
    auto font = std::make_unique<TBiffFont>();
    font->Data = Page.FFonts[i]->Data;
    font->Data.Color = uint16_t(colour(font->Data.Color));
    font->Name = Page.FFonts[i]->Name;
    // Position i from 4 on has the number i + 1; AddFont returns a number with the same gap.
    fonts[i + 1] = AddFont(std::move(font));
  }
  const auto fontNumber = [&fonts](int Number) {
    return Number >= 0 && Number < int(fonts.size()) ? fonts[size_t(Number)] : Number;
  };
  // Pairs of the page's number and the number here. A number not in the list belongs to no format
  // the page filed and is kept.
  std::vector<std::pair<int, int>> formats;
  for (const auto& format : Page.FFormats)
    formats.emplace_back(format->Tag, AddFormat(format->Data()));
  const auto formatNumber = [&formats](int Number) {
    for (const auto& [from, to] : formats)
      if (from == Number) return to;
    return Number;
  };
  TBiffNumbering numbering;
  numbering.XFs.resize(Page.FXFs.size());
  // The first 16 formats map to themselves, since the constructor gives both workbooks the same
  // ones in the same places.
  std::iota(numbering.XFs.begin(), numbering.XFs.end(), 0);
  for (size_t i = DefaultXFs; i < Page.FXFs.size(); ++i) {
    auto xf = std::make_unique<TBiffXF>();
    TBiffXfData& d = xf->Data;
    d = Page.FXFs[i]->Data;
    d.Font = uint16_t(fontNumber(d.Font));
    d.Format = uint16_t(formatNumber(d.Format));
    for (TBiffLine* line : {&d.L, &d.T, &d.R, &d.B, &d.D})
      line->Color = uint8_t(colour(line->Color));
    d.PattColor = uint8_t(colour(d.PattColor));
    d.PattBgColor = uint8_t(colour(d.PattBgColor));
    numbering.XFs[i] = AddXF(std::move(xf));
  }
  numbering.Strings.reserve(Page.FStrings.size());
  // Held over the whole loop, as StoreString expects its caller to hold it. The strings are taken
  // in the page's order, so the page's index i finds its new index at Strings[i].
  std::lock_guard lock(FStringsLock);
  QVarLengthArray<char, 256> rich;
  for (const TStringEntry& entry : Page.FStrings) {
    // An encoded string starts with a two-byte length and a byte of flags, where 0x08 says that
    // formatting runs follow. Without runs the bytes name no font and can be stored unchanged.
    if (!(uint8_t(entry.Bytes[2]) & 0x08)) {
      numbering.Strings.push_back(StoreString(entry.Bytes, entry.Size));
      continue;
    }
    // A string with runs names a font in each run (the run's last two
    // bytes).
    rich.resize(qsizetype(entry.Size));
    std::memcpy(rich.data(), entry.Bytes, entry.Size);
    // With runs, their number is in the two bytes after the flags.
    const int runs = qFromLittleEndian<uint16_t>(rich.constData() + 3);
    for (int k = 0; k < runs; ++k) {
      // Runs are four bytes each and end the entry, so they are located from its end. With 30
      // bytes and 2 runs, the font numbers are at offsets 24 and 28. The copy is changed, not the
      // page's own bytes, and is stored only afterwards because the font numbers count in the
      // comparison.
      char* font = rich.data() + rich.size() - 4 * (runs - k) + 2;
      qToLittleEndian(uint16_t(fontNumber(qFromLittleEndian<uint16_t>(font))), font);
    }
    numbering.Strings.push_back(StoreString(rich.constData(), size_t(rich.size())));
  }
  return numbering;
}

void TBiffWorkbook::GrowStrings()
{
  // Sizes start at 64 and double, so they stay powers of two, which the mask in ProbeString relies
  // on.
  std::vector<TStringSlot> old(std::max<size_t>(64, FStringTable.size() * 2));
  old.swap(FStringTable);
  for (const TStringSlot& moved : old) {
    // Entries are placed again by their saved hashes. They are known to differ, so the first empty
    // slot will do and no string is compared.
    if (moved.Entry == 0) continue;
    for (size_t step = 0;; ++step) {
      TStringSlot& slot = ProbeString(moved.Hash, step);
      if (slot.Entry != 0) continue;
      slot = moved;
      break;
    }
  }
}

TBiffWorkbook::TStringSlot& TBiffWorkbook::ProbeString(uint32_t Hash, size_t Step)
{
  // Linear probing.
  return FStringTable[(Hash + Step) & (FStringTable.size() - 1)];
}

// Copies the bytes into the current block. Blocks are neither moved nor resized, so the pointers
// held in FStrings stay valid while the list of blocks grows.
const char* TBiffWorkbook::KeepString(const char* Bytes, size_t Size)
{
  // Blocks grow with the table: a page's own workbook keeps a few
  // kilobytes, the export's many megabytes in few blocks.
  constexpr size_t FirstBlock = 4 * 1024;
  constexpr size_t LargestBlock = 256 * 1024;
  if (Size > FStringFree) {
    // Block sizes run 4, 8, 16 KB and so on, and reach 256 KB with the seventh block. What is left
    // of the previous block is not used again.
    const size_t grown = std::min(LargestBlock, FirstBlock << std::min<size_t>(6, FStringBlocks.size()));
    // A string larger than a block gets a block of its own.
    const size_t size = std::max(grown, Size);
    FStringBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    FStringNext = FStringBlocks.back().get();
    FStringFree = size;
  }
  char* kept = FStringNext;
  std::memcpy(kept, Bytes, Size);
  FStringNext += Size;
  FStringFree -= Size;
  return kept;
}

int TBiffWorkbook::AddFont(std::unique_ptr<TBiffFont> Font)
{
  Font->GetHashCode();  // kept by the object: computed outside the lock
  std::lock_guard lock(FFontsLock);
  TBiffFont* kept = FindOrAdd(FFontHash, *Font);
  // Getting the candidate back means it is new. Moving the unique_ptr into the list leaves the
  // object at the address the index has stored; otherwise the candidate is freed on return.
  if (kept == Font.get()) {
    Font->FontIndex = int(FFonts.size());
    FFonts.push_back(std::move(Font));
  }
  // The file format has no font number 4, so the font at position 4 is number 5, position 5 is
  // number 6, and so on.
  return kept->FontIndex >= 4 ? kept->FontIndex + 1 : kept->FontIndex;
}

int TBiffWorkbook::AddXF(std::unique_ptr<TBiffXF> XF)
{
  XF->GetHashCode();  // kept by the object: computed outside the lock
  std::lock_guard lock(FXFsLock);
  TBiffXF* kept = FindOrAdd(FXFHash, *XF);
  if (kept == XF.get()) {
    // The number is the position in the list, the order in which the records are written; the
    // first format added is 16.
    XF->XfIndex = int(FXFs.size());
    FXFs.push_back(std::move(XF));
  }
  return kept->XfIndex;
}

int TBiffWorkbook::AddFormat(const QString& Format, int Number)
{
  // No format text means number 0, the built-in general format.
  if (Format.isEmpty()) return 0;
  std::lock_guard lock(FFormatsLock);
  // Each entry is checked first for the wanted number, which raises, then for the text, which
  // returns that entry's number. The first entry that hits decides, so a text already filed can
  // come back with another number than the one asked for.
  for (const auto& format : FFormats) {
    if (Number >= 0 && format->Tag == Number)
      throw EAssertionFailed(QStringLiteral("Format #%1 already exists").arg(Number));
    if (format->Data() == Format) return format->Tag;
  }
  auto format = std::make_unique<TBiffUCS>(Format, true);
  // The count includes formats filed with a number of their own: after two formats of either kind,
  // the next is 166.
  format->Tag = Number >= 0 ? Number : FirstCustomFormat + int(FFormats.size());
  FFormats.push_back(std::move(format));
  return FFormats.back()->Tag;
}

int TBiffWorkbook::AddColor(int32_t Color)
{
  const uint32_t rgb = uint32_t(ColorToRGB(Color)) & 0xFFFFFF;
  std::lock_guard lock(FColorsLock);
  // The fixed colours are never matched.
  int best = -1;
  int bestDistance = 0;
  for (int i = FixedColours; i < FPalUsed; ++i) {
    const uint32_t x = FPalette[size_t(i)] ^ rgb;
    // Sums the differing bits of each byte as a value: 0x10 against 0x13 adds 3. The sum is 0 only
    // for the same colour, and on a tie the lower index wins.
    const int distance = int((x & 0xFF) + (x >> 8 & 0xFF) + (x >> 16 & 0xFF) + (x >> 24 & 0xFF));
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  // A colour that is not in the palette gets a new entry while there is room. Once all 64 are used
  // the nearest entry is returned instead, so the write below stays inside the array.
  if (best >= 0 && (bestDistance == 0 || FPalUsed == int(FPalette.size()))) return best;
  FPalette[size_t(FPalUsed)] = rgb;
  return FPalUsed++;
}

int TBiffWorkbook::AddStyle(std::unique_ptr<TBiffStyle> Style)
{
  std::lock_guard lock(FStylesLock);
  FStyles.push_back(std::move(Style));
  return int(FStyles.size() - 1);
}

int TBiffWorkbook::AddSheet(std::unique_ptr<TBiffSheet> Sheet)
{
  BiffAssert(Sheet != nullptr, "No sheet to add");
  std::lock_guard lock(FSheetsLock);
  // The order of adding is the order of the tabs and of the substreams, and the index returned is
  // the one SetSheetIndex later receives.
  FSheets.push_back(std::move(Sheet));
  return int(FSheets.size() - 1);
}

int TBiffWorkbook::AddBitmap(uint8_t Kind, const QByteArray& Contents)
{
  std::lock_guard lock(FPicturesLock);
  TEscherBlip* blip = FEscher.AddImage(std::make_unique<TEscherBitmap>(Kind, Contents));
  // Counted for each use, under the same lock as the image is filed.
  ++blip->RefCount;
  return blip->Index;
}

int TBiffWorkbook::AddMetafile(const QByteArray& Emf, int Width, int Height)
{
  auto picture = std::make_unique<TEscherMetafile>(escherBlipEMF, Emf);
  picture->Bounds = {0, 0, Width, Height};
  // 9525 units for each unit of Width and Height: 100 becomes 952,500. The product is an int, so
  // neither may exceed 225,457.
  picture->MFSize = {Width * 9525, Height * 9525};
  std::lock_guard lock(FPicturesLock);
  TEscherBlip* blip = FEscher.AddImage(std::move(picture));
  ++blip->RefCount;
  return blip->Index;
}

TEscherShape* TBiffWorkbook::AddShape(TEscherGroup*& Group)
{
  std::lock_guard lock(FPicturesLock);
  // The group is created with the first shape and kept in the caller's pointer, so a sheet without
  // pictures has none.
  if (!Group) Group = FEscher.AddGroup();
  return Group->Add();
}

int TBiffWorkbook::StringsCount()
{
  std::lock_guard lock(FStringsLock);
  // Counts the text cells of the sheets, not the distinct strings: the same text in three cells
  // counts three times.
  int count = 0;
  for (const auto& sheet : FSheets)
    count += sheet->TextCellsCount();
  return count;
}

int TBiffWorkbook::FontsCount()
{
  std::lock_guard lock(FFontsLock);
  return int(FFonts.size());
}

int TBiffWorkbook::SheetsCount()
{
  std::lock_guard lock(FSheetsLock);
  return int(FSheets.size());
}

TBiffSheet* TBiffWorkbook::Sheet(int Index)
{
  std::lock_guard lock(FSheetsLock);
  return Index >= 0 && Index < int(FSheets.size()) ? FSheets[size_t(Index)].get() : nullptr;
}

TBiffFont* TBiffWorkbook::GetFont(int Position)
{
  std::lock_guard lock(FFontsLock);
  // Position is the place in the list, not the number AddFont returns: font number 5 is at
  // position 4.
  return Position >= 0 && Position < int(FFonts.size()) ? FFonts[size_t(Position)].get() : nullptr;
}

int TBiffWorkbook::XFsCount()
{
  std::lock_guard lock(FXFsLock);
  return int(FXFs.size());
}

TBiffLinkTable& TBiffWorkbook::LinkTable()
{
  std::lock_guard lock(FLinkLock);
  // Created on first use. If nobody asks for it, the globals carry no link records at all.
  if (!FLinkTable) FLinkTable = std::make_unique<TBiffLinkTable>();
  return *FLinkTable;
}

uint32_t TBiffWorkbook::PaletteEntry(int Index)
{
  std::lock_guard lock(FColorsLock);
  return Index >= 0 && Index < FPalUsed ? FPalette[size_t(Index)] : 0;
}

void TBiffWorkbook::SetPassword(const QString& Password)
{
  // An empty password removes the cipher. The password must be set before Layout, because the
  // globals include the cipher's own record.
  if (Password.isEmpty()) {
    FCipher.reset();
    return;
  }
  if (!FCipher) FCipher = std::make_unique<TBiffRC4>();
  QByteArray bytes;
  // The cipher gets each UTF-16 unit low byte first: "A" is passed as 0x41, 0x00.
  for (QChar c : Password) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  FCipher->Prepare(bytes.constData(), int(bytes.size()));
}

void TBiffWorkbook::Flush(TBiffStream& Stream)
{
  Layout(Stream);
  for (const auto& sheet : FSheets)
    Stream.AppendRecords(sheet->Records());
  // Encryption comes last, since Layout still patches plain bytes in the globals.
  if (FCipher) FCipher->EncryptStream(Stream);
}

// Writes the globals only, and returns the size of the whole workbook stream. With globals of
// 2,000 bytes and sheets of 500 and 300, the positions are 2,000 and 2,500 and the result is
// 2,800.
int64_t TBiffWorkbook::Layout(TBiffStream& Stream)
{
  WriteGlobals(Stream);
  int64_t at = Stream.Size();
  if (FSheets.empty()) return at;
  // The sheets' positions go into their BOUNDSHEET records, which follow
  // one another up to the COUNTRY record: they are patched in one piece,
  // so that a cached stream is read and written once, not for each sheet.
  const int64_t from = Stream.GetRecord(FSheets.front()->RecIndex).Offset();
  // The record after the last BOUNDSHEET is COUNTRY, which WriteGlobals writes in every case, so
  // this index exists.
  const int64_t to = Stream.GetRecord(FSheets.back()->RecIndex + 1).Offset();
  QByteArray bounds(to - from, Qt::Uninitialized);
  Stream.ReadBuffer(from, bounds.data(), bounds.size());
  qsizetype record = 0;
  for (const auto& sheet : FSheets) {
    // A sheet with pictures serializes only now that the drawing layer is
    // written.
    sheet->SerializeAll();
    // The position field comes right after the record's four-byte header.
    qToLittleEndian(uint32_t(at), bounds.data() + record + 4);
    at += sheet->Records().size();
    // Steps over the header and the data, whose length is in the header's second half; it varies
    // with the sheet's name.
    record += 4 + qFromLittleEndian<uint16_t>(bounds.constData() + record + 2);
  }
  Stream.WriteBuffer(from, bounds.constData(), bounds.size());
  return at;
}

void TBiffWorkbook::WriteGlobals(TBiffStream& Stream)
{
  Stream.AddBOF(biffBOFGlobals);
  // The cipher's record follows BOF directly, so that a reader meets it before the encrypted
  // contents.
  if (FCipher) FCipher->Flush(Stream);
  BiffAddShort(Stream, InterfaceHdr, 1200);
  BiffAddShort(Stream, Mms, 0);
  Stream.Add(InterfaceEnd);
  TBiffRecord access = Stream.Add(WriteAccess);
  access.WriteConst(0x02, 4);
  // Pads the record with spaces to a fixed 112 bytes, 4 + 108.
  access.Write(QByteArray(108, ' '));
  BiffAddShort(Stream, CodePage, 1200);
  BiffAddShort(Stream, Dsf, 0);
  // Two bytes for each sheet must fit in one record; with more sheets the record is left out.
  if (FSheets.size() <= size_t(biffMaxRecordSize / 2)) {
    TBiffRecord tabs = Stream.Add(TabId);
    for (size_t i = 0; i < FSheets.size(); ++i)
      tabs.WriteConst(uint32_t(i + 1), 2);
  }
  for (uint16_t id : {WindowProtect, Protect, Password, Prot4Rev, Prot4RevPass})
    BiffAddShort(Stream, id, 0);
  TBiffRecord window = Stream.Add(Window1);
  for (uint16_t value : {FWin.HPos, FWin.VPos, FWin.Width, FWin.Height, uint16_t(0x0038), FWin.ActiveSheet,
                         FWin.FirstTab, FWin.SelSheet, FWin.TabWidth})
    window.WriteConst(value, 2);
  BiffAddShort(Stream, Backup, 0);
  BiffAddShort(Stream, HideObj, 0);
  BiffAddShort(Stream, DateMode, 0);
  BiffAddShort(Stream, Precision, 1);
  BiffAddShort(Stream, RefreshAll, 0);
  BiffAddShort(Stream, BookBool, 0);
  // Fonts and cell formats are written in list order because readers number them by their place,
  // whereas each number format carries its number.
  FlushList(FFonts, Stream);
  for (const auto& format : FFormats) {
    Stream.Add(FormatRecord).WriteConst(uint32_t(format->Tag), 2);
    format->Flush(Stream);
  }
  FlushList(FXFs, Stream);
  FlushList(FStyles, Stream);
  TBiffRecord palette = Stream.Add(Palette);
  // 56 entries, for the indexes 8 to 63. The first eight colours are built into the format and not
  // written; unused entries are written as black.
  palette.WriteConst(56, 2);
  for (int i = 8; i < 64; ++i) {
    const uint32_t entry = i < FPalUsed ? FPalette[size_t(i)] : 0;
    palette.WriteConst(entry & 0xFFFFFF, 4);  // red, green, blue, 0
  }
  BiffAddShort(Stream, UsesElfs, 0);
  for (const auto& sheet : FSheets) {
    // Layout finds the record again by this index. No other record may come between the BOUNDSHEET
    // records, or before COUNTRY, as Layout patches them as one block.
    sheet->RecIndex = Stream.Count();
    TBiffRecord bound = Stream.Add(BoundSheet);
    // Room for the sheet's position, not known yet; Layout fills it in.
    bound.WriteConst(0, 4);
    bound.WriteConst(uint32_t(sheet->Visibility), 1);
    bound.WriteConst(uint32_t(sheet->Kind), 1);
    TBiffUCS(sheet->Name.left(255), false).Flush(Stream);
  }
  TBiffRecord country = Stream.Add(Country);
  country.WriteConst(7, 2);
  country.WriteConst(7, 2);
  if (!FEscher.Empty()) {
    TEscherStream drawing;
    FEscher.Flush(drawing);
    Stream.Add(MsoDrawingGroup).Write(drawing.Bytes());
  }
  if (!FStrings.empty()) {
    TBiffRecord sst = Stream.Add(SST);
    // First the number of cells that use a string, then the number of distinct strings.
    sst.WriteConst(uint32_t(StringsCount()), 4);
    sst.WriteConst(uint32_t(FStrings.size()), 4);
    // Strings that fit whole in the record being filled are gathered and
    // written in one piece; one that does not is split by FlushEncoded.
    QVarLengthArray<char, biffMaxRecordSize> gathered;
    // What the two counts leave free in the record.
    int room = biffMaxRecordSize - Stream.Last().Size();
    for (const TStringEntry& entry : FStrings) {
      if (int(entry.Size) <= room) {
        gathered.append(entry.Bytes, entry.Size);
        room -= int(entry.Size);
        continue;
      }
      // The gathered strings go out before the one to be split: cells name strings by their order
      // here.
      if (!gathered.isEmpty()) Stream.Last().Write(gathered.constData(), gathered.size());
      gathered.clear();
      TBiffUCS::FlushEncoded(Stream, entry.Bytes, entry.Size, true);
      // Splitting may have begun a further record, so the room is measured on the last one, and
      // writing goes to Stream.Last() and not to sst.
      room = biffMaxRecordSize - Stream.Last().Size();
    }
    if (!gathered.isEmpty()) Stream.Last().Write(gathered.constData(), gathered.size());
  }
  if (FLinkTable) {
    // Names are turned into positions only now, when the sheets are all there and in their final
    // order.
    FLinkTable->SheetsCount = int(FSheets.size());
    for (size_t i = 0; i < FSheets.size(); ++i)
      FLinkTable->SetSheetIndex(FSheets[i]->Name, int(i));
    FLinkTable->Flush(Stream);
  }
  Stream.AddEOF();
}

// ---------------------------------------------------------- TBiffBookStream

TBiffBookStream::TBiffBookStream(TBiffWorkbook& Book, bool Cached)
    : FBook(Book), FGlobals(Cached), FSize(Book.Layout(FGlobals))
{
}

// Writes the workbook once: TakeRecords empties each sheet, so a second call would find no
// substreams. In return, only the sheet being written is held by this loop, and its memory is
// freed before the next.
void TBiffBookStream::WriteTo(TStream& Stream)
{
  TBiffRC4* cipher = FBook.Cipher();
  if (cipher) {
    // Started once, then run over the globals and the sheets in stream order, the same order in
    // which the bytes are written.
    cipher->Start();
    cipher->EncryptRecords(FGlobals);
  }
  FGlobals.SaveToStream(Stream);
  for (int i = 0; i < FBook.SheetsCount(); ++i) {
    QByteArray records = FBook.Sheet(i)->TakeRecords();
    if (cipher) cipher->EncryptRecords(records.data(), records.size());
    Stream.WriteBuffer(records.constData(), records.size());
  }
}

}  // namespace velmora
