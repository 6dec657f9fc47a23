// What the rich-edit control keeps of a paragraph or a run beyond Qt's own
// formats, shared by the control's attribute objects and the RTF reader and
// writer: numbering kinds and styles as list formats, line spacing rules as
// block formats (the rule and its value kept beside Qt's line height, so a
// rule reads back as it was set), and the character set, disabled effect
// and revision author of a run as character-format properties.
#pragma once

#include <QTextFormat>

#include "platform/base/TypInfo.h"

namespace velmora {

VELMORA_ENUM(TRxNumbering, nsNone, nsBullet, nsArabicNumbers, nsLoCaseLetter, nsUpCaseLetter, nsLoCaseRoman,
             nsUpCaseRoman)
// The punctuation around a number: "1)", "1.", "(1)", "1".
VELMORA_ENUM(TRxNumberingStyle, nsParenthesis, nsPeriod, nsEnclosed, nsSimple)
VELMORA_ENUM(TLineSpacingRule, lsSingle, lsOneAndHalf, lsDouble, lsSpecifiedOrMore, lsSpecified, lsMultiple)

// List-format property: the least space between a number and its text, in
// twips.
inline constexpr int RxNumberingTabProperty = QTextFormat::UserProperty + 3;
// Block-format properties: the line spacing rule and its value (twips, or
// twentieths of a line for lsMultiple).
inline constexpr int RxLineSpacingRuleProperty = QTextFormat::UserProperty + 4;
inline constexpr int RxLineSpacingProperty = QTextFormat::UserProperty + 5;
// Character-format properties: the character set, the disabled effect and
// the revision author's index.
inline constexpr int RxCharsetProperty = QTextFormat::UserProperty + 6;
inline constexpr int RxDisabledProperty = QTextFormat::UserProperty + 7;
inline constexpr int RxRevAuthorProperty = QTextFormat::UserProperty + 8;

// The numbering of a paragraph (a bullet's Style is always nsPeriod).
struct TRxListSpec {
  TRxNumbering Kind = nsNone;
  TRxNumberingStyle Style = nsPeriod;
  int TabTwips = 0;
  bool operator==(const TRxListSpec&) const = default;
};

// The list format that shows the numbering (one level deep), and the
// numbering a list format shows.
QTextListFormat vlxRxListFormat(const TRxListSpec& Spec);
TRxListSpec vlxRxListSpec(const QTextListFormat& Format);

// The line spacing of a paragraph: Value is in twips for lsSpecifiedOrMore
// and lsSpecified, in twentieths of a line for lsMultiple, and kept but not
// used for the other rules.
struct TRxLineSpacing {
  TLineSpacingRule Rule = lsSingle;
  int Value = 0;
  bool operator==(const TRxLineSpacing&) const = default;
};

// Sets the spacing (the rule, its value and Qt's line height) of a block.
void vlxRxSetLineSpacing(QTextBlockFormat& Format, const TRxLineSpacing& Spacing);
// The spacing of a block: as set, or as Qt's line height of a block that
// came from elsewhere (HTML) shows it.
TRxLineSpacing vlxRxLineSpacing(const QTextBlockFormat& Format);

}  // namespace velmora
