/*
 * Splits a memo's text into literal pieces and bracketed expressions, so that one scan can serve
 * many records. Update walks the text and lets ParsePart turn the content of each bracket into a
 * part, and Calc gives a part's value in a report. The parts with their Before texts, followed by
 * After, cover the whole text in order, so Update has to run before they are read.
 */
#include "core/vlxMemoExpressions.h"

#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "core/vlxWideStrings.h"

namespace velmora {

TvlxMemoExpressions::TPart TvlxMemoExpressions::ParsePart(const QString& Inner)
{
  TPart part;
  part.Expression = Inner;
  // The format begins after the first " #", unless a ')' follows, in which case the whole text
  // stays the expression. Price #N0,00 gives the expression Price, a comma as decimal separator
  // and the format string 0.00.
  const int hash = int(Inner.indexOf(QStringLiteral(" #")));
  if (hash >= 0) {
    QString spec = Inner.mid(hash + 2);
    if (!spec.contains(u')') && !spec.isEmpty()) {
      part.Expression = Inner.left(hash);
      auto format = std::make_unique<TvlxFormat>();
      const QChar kind = spec.at(0);
      if (kind == u'N' || kind == u'n') {
        format->SetKind(fkNumeric);
        for (qsizetype k = 1; k < spec.size(); ++k) {
          const QChar c = spec.at(k);
          if (c == u',' || c == u'-' || c == u'.') {
            format->SetDecimalSeparator(QString(c));
            spec[k] = u'.';
          }
        }
      } else if (kind == u'D' || kind == u'T' || kind == u'd' || kind == u't') {
        format->SetKind(fkDateTime);
      } else if (kind == u'B' || kind == u'b') {
        format->SetKind(fkBoolean);
      } else {
        format->SetKind(fkText);
      }
      format->SetFormatStr(spec.mid(1, 255));
      part.Format = std::move(format);
    }
  }
  if (part.Expression.compare(QStringLiteral("TOTALPAGES#"), Qt::CaseInsensitive) == 0)
    part.Macro = TMacro::TotalPages;
  else if (part.Expression.compare(QStringLiteral("COPYNAME#"), Qt::CaseInsensitive) == 0)
    part.Macro = TMacro::CopyName;
  else
    TvlxReport::SplitFieldReference(part.Expression, part.Alias, part.Field);
  return part;
}

Variant TvlxMemoExpressions::Calc(TvlxReport& Report, const TPart& Part)
{
  // The direct read is taken only without an evaluator; with one, or when no dataset answers to
  // the alias, a field reference goes through Report.Calc too.
  if (!Report.Evaluator() && !Part.Field.isEmpty())
    if (TvlxDataSet* ds = Report.GetDataset(Part.Alias)) return Report.FieldValue(ds, Part.Field);
  return Report.Calc(Part.Expression);
}

namespace {

// Whether Text is the text of Lines: each line followed by CR LF.
bool IsTextOf(const TvlxWideStrings& Lines, const QString& Text)
{
  qsizetype at = 0;
  for (int i = 0; i < Lines.Count(); ++i) {
    const QString line = Lines.Strings(i);
    if (Text.size() - at < line.size() + 2) return false;
    if (QStringView(Text).sliced(at, line.size()) != QStringView(line)) return false;
    at += line.size();
    if (Text.at(at) != u'\r' || Text.at(at + 1) != u'\n') return false;
    at += 2;
  }
  return at == Text.size();
}

}  // namespace

bool TvlxMemoExpressions::Update(const TvlxWideStrings& Lines, const QString& Delimiters)
{
  if (FScanned && Delimiters == FDelimiters && IsTextOf(Lines, FText)) return FHasOpen;
  return Update(Lines.Text(), Delimiters);
}

bool TvlxMemoExpressions::Update(const QString& Text, const QString& Delimiters)
{
  if (FScanned && Text == FText && Delimiters == FDelimiters) return FHasOpen;
  // Stays false until the scan is complete: if an exception cuts it short, the next call scans
  // again instead of taking half-filled parts for the result.
  FScanned = false;
  FParts.clear();
  FAfter.clear();
  FText = Text;
  FDelimiters = Delimiters;
  const int comma = int(Delimiters.indexOf(u','));
  const QString open = comma < 0 ? Delimiters : Delimiters.left(comma);
  const QString close = comma < 0 ? QString() : Delimiters.mid(comma + 1, 255);
  FHasOpen = !open.isEmpty() && Text.contains(open);
  qsizetype from = 0;  // where the text after the last expression begins
  if (FHasOpen) {
    // The scan an evaluation would make with each value put in place: a
    // value is never scanned again, so the expressions are those of the
    // text itself (positions 1-based as vlxExtractBracketed counts them).
    int i = 1;
    for (;;) {
      while (i < Text.size() && !QStringView(Text).mid(i - 1).startsWith(open))
        ++i;
      int start = i, end = i;
      const QString inner = vlxExtractBracketed(Text, open, close, start, end);
      if (end == start) break;
      TPart part = ParsePart(inner);
      // Here i counts from 1 and from counts from 0: in "No [x]!" the bracket is found at i = 4,
      // so Before is mid(0, 3), "No ". The bracket ends at position 6, which is also the 0-based
      // index of the "!" after it.
      part.Before = Text.mid(from, i - 1 - from);
      FParts.push_back(std::move(part));
      from = end;
      i = end + 1;
    }
  }
  FAfter = Text.mid(from);
  FScanned = true;
  return FHasOpen;
}

}  // namespace velmora
