// Case conversion and the order of texts: everything the library treats as
// "locale-aware" (the script functions Uppercase, Lowercase and CompareText,
// sorted string lists, name searches that ignore case).
//
// Decision, shared by every subsystem: no system locale is consulted, so a
// text converts and sorts the same on every machine.
// - Case: Unicode's simple case mapping, one character to one character.
//   Converting never changes the length of a text ("straße" becomes
//   "STRAßE", not "STRASSE"), so a position found in an upper-cased copy is
//   a position in the original. The Ansi forms are the same functions.
// - Order: one fixed collation of our own over the Unicode character data,
//   compared level by level:
//     1. base characters without accents and without case ("ß" counts as
//        "ss"): blanks, controls, punctuation and symbols first, then digits,
//        then letters and everything else, each group in code point order;
//     2. accents (canonical decomposition; an unaccented character first);
//     3. case, for the case-sensitive comparisons only: lower before upper;
//     4. for the case-sensitive comparisons, the UTF-16 code units, so that
//        only equal texts compare equal.
//   So "a" < "A" < "ä" < "Ä" < "b", and "_" sorts before the letters.
//   Texts that are canonically equivalent ("ä" precomposed or as "a" and
//   a combining diaeresis) compare equal ignoring case.
#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

QString AnsiUpperCase(QStringView s);
QString AnsiLowerCase(QStringView s);
inline QString UpperCase(QStringView s)
{
  return AnsiUpperCase(s);
}
inline QString LowerCase(QStringView s)
{
  return AnsiLowerCase(s);
}

// Negative, 0 or positive, in the collation above; the Text forms ignore case.
int AnsiCompareText(QStringView a, QStringView b);
int AnsiCompareStr(QStringView a, QStringView b);
inline int CompareText(QStringView a, QStringView b)
{
  return AnsiCompareText(a, b);
}
inline bool AnsiSameText(QStringView a, QStringView b)
{
  return AnsiCompareText(a, b) == 0;
}

}  // namespace velmora
