// The bracketed expressions of a memo's text, found once. A memo evaluates
// the same text for every record: the text is scanned for its expressions,
// their inline formats parsed and their field references split only when
// the text or the delimiters change, and each record only evaluates.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/base/Variant.h"

namespace velmora {

class TvlxDataSet;
class TvlxFormat;
class TvlxReport;
class TvlxWideStrings;

class TvlxMemoExpressions {
 public:
  // The markers replaced after the report is prepared, kept as text.
  enum class TMacro { None, TotalPages, CopyName };

  // One bracketed expression and the text that stands before it.
  struct TPart {
    QString Before;
    QString Expression;                  // without its inline format
    std::unique_ptr<TvlxFormat> Format;  // the inline format (" #N0.00"), or nullptr
    TMacro Macro = TMacro::None;
    // Alias."Field": the alias and the field name (the field is empty for
    // anything else).
    QString Alias;
    QString Field;
  };

  // The expression inside one pair of delimiters, parsed.
  static TPart ParsePart(const QString& Inner);
  // The value of Part's expression in Report: a field reference whose alias
  // names one of the report's datasets is read at once (what Report.Calc
  // finds first), anything else goes through Report.Calc.
  static Variant Calc(TvlxReport& Report, const TPart& Part);

  // Scans Text again when it or Delimiters ("open,close") differ from the
  // last ones. False when the text holds no opening delimiter.
  bool Update(const QString& Text, const QString& Delimiters);
  // The same for the text of Lines, which is joined only when it differs
  // from the last text (a memo printed again keeps its template's lines).
  bool Update(const TvlxWideStrings& Lines, const QString& Delimiters);
  const std::vector<TPart>& Parts() const { return FParts; }
  // The text after the last expression.
  const QString& After() const { return FAfter; }

 private:
  QString FText;
  QString FDelimiters;
  bool FScanned = false;
  bool FHasOpen = false;
  std::vector<TPart> FParts;
  QString FAfter;
};

}  // namespace velmora
