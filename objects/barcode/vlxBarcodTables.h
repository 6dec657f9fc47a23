// The encoding tables of the linear symbologies, typed from their published
// standards and written in the bar alphabet of vlxBarcod.h ("0"-"3" spaces,
// "5"-"8" bars, "A"-"D" half bars; "0"/"5" narrow, "1"/"6" wide) or, for
// Code 93 and Code 128, as element widths in modules (bar first).
#pragma once

namespace velmora {

// A character of a table with its pattern and its value.
struct TvlxBarChar {
  char Ch;
  const char* Pattern;
  int Value;
};

// 2 of 5: the narrow (0) / wide (1) flags of the five elements of each digit.
extern const char* const vlxBC25Patterns[10];
// EAN/UPC left-hand odd parity (A, from a space), left-hand even parity (B)
// and right-hand (C, from a bar) codes of the digits.
extern const char* const vlxBCEanA[10];
extern const char* const vlxBCEanB[10];
extern const char* const vlxBCEanC[10];
// EAN-13: the parity of digits 2-7 ("A" odd, "B" even) by the first digit.
extern const char* const vlxBCEan13Parity[10];
// UPC-E: the parity of its six digits ("E" even, "o" odd) by the check digit;
// the add-on 5 takes the row without its first letter.
extern const char* const vlxBCUpcEParity[10];
// Code 39: "0"-"9", "A"-"Z", "-", ".", space, "*" (start/stop), "$", "/",
// "+", "%", nine elements each.
inline constexpr int vlxBCCode39Count = 44;
extern const TvlxBarChar vlxBCCode39[vlxBCCode39Count];
// Code 39 full ASCII: the sequence of Code 39 characters for codes 0-127.
extern const char* const vlxBCCode39FullAscii[128];
// Code 93: the values 0-46 with their six element widths; the shift
// characters ($), (%), (/), (+) are written "[", "]", "{", "}".
inline constexpr int vlxBCCode93Count = 47;
extern const TvlxBarChar vlxBCCode93[vlxBCCode93Count];
// Code 93 full ASCII with those shift characters, for codes 0-127.
extern const char* const vlxBCCode93FullAscii[128];
// Code 128: the six element widths of values 0-105 (103 Start A, 104 Start B,
// 105 Start C; 102 is FNC1) and the stop pattern.
inline constexpr int vlxBCCode128Count = 106;
extern const char* const vlxBCCode128[vlxBCCode128Count];
extern const char* const vlxBCCode128Stop;
// MSI: the four bits of each digit, most significant first (0 "51", 1 "60").
extern const char* const vlxBCMSI[10];
// PostNet: five bars per digit, full "51" and half "A1".
extern const char* const vlxBCPostNet[10];
// Codabar: "0"-"9", "-", "$", ":", "/", ".", "+", "A"-"D", seven elements each.
inline constexpr int vlxBCCodabarCount = 20;
extern const TvlxBarChar vlxBCCodabar[vlxBCCodabarCount];

}  // namespace velmora
