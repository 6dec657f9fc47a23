// Filter expressions of datasets: the condition text of a dataset's Filter,
// parsed once against the field definitions and tested on each record.
//
//   Country = 'Germany' and (Amount >= 100 or Name = 'A*') and not Notes is null
//
// Operands: field names (plain, in [brackets] or "double quotes"), texts in
// single quotes ('' for a quote), numbers, NULL, TRUE and FALSE. Operators:
// = <> < > <= >=, IS [NOT] NULL, [NOT] LIKE (% and _ wildcards), [NOT] IN
// (list), AND, OR, NOT, parentheses. "= NULL" and "<> NULL" test for Null;
// any other comparison with Null is unknown, as in SQL, and a record is
// shown only when the whole condition is true. A text ending in "*" after "="
// matches every value that begins with the rest, unless partial compares
// are switched off.
#pragma once

#include <QString>
#include <memory>

#include "platform/data/DB.h"

namespace velmora {

class TFilterExpression {
 public:
  // Raises EDatabaseError naming the problem for text that is no filter or
  // names a field the definitions do not have.
  TFilterExpression(const QString& Text, const TFieldDefs& Defs, TFilterOptions Options);
  ~TFilterExpression();
  TFilterExpression(const TFilterExpression&) = delete;
  TFilterExpression& operator=(const TFilterExpression&) = delete;

  bool Matches(const TStoredRecord& Record) const;

  struct Node;

 private:
  std::unique_ptr<Node> FRoot;
  TFilterOptions FOptions;
};

}  // namespace velmora
