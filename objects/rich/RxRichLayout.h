// The document the rich-edit control measures and draws page ranges of.
//
// Qt's line breaking scans the rest of a run that has no break opportunity
// for every line it makes of the run, so one word of n characters costs
// time quadratic in n to lay out. A document with a run longer than
// vlxRxLongRun characters is therefore laid out as a copy in which every
// character of such a run past its first vlxRxLongRun characters is followed
// by an invisible break opportunity (U+200B, drawn as nothing): the run
// breaks where Qt breaks it anyway once it fills whole lines (anywhere), in
// time linear in its length. Hidden text (\v) is left out of the copy, so
// it takes no room and is not drawn. Other documents are laid out as they
// are. The copy is made once per change of the document; positions map
// both ways.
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

  // The source, or its copy with break opportunities in long runs and
  // without hidden text.
  QTextDocument* Document();
  // A position of the source in the document laid out, and back (a
  // position within hidden text maps to where the text would be; the
  // place of hidden text maps to the position after it).
  int ToLayout(int Position);
  int FromLayout(int Position);

 private:
  void Build();
  // Writes the copy: breaks inserted, hidden text removed.
  void BuildCopy();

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
  // the source is laid out as it is.
  std::vector<TSpan> FSpans;
};

}  // namespace velmora
