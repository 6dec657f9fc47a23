// Paragraph numbering and line spacing in RTF.
//
// Numbering is read in both forms: the paragraph numbering of a
// {\*\pn ...} group and the lists of the list table that \ls and \ilvl
// name. It is written in the second, which keeps the kind, punctuation and
// count of every list for the readers of today; a {\listtext} group before
// each paragraph gives its number as text to readers without numbering.
// Line spacing is \sl with \slmult.
#pragma once

#include <QByteArray>
#include <map>
#include <vector>

#include "objects/rich/RxRichPara.h"

namespace velmora {

class TGmlRtfNode;

// "\slN\slmultM" of a spacing; empty for single spacing.
QByteArray vlxRxRtfLineSpacing(const TRxLineSpacing& Spacing);
// The spacing of "\slSl" with "\slmult1" (Multiple) or "\slmult0".
TRxLineSpacing vlxRxRtfLineSpacingOf(int Sl, bool Multiple);

// The number of a numbered paragraph as text, for readers without
// numbering: NumberText (escaped RTF) in font Font.
QByteArray vlxRxRtfListText(const QByteArray& NumberText, int Font);
// The numbering of a \pn group ("\pnlvlcont" and unknown levels: none).
TRxListSpec vlxRxRtfNumberingOf(const TGmlRtfNode& Group);

// The lists of a document's list table and list-override table, read,
// or gathered to be written (one list of one level for each list of the
// document).
class TRxRtfLists {
 public:
  // A new list of the numbering; its \ls number.
  int Add(const TRxListSpec& Spec);
  // The list table and the list-override table of the lists added; empty
  // when there are none.
  QByteArray Tables() const;
  // Reads the groups that hold "\listtable" and "\listoverridetable"
  // (either may be null).
  void Read(const TGmlRtfNode* ListTable, const TGmlRtfNode* OverrideTable);
  // The numbering of "\lsOverride" at "\ilvlLevel"; none when unknown.
  TRxListSpec Spec(int Override, int Level) const;

 private:
  // The levels of each list by its \listid.
  std::map<int, std::vector<TRxListSpec>> FLists;
  // \ls number to \listid.
  std::map<int, int> FOverrides;
};

}  // namespace velmora
