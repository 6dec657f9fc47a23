/*
 * Gathers the SUM, AVG, MIN, MAX and COUNT calls written in memos and keeps their running totals.
 * AddItems walks a page's bands and lets TParser turn each call it finds into an item with two
 * bands: FBand, whose rows feed it, and FParentBand, under which it is reset and looked up. After
 * that AddValue takes in a row, DeleteValue takes the latest one back, Reset starts a total over
 * and GetValue reads it. StartKeep and EndKeep hold the values of page footer totals apart for a
 * while and then merge them. The list owns the items.
 */
#include "engine/vlxAggregate.h"

#include <QStringList>
#include <algorithm>
#include <functional>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// Columns the per-column accumulators hold at least (indexes 0 to 1000).
constexpr int kColumnSlots = 1001;
// Nesting of parentheses, angle brackets and variables searched for calls;
// deeper text is not searched (a template cannot exhaust the stack).
constexpr int kMaxSearchDepth = 64;
// Length of a child chain followed (SetChild refuses cycles; this is a guard).
constexpr int kMaxChildChain = 1000;

// Characters skipped between words.
bool IsSkipped(QChar ch)
{
  // Digits are skipped here but do not end a word, so a number starts no word while "Total2" stays
  // whole. Quotes, parentheses and "<" are left out because ReadText treats them separately.
  const char16_t c = ch.unicode();
  return (c >= 1 && c <= u'!') || (c >= u'#' && c <= u'&') || (c >= u'*' && c <= u'9') || c == u'=' ||
         c == u'[' || c == u']' || c == u'^' || c == u'|';
}

// Characters that end a word.
bool EndsWord(QChar ch)
{
  const char16_t c = ch.unicode();
  return (c >= 1 && c <= u'!') || (c >= u'#' && c <= u'&') || c == u'(' || (c >= u'*' && c <= u'/') ||
         c == u'=' || c == u'[' || c == u']' || c == u'^' || c == u'|';
}

// Compares the whole word without regard to case: "Sum" matches, "Summary" does not.
bool IsAggregateName(const QString& Word)
{
  const QString w = Word.toUpper();
  return w == QLatin1String("SUM") || w == QLatin1String("MIN") || w == QLatin1String("MAX") ||
         w == QLatin1String("AVG") || w == QLatin1String("COUNT");
}

// The band numbers whose objects, moved into a vertical band, keep their
// horizontal band as the band their totals belong to: summary, page
// footer, footer and group footer.
bool KeepsOriginalBand(const TvlxBand* Band)
{
  const int n = Band->BandNumber();
  return n == 1 || n == 3 || n == 5 || n == 13;
}

}  // namespace

// An unknown name yields agCount rather than an error, so the parser checks the word with
// IsAggregateName first.
TvlxAggregateFunction vlxAggregateFunctionOf(const QString& Name)
{
  const QString n = Name.trimmed().toUpper();
  if (n == QLatin1String("SUM")) return agSum;
  if (n == QLatin1String("AVG")) return agAvg;
  if (n == QLatin1String("MIN")) return agMin;
  if (n == QLatin1String("MAX")) return agMax;
  return agCount;
}

// ------------------------------------------------------------ TvlxAggregateItem

void TvlxAggregateItem::Combine(Variant& Total, const Variant& Value) const
{
  // The first value is taken as it is, so MIN and MAX never compare with an artificial zero. Null
  // values leave a total unchanged: MIN over 5, Null and 3 is 3.
  if (Total.IsNull()) {
    Total = Value;
    return;
  }
  if (Value.IsNull()) return;
  switch (FAggregateFunction) {
    case agSum:
    // AVG keeps a plain sum here; Value divides it by the count.
    case agAvg:
    case agCount:
      Total = Total + Value;
      break;
    case agMin:
      if (Value < Total) Total = Value;
      break;
    case agMax:
      if (Value > Total) Total = Value;
      break;
  }
}

void TvlxAggregateItem::Accumulate(int& Count, Variant& Total, const Variant& Value) const
{
  // AVG divides by the number of values that are not Null: 4, Null and 8 give 12 / 2 = 6. The
  // other functions count each row.
  if (!(FAggregateFunction == agAvg && Value.IsNull())) ++Count;
  // COUNT evaluates nothing: its Value is always Null and its Total stays Null.
  Combine(Total, Value);
}

void TvlxAggregateItem::Calc()
{
  // A hidden band's row is left out unless bit 1 of the call's flags was set.
  if (FBand && !FBand->Visible() && !FCountInvisibleBands) return;
  FReport->SetCurObject(FMemoName);
  Variant value = Variant::Null();
  if (FAggregateFunction != agCount) value = FReport->Calc(FExpression);
  // A true condition enters the total as 1, so SUM over a condition counts the rows where it
  // holds.
  if (value.IsBoolean() && value.AsBoolean()) value = Variant(1);

  // Picks one of three accumulators: a column of its own from 1 upwards, the temporary one while
  // keeping, or the ordinary total. A column takes precedence over keeping.
  if (FVColumn >= 1) {
    // Column 1500 needs 1501 slots, since the column number is the index. Growing preserves the
    // columns already filled.
    const size_t columnSlots = std::max<size_t>(kColumnSlots, size_t(FVColumn) + 1);
    if (FItemsArray.size() < columnSlots) {
      FItemsArray.resize(columnSlots, Variant::Null());
      FItemsCountArray.resize(columnSlots, 0);
    }
    Accumulate(FItemsCountArray[size_t(FVColumn)], FItemsArray[size_t(FVColumn)], value);
  } else if (FKeeping) {
    Accumulate(FTempItemsCount, FTempItemsValue, value);
  } else {
    // The state before this value, which DeleteValue restores. Column totals and kept values take
    // no such copy.
    FLastCount = FItemsCount;
    FLastValue = FItemsValue;
    Accumulate(FItemsCount, FItemsValue, value);
  }
}

// Goes back a single step, to the state before the latest ordinary value. A second call in a row
// changes nothing more.
void TvlxAggregateItem::DeleteValue()
{
  FItemsCount = FLastCount;
  FItemsValue = FLastValue;
}

void TvlxAggregateItem::Reset()
{
  // A total marked not to be reset survives once it has counted something; ClearValues lifts the
  // mark to get past this.
  if (FDontReset && FItemsCount != 0) return;
  FItemsCount = 0;
  FItemsValue = Variant::Null();
  FItemsArray.clear();
  FItemsCountArray.clear();
}

void TvlxAggregateItem::StartKeep()
{
  // A second start while keeping is ignored, so values already held apart are not wiped.
  if (!FIsPageFooter || FKeeping) return;
  FKeeping = true;
  FTempItemsCount = 0;
  FTempItemsValue = Variant::Null();
}

void TvlxAggregateItem::EndKeep()
{
  if (!FIsPageFooter || !FKeeping) return;
  FKeeping = false;
  // Reset does not touch the temporary values, so those kept across a reset of the page footer end
  // up in the new total. The merge follows the function: a MAX of 9 with a kept 12 becomes 12,
  // while sums and counts add up.
  FItemsCount += FTempItemsCount;
  Combine(FItemsValue, FTempItemsValue);
}

Variant TvlxAggregateItem::Value() const
{
  Variant value = FItemsValue;
  int count = FItemsCount;
  // Once any column has been filled, FVColumn selects the result; a column outside the array reads
  // as empty.
  if (!FItemsArray.empty()) {
    const bool inRange = FVColumn >= 0 && size_t(FVColumn) < FItemsArray.size();
    value = inRange ? FItemsArray[size_t(FVColumn)] : Variant::Null();
    count = inRange ? FItemsCountArray[size_t(FVColumn)] : 0;
  }
  if (FAggregateFunction == agAvg)
    value = value.IsNull() || count == 0 ? Variant::Null() : value / Variant(count);
  else if (FAggregateFunction == agCount)
    value = Variant(count);
  // A total without values shows as 0, not as Null.
  return value.IsNull() ? Variant(0) : value;
}

// ---------------------------------------------------------------- the parser

// Finds the aggregate calls in the text of one memo.
class TvlxAggregateList::TParser {
 public:
  TParser(TvlxAggregateList& List, TvlxCustomMemoView* Memo, TvlxDataBand* DefaultBand)
      : FList(List), FMemo(Memo), FDefaultBand(DefaultBand)
  {
  }

  void SearchMemo()
  {
    const QString delimiters = FMemo->ExpressionDelimiters();
    // The setting holds both delimiters separated by a comma: "[,]" gives "[" and "]". If either
    // is empty, there is nothing to search for.
    const int comma = int(delimiters.indexOf(u','));
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1);
    if (open.isEmpty() || close.isEmpty()) return;
    const QString text = FMemo->Text();
    int from = 0;
    for (;;) {
      const int at = int(text.indexOf(open, from));
      if (at < 0) break;
      // vlxExtractBracketed counts positions from 1, hence the + 1. It leaves end equal to start
      // when the bracket is not closed, and the search of this memo then stops.
      int start = at + 1, end = start;
      const QString inner = vlxExtractBracketed(text, open, close, start, end);
      if (end == start) break;
      SearchExpression(inner, 0);
      from = end;
    }
  }

 private:
  // A whole expression: a report variable stands for its value, a field
  // reference holds no call, anything else is read word by word.
  void SearchExpression(const QString& Expr, int Depth)
  {
    if (Depth > kMaxSearchDepth) return;
    const QString name = Expr.trimmed();
    // The whole text is tried as a variable first, because ReadText would break a name containing
    // a space into separate words.
    if (SearchVariable(name, Depth)) return;
    TvlxDataSet* dataset = nullptr;
    QString field;
    FList.FReport->GetDatasetAndField(name, dataset, field);
    if (dataset) return;
    ReadText(Expr, Depth);
  }

  // When Name is a report variable, searches its value in its place.
  bool SearchVariable(const QString& Name, int Depth)
  {
    if (Name.isEmpty()) return false;
    TvlxVariables* variables = FList.FReport->Variables();
    const int index = variables->IndexOf(Name);
    if (index < 0) return false;
    // A variable met again inside its own value is not expanded twice.
    for (const QString& open : FOpenVariables)
      if (open.compare(Name, Qt::CaseInsensitive) == 0) return true;
    // Holds just the variables being expanded at the moment. A variable used in two places is
    // searched in both, while A containing B containing A stops at the second A.
    FOpenVariables.push_back(Name);
    SearchExpression(VarToStr(variables->Items(index)->Value()), Depth + 1);
    FOpenVariables.pop_back();
    return true;
  }

  void ReadText(const QString& s, int Depth)
  {
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
      const QChar c = s[i];
      if (IsSkipped(c)) {
        ++i;
      } else if (c == u'\'' || c == u'"') {
        // Quoted text is passed over, so a call inside a literal is not collected. Without a
        // closing quote the rest of the text is skipped.
        const int close = int(s.indexOf(c, i + 1));
        i = close < 0 ? n : close + 1;
      } else if (c == u'(' || c == u'<') {
        int start = i + 1, end = start;
        const QString inner = vlxExtractBracketed(
            s, QString(c), c == u'(' ? QStringLiteral(")") : QStringLiteral(">"), start, end);
        if (end == start) {
          ++i;  // never closed: nothing inside to search
        } else {
          if (Depth < kMaxSearchDepth) ReadText(inner, Depth + 1);
          i = end;  // end is 1-based: the position after the closing bracket
        }
      } else {
        const int wordStart = i;
        // The first character is taken untested, so the loop moves forward whatever it is.
        ++i;
        while (i < n && !EndsWord(s[i]))
          ++i;
        const QString word = s.mid(wordStart, i - wordStart);
        if (!IsAggregateName(word)) {
          // An ordinary word may be a variable whose value contains calls; if it is none, nothing
          // happens.
          SearchVariable(word, Depth);
        } else if (i < n - 1 && s[i] == u'(') {
          QStringList args;
          const int after = ReadArguments(s, i, args);
          if (after < 0) return;  // the argument list is never closed
          NewItem(word, args, s.mid(wordStart, after - wordStart));
          // Reading resumes behind the whole call, so SUM(MAX(x)) yields one item and the inner
          // call none of its own.
          i = after;
        }
      }
    }
  }

  // Reads the arguments of the call whose "(" is at From; returns the
  // position after the closing ")", or -1 when the list is not closed.
  static int ReadArguments(const QString& s, int From, QStringList& Args)
  {
    // Commas separate arguments only at depth 1 and outside quotes: "(IIF(a,b,c),Band1)" gives
    // "IIF(a,b,c)" and "Band1". An empty list "()" gives one empty argument.
    int depth = 0;
    bool inSingle = false, inDouble = false;
    QString current;
    for (int i = From; i < int(s.size()); ++i) {
      const QChar c = s[i];
      if (c == u'\'')
        inSingle = !inSingle;
      else if (c == u'"' && !inSingle)
        inDouble = !inDouble;
      if (!inSingle && !inDouble) {
        if (c == u'(') {
          if (++depth == 1) continue;
        } else if (c == u')') {
          if (--depth == 0) {
            Args.append(current.trimmed());
            return i + 1;
          }
        } else if (c == u',' && depth == 1) {
          Args.append(current.trimmed());
          current.clear();
          continue;
        }
      }
      current += c;
    }
    return -1;
  }

  void NewItem(const QString& Name, const QStringList& Args, const QString& Call)
  {
    auto item = std::make_unique<TvlxAggregateItem>(FList.FReport);
    item->FAggregateFunction = vlxAggregateFunctionOf(Name);
    // Missing arguments read as empty, and those after the third are ignored.
    auto arg = [&Args](int i) { return i < Args.size() && i < 3 ? Args[i] : QString(); };
    // COUNT takes no expression, so its band and flags move one place forward: SUM(x, Band1, 3)
    // corresponds to COUNT(Band1, 3). Flags 3 sets both bits, counting hidden bands and
    // suppressing resets.
    const int first = item->FAggregateFunction == agCount ? 0 : 1;
    if (first == 1) item->FExpression = arg(0);
    const QString bandName = arg(first);
    const QString flagsText = arg(first + 1);
    TvlxDataBand* band = nullptr;
    if (!bandName.isEmpty()) band = dynamic_cast<TvlxDataBand*>(FList.FReport->FindObject(bandName));
    const int flags = flagsText.isEmpty() ? 0 : StrToInt(flagsText);
    // A name that is absent or does not belong to a data band falls back to the default band.
    item->FBand = band ? band : FDefaultBand;
    item->FCountInvisibleBands = (flags & 1) != 0;
    item->FDontReset = (flags & 2) != 0;

    auto* parent = dynamic_cast<TvlxBand*>(FMemo->Parent());
    auto* original = dynamic_cast<TvlxBand*>(FMemo->FOriginalBand);
    if (parent && parent->Vertical() && original && !original->Vertical() && KeepsOriginalBand(original))
      parent = original;
    item->FParentBand = parent;
    // Tested after the parent has been settled, so a page footer memo moved into a vertical band
    // still takes part in keeping.
    item->FIsPageFooter = dynamic_cast<TvlxPageFooter*>(parent) != nullptr;
    item->FOriginalName = Call.trimmed();
    item->FMemoName = FMemo->Name();
    item->Reset();
    FList.FList.push_back(std::move(item));
  }

  TvlxAggregateList& FList;
  TvlxCustomMemoView* FMemo;
  TvlxDataBand* FDefaultBand;
  std::vector<QString> FOpenVariables;
};

// ------------------------------------------------------------ TvlxAggregateList

TvlxAggregateList::TvlxAggregateList(TvlxReport* AReport) : FReport(AReport) {}

TvlxAggregateList::~TvlxAggregateList() = default;

void TvlxAggregateList::Clear()
{
  FList.clear();
}

// Appends to the list without emptying it, so searching the same page again without Clear would
// add its calls twice.
void TvlxAggregateList::AddItems(TvlxReportPage* Page)
{
  if (!Page) return;
  // The memos of a band and of its child chain, with DefaultBand feeding
  // calls that name no band.
  auto searchChain = [this](TvlxBand* Band, TvlxDataBand* DefaultBand) {
    int guard = 0;
    for (TvlxBand* b = Band; b && guard < kMaxChildChain; b = b->Child(), ++guard)
      for (TvlxComponent* obj : std::vector<TvlxComponent*>(b->Objects())) {
        auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj);
        if (memo && memo->AllowExpressions()) TParser(*this, memo, DefaultBand).SearchMemo();
      }
  };
  // Footers and group footers of every data band of the tree, and the
  // cells of vertical data bands; detail bands recursively.
  std::function<void(const std::vector<TvlxBand*>&, int)> walk = [&](const std::vector<TvlxBand*>& Bands,
                                                                     int Level) {
    if (Level > kMaxSearchDepth) return;
    for (TvlxBand* b : Bands) {
      auto* data = dynamic_cast<TvlxDataBand*>(b);
      if (!data) continue;
      // Calls in a footer total the data band it belongs to, unless they name another one. The
      // same holds for the footers of its group headers.
      if (data->FFooter) searchChain(data->FFooter, data);
      if (data->FGroup)
        for (TvlxBand* header : data->FGroup->FSubBands)
          if (header && header->FFooter) searchChain(header->FFooter, data);
      if (data->Vertical()) searchChain(data, data);
      walk(data->FSubBands, Level + 1);
    }
  };
  walk(Page->FSubBands, 0);
  walk(Page->FVSubBands, 0);
  // front() below needs at least one band.
  if (Page->FSubBands.empty()) return;
  // Page footer, column footer and summary belong to no data band, so their calls default to the
  // first band of the page. This is null when that band is not a data band.
  auto* first = dynamic_cast<TvlxDataBand*>(Page->FSubBands.front());
  for (TClass kind :
       {TvlxPageFooter::StaticClass(), TvlxColumnFooter::StaticClass(), TvlxReportSummary::StaticClass()})
    if (TvlxBand* band = Page->FindBand(kind)) searchChain(band, first);
}

void TvlxAggregateList::AddValue(TvlxBand* Band, int VColumn)
{
  for (const auto& item : FList)
    if (item->FBand == Band) {
      // Must be set before Calc, which chooses the accumulator by it.
      item->FVColumn = VColumn;
      item->Calc();
    }
}

void TvlxAggregateList::DeleteValue(TvlxBand* Band)
{
  for (const auto& item : FList)
    if (item->FBand == Band) item->DeleteValue();
}

void TvlxAggregateList::Reset(TvlxBand* ParentBand)
{
  for (const auto& item : FList)
    if (item->FParentBand == ParentBand) item->Reset();
}

void TvlxAggregateList::StartKeep()
{
  for (const auto& item : FList)
    item->StartKeep();
}

void TvlxAggregateList::EndKeep()
{
  for (const auto& item : FList)
    item->EndKeep();
}

void TvlxAggregateList::ClearValues()
{
  for (const auto& item : FList) {
    const bool dontReset = item->FDontReset;
    // Lifts the mark for the moment, so that Reset clears these totals too, and then puts it back.
    item->FDontReset = false;
    item->Reset();
    item->FDontReset = dontReset;
  }
}

Variant TvlxAggregateList::GetValue(TvlxBand* ParentBand, int VColumn, const QString& Name,
                                    const QString& Expression, TvlxComponent* Band, int Flags)
{
  const TvlxAggregateFunction function = vlxAggregateFunctionOf(Name);
  const QString expression = Expression.trimmed();
  const bool countInvisible = (Flags & 1) != 0;
  const bool dontReset = (Flags & 2) != 0;
  for (const auto& item : FList) {
    // The call must agree with the item in parent band, function, expression and both flag bits,
    // or a total gathered under other conditions would be returned. A null Band accepts any source
    // band, and the first match in list order wins.
    if (item->FParentBand != ParentBand || item->FAggregateFunction != function) continue;
    if (item->FExpression.compare(expression, Qt::CaseInsensitive) != 0) continue;
    if (Band && item->FBand != Band) continue;
    if (item->FCountInvisibleBands != countInvisible || item->FDontReset != dontReset) continue;
    // Value reads the column from the item, so it has to be set first.
    item->FVColumn = VColumn;
    return item->Value();
  }
  // Null says that no such total was collected, unlike the 0 that Value gives for an empty one.
  return Variant::Null();
}

}  // namespace velmora
