// The in-memory model of one workbook and the writer of its globals: shared
// strings, fonts, cell formats (XFs), number formats, the palette, styles,
// sheets, the drawing layer, the link table of formulas and the cipher.
// Every registration takes the lock of what it changes, so that threads may
// fill one workbook at once, and equal strings, fonts and XFs are stored
// once (the object handed in is freed). Pages converted in parallel each
// fill a workbook of their own, which the export's workbook adopts in page
// order (Adopt).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "export/biff/vlxBIFF.h"
#include "export/biff/vlxEscher.h"

namespace velmora {

class TBiffSheet;
class TBiffRC4;

// How the cell formats and shared strings of one workbook are numbered in
// another (TBiffWorkbook::Adopt): the new number by the old one.
struct TBiffNumbering {
  std::vector<int> XFs;
  std::vector<int> Strings;
};

enum TBiffFontEscapement { feNone, feSuperScript, feSubScript };
enum TBiffFontFamily { ffNone, ffRoman, ffSwiss, ffModern, ffScript, ffDecorative };

struct TBiffFontData {
  int Height = 240;      // twentieths of a point
  uint16_t Options = 0;  // 0x0002 italic, 0x0008 struck out
  uint16_t Color = 0;    // palette index
  uint16_t Weight = 400;
  TBiffFontEscapement Esc = feNone;
  int Underline = 0;  // the BIFF underline code, 0 none
  TBiffFontFamily Family = ffNone;
  uint8_t Charset = 0;

  bool operator==(const TBiffFontData&) const = default;
};

class TBiffFont : public TBiffObject {
 public:
  TBiffFont() = default;
  void Flush(TBiffStream& Stream) override;
  uint32_t GetHashCode() override;
  bool Equals(TBiffObject& Other) override;
  // Width in pixels of the text drawn on the display in this font; 0 when
  // the font cannot be had.
  int StrWidth(const QString& Text) const;

  TBiffFontData Data;
  QString Name = QStringLiteral("Arial");
  int FontIndex = 0;  // its position in the workbook's fonts

 private:
  uint32_t FHash = 0;
};

enum TBiffXFHAlign {
  xfhaGeneral,
  xfhaLeft,
  xfhaCentered,
  xfhaRight,
  xfhaFilled,
  xfhaJustified,
  xfhaCAS,
  xfhaDistributed
};
enum TBiffXFVAlign { xfvaTop, xfvaCentered, xfvaBottom, xfvaJustified, xfvaDistributed };
enum TBiffXFTextDir { xftdAuto, xftdLTR, xftdRTL };
enum TBiffLineStyle {
  lsNone,
  lsThin,
  lsMedium,
  lsDashed,
  lsDotted,
  lsThick,
  lsDouble,
  lsHair,
  lsMediumDashed,
  lsThinDashDotted,
  lsMediumDashDotted,
  lsThinDashDotDotted,
  lsMediumDashDotDotted,
  lsSlantedMediumDashDotted
};

struct TBiffLine {
  TBiffLineStyle Style = lsNone;
  uint8_t Color = 0;  // palette index
  bool operator==(const TBiffLine&) const = default;
};

struct TBiffXfData {
  uint16_t Font = 0;
  uint16_t Format = 0;
  uint8_t Prot = 1;  // bit 0 locked, bit 1 hidden, bit 2 style format
  uint16_t Parent = 0xFFF;
  TBiffXFHAlign HAlign = xfhaLeft;
  bool WordWrap = true;
  TBiffXFVAlign VAlign = xfvaTop;
  bool Justify = false;
  uint8_t Rotation = 0;
  uint8_t Indent = 0;
  bool Shrink = false;
  TBiffXFTextDir Direction = xftdAuto;
  uint8_t UsedAttrs = 0;
  TBiffLine L, T, R, B, D;
  bool LTRB = false;
  bool LBRT = false;
  uint8_t Patt = 0;
  uint8_t PattColor = 0;
  uint8_t PattBgColor = 0;

  bool operator==(const TBiffXfData&) const = default;
};

class TBiffXF : public TBiffObject {
 public:
  void Flush(TBiffStream& Stream) override;
  uint32_t GetHashCode() override;
  bool Equals(TBiffObject& Other) override;

  TBiffXfData Data;
  int XfIndex = 0;

 private:
  uint32_t FHash = 0;
};

class TBiffStyle : public TBiffObject {
 public:
  void Flush(TBiffStream& Stream) override;

  int XF = 0;
  uint8_t StyleId = 0;  // built-in style number
  int Level = -1;       // outline level, -1 when none
  QString Name;         // empty for a built-in style
};

// WINDOW1 settings.
struct TBiffWindow {
  uint16_t HPos = 0;
  uint16_t VPos = 0;
  uint16_t Width = 15600;
  uint16_t Height = 8190;
  uint16_t ActiveSheet = 0;
  uint16_t FirstTab = 0;
  uint16_t SelSheet = 1;
  uint16_t TabWidth = 400;
};

// The sheets that formulas name, with their positions in the workbook.
class TBiffLinkTable {
 public:
  // The name's position among the references (appended when new; names
  // compare exactly).
  int GetInternalSheetRef(const QString& SheetName);
  // Sets the sheet position of a known name; unknown names are ignored.
  void SetSheetIndex(const QString& SheetName, int Index);
  int RefsCount() const;
  void Flush(TBiffStream& Stream);

  int SheetsCount = 0;

 private:
  struct TRef {
    QString Name;
    int Sheet = 0;
  };
  std::mutex FLock;
  std::vector<TRef> FRefs;
};

class TBiffWorkbook : public TBiffObject {
 public:
  TBiffWorkbook();
  ~TBiffWorkbook() override;

  // The string's index in the shared-string table; an equal string (the
  // same characters and runs) already there keeps its index.
  int AddString(const QString& Str);
  int AddString(std::unique_ptr<TBiffUCS> Str);
  // Files the fonts, number formats, colours, cell formats and shared
  // strings of Page (a workbook that one sheet was converted into on its
  // own) here, each in Page's order, and tells how Page's numbers map to
  // this workbook's (TBiffSheet::Renumber applies that to the sheet).
  // Converting the pages of a report on several threads into workbooks of
  // their own and adopting those in page order gives the workbook one
  // thread gives.
  TBiffNumbering Adopt(const TBiffWorkbook& Page);
  // The BIFF font number (there is no font 4).
  int AddFont(std::unique_ptr<TBiffFont> Font);
  // The XF number cells use.
  int AddXF(std::unique_ptr<TBiffXF> XF);
  // The number of the format: 0 for an empty string, 164 and up for new
  // strings when Number is negative.
  int AddFormat(const QString& Format, int Number = -1);
  // The palette index of the colour (a TColor).
  int AddColor(int32_t Color);
  int AddStyle(std::unique_ptr<TBiffStyle> Style);
  int AddSheet(std::unique_ptr<TBiffSheet> Sheet);
  // A picture for the drawing layer; returns its index in the blip store.
  int AddBitmap(uint8_t Kind, const QByteArray& Contents);
  // An enhanced metafile of Width × Height pixels.
  int AddMetafile(const QByteArray& Emf, int Width, int Height);

  // Text cells over all sheets.
  int StringsCount();
  int FontsCount();
  int SheetsCount();
  TBiffSheet* Sheet(int Index);
  TBiffFont* GetFont(int Position);
  int XFsCount();
  TBiffLinkTable& LinkTable();
  TEscherStorage& Escher() { return FEscher; }
  // Adds a shape to a sheet's drawing group, creating the group first.
  TEscherShape* AddShape(TEscherGroup*& Group);
  TBiffWindow& Win() { return FWin; }
  uint32_t PaletteEntry(int Index);

  // A non-empty password makes the workbook encrypted; an empty one plain.
  void SetPassword(const QString& Password);
  bool Encrypted() const { return FCipher != nullptr; }

  TBiffRC4* Cipher() const { return FCipher.get(); }

  // The globals substream, every sheet's substream, then encryption.
  void Flush(TBiffStream& Stream) override;
  // Writes the globals substream to Stream and serializes every sheet, each
  // sheet's position set as if the sheets followed in Stream; returns the
  // size the whole stream then has. Flush appends the sheets' records.
  int64_t Layout(TBiffStream& Stream);

 private:
  void WriteGlobals(TBiffStream& Stream);
  // The index of the string in record form (TBiffUCS::Encode, 16-bit
  // count), filed when new; the caller holds FStringsLock.
  int StoreString(const char* Bytes, size_t Size);

  template <class T>
  using TOwned = std::vector<std::unique_ptr<T>>;
  using THashIndex = std::unordered_multimap<uint32_t, TBiffObject*>;

  // The shared strings in index order, each kept in its record form
  // (TBiffUCS::Encode) in blocks, so that writing the table copies bytes
  // and freeing it frees a few blocks; found by hash in a table of open
  // addressing whose slots hold the hash, so that a lookup seldom touches
  // a string.
  struct TStringSlot {
    uint32_t Hash = 0;
    uint32_t Entry = 0;  // the index plus one; 0: a free slot
  };
  struct TStringEntry {
    const char* Bytes;
    uint32_t Size;
  };
  // Doubles the table.
  void GrowStrings();
  TStringSlot& ProbeString(uint32_t Hash, size_t Step);
  // A copy of the bytes in the blocks.
  const char* KeepString(const char* Bytes, size_t Size);
  std::vector<TStringSlot> FStringTable;  // a power of two, at most half full
  std::vector<TStringEntry> FStrings;
  std::vector<std::unique_ptr<char[]>> FStringBlocks;
  char* FStringNext = nullptr;  // the free end of the last block
  size_t FStringFree = 0;       // bytes left there
  TBiffWindow FWin;
  TOwned<TBiffSheet> FSheets;
  TOwned<TBiffStyle> FStyles;
  TOwned<TBiffUCS> FFormats;
  TEscherStorage FEscher;
  std::unique_ptr<TBiffLinkTable> FLinkTable;
  TOwned<TBiffFont> FFonts;
  THashIndex FFontHash;
  TOwned<TBiffXF> FXFs;
  THashIndex FXFHash;
  std::array<uint32_t, 64> FPalette{};
  int FPalUsed = 0;
  std::unique_ptr<TBiffRC4> FCipher;

  std::mutex FStringsLock, FFontsLock, FXFsLock, FSheetsLock, FStylesLock, FColorsLock, FPicturesLock,
      FFormatsLock, FLinkLock;
};

// The workbook stream laid out but not gathered: the globals in a stream of
// their own and every sheet's serialized records, so that its size is known
// before a byte is written and the sheets' records go out without a copy.
class TBiffBookStream {
 public:
  // Lays the workbook out; Cached: the globals may spill to a temporary file.
  TBiffBookStream(TBiffWorkbook& Book, bool Cached);
  TBiffBookStream(const TBiffBookStream&) = delete;
  TBiffBookStream& operator=(const TBiffBookStream&) = delete;

  int64_t Size() const { return FSize; }
  // Writes the bytes Flush gives, encrypted when the workbook has a
  // password. Each sheet's records are taken from it (the sheet is left
  // empty) and freed once written, so this is done once.
  void WriteTo(TStream& Stream);

 private:
  TBiffWorkbook& FBook;
  TBiffStream FGlobals;
  int64_t FSize = 0;
};

}  // namespace velmora
