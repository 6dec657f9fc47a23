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
    for (qsizetype at = start + vlxRxLongRun + 1; at < end; ++at) {
      if (Text[at] == QChar::ObjectReplacementCharacter || Text[at - 1] == QChar::ObjectReplacementCharacter)
        continue;
      graphemes.setPosition(at);
      if (graphemes.isAtBoundary()) Breaks.push_back(Position + int(at) - 1);
    }
    start = end;
  }
}

}  // namespace

TRxLayoutDocument::TRxLayoutDocument(QTextDocument* Source) : FSource(Source)
{
  FWatch = QObject::connect(FSource, &QTextDocument::contentsChange, [this](int, int, int) {
    FBuilt = false;
    FCopy.reset();
  });
}

TRxLayoutDocument::~TRxLayoutDocument()
{
  QObject::disconnect(FWatch);
}

QTextDocument* TRxLayoutDocument::Document()
{
  if (!FBuilt) Build();
  return FCopy ? FCopy.get() : FSource;
}

int TRxLayoutDocument::ToLayout(int Position)
{
  if (!FBuilt) Build();
  return Position + int(std::lower_bound(FBreaks.begin(), FBreaks.end(), Position) - FBreaks.begin());
}

int TRxLayoutDocument::FromLayout(int Position)
{
  if (!FBuilt) Build();
  // Break k stands at FBreaks[k] + 1 + k in the copy.
  size_t low = 0, high = FBreaks.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (FBreaks[middle] + 1 + int(middle) < Position)
      low = middle + 1;
    else
      high = middle;
  }
  return Position - int(low);
}

void TRxLayoutDocument::Build()
{
  FBuilt = true;
  FCopy.reset();
  FBreaks.clear();
  for (QTextBlock block = FSource->begin(); block.isValid(); block = block.next())
    RxLongRunBreaks(block.text(), block.position(), FBreaks);
  if (FBreaks.empty()) return;
  FCopy.reset(FSource->clone());
  FCopy->setUndoRedoEnabled(false);
  vlxRegisterRtfObjects(*FCopy);
  // From the end backwards, so that the positions before each change stay
  // those of the source; each fragment that gets breaks is written once,
  // in its own format.
  struct TPiece {
    int From;
    QString Text;
    QTextCharFormat Format;
  };
  QTextCursor cursor(FCopy.get());
  size_t pending = FBreaks.size();
  for (QTextBlock block = FCopy->lastBlock(); block.isValid() && pending > 0; block = block.previous()) {
    std::vector<TPiece> pieces;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
      pieces.push_back({it.fragment().position(), it.fragment().text(), it.fragment().charFormat()});
    for (auto piece = pieces.rbegin(); piece != pieces.rend() && pending > 0; ++piece) {
      const int from = piece->From;
      size_t first = pending;
      while (first > 0 && FBreaks[first - 1] >= from)
        --first;
      if (first == pending) continue;
      const QString& text = piece->Text;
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
