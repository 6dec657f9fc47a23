/*
 * Lays out a changed copy of a rich-text document and translates positions between the two. A
 * change of the source just drops the copy; the next call of Document, ToLayout or FromLayout
 * finds FBuilt false and runs Build. Build collects hidden ranges and break positions in source
 * coordinates, clones the source, turns both lists into the span table that the two mapping
 * methods search, and lets EditCopy apply them to the clone. Both lists must stay sorted, since
 * Build merges them in one pass and EditCopy consumes the breaks from the end.
 */
#include "objects/rich/RxRichLayout.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "objects/rich/RxRichRtf.h"

namespace velmora {

namespace {

constexpr QChar RxBreakOpportunity(0x200B);

// The break opportunities a block of Text at Position gets: after each
// character of a run without one past its first vlxRxLongRun characters,
// where a grapheme ends and no object stands on either side.
void RxLongRunBreaks(const QString& Text, int Position, std::vector<int>& Breaks)
{
  if (Text.size() <= vlxRxLongRun) return;
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, Text);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, Text);
  qsizetype start = 0;
  for (qsizetype end = lines.toNextBoundary(); end != -1; end = lines.toNextBoundary()) {
    // The break recorded for at stands after character at - 1. A block that is one run of 515
    // characters gets breaks after indices 512 and 513; the last character needs none, as the run
    // ends there.
    for (qsizetype at = start + vlxRxLongRun + 1; at < end; ++at) {
      if (Text[at] == QChar::ObjectReplacementCharacter || Text[at - 1] == QChar::ObjectReplacementCharacter)
        continue;
      // A break inside a grapheme would part a letter from its combining mark, or the two halves
      // of a surrogate pair.
      graphemes.setPosition(at);
      if (graphemes.isAtBoundary()) Breaks.push_back(Position + int(at) - 1);
    }
    start = end;
  }
}

}  // namespace

TRxLayoutDocument::TRxLayoutDocument(QTextDocument* Source) : FSource(Source)
{
  // Pointers got from Document() die here, so callers must fetch the copy again after a change.
  // Rebuilding waits for the next use, so a series of edits costs one build.
  FWatch = QObject::connect(FSource, &QTextDocument::contentsChange, [this](int, int, int) {
    FBuilt = false;
    FCopy.reset();
  });
}

TRxLayoutDocument::~TRxLayoutDocument()
{
  // The connection names no receiver object, so Qt would not end it with this one, and the lambda
  // would run on a destroyed this.
  QObject::disconnect(FWatch);
}

QTextDocument* TRxLayoutDocument::Document()
{
  if (!FBuilt) Build();
  return FCopy.get();
}

int TRxLayoutDocument::ToLayout(int Position)
{
  if (!FBuilt) Build();
  if (FSpans.empty()) return Position;
  const auto next = std::upper_bound(FSpans.begin(), FSpans.end(), Position,
                                     [](int P, const TSpan& Span) { return P < Span.Source; });
  // The first span starts at 0, so a Position of 0 or more has a span before next; a negative one
  // would not.
  const TSpan& span = *std::prev(next);
  const int offset = Position - span.Source;
  // With 5 to 10 hidden the spans are {0,0} and {10,5}: position 7 has offset 7, capped to 5, the
  // place where the hidden text was.
  return span.Layout + (next == FSpans.end() ? offset : std::min(offset, next->Layout - span.Layout));
}

int TRxLayoutDocument::FromLayout(int Position)
{
  if (!FBuilt) Build();
  if (FSpans.empty()) return Position;
  const auto next = std::upper_bound(FSpans.begin(), FSpans.end(), Position,
                                     [](int P, const TSpan& Span) { return P < Span.Layout; });
  const TSpan& span = *std::prev(next);
  const int offset = Position - span.Layout;
  // With a break after 4 the spans are {0,0} and {5,6}: layout positions 5 and 6, on either side
  // of the inserted character, both map to 5.
  return span.Source + (next == FSpans.end() ? offset : std::min(offset, next->Source - span.Source));
}

void TRxLayoutDocument::Build()
{
  FBuilt = true;
  FCopy.reset();
  FBreaks.clear();
  FHidden.clear();
  FSpans.clear();
  for (QTextBlock block = FSource->begin(); block.isValid(); block = block.next()) {
    const size_t hiddenBefore = FHidden.size();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().boolProperty(RxHiddenProperty)) continue;
      const int from = fragment.position(), to = from + fragment.length();
      // Neighbouring hidden fragments that differ in other formatting become one range. Ranges do
      // not join across blocks, because the block separator lies between them.
      if (!FHidden.empty() && FHidden.back().second == from)
        FHidden.back().second = to;
      else
        FHidden.emplace_back(from, to);
    }
    // Breaks inside hidden text would be removed with it.
    const size_t breaksBefore = FBreaks.size();
    RxLongRunBreaks(block.text(), block.position(), FBreaks);
    if (FHidden.size() > hiddenBefore)
      FBreaks.erase(std::remove_if(FBreaks.begin() + std::ptrdiff_t(breaksBefore), FBreaks.end(),
                                   [&](int Break) {
                                     const auto h = std::upper_bound(
                                         FHidden.begin() + std::ptrdiff_t(hiddenBefore), FHidden.end(), Break,
                                         [](int B, const std::pair<int, int>& R) { return B < R.first; });
                                     return h != FHidden.begin() + std::ptrdiff_t(hiddenBefore) &&
                                            Break < std::prev(h)->second;
                                   }),
                    FBreaks.end());
  }
  FCopy.reset(FSource->clone());
  FCopy->setUndoRedoEnabled(false);
  vlxRegisterRtfObjects(*FCopy);
  // With FSpans left empty, both mappings return the position unchanged.
  if (FBreaks.empty() && FHidden.empty()) return;
  // The spans, in the order of the source: a break after position B shifts
  // what follows B by one; hidden text from A to C pulls what follows C back
  // to A.
  FSpans.push_back({0, 0});
  // Layout position minus source position at the current point. Hiding 3 to 8 makes it -5 and adds
  // {8,3}; a break after 600 then makes it -4 and adds {601,597}.
  int shift = 0;
  const auto startSpan = [&](int Source) {
    if (FSpans.back().Source == Source)
      FSpans.back().Layout = Source + shift;
    else
      FSpans.push_back({Source, Source + shift});
  };
  size_t hidden = 0;
  for (const int breakAt : FBreaks) {
    for (; hidden < FHidden.size() && FHidden[hidden].first <= breakAt; ++hidden) {
      shift -= FHidden[hidden].second - FHidden[hidden].first;
      startSpan(FHidden[hidden].second);
    }
    ++shift;
    startSpan(breakAt + 1);
  }
  for (; hidden < FHidden.size(); ++hidden) {
    shift -= FHidden[hidden].second - FHidden[hidden].first;
    startSpan(FHidden[hidden].second);
  }
  EditCopy();
}

void TRxLayoutDocument::EditCopy()
{
  // From the end backwards, so that the positions before each change stay
  // those of the source; each fragment that gets breaks is written once,
  // in its own format, and each hidden one is removed.
  struct TPiece {
    int From;
    QString Text;
    QTextCharFormat Format;
  };
  QTextCursor cursor(FCopy.get());
  size_t pending = FBreaks.size();
  for (QTextBlock block = FCopy->lastBlock(); block.isValid(); block = block.previous()) {
    // Collected before the block is edited, since the edits below would upset a running fragment
    // iterator.
    std::vector<TPiece> pieces;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
      pieces.push_back({it.fragment().position(), it.fragment().text(), it.fragment().charFormat()});
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
      const int from = piece->From;
      const QString& text = piece->Text;
      if (piece->Format.boolProperty(RxHiddenProperty)) {
        cursor.setPosition(from);
        cursor.setPosition(from + int(text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        continue;
      }
      // Breaks from pending on are already written, so those before it at or past from belong to
      // this fragment. Hidden pieces can skip this, as Build dropped their breaks.
      size_t first = pending;
      while (first > 0 && FBreaks[first - 1] >= from)
        --first;
      if (first == pending) continue;
      QString broken;
      broken.reserve(text.size() + qsizetype(pending - first));
      size_t next = first;
      for (qsizetype i = 0; i < text.size(); ++i) {
        broken += text[i];
        if (next < pending && FBreaks[next] == from + int(i)) {
          broken += RxBreakOpportunity;
          ++next;
        }
      }
      cursor.setPosition(from);
      cursor.setPosition(from + int(text.size()), QTextCursor::KeepAnchor);
      cursor.insertText(broken, piece->Format);
      pending = first;
    }
  }
}

}  // namespace velmora
