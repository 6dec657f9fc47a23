/*
 * Carries out one alignment command on the selected objects. The selection is first counted, then
 * reduced to the objects whose restrictions allow the change. Spacing treats the remaining objects
 * as a group and returns early; the other commands go through them one at a time, measuring
 * against the first selected object or against the band.
 */
#include "designer/vlxAlignPalette.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "core/vlxBands.h"
#include "core/vlxClass.h"
#include "core/vlxView.h"

namespace velmora {

namespace {

bool Moves(TvlxAlignCommand Command)
{
  // The two size commands are checked against rfDontSize, the rest against rfDontMove.
  return Command != acSameWidth && Command != acSameHeight;
}

// The objects between the first and the last edge get equal steps.
void Space(std::vector<TvlxComponent*> Objects, bool Horizontal)
{
  auto edge = [Horizontal](const TvlxComponent* c) { return Horizontal ? c->Left() : c->Top(); };
  // Ordered by the edge in whole pixels, as four-digit text.
  auto key = [&](const TvlxComponent* c) { return QString::asprintf("%4.4d", int(std::lround(edge(c)))); };
  // The sort is stable, so objects whose edges round to the same pixel keep their selection order.
  std::stable_sort(Objects.begin(), Objects.end(),
                   [&](const TvlxComponent* a, const TvlxComponent* b) { return key(a) < key(b); });
  // Edges at 10, 25 and 70 give a step of (70 - 10) / 2 = 30, so the middle object goes to 40. The
  // caller guarantees three objects, which keeps the divisor above zero.
  const Extended step = (edge(Objects.back()) - edge(Objects.front())) / Extended(Objects.size() - 1);
  for (size_t i = 1; i + 1 < Objects.size(); ++i) {
    // The previous object has already been placed, so the steps add up from the first edge; the
    // two outer objects stay where they are.
    const Extended at = edge(Objects[i - 1]) + step;
    if (Horizontal)
      Objects[i]->SetLeft(at);
    else
      Objects[i]->SetTop(at);
  }
}

}  // namespace

int vlxAlignMinCount(TvlxAlignCommand Command)
{
  switch (Command) {
    case acCenterHorzInBand:
    case acCenterVertInBand:
      return 1;
    case acSpaceHorz:
    case acSpaceVert:
      return 3;
    default:
      return 2;
  }
}

bool vlxAlignObjects(TvlxAlignCommand Command, const std::vector<TvlxComponent*>& Selected,
                     Extended AreaWidth, Extended AreaHeight)
{
  // The count is taken before restricted objects are dropped, so a large enough selection returns
  // true even if nothing in it may change.
  if (int(Selected.size()) < vlxAlignMinCount(Command)) return false;
  const TvlxRestriction guard = Moves(Command) ? rfDontMove : rfDontSize;
  std::vector<TvlxComponent*> objects;
  for (TvlxComponent* c : Selected)
    if (!c->Restrictions().Contains(guard)) objects.push_back(c);
  if (objects.empty()) return true;
  if (Command == acSpaceHorz || Command == acSpaceVert) {
    if (objects.size() >= 3) Space(objects, Command == acSpaceHorz);
    return true;
  }
  // The reference comes from the full selection: an object that may not move itself can still be
  // the one others line up with.
  const TvlxComponent* first = Selected.front();
  for (TvlxComponent* c : objects) {
    const bool centring = Command == acCenterHorzInBand || Command == acCenterVertInBand;
    if (c == first && !centring) continue;
    auto* band = dynamic_cast<TvlxBand*>(c->Parent());
    switch (Command) {
      case acAlignLeft:
        c->SetLeft(first->Left());
        break;
      case acAlignRight:
        // With the first object at 10 and 100 wide, an object 30 wide goes to 10 + 100 - 30 = 80,
        // and both right edges are at 110.
        c->SetLeft(first->Left() + first->Width() - c->Width());
        break;
      case acAlignCenter:
        c->SetLeft(first->Width() / 2 + first->Left() - c->Width() / 2);
        break;
      case acAlignTop:
      case acAlignBottom: {
        const Extended extra = Command == acAlignBottom ? first->Height() - c->Height() : 0;
        // Top counts from the parent and AbsTop includes the parent's offset. If both agree there
        // is no offset to remove. Otherwise it is taken off: with the first object at AbsTop 120
        // and this one at Top 5 and AbsTop 105, the new Top is 120 - 105 + 5 = 20.
        if (std::abs(c->Top() - c->AbsTop()) < 0.0001)
          c->SetTop(first->AbsTop() + extra);
        else
          c->SetTop(first->AbsTop() - c->AbsTop() + c->Top() + extra);
        break;
      }
      case acAlignMiddle:
        c->SetTop(first->Height() / 2 + first->Top() - c->Height() / 2);
        break;
      case acCenterHorzInBand:
        // Only views are centred across the band; other components keep their position.
        if (dynamic_cast<TvlxView*>(c)) c->SetLeft(((band ? band->Width() : AreaWidth) - c->Width()) / 2);
        break;
      case acCenterVertInBand:
        c->SetTop(((band ? band->Height() : AreaHeight) - c->Height()) / 2);
        break;
      case acSameWidth:
        c->SetWidth(first->Width());
        break;
      case acSameHeight:
        c->SetHeight(first->Height());
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace velmora
