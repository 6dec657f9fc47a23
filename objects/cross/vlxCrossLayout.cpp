#include "objects/cross/vlxCrossLayout.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"

namespace velmora {

namespace {

// The node's value as its memo shows it (a blank when that is no text).
QString NodeText(TvlxCrossHeader& Node)
{
  QString text = Node.FMemo->FormatData(Node.FValue);
  return text.isEmpty() ? QStringLiteral(" ") : text;
}

void MeasureNodes(TvlxCrossHeader& Root, bool ColumnSide, int MaxWidth, int MinWidth, bool AutoSize)
{
  for (TvlxCrossHeader* node : Root.AllItems()) {
    TvlxCustomMemoView& memo = *node->FMemo;
    if (AutoSize || ((memo.Width() == 0 || memo.Height() == 0) && memo.Visible())) {
      memo.SetWidth(MaxWidth);
      const QString saved = memo.Text();
      memo.SetText(NodeText(*node));
      node->FSize = vlxMeasureCrossMemo(memo);
      memo.SetText(saved);
    } else if (ColumnSide) {
      if (node->Count() <= 1) node->FSize.X = memo.Width();
      if (!node->FIsTotal) node->FSize.Y = memo.Height();
    } else {
      if (node->Count() == 0) node->FSize.Y = memo.Height();
      if (!node->FIsTotal) node->FSize.X = memo.Width();
    }
    node->FSize.X = std::min(std::max(node->FSize.X, Extended(MinWidth)), Extended(MaxWidth));
  }
}

// The extent of a node along one side (its width on the column side, its
// height on the row side) and across it.
using TAxis = Extended TvlxPoint::*;

// Adds Amount along Axis to the node and its last descendants.
void Widen(TvlxCrossHeader& Node, TAxis Axis, Extended Amount)
{
  for (TvlxCrossHeader* node = &Node; node; node = node->Count() ? node->Items(node->Count() - 1) : nullptr)
    node->FSize.*Axis += Amount;
}

// A parent spans its children: a narrower one takes their sum, a wider one
// gives the difference to its last child.
void FitChildren(TvlxCrossHeader& Node, TAxis Axis)
{
  if (Node.Count() == 0) return;
  Extended sum = 0;
  for (int i = 0; i < Node.Count(); ++i) {
    FitChildren(*Node.Items(i), Axis);
    sum += Node.Items(i)->FSize.*Axis;
  }
  if (Node.FSize.*Axis < sum)
    Node.FSize.*Axis = sum;
  else if (Node.FSize.*Axis > sum)
    Widen(*Node.Items(Node.Count() - 1), Axis, Node.FSize.*Axis - sum);
}

int NodeLevel(const TvlxCrossHeader& Node)
{
  return Node.FIsCellHeader ? Node.FLevelsCount : Node.Level();
}

// The extent of each level across the side (index FLevelsCount: the cell
// headers), from the nodes with a memo; totals above the innermost level
// lengthen the innermost level when they span more than their levels.
std::vector<Extended> LevelExtents(TvlxCrossHeader& Root, TAxis Across)
{
  const int n = Root.FLevelsCount;
  std::vector<Extended> extents(size_t(n) + 1, 0);
  const std::vector<TvlxCrossHeader*> nodes = Root.AllItems();
  for (const TvlxCrossHeader* node : nodes) {
    const int level = NodeLevel(*node);
    if (level < 0 || level > n || (node->FIsTotal && !node->FIsCellHeader && level < n - 1)) continue;
    extents[size_t(level)] = std::max(extents[size_t(level)], node->FSize.*Across);
  }
  if (Root.FNoLevels && Across == &TvlxPoint::Y) extents[0] = 0;
  for (const TvlxCrossHeader* node : nodes) {
    const int level = NodeLevel(*node);
    if (!node->FIsTotal || node->FIsCellHeader || level < 0 || level >= n - 1) continue;
    Extended spanned = 0;
    for (int l = level; l < n; ++l)
      spanned += extents[size_t(l)];
    if (node->FSize.*Across > spanned) extents[size_t(n - 1)] += node->FSize.*Across - spanned;
  }
  return extents;
}

// The extent of a node across the side: its own for the root, the cell
// header level for a cell header, all levels from its own inward for a
// total, its level otherwise.
Extended PlacedExtent(const TvlxCrossHeader& Node, const std::vector<Extended>& Extents, TAxis Across)
{
  const int n = Node.FLevelsCount;
  if (!Node.Parent()) return Node.FSize.*Across;
  if (Node.FIsCellHeader) return Extents[size_t(n)];
  const int level = Node.Level();
  if (level < 0 || level > n) return 0;
  if (Node.FIsTotal) {
    Extended sum = 0;
    for (int l = level; l < n; ++l)
      sum += Extents[size_t(l)];
    return sum;
  }
  return Extents[size_t(level)];
}

// Places a tree from (X, Y): the column side puts children below their
// parent, left to right; the row side to its right, top to bottom.
void Place(TvlxCrossHeader& Node, Extended X, Extended Y, const std::vector<Extended>& Extents,
           bool ColumnSide)
{
  if (ColumnSide) {
    const Extended h = PlacedExtent(Node, Extents, &TvlxPoint::Y);
    Node.FBounds = TvlxRect{X, Y, Node.FSize.X, h};
    Extended x = X;
    for (int i = 0; i < Node.Count(); ++i) {
      Place(*Node.Items(i), x, Y + h, Extents, true);
      x += Node.Items(i)->FSize.X;
    }
  } else {
    const Extended w = PlacedExtent(Node, Extents, &TvlxPoint::X);
    Node.FBounds = TvlxRect{X, Y, w, Node.FSize.Y};
    Extended y = Y;
    for (int i = 0; i < Node.Count(); ++i) {
      Place(*Node.Items(i), X + w, y, Extents, false);
      y += Node.Items(i)->FSize.Y;
    }
  }
}

}  // namespace

TvlxPoint vlxMeasureCrossMemo(TvlxCustomMemoView& Memo)
{
  const Extended height = Memo.Height();
  Memo.SetHeight(10000);
  TvlxPoint size{Memo.CalcWidth(), Memo.CalcHeight()};
  if (Memo.InheritsFrom(TvlxDMPMemoView::StaticClass())) {
    size.X += vl1CharX;
    size.Y += vl1CharY;
  }
  const int rotation = (Memo.Rotation() % 360 + 360) % 360;
  if (rotation == 90 || rotation == 270) std::swap(size.X, size.Y);
  Memo.SetHeight(height);
  return size;
}

void TvlxCrossColumnHeader::CalcSizes(int MaxWidth, int MinWidth, bool AutoSize)
{
  MeasureNodes(*this, true, MaxWidth, MinWidth, AutoSize);
}

void TvlxCrossRowHeader::CalcSizes(int MaxWidth, int MinWidth, bool AutoSize)
{
  MeasureNodes(*this, false, MaxWidth, MinWidth, AutoSize);
}

void TvlxCrossColumnHeader::CalcBounds()
{
  FitChildren(*this, &TvlxPoint::X);
  std::vector<Extended> heights = LevelExtents(*this, &TvlxPoint::Y);
  if (FCorner) {
    TvlxCrossHeader& corner = *FCorner;
    if (!FMemo || !FMemo->Visible()) FSize.Y = 0;
    if (!corner.FMemo || !corner.FMemo->Visible()) corner.FSize.Y = 0;
    const Extended own = std::max(FSize.Y, corner.FSize.Y);
    FSize.Y = own;
    if (!FNoLevels) corner.FSize.Y = own;
    const int m = FLevelsCount - 1;
    auto levelsHeight = [&] {
      Extended s = 0;
      for (int l = 0; l <= m + (FHasCellHeaders ? 1 : 0); ++l)
        s += heights[size_t(l)];
      return FNoLevels ? s + FSize.Y : s;
    };
    // The tallest row caption sets the height once, so that every caption
    // and the levels end at the same height.
    Extended tallest = 0;
    for (int j = 0; j < corner.Count(); ++j)
      tallest = std::max(tallest, corner.Items(j)->FSize.Y);
    const Extended s = levelsHeight();
    if (tallest > s) {
      if (FNoLevels && m == 0)
        FSize.Y = tallest;
      else
        // The level rows share the excess (one level row takes it all).
        for (int l = 0; l <= m; ++l)
          heights[size_t(l)] += (tallest - s) / (m + 1);
    }
    const Extended captions = levelsHeight();
    for (int j = 0; j < corner.Count(); ++j)
      corner.Items(j)->FSize.Y = captions;
  }
  Place(*this, 0, 0, heights, true);
}

void TvlxCrossRowHeader::CalcBounds()
{
  FitChildren(*this, &TvlxPoint::Y);
  std::vector<Extended> widths = LevelExtents(*this, &TvlxPoint::X);
  if (FCorner)
    for (int j = 0; j < FCorner->Count() && size_t(j) < widths.size(); ++j) {
      TvlxCrossHeader& caption = *FCorner->Items(j);
      if (caption.FSize.X <= widths[size_t(j)])
        caption.FSize.X = widths[size_t(j)];
      else
        widths[size_t(j)] = caption.FSize.X;
    }
  Place(*this, 0, 0, widths, false);
}

// ---- the whole step

TvlxPoint TvlxCrossLayout::MeasureCell(const Variant& Value, TvlxCustomMemoView& Memo, int Level, int Column,
                                       bool& Forced)
{
  const QString text = Memo.Text();
  const int rotation = Memo.Rotation();
  const auto& cellMemos = FCross.CellMemos();
  TvlxCustomMemoView* formatMemo = size_t(Level) < cellMemos.size() ? cellMemos[size_t(Level)] : &Memo;
  Memo.SetText(Memo.FormatData(Value, formatMemo->DisplayFormat()));
  Memo.SetRotation(0);
  const Extended maxWidth = FCross.MaxWidth();
  Extended w = maxWidth;
  FCross.DoCalcWidth(Column, w);
  Memo.SetWidth(w);
  TvlxPoint size = vlxMeasureCrossMemo(Memo);
  size.X = std::max(std::min(size.X + FCross.AddWidth(), maxWidth), Extended(FCross.MinWidth()));
  size.Y += FCross.AddHeight();
  Forced = w != maxWidth;
  if (Forced) size.X = w;
  if (FCross.DefHeight() != 0) size.Y = FCross.DefHeight();
  if (w == 0) size.Y = 0;
  Memo.SetRotation(rotation);
  Memo.SetText(text);
  return size;
}

void TvlxCrossLayout::Run()
{
  TvlxCrossColumnHeader& columnHeader = *FCross.ColumnHeader();
  TvlxCrossRowHeader& rowHeader = *FCross.RowHeader();
  TvlxCrossCorner& corner = *FCross.Corner();
  const std::vector<TvlxCrossHeader*> columns = columnHeader.TerminalItems();
  const std::vector<TvlxCrossHeader*> rows = rowHeader.TerminalItems();
  const int levels = FCross.CellLevels();
  const bool plain = FCross.PlainCells();
  if (levels > 1) {
    const std::vector<TvlxCrossHeader*>& parents = plain ? columns : rows;
    for (size_t i = 0; i < parents.size(); ++i)
      for (int k = 0; k < levels; ++k)
        parents[i]->AddCellHeader(FCross.CellHeaderMemos(), int(i), k);
  }
  const bool autoSize = FCross.AutoSize();
  columnHeader.CalcSizes(FCross.MaxWidth(), FCross.MinWidth(), autoSize);
  rowHeader.CalcSizes(FCross.MaxWidth(), FCross.MinWidth(), autoSize);
  corner.CalcSizes(FCross.MaxWidth(), FCross.MinWidth(), autoSize);

  for (size_t i = 0; i < rows.size(); ++i) {
    TvlxCrossHeader& r = *rows[i];
    r.FIsIndex = true;
    r.FIndex = int(i);
    for (size_t j = 0; j < columns.size(); ++j) {
      TvlxCrossHeader& c = *columns[j];
      c.FIsIndex = true;
      c.FIndex = int(j);
      if (!autoSize) continue;
      for (int k = 0; k < levels; ++k) {
        TvlxCustomMemoView* memo = FCross.CellMemo(r, c, k);
        if (!memo) continue;
        bool forced = false;
        const TvlxPoint size = MeasureCell(FCross.GetValue(int(i), int(j), k), *memo, k, int(j), forced);
        if (forced) {
          c.FSize.X = size.X;
          for (int child = 0; child < c.Count(); ++child)
            c.Items(child)->FSize.X = size.X;
        }
        TvlxCrossHeader* wide = levels > 1 && plain && k < c.Count() ? c.Items(k) : &c;
        TvlxCrossHeader* high = levels > 1 && !plain && k < r.Count() ? r.Items(k) : &r;
        wide->FSize.X = std::max(wide->FSize.X, size.X);
        high->FSize.Y = std::max(high->FSize.Y, size.Y);
      }
    }
    Extended height = r.FSize.Y;
    FCross.DoCalcHeight(int(i), height);
    r.FSize.Y = height;
  }
  corner.CalcBounds();
  columnHeader.CalcBounds();
  rowHeader.CalcBounds();
  corner.CalcBounds();
}

}  // namespace velmora
