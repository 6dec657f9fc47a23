/*
 * Turns one fuzzer input into a run of one of the library's parsers, and often feeds what the
 * library wrote back into its reader. Each target builds its own objects from the raw bytes and
 * lets Guarded absorb the library's refusals, while other exceptions reach the caller. FuzzTargets
 * lists the targets by name for FindFuzzTarget. FuzzStartup has to run before a target does,
 * because it registers the classes, script dialects and compiler they rely on.
 */
#include "fuzz/FuzzTargets.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "core/vlxDrawText.h"
#include "core/vlxGML.h"
#include "core/vlxGZip.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxXML.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "export/pdf/vlxTrueType.h"
#include "export/rtf/vlxRTFRows.h"
#include "export/vlxExportCSV.h"
#include "export/vlxExportText.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/RxRichRtf.h"
#include "platform/base/Exceptions.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_languages.h"
#include "script/zs_xml.h"

namespace velmora::fuzz {

namespace {

// Copies the input, so the parsers given this array never work on the fuzzer's own buffer.
QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs `parse`; the library's own exceptions are the clean way to refuse.
template <typename F>
void Guarded(F parse)
{
  // Only Exception and classes derived from it end here; a std::bad_alloc, for example, passes on
  // to the caller and counts as a finding.
  try {
    parse();
  } catch (const Exception&) {
  }
}

// The report is declared outside the guard, so it is also destroyed after a refused load, when it
// may be half filled.
void Template(const std::uint8_t* data, std::size_t size)
{
  TvlxReport report;
  TBytesStream stream(Bytes(data, size));
  Guarded([&] { report.LoadFromStream(stream); });
}

// Compiles (never runs) a script text in one dialect.
void Script(const char* language, const std::uint8_t* data, std::size_t size)
{
  std::unique_ptr<TzsScript, TObjectFree> script(new TzsScript(nullptr));
  script->AddRTTI();
  script->SetSyntaxType(QString::fromLatin1(language));
  // Splitting at LF alone leaves a CR at the end of each line of CR LF text. This and the setup
  // above are unguarded, so an exception from them is a finding.
  script->SetLines(QString::fromUtf8(Bytes(data, size)).split(QLatin1Char('\n')));
  Guarded([&] { script->Compile(); });
}

// Named arrays because a string literal cannot be a template argument.
constexpr char kPascal[] = "PascalScript";
constexpr char kCpp[] = "C++Script";
constexpr char kBasic[] = "BasicScript";
constexpr char kJs[] = "JScript";

// Makes one plain function per dialect, as TFuzzTarget::Run has no parameter for the language.
template <const char* Language>
void ScriptIn(const std::uint8_t* data, std::size_t size)
{
  Script(Language, data, size);
}

// Saving shares the guard with loading, so only a document that loaded without an exception is
// written.
void XmlDocument(const std::uint8_t* data, std::size_t size)
{
  TvlxXMLDocument document;
  TBytesStream stream(Bytes(data, size));
  Guarded([&] {
    document.LoadFromStream(stream);
    TMemoryStream saved;
    document.SaveToStream(saved);
  });
}

void XmlScript(const std::uint8_t* data, std::size_t size)
{
  TzsXMLDocument document;
  Guarded([&] {
    document.LoadFromBytes(Bytes(data, size));
    document.SaveToBytes();
  });
}

// The first byte picks the loader, the rest is the picture's data.
void Image(const std::uint8_t* data, std::size_t size)
{
  if (size == 0) return;
  const QByteArray bytes = Bytes(data + 1, size - 1);
  std::unique_ptr<TGraphic, TObjectFree> graphic;
  // A first byte of 7 gives 7 % 5 = 2, the PNG loader. Reordering the cases or changing the
  // divisor changes what existing corpus files test.
  switch (data[0] % 5) {
    case 0:
      graphic.reset(new TBitmap);
      break;
    case 1:
      graphic.reset(new TJPEGImage);
      break;
    case 2:
      graphic.reset(new TPngImage);
      break;
    case 3:
      graphic.reset(new TIcon);
      break;
    default:
      graphic.reset(new TMetafile);
      break;
  }
  Guarded([&] { graphic->LoadFromData(bytes); });
}

void Gzip(const std::uint8_t* data, std::size_t size)
{
  TBytesStream source(Bytes(data, size));
  TMemoryStream dest;
  Guarded([&] { vlxUnpackGzipStream(source, dest); });
}

// Reading must cope with any bytes: SetBytes and the lookups are unguarded, so even a library
// exception there is a finding. Only SetValue may refuse, and the contents are written out and
// read again either way.
void Ini(const std::uint8_t* data, std::size_t size)
{
  TIniContents contents;
  contents.SetBytes(Bytes(data, size));
  for (const QString& section : contents.SectionNames()) {
    for (const QString& key : contents.KeyNames(section))
      contents.Value(section, key);
  }
  Guarded([&] { contents.SetValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value")); });
  TIniContents again;
  again.SetBytes(contents.ToBytes());
}

// A prepared-report file, then every page rebuilt from it.
void Prepared(const std::uint8_t* data, std::size_t size)
{
  // Declared before the pages, which hold a pointer to it, so that it is destroyed after them.
  TvlxReport report;
  TvlxPreviewPages pages(&report);
  TBytesStream stream(Bytes(data, size));
  Guarded([&] {
    pages.LoadFromStream(stream, false);
    for (int i = 0; i < pages.Count(); ++i)
      pages.GetPage(i);
  });
}

// A font or font collection; each member is prepared, subset to its first
// glyphs, and the subset read again.
void TrueType(const std::uint8_t* data, std::size_t size)
{
  TrueTypeCollection collection;
  Guarded([&] { collection.Initialize(data, size); });
  // Also runs after a refused Initialize, over whatever fonts the collection holds by then. Each
  // font has its own guard, so one bad member does not keep the others from being tried.
  for (const auto& font : collection.FontCollection()) {
    Guarded([&] {
      font->PrepareFont();
      QList<std::uint32_t> glyphs;
      // Stays within the font's glyph count: a font with 3 glyphs asks for 0, 1 and 2, a larger
      // one for 0 to 7.
      for (int g = 0; g < std::min(font->NumGlyphs(), 8); ++g)
        glyphs << std::uint32_t(g);
      font->SetUsedGlyphs(glyphs);
      const QByteArray subset = font->PackFont();
      TrueTypeCollection again;
      again.Initialize(subset.constData(), std::uint64_t(subset.size()));
    });
  }
}

// A prepared-report file whose first pages go through the text and the CSV
// export into memory.
void ExportText(const std::uint8_t* data, std::size_t size)
{
  TvlxReport report;
  TvlxPreviewPages pages(&report);
  TBytesStream stream(Bytes(data, size));
  // A refused load does not end the run; the exports then work with the pages that are there,
  // perhaps none.
  Guarded([&] { pages.LoadFromStream(stream, false); });
  TvlxSimpleTextExport text(nullptr);
  text.SetFrames(true);
  TvlxCSVExport csv(nullptr);
  for (TvlxMatrixLinesExport* filter :
       {static_cast<TvlxMatrixLinesExport*>(&text), static_cast<TvlxMatrixLinesExport*>(&csv)}) {
    // Lives for one pass of the loop, so the filter's Finish must be called before the pass ends.
    TMemoryStream out;
    filter->Report = &report;
    filter->Stream = &out;
    Guarded([&] {
      if (!filter->Start()) return;
      // At most three pages per filter, which bounds the work one input can cause.
      for (int i = 0; i < std::min(pages.Count(), 3); ++i) {
        TvlxComponent* page = pages.GetPage(i);
        filter->StartPage(page, i);
        for (TvlxComponent* obj : page->AllObjects())
          filter->ExportObject(obj);
        filter->FinishPage(page, i);
      }
    });
    // Has its own guard so that the filter is finished even when Start declined or a page was
    // refused half way.
    Guarded([&] { filter->Finish(); });
  }
}

// Memo text laid out, measured, cut and drawn. The first byte picks the
// options, the second the width; the rest is UTF-8 text with tags.
void MemoLayout(const std::uint8_t* data, std::size_t size)
{
  if (size < 2) return;
  const std::uint8_t options = data[0];
  // The width runs from 1 to 1 + 255 * 4 = 1021, so it is never zero.
  const int width = 1 + data[1] * 4;
  TStringList lines;
  lines.SetText(QString::fromUtf8(Bytes(data + 2, size - 2)));
  TvlxTextLayoutGuard guard;
  TvlxDrawText layout;
  TFont font;
  font.SetName(QStringLiteral("Arial"));
  // The top three bits give sizes 6 to 13. The same bits also set a gap and the paragraph breaks
  // below, so these vary together: options 32 means size 7 and a gap of 1.
  font.SetSize(6 + (options >> 5));
  layout.SetFont(&font);
  layout.SetOptions(options & 1, options & 2, options & 4, options & 8, true, true, (options & 16) ? 90 : 0);
  layout.SetGaps(2, (options & 32) ? 1 : 0, 2);
  const TRect rect{0, 0, width, 60};
  layout.SetDimensions(1, 1, 1, rect, rect);
  Guarded([&] {
    layout.SetText(lines);
    layout.SetParaBreaks(options & 64, options & 128);
    layout.CalcHeight();
    layout.CalcWidth();
    // The text is set again before drawing and again before cutting, so each step starts from the
    // full text and not from what the previous one left.
    layout.SetText(lines);
    TBitmap bitmap;
    bitmap.SetSize(width, 60);
    layout.DrawText(bitmap.Canvas(), haBlock, vaTop);
    layout.SetText(lines);
    bool paraBreak = false;
    layout.GetOutBoundsText(paraBreak);
    layout.GetInBoundsText();
  });
}

// RTF text: the token tree with its font and colour lists, written back
// and parsed again, and merged into a document as a memo's rich text.
void Rtf(const std::uint8_t* data, std::size_t size)
{
  const QByteArray text = Bytes(data, size);
  Guarded([&] {
    TGmlRtf rtf(text);
    for (int i = 0; i < rtf.FontsCount(); ++i)
      (void)rtf.Font(i)->Name();
    // A guard per colour lets the walk go on after one that is refused; a refused font, in
    // contrast, ends the whole block.
    for (int i = 0; i < rtf.ColorsCount(); ++i)
      Guarded([&] { (void)rtf.Color(i)->Serialize(); });
    (void)rtf.Root()->FindAll(QByteArray("f"));
    const QByteArray written = rtf.SerializeToBytes();
    if (written.size() >= 2) TGmlRtf again(written);
  });
  TvlxRTFTables tables;
  // Latin-1 maps each byte to one character, so the merge sees the input unchanged. Its separate
  // guard lets it run even when the token tree was refused.
  Guarded([&] { (void)vlxRTFMergeRichText(QString::fromLatin1(text), tables); });
}

// RTF read into the rich-edit control's document (kept objects drawn),
// written back and read again, and measured in format ranges.
void RichText(const std::uint8_t* data, std::size_t size)
{
  const QByteArray text = Bytes(data, size);
  Guarded([&] {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    vlxReadRtf(text, cursor);
    (void)vlxRichPlainText(doc);
    const QByteArray written = vlxWriteRtf(doc);
    QTextDocument again;
    QTextCursor c(&again);
    vlxReadRtf(written, c);
  });
  Guarded([&] {
    TRxRichEdit edit(nullptr);
    TMemoryStream stream;
    stream.WriteBytes(text);
    // Writing left the position at the end, and loading from there would find nothing.
    stream.SetPosition(0);
    edit.Lines()->LoadFromStream(stream);
    QImage image(120, 80, QImage::Format_RGB32);
    // Declared after the image so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    QPainter painter(&image);
    TRxFormatRange range;
    range.Rc = range.RcPage = QRect(0, 0, 1800, 1200);
    // Each round starts where the last one stopped. If FormatRange returns 40 for a range that
    // starts at 40, nothing fitted, and without the break the loop would never end.
    while (range.CpMin < edit.GetTextLen()) {
      const int next = edit.FormatRange(range, &painter);
      if (next <= range.CpMin) break;
      range.CpMin = next;
      // Restores the full page area, so a change FormatRange made to Rc does not carry over to the
      // next range.
      range.Rc = range.RcPage;
    }
  });
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointers FindFuzzTarget returns
// stay valid. The names are what VELMORA_FUZZ_TARGET must match; after a rename, a program built
// with the old name stops with exit code 2.
const std::vector<TFuzzTarget>& FuzzTargets()
{
  static const std::vector<TFuzzTarget> targets{
      {"template", Template},
      {"script_pascal", ScriptIn<kPascal>},
      {"script_cpp", ScriptIn<kCpp>},
      {"script_basic", ScriptIn<kBasic>},
      {"script_js", ScriptIn<kJs>},
      {"xml_document", XmlDocument},
      {"xml_script", XmlScript},
      {"image", Image},
      {"gzip", Gzip},
      {"ini", Ini},
      {"prepared", Prepared},
      {"truetype", TrueType},
      {"export_text", ExportText},
      {"memo_layout", MemoLayout},
      {"rtf", Rtf},
      {"rich_text", RichText},
  };
  return targets;
}

// The comparison is exact, including case. An unknown name gives null, which the caller has to
// check before using Run.
const TFuzzTarget* FindFuzzTarget(std::string_view Name)
{
  for (const TFuzzTarget& target : FuzzTargets())
    if (Name == target.Name) return &target;
  return nullptr;
}

void FuzzStartup()
{
  // The initializer of a local static runs once, even with concurrent first calls. If a
  // registration throws, the static stays uninitialized and the next call starts again from the
  // first step.
  static const bool done = [] {
    vlxObjectModelStartup();
    vlxPreparedPagesStartup();
    zsRegisterStandardLanguages();
    zsInstallProgramBuilder();
    zsRegisterLibraryBindings();
    return true;
  }();
  (void)done;
}

}  // namespace velmora::fuzz
