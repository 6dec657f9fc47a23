// Entry points that feed one input to one of the library's parsers, shared
// by the libFuzzer programs (fuzz/main) and by the test that replays every
// seed corpus (tests/fuzz). An input that the parser refuses with one of the
// library's exceptions is a clean result; anything else (a crash, a sanitizer
// report, another exception) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

struct TFuzzTarget {
  const char* Name;
  void (*Run)(const std::uint8_t* Data, std::size_t Size);
};

// Every target, by name: template, script_pascal, script_cpp, script_basic,
// script_js, xml_document, xml_script, image, gzip, ini, prepared, truetype,
// export_text (a prepared page through the text and CSV exports),
// memo_layout (memo text with tags laid out, cut and drawn), rtf (the
// RTF token tree and the rich-text merge of the RTF export) and rich_text
// (the rich-edit control's RTF reader, writer and format ranges).
const std::vector<TFuzzTarget>& FuzzTargets();
const TFuzzTarget* FindFuzzTarget(std::string_view Name);

// Registers what the targets need (classes, script dialects, the compiler).
// Requires a Qt application object; running it again does nothing.
void FuzzStartup();

}  // namespace velmora::fuzz
