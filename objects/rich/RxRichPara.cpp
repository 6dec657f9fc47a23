/*
 * Converts numbering and line spacing between the control's own records and Qt's list and block
 * formats, in both directions. Numbering kind and punctuation are mapped onto Qt's style, prefix
 * and suffix and derived from them again, so a change in one direction needs its mirror in the
 * other. Line spacing is stored twice, as the rule and value as given and as a Qt line height for
 * the layout; reading prefers the stored rule and falls back to the height.
 */
#include "objects/rich/RxRichPara.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Twips of a spacing value; 22 inches at most, as the control takes.
constexpr int kRxMaxSpacingTwips = 31680;
// A multiple spacing of at most 100 lines (in twentieths).
constexpr int kRxMaxSpacingLines = 2000;

}  // namespace

// nsNone has no case of its own and would come out as a disc, so callers keep unnumbered
// paragraphs away from here, as ApplyBlock of the RTF reader does.
QTextListFormat vlxRxListFormat(const TRxListSpec& Spec)
{
  QTextListFormat f;
  switch (Spec.Kind) {
    case nsArabicNumbers:
      f.setStyle(QTextListFormat::ListDecimal);
      break;
    case nsLoCaseLetter:
      f.setStyle(QTextListFormat::ListLowerAlpha);
      break;
    case nsUpCaseLetter:
      f.setStyle(QTextListFormat::ListUpperAlpha);
      break;
    case nsLoCaseRoman:
      f.setStyle(QTextListFormat::ListLowerRoman);
      break;
    case nsUpCaseRoman:
      f.setStyle(QTextListFormat::ListUpperRoman);
      break;
    default:
      f.setStyle(QTextListFormat::ListDisc);
      break;
  }
  f.setIndent(1);
  // A bullet has no punctuation (Qt gives every list format a period).
  if (Spec.Kind == nsBullet) {
    f.setNumberSuffix(QString());
  } else {
    f.setNumberPrefix(Spec.Style == nsEnclosed ? QStringLiteral("(") : QString());
    f.setNumberSuffix(Spec.Style == nsPeriod   ? QStringLiteral(".")
                      : Spec.Style == nsSimple ? QString()
                                               : QStringLiteral(")"));
  }
  // Without a positive distance the property stays unset, and vlxRxListSpec then reads 0, which is
  // what intProperty gives for a missing property.
  if (Spec.TabTwips > 0) f.setProperty(RxNumberingTabProperty, std::min(Spec.TabTwips, kRxMaxSpacingTwips));
  return f;
}

TRxListSpec vlxRxListSpec(const QTextListFormat& Format)
{
  TRxListSpec spec;
  switch (Format.style()) {
    case QTextListFormat::ListDecimal:
      spec.Kind = nsArabicNumbers;
      break;
    case QTextListFormat::ListLowerAlpha:
      spec.Kind = nsLoCaseLetter;
      break;
    case QTextListFormat::ListUpperAlpha:
      spec.Kind = nsUpCaseLetter;
      break;
    case QTextListFormat::ListLowerRoman:
      spec.Kind = nsLoCaseRoman;
      break;
    case QTextListFormat::ListUpperRoman:
      spec.Kind = nsUpCaseRoman;
      break;
    default:
      spec.Kind = nsBullet;
      break;
  }
  spec.TabTwips = Format.intProperty(RxNumberingTabProperty);
  if (spec.Kind == nsBullet) return spec;
  // Qt's own default suffix is a period.
  const QString suffix =
      Format.hasProperty(QTextFormat::ListNumberSuffix) ? Format.numberSuffix() : QStringLiteral(".");
  // The prefix counts only beside a closing parenthesis: "(1)" is nsEnclosed and "1)"
  // nsParenthesis. A suffix of another kind, such as "-", reads as nsPeriod.
  if (suffix == u")")
    spec.Style = Format.numberPrefix() == u"(" ? nsEnclosed : nsParenthesis;
  else if (suffix.isEmpty())
    spec.Style = nsSimple;
  else
    spec.Style = nsPeriod;
  return spec;
}

void vlxRxSetLineSpacing(QTextBlockFormat& Format, const TRxLineSpacing& Spacing)
{
  // The value is stored unclamped so that it reads back as set; only the line height below uses
  // the limited copy.
  Format.setProperty(RxLineSpacingRuleProperty, int(Spacing.Rule));
  Format.setProperty(RxLineSpacingProperty, Spacing.Value);
  const int twips = std::clamp(Spacing.Value, 0, kRxMaxSpacingTwips);
  switch (Spacing.Rule) {
    case lsOneAndHalf:
      Format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
      break;
    case lsDouble:
      Format.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
      break;
    // Twips become pixels at 96 to the inch by dividing by 15, so 240 twips give a height of 16.
    case lsSpecifiedOrMore:
    case lsSpecified:
      // No height is no rule: the lines keep their own.
      if (twips > 0)
        Format.setLineHeight(twips / 15.0, Spacing.Rule == lsSpecified ? QTextBlockFormat::FixedHeight
                                                                       : QTextBlockFormat::MinimumHeight);
      else
        Format.setLineHeight(0, QTextBlockFormat::SingleHeight);
      break;
    case lsMultiple:
      // A twentieth of a line is 5 percent: a value of 30 gives 150 percent, and the limit of 2000
      // gives 10000.
      if (Spacing.Value > 0)
        Format.setLineHeight(std::min(Spacing.Value, kRxMaxSpacingLines) * 5.0,
                             QTextBlockFormat::ProportionalHeight);
      else
        Format.setLineHeight(0, QTextBlockFormat::SingleHeight);
      break;
    default:
      Format.setLineHeight(0, QTextBlockFormat::SingleHeight);
      break;
  }
}

TRxLineSpacing vlxRxLineSpacing(const QTextBlockFormat& Format)
{
  if (Format.hasProperty(RxLineSpacingRuleProperty)) {
    const int rule = Format.intProperty(RxLineSpacingRuleProperty);
    // A stored rule outside the enumeration is ignored, and the line height decides instead.
    if (rule >= lsSingle && rule <= lsMultiple)
      return TRxLineSpacing{TLineSpacingRule(rule), Format.intProperty(RxLineSpacingProperty)};
  }
  const double height = Format.lineHeight();
  switch (Format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
      // Proportional heights within half a percent of a named rule take that rule; others become
      // twentieths, so 120 percent reads as lsMultiple with 24.
      if (std::abs(height - 150) < 0.5) return TRxLineSpacing{lsOneAndHalf, 0};
      if (std::abs(height - 200) < 0.5) return TRxLineSpacing{lsDouble, 0};
      if (std::abs(height - 100) < 0.5 || height <= 0) return TRxLineSpacing{};
      return TRxLineSpacing{lsMultiple, int(std::lround(height / 5))};
    case QTextBlockFormat::FixedHeight:
      return TRxLineSpacing{lsSpecified, int(std::lround(height * 15))};
    case QTextBlockFormat::MinimumHeight:
      return TRxLineSpacing{lsSpecifiedOrMore, int(std::lround(height * 15))};
    default:
      return TRxLineSpacing{};
  }
}

}  // namespace velmora
