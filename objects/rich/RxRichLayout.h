// The document the rich-edit control measures and draws page ranges of: a
// copy of the control's own, so that its width is set only when a page
// width changes (setting one lays the whole document out again) while the
// control's document keeps the width its window gives it.
//
// Qt's line breaking scans the rest of a run that has no break opportunity
// for every line it makes of the run, so one word of n characters costs
// time quadratic in n to lay out. In the copy, every character of a run
// longer than vlxRxLongRun characters past its first vlxRxLongRun is
// therefore followed by an invisible break opportunity (U+200B, drawn as
// nothing): the run breaks where Qt breaks it anyway once it fills whole
// lines (anywhere), in time linear in its length. Hidden text (\v) is left
// out of the copy, so it takes no room and is not drawn. The copy is made
// once per change of the document; positions map both ways.
#pragma once

#include <QMetaObject>
#include <memory>
#include <vector>

class QTextDocument;

namespace velmora {

// Runs up to this many characters without a break opportunity are laid out
// as they are.
inline constexpr int vlxRxLongRun = 512;

class TRxLayoutDocument {
 public:
  // Follows the changes of Source, which must outlive this object.
  explicit TRxLayoutDocument(QTextDocument* Source);
  ~TRxLayoutDocument();
  TRxLayoutDocument(const TRxLayoutDocument&) = delete;
  TRxLayoutDocument& operator=(const TRxLayoutDocument&) = delete;

  // The copy, with break opportunities in long runs and without hidden
  // text.
  QTextDocument* Document();
  // A position of the source in the document laid out, and back (a
  // position within hidden text maps to where the text would be; the
  // place of hidden text maps to the position after it).
  int ToLayout(int Position);
  int FromLayout(int Position);

 private:
  void Build();
  // Inserts the breaks into the copy and removes the hidden text.
  void EditCopy();

  // A stretch of source positions laid out one to one from Layout on.
  struct TSpan {
    int Source;
    int Layout;
  };

  QTextDocument* FSource;
  QMetaObject::Connection FWatch;
  bool FBuilt = false;
  std::unique_ptr<QTextDocument> FCopy;
  // The source positions after which the copy has a break opportunity, and
  // the source ranges of hidden text, in order.
  std::vector<int> FBreaks;
  std::vector<std::pair<int, int>> FHidden;
  // Where the copy differs from the source: each span runs to the next
  // one's start (the source positions in between are hidden); empty when
  // the copy is the same text.
  std::vector<TSpan> FSpans;
};

}  // namespace velmora
