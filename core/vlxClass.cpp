/*
 * Implements the base of the report object tree: parent and child links, names, fonts, bounds,
 * side alignment, copying, and text diffs against a source object. A component created under
 * another is owned by the report but listed under its parent, and SetParent keeps FParent and
 * FObjects in step, which the tree walks and the freeing code rely on. Copying and loading clear
 * the target first, then fill it through a serializer that the report can reach during the read.
 * Diffs hand the values that differ to a TvlxDiffWriter, apart from a few written regardless. The
 * printing and dialog classes at the end build on the same bounds and report lookup.
 */
#include "core/vlxClass.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxImageList.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Filer.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// Names of report objects compare with ASCII case folding.
bool SameAsciiText(QStringView A, QStringView B)
{
  if (A.size() != B.size()) return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    // Letters outside a to z are left alone, so names that differ in the case of an accented
    // letter count as different.
    if (a >= u'a' && a <= u'z') a -= 32;
    if (b >= u'a' && b <= u'z') b -= 32;
    if (a != b) return false;
  }
  return true;
}

// The "Align" value of a view (baNone .. baClient), -1 for anything else.
enum { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient };

// Looks the class up in a small per-thread cache, which needs no lock, and then reads the property
// from the object itself. A class without a usable property is cached too, with a null Prop, so
// the failed lookup is not repeated.
int AlignOf(TvlxComponent* Obj)
{
  // The property depends only on the class: found once for each of the
  // few classes a tree holds (prepared pages are aligned every time they
  // are rebuilt).
  struct TAlignProp {
    TClass Class = nullptr;
    const TPropInfo* Prop = nullptr;
  };
  thread_local std::array<TAlignProp, 8> known;
  thread_local std::size_t next = 0;
  const TClass cls = Obj->ClassType();
  auto found = std::find_if(known.begin(), known.end(), [&](const TAlignProp& k) { return k.Class == cls; });
  if (found == known.end()) {
    const TPropInfo* prop = cls->InheritsFrom(u"TvlxView") ? GetPropInfo(Obj, u"Align") : nullptr;
    // Callers compare the result with the ba values, so a property of another kind counts as no
    // alignment at all.
    if (prop && prop->Kind() != tkEnumeration) prop = nullptr;
    found = known.begin() + std::ptrdiff_t(next);
    *found = TAlignProp{cls, prop};
    // The slots are reused in turn: a ninth class overwrites slot 0, and the class it displaced is
    // looked up again when next met.
    next = (next + 1) % known.size();
  }
  return found->Prop ? int(GetOrdProp(Obj, found->Prop)) : -1;
}

}  // namespace

// Tolerance for coordinates that went through arithmetic or text: 100 and 100.00005 count as
// equal, 100 and 100.0002 do not.
bool vlxValuesDiffer(Extended A, Extended B)
{
  return std::fabs(A - B) > 0.0001;
}

// Scales, rounds to a whole number and scales back: 0.123456789 becomes 12345678.9, then 12345679,
// and returns as 0.12345679.
Extended vlxRoundTo8Places(Extended X)
{
  return double(RoundHalfEven(X * 100000000.0)) / 100000000.0;
}

// Each field is tested on its own and the value written is that of Font, so a reader starting from
// Other ends up with Font.
void vlxWriteFontDiff(const TFont* Font, const TFont* Other, TvlxDiffWriter& Writer)
{
  if (Font->Name() != Other->Name()) Writer.AddText(QLatin1String("Font.Name"), Font->Name());
  if (Font->Size() != Other->Size()) Writer.AddInt(QLatin1String("Font.Size"), Font->Size());
  if (Font->Color() != Other->Color()) Writer.AddInt(QLatin1String("Font.Color"), Font->Color());
  if (Font->Style() != Other->Style()) Writer.AddInt(QLatin1String("Font.Style"), Font->Style().ToInt());
  if (Font->Charset() != Other->Charset()) Writer.AddInt(QLatin1String("Font.Charset"), Font->Charset());
}

// ---------------------------------------------------------------- TvlxFrameLine

TvlxFrameLine::TvlxFrameLine(TvlxFrame* AFrame) : FFrame(AFrame) {}

// Copies the look but not FFrame: the line stays bound to the frame that holds it, since the
// stored checks below compare against that frame.
void TvlxFrameLine::Assign(TPersistent* Source)
{
  if (auto* line = dynamic_cast<TvlxFrameLine*>(Source)) {
    FColor = line->FColor;
    FStyle = line->FStyle;
    FWidth = line->FWidth;
    return;
  }
  inherited::Assign(Source);
}

// A line repeats its colour only where it departs from its frame; a line without a frame has
// nothing to inherit and reports it as stored. Style and width follow the same rule.
bool TvlxFrameLine::IsColorStored() const
{
  return !FFrame || FColor != FFrame->Color();
}

bool TvlxFrameLine::IsStyleStored() const
{
  return !FFrame || FStyle != FFrame->Style();
}

bool TvlxFrameLine::IsWidthStored() const
{
  return !FFrame || FWidth != FFrame->Width();
}

// The three flags tell whether the frame's own value was written. Setting a frame value overwrites
// all four lines, so a line is then compared with its own frame, otherwise with the matching
// source line. Example: the frame width goes from 1 to 2. A line at 2 is skipped although the
// source line had 1, while a line still at 1 is written although it equals the source.
void TvlxFrameLine::WriteDiff(const TvlxFrameLine* ALine, const TDiffNames& Names, bool ColorChanged,
                              bool StyleChanged, bool WidthChanged, TvlxDiffWriter& Writer) const
{
  const bool colorDiffers = ColorChanged ? IsColorStored() : FColor != ALine->FColor;
  if (colorDiffers) Writer.AddInt(Names.Color, FColor);
  const bool styleDiffers = StyleChanged ? IsStyleStored() : FStyle != ALine->FStyle;
  if (styleDiffers) Writer.AddInt(Names.Style, int(FStyle));
  const bool widthDiffers = WidthChanged ? (FFrame && vlxValuesDiffer(FWidth, FFrame->Width()))
                                         : vlxValuesDiffer(FWidth, ALine->FWidth);
  if (widthDiffers) Writer.AddFloat(Names.Width, FWidth);
}

// ---------------------------------------------------------------- TvlxFrame

TvlxFrame::TvlxFrame() = default;

// Fields are copied directly, not through the setters, because SetColor, SetStyle and SetWidth
// would also overwrite the lines.
void TvlxFrame::Assign(TPersistent* Source)
{
  if (auto* frame = dynamic_cast<TvlxFrame*>(Source)) {
    FColor = frame->FColor;
    FDropShadow = frame->FDropShadow;
    FShadowWidth = frame->FShadowWidth;
    FShadowColor = frame->FShadowColor;
    FStyle = frame->FStyle;
    FTyp = frame->FTyp;
    FWidth = frame->FWidth;
    FLeftLine.Assign(&frame->FLeftLine);
    FTopLine.Assign(&frame->FTopLine);
    FRightLine.Assign(&frame->FRightLine);
    FBottomLine.Assign(&frame->FBottomLine);
    return;
  }
  inherited::Assign(Source);
}

// Pushes the colour into all four lines, discarding any individual line colour. Code that wants a
// line to differ must set the line after the frame; the same holds for style and width.
void TvlxFrame::SetColor(TColor Value)
{
  FColor = Value;
  for (TvlxFrameLine* line : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine})
    line->SetColor(Value);
}

void TvlxFrame::SetStyle(TvlxFrameStyle Value)
{
  FStyle = Value;
  for (TvlxFrameLine* line : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine})
    line->SetStyle(Value);
}

void TvlxFrame::SetWidth(Extended Value)
{
  FWidth = Value;
  for (TvlxFrameLine* line : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine})
    line->SetWidth(Value);
}

void TvlxFrame::WriteDiff(const TvlxFrame* AFrame, TvlxDiffWriter& Writer) const
{
  static constexpr TvlxFrameLine::TDiffNames left{QLatin1String("Frame.LeftLine.Color"),
                                                  QLatin1String("Frame.LeftLine.Style"),
                                                  QLatin1String("Frame.LeftLine.Width")};
  static constexpr TvlxFrameLine::TDiffNames top{QLatin1String("Frame.TopLine.Color"),
                                                 QLatin1String("Frame.TopLine.Style"),
                                                 QLatin1String("Frame.TopLine.Width")};
  static constexpr TvlxFrameLine::TDiffNames right{QLatin1String("Frame.RightLine.Color"),
                                                   QLatin1String("Frame.RightLine.Style"),
                                                   QLatin1String("Frame.RightLine.Width")};
  static constexpr TvlxFrameLine::TDiffNames bottom{QLatin1String("Frame.BottomLine.Color"),
                                                    QLatin1String("Frame.BottomLine.Style"),
                                                    QLatin1String("Frame.BottomLine.Width")};
  // Taken once here because these flags decide both what the frame writes and what each line is
  // compared with.
  const bool colorChanged = FColor != AFrame->FColor;
  const bool styleChanged = FStyle != AFrame->FStyle;
  const bool widthChanged = vlxValuesDiffer(FWidth, AFrame->FWidth);
  if (colorChanged) Writer.AddInt(QLatin1String("Frame.Color"), FColor);
  if (FDropShadow != AFrame->FDropShadow) Writer.AddBool(QLatin1String("Frame.DropShadow"), FDropShadow);
  if (FShadowColor != AFrame->FShadowColor) Writer.AddInt(QLatin1String("Frame.ShadowColor"), FShadowColor);
  if (vlxValuesDiffer(FShadowWidth, AFrame->FShadowWidth))
    Writer.AddFloat(QLatin1String("Frame.ShadowWidth"), FShadowWidth);
  if (styleChanged) Writer.AddInt(QLatin1String("Frame.Style"), int(FStyle));
  if (FTyp != AFrame->FTyp) Writer.AddInt(QLatin1String("Frame.Typ"), FTyp.ToInt());
  if (widthChanged) Writer.AddFloat(QLatin1String("Frame.Width"), FWidth);
  // Most views keep their source's frame: then no line differs either.
  const auto same = [](const TvlxFrameLine& A, const TvlxFrameLine& B) {
    return A.Color() == B.Color() && A.Style() == B.Style() && !vlxValuesDiffer(A.Width(), B.Width());
  };
  if (!colorChanged && !styleChanged && !widthChanged && same(FLeftLine, AFrame->FLeftLine) &&
      same(FTopLine, AFrame->FTopLine) && same(FRightLine, AFrame->FRightLine) &&
      same(FBottomLine, AFrame->FBottomLine))
    return;
  // The lines come after the frame values: a reader that applies Frame.Color through SetColor
  // would otherwise wipe out a line colour it had already read.
  FLeftLine.WriteDiff(&AFrame->FLeftLine, left, colorChanged, styleChanged, widthChanged, Writer);
  FTopLine.WriteDiff(&AFrame->FTopLine, top, colorChanged, styleChanged, widthChanged, Writer);
  FRightLine.WriteDiff(&AFrame->FRightLine, right, colorChanged, styleChanged, widthChanged, Writer);
  FBottomLine.WriteDiff(&AFrame->FBottomLine, bottom, colorChanged, styleChanged, widthChanged, Writer);
}

// ---------------------------------------------------------------- TvlxComponent

namespace {

// The owner as a report component, told by the class registry (every
// report object is created with one).
TvlxComponent* AsReportComponent(TComponent* AOwner)
{
  return AOwner && AOwner->InheritsFrom(TvlxComponent::StaticClass()) ? static_cast<TvlxComponent*>(AOwner)
                                                                      : nullptr;
}

// Ownership goes to the report, not to the component passed in, so the report can find its objects
// by name. The result is null when that component is not under a report.
TComponent* PlatformOwnerFor(TComponent* AOwner)
{
  if (TvlxComponent* component = AsReportComponent(AOwner)) return component->Report();
  return AOwner;
}

// Removes the first occurrence of each part, wherever it stands: with the suffix View,
// TvlxMemoView becomes Memo. A name without them is returned as it is.
QString BaseNameOf(const QString& ClassName, QStringView Suffix)
{
  QString name = ClassName;
  const qsizetype prefix = name.indexOf(QLatin1String("Tvlx"));
  if (prefix >= 0) name.remove(prefix, 4);
  const qsizetype suffix = name.indexOf(Suffix);
  if (suffix >= 0) name.remove(suffix, Suffix.size());
  return name;
}

}  // namespace

// The font defaults are set before OnChange is connected, so they do not run FontChanged.
// SetParent comes last because it may replace those defaults with the parent's font, which
// requires FFont and FParentFont to be ready.
TvlxComponent::TvlxComponent(TComponent* AOwner) : TComponent(PlatformOwnerFor(AOwner)), FFont(new TFont())
{
  FComponentStyle = TvlxComponentStyle{csPreviewVisible};
  FFont->SetPixelsPerInch(96);
  FFont->SetName(QStringLiteral("Arial"));
  FFont->SetSize(10);
  FFont->SetColor(clBlack);
  FFont->SetCharset(DEFAULT_CHARSET);
  FFont->OnChange = TNotifyEvent(this, &TvlxComponent::DoFontChange);
  FVisible = true;
  FParentFont = true;
  if (TvlxComponent* parent = AsReportComponent(AOwner)) SetParent(parent);
}

TvlxComponent::~TvlxComponent()
{
  // What is left of a report from here on is no longer one, as for its class.
  FIsReport = false;
  // Detaches before the children go, so the parent no longer lists this object while it is being
  // taken apart. FFont is freed last.
  SetParent(nullptr);
  // Children that Clear spares (they come from a parent template) would
  // outlive their parent: free them too.
  FreeChildren(false);
  FFont->Free();
}

QString TvlxComponent::BaseName() const
{
  return BaseNameOf(ClassName(), BaseNameWord());
}

// Rejects a null class, one that is not a report component and one that cannot be created, so the
// cast below holds. If the member DesignCreate throws, the half-prepared object is freed, which
// also takes it out of its parent, and the exception goes on to the caller.
TvlxComponent* TvlxComponent::DesignCreate(TClass AClass, TComponent* AOwner, quint16 Flags)
{
  if (!AClass || !AClass->InheritsFrom(TvlxComponent::StaticClass()) || !AClass->CanCreate())
    throw EInvalidOperation(QStringLiteral("Cannot create an object of class %1")
                                .arg(AClass ? AClass->ClassName() : QStringLiteral("nil")));
  auto* component = static_cast<TvlxComponent*>(AClass->Create(AOwner));
  try {
    component->DesignCreate(Flags);
  } catch (...) {
    component->Free();
    throw;
  }
  return component;
}

void TvlxComponent::DesignCreate(quint16 Flags)
{
  (void)Flags;
  FIsDesigning = true;
}

void TvlxComponent::DoFontChange(TObject*)
{
  FontChanged();
}

// A direct change to the font ends the inheritance from the parent. Children that still follow
// this font are then refreshed; the loop runs over a copy of the list, so it does not depend on
// FObjects staying unchanged meanwhile.
void TvlxComponent::FontChanged()
{
  FParentFont = false;
  for (TvlxComponent* child : std::vector<TvlxComponent*>(FObjects))
    if (child->FParentFont) child->SetParentFont(true);
}

void TvlxComponent::SetFont(TFont* Value)
{
  FFont->Assign(Value);
  FParentFont = false;
}

// SetFont clears FParentFont, so the flag has to be assigned after it. With no parent just the
// flag is kept, and SetParent copies the font later.
void TvlxComponent::SetParentFont(bool Value)
{
  if (Value && FParent) SetFont(FParent->FFont);
  FParentFont = Value;
}

// Maintains the tree invariant: a component is in FObjects of its FParent exactly once, and in no
// other list. The cycle check runs before anything is changed, so a refused move leaves both
// parents intact. Passing the current parent again keeps the order of the children and just
// applies the parent font again; passing null detaches without freeing.
void TvlxComponent::SetParent(TvlxComponent* Value)
{
  if (Value != FParent) {
    // A component cannot become its own descendant.
    for (TvlxComponent* p = Value; p; p = p->FParent)
      if (p == this) throw EInvalidOperation(QStringLiteral("A component cannot be its own parent"));
    if (FParent) {
      // Searched from the end: children are freed last first.
      auto& siblings = FParent->FObjects;
      // The base of a reverse iterator points one past its element, hence the std::next. In A, B,
      // C the search for B has a base at C, and one step further the base is at B.
      siblings.erase(std::next(std::find(siblings.rbegin(), siblings.rend(), this)).base());
    }
    if (Value) Value->FObjects.push_back(this);
  }
  FParent = Value;
  if (Value) SetParentFont(FParentFont);
}

// Freeing a child runs its destructor, whose SetParent(nullptr) removes it from FObjects, so
// nothing is erased here. With SpareAncestors, a child marked csAncestor stays in place and is
// cleared in turn, which removes what was added below it.
void TvlxComponent::FreeChildren(bool SpareAncestors)
{
  // Last first, so that each child leaves the end of the lists it is in
  // (freeing many children costs time linear in their number).
  size_t i = FObjects.size();
  while (i > 0) {
    TvlxComponent* child = FObjects[--i];
    if (SpareAncestors && child->ComponentState().Contains(csAncestor))
      child->Clear();
    else
      child->Free();  // leaves FObjects
    // A destructor may take siblings along; the index must then drop to the new size to stay
    // inside the list.
    i = std::min(i, FObjects.size());
  }
}

void TvlxComponent::DestroyChildren()
{
  FreeChildren(false);
}

// Index counts positions after Child has been taken out and is clamped to the list: moving A to 2
// in A, B, C gives B, C, A. Something that is not a direct child is ignored.
void TvlxComponent::MoveChild(TvlxComponent* Child, int Index)
{
  auto it = std::find(FObjects.begin(), FObjects.end(), Child);
  if (it == FObjects.end()) return;
  FObjects.erase(it);
  Index = std::clamp(Index, 0, int(FObjects.size()));
  FObjects.insert(FObjects.begin() + Index, Child);
}

// Keeps the children inherited from a parent template, unlike DestroyChildren.
void TvlxComponent::Clear()
{
  FreeChildren(true);
}

// Lists all descendants, each parent before its children, without this component itself. The
// explicit stack holds a node and the index of its next child, so deep trees do not use up the
// call stack. The returned list is a member that the next call on the same component refills: copy
// it if it must last longer.
const std::vector<TvlxComponent*>& TvlxComponent::AllObjects()
{
  FAllObjects.clear();
  std::vector<std::pair<const TvlxComponent*, size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->FObjects.size()) {
      stack.pop_back();
      continue;
    }
    TvlxComponent* child = node->FObjects[next++];
    FAllObjects.push_back(child);
    // Growing the stack can move its elements, so node and next must not be used after this.
    stack.emplace_back(child, 0);
  }
  return FAllObjects;
}

// Walks in the same order as AllObjects but stops at the first match and leaves the shared list
// alone. The component's own name is not tested.
TvlxComponent* TvlxComponent::FindObject(const QString& AName) const
{
  std::vector<std::pair<const TvlxComponent*, size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->FObjects.size()) {
      stack.pop_back();
      continue;
    }
    TvlxComponent* child = node->FObjects[next++];
    if (SameAsciiText(child->Name(), AName)) return child;
    stack.emplace_back(child, 0);
  }
  return nullptr;
}

// Without a report, or when the report uses the global list, the lookup is global and takes
// DataSet into account. Otherwise DSName alone decides among the report's enabled data sets, and
// an unknown name gives null.
TvlxDataSet* TvlxComponent::FindDataSet(TvlxDataSet* DataSet, const QString& DSName) const
{
  auto* report = dynamic_cast<TvlxReport*>(const_cast<TvlxComponent*>(this));
  if (!report) report = Report();
  if (!report || report->EngineOptions()->UseGlobalDataSetList())
    return vlxLookupGlobalDataSet(DataSet, DSName, report);
  TvlxDataSetItem* item = report->EnabledDataSets()->Find(DSName);
  return item ? item->DataSet() : nullptr;
}

// Starts at the component itself, so a page returns itself; an object outside a page gives null.
TvlxComponent* TvlxComponent::Page() const
{
  for (const TvlxComponent* c = this; c; c = c->FParent)
    if (c->InheritsFrom(TvlxPage::StaticClass())) return const_cast<TvlxComponent*>(c);
  return nullptr;
}

// A report returns itself, and an object in a detached tree gets null, which callers have to
// expect.
TvlxReport* TvlxComponent::Report() const
{
  // By the mark the report sets on itself: this runs several times for
  // every printed object.
  for (const TvlxComponent* c = this; c; c = c->FParent)
    if (c->FIsReport) return static_cast<TvlxReport*>(const_cast<TvlxComponent*>(c));
  return nullptr;
}

bool TvlxComponent::IsAncestor() const
{
  return FAncestor || ComponentState().Contains(csAncestor);
}

bool TvlxComponent::IsLoading() const
{
  return FIsLoading || ComponentState().Contains(csLoading);
}

// The restriction binds in design mode and is silent: the call returns with the old position. Code
// that runs outside design mode can move the object regardless.
void TvlxComponent::SetLeft(Extended Value)
{
  if (FIsDesigning && FRestrictions.Contains(rfDontMove)) return;
  FLeft = Value;
}

void TvlxComponent::SetTop(Extended Value)
{
  if (FIsDesigning && FRestrictions.Contains(rfDontMove)) return;
  FTop = Value;
}

void TvlxComponent::SetWidth(Extended Value)
{
  if (FIsDesigning && FRestrictions.Contains(rfDontSize)) return;
  FWidth = Value;
}

void TvlxComponent::SetHeight(Extended Value)
{
  if (FIsDesigning && FRestrictions.Contains(rfDontSize)) return;
  FHeight = Value;
}

// Goes through the four setters so that move and size restrictions apply separately: an object
// with just rfDontMove keeps its position but takes the new size.
void TvlxComponent::SetBounds(Extended ALeft, Extended ATop, Extended AWidth, Extended AHeight)
{
  SetLeft(ALeft);
  SetTop(ATop);
  SetWidth(AWidth);
  SetHeight(AHeight);
}

namespace {

// By the class registry, as Report() does: positions are asked for every
// exported object.
bool IsDialogPage(const TvlxComponent* Component)
{
  return Component->InheritsFrom(TvlxDialogPage::StaticClass());
}

}  // namespace

// Adds up the offsets of the parents. The walk ends at a dialog page, whose own position does not
// count; a view at 10 in a band at 5 on a page at 0 gives 15.
Extended TvlxComponent::AbsLeft() const
{
  Extended result = FLeft;
  for (const TvlxComponent* p = FParent; p && !IsDialogPage(p); p = p->FParent)
    result += p->FLeft;
  return result;
}

Extended TvlxComponent::AbsTop() const
{
  Extended result = FTop;
  for (const TvlxComponent* p = FParent; p && !IsDialogPage(p); p = p->FParent)
    result += p->FTop;
  return result;
}

void TvlxComponent::SetVisible(bool Value)
{
  FVisible = Value;
}

// A name that differs from the current one just in ASCII case is not taken over, so memo1 stays
// memo1 when Memo1 is set. An empty name skips the checks, and so does an object without a report.
// Both checks throw before the name changes.
void TvlxComponent::SetName(const QString& Value)
{
  if (SameAsciiText(Value, Name())) return;
  if (!Value.isEmpty()) {
    if (TvlxReport* report = Report()) {
      // The report owns the objects of its tree: its name index finds them
      // without walking the tree (which would make loading quadratic).
      auto* other = dynamic_cast<TvlxComponent*>(report->FindComponent(Value));
      // An object the report owns but that is not in its tree does not block the name.
      if (other && other->Report() != report) other = nullptr;
      // Objects put into the tree after being created elsewhere are not the
      // report's own: outside loading, the tree itself is searched too.
      if (!other && !IsLoading()) other = report->FindObject(Value);
      if (other && other != this)
        throw EDuplicateName(vlxResourceText(QStringLiteral("prDupl"), QStringLiteral("Duplicate name")));
      if (IsAncestor())
        throw EComponentError(Format(
            vlxResourceText(QStringLiteral("clCantRen"),
                            QStringLiteral("Could not rename %s, it was introduced in the ancestor report")),
            {Name()}));
    }
  }
  inherited::SetName(Value);
}

// Tries BaseName with 1, 2, 3 and so on until one is free; with Memo1 and MEMO2 in the tree the
// result is Memo3. Names are gathered in upper case because SetName treats differing case as a
// duplicate. The object's own name counts as taken if it is in the scope.
void TvlxComponent::CreateUniqueName()
{
  TvlxComponent* scope = Report();
  if (!scope) scope = FParent;
  QSet<QString> taken;
  if (scope) {
    for (TvlxComponent* c : scope->AllObjects())
      taken.insert(c->Name().toUpper());
  }
  const QString base = BaseName();
  for (qint64 n = 1;; ++n) {
    const QString candidate = base + QString::number(n);
    if (!taken.contains(candidate.toUpper())) {
      SetName(candidate);
      return;
    }
  }
}

namespace {

// Clears Component and lets Read fill it through a serializer over Stream;
// errors go to the report's Errors.
void ReadComponentWith(TvlxComponent* Component, TStream& Stream,
                       const std::function<void(TvlxXMLSerializer&)>& Read)
{
  Component->Clear();
  TvlxReport* report = Component->Report();
  TvlxXMLSerializer serializer(Stream);
  serializer.SetOwner(report);
  // The report must not keep a pointer to the local serializer. Declared after it, the guard is
  // destroyed first, and it resets the slot even if Read throws.
  struct SlotGuard {
    TvlxReport* report;
    ~SlotGuard()
    {
      if (report) report->SetXMLSerializer(nullptr);
    }
  } guard{report};
  if (report) report->SetXMLSerializer(&serializer);
  if (report && report->EnableThreadSafe()) {
    // The lock is recursive, so a read that starts another read on the same thread does not block
    // itself.
    std::lock_guard<std::recursive_mutex> lock(vlxTemplateLock());
    Read(serializer);
  } else {
    Read(serializer);
  }
  // Reached just when Read returns normally; an exception leaves without passing on the collected
  // messages.
  if (report) report->Errors()->AddStrings(*serializer.Errors());
}

}  // namespace

// Both ways go through ReadComponentWith, so the target loses its own children first. The text way
// saves without the source's children but with default values: a property at its default in the
// source must still overwrite a different value here.
void TvlxComponent::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TvlxComponent*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // A component of the same class takes the values straight from the
  // source, as reading the source's text would set them.
  if (TvlxXMLSerializer::CanCopy(source, this)) {
    // The serializer is constructed over a stream, but a direct copy has no text to read.
    TMemoryStream unused;
    ReadComponentWith(this, unused,
                      [&](TvlxXMLSerializer& Serializer) { Serializer.CopyRootComponent(source, this); });
    return;
  }
  TMemoryStream stream;
  source->SaveToStream(stream, false, true, false);
  // Writing leaves the position at the end; reading has to begin at the start.
  stream.SetPosition(0);
  LoadFromStream(stream);
}

// Like Assign but with the children, and always through text. The source is fully written before
// LoadFromStream clears this component.
void TvlxComponent::AssignAll(TvlxComponent* Source, bool Streaming)
{
  TMemoryStream stream;
  Source->SaveToStream(stream, true, true, Streaming);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TvlxComponent::LoadFromStream(TStream& Stream)
{
  ReadComponentWith(this, Stream,
                    [this](TvlxXMLSerializer& Serializer) { Serializer.ReadRootComponent(this, nullptr); });
}

void TvlxComponent::SaveToStream(TStream& Stream, bool SaveChildren, bool SaveDefaultValues, bool Streaming)
{
  TvlxXMLSerializer serializer(Stream);
  serializer.SetOwner(Report());
  serializer.SetSerializeDefaultValues(SaveDefaultValues);
  // A report alone can supply the ancestor of an object by name. The callback holds a bare
  // pointer, which is enough because the serializer ends with this call.
  if (auto* report = dynamic_cast<TvlxReport*>(this)) {
    serializer.OnGetAncestor = [report](const QString& Name, TPersistent*& Ancestor) {
      Ancestor = report->GetAncestor(Name);
    };
  }
  serializer.WriteRootComponent(this, SaveChildren, nullptr, Streaming);
}

QString TvlxComponent::Diff(TvlxComponent* AComponent)
{
  TvlxDiffText text;
  WriteDiff(AComponent, text);
  // Text gives access to the string inside the local object; moving it out avoids a copy.
  return std::move(text.Text());
}

void TvlxComponent::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  WriteBaseDiff(AComponent, Writer);
}

// Covers just the values of WriteBaseDiff, whereas Diff goes through WriteDiff.
QString TvlxComponent::BaseDiff(TvlxComponent* AComponent)
{
  TvlxDiffText text;
  WriteBaseDiff(AComponent, text);
  return std::move(text.Text());
}

// Writes this component's values where they differ from AComponent; a null AComponent writes
// nothing. A band's top is written even when equal. An inherited font is left out, since
// ParentFont already determines it.
void TvlxComponent::WriteBaseDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  if (!AComponent) return;
  if (vlxValuesDiffer(FLeft, AComponent->FLeft)) Writer.AddFloat(QLatin1String("l"), FLeft);
  if (InheritsFrom(TvlxBand::StaticClass()) || vlxValuesDiffer(FTop, AComponent->FTop))
    Writer.AddFloat(QLatin1String("t"), FTop);
  // AutoWidth is looked up by name only for a width that differs: most
  // objects keep their source's width.
  const auto autoWidth = [this] {
    if (!HasClass(u"TvlxCustomMemoView")) return false;
    const TPropInfo* prop = GetPropInfo(this, u"AutoWidth");
    return prop && prop->Kind() == tkEnumeration && GetOrdProp(this, prop) != 0;
  };
  // With AutoWidth on, the differing width is left out.
  if (vlxValuesDiffer(FWidth, AComponent->FWidth) && !autoWidth())
    Writer.AddFloat(QLatin1String("w"), FWidth);
  if (vlxValuesDiffer(FHeight, AComponent->FHeight)) Writer.AddFloat(QLatin1String("h"), FHeight);
  if (FVisible != AComponent->FVisible) Writer.AddBool(QLatin1String("Visible"), FVisible);
  if (!FParentFont) vlxWriteFontDiff(FFont, AComponent->FFont, Writer);
  if (FParentFont != AComponent->FParentFont) Writer.AddBool(QLatin1String("ParentFont"), FParentFont);
  if (Tag() != AComponent->Tag()) Writer.AddInt(QLatin1String("Tag"), Tag());
}

// Serializes the component alone and keeps just the attributes: the element name up to the first
// blank and the closing slash and bracket are cut off, leaving text such as a="1" b="2". An
// element without a blank has no attributes and yields an empty text. The base diff is appended
// when there is a component to compare with.
QString TvlxComponent::AllDiff(TvlxComponent* AComponent)
{
  TMemoryStream stream;
  {
    TvlxXMLSerializer serializer(stream);
    serializer.SetOwner(Report());
    serializer.WriteComponent(this);
  }
  QString result = QString::fromUtf8(stream.Bytes());
  const qsizetype blank = result.indexOf(QLatin1Char(' '));
  if (blank < 0) {
    result.clear();
  } else {
    result = result.mid(blank + 1);
    if (result.endsWith(QLatin1String("/>"))) result.chop(2);
  }
  TvlxDiffText text;
  text.Text() = std::move(result);
  if (AComponent) {
    text.Text() += QLatin1Char(' ');
    WriteBaseDiff(AComponent, text);
  }
  // A null band carries its left and top here whether or not they differ.
  if (dynamic_cast<TvlxNullBand*>(this)) {
    text.Add(QLatin1String("l"), FloatToStr(FLeft));
    text.Add(QLatin1String("t"), FloatToStr(FTop));
  }
  return std::move(text.Text());
}

// Sides are placed first, so children that are centred, at the bottom or filling the client area
// act as obstacles where they stood before this call. In a parent 200 wide and 40 high, a centred
// child 50 wide goes to 75 and a bottom child 10 high to 30.
void TvlxComponent::AlignChildren()
{
  // The sorted placement below matters only with a child aligned to a side
  // or to the width (the others are its obstacles); most bands have none,
  // and prepared pages are aligned every time they are rebuilt.
  const std::vector<TvlxComponent*> views = FObjects;
  std::vector<int> aligns(views.size());
  bool sided = false;
  for (size_t i = 0; i < views.size(); ++i) {
    aligns[i] = AlignOf(views[i]);
    sided = sided || aligns[i] == baLeft || aligns[i] == baRight || aligns[i] == baWidth;
  }
  if (sided) AlignSides();
  for (size_t i = 0; i < views.size(); ++i) {
    TvlxComponent* view = views[i];
    switch (aligns[i]) {
      case baCenter:
        view->SetLeft((Width() - view->Width()) / 2);
        break;
      case baBottom:
        view->SetTop(Height() - view->Height());
        break;
      case baClient:
        view->SetLeft(0);
        view->SetTop(0);
        view->SetWidth(Width());
        view->SetHeight(Height());
        break;
      default:
        break;
    }
  }
}

// Places views in two passes over a list sorted by left edge. The first runs left to right and
// sets the left edges of baLeft and baWidth views, the second runs right to left and places
// baRight views and sets the widths of baWidth views. The order matters: a width is measured from
// the left edge found in the first pass to a right neighbour already placed in the second.
// Children without an Align property take no part.
void TvlxComponent::AlignSides()
{
  struct Entry {
    QString Key;
    size_t Index;
    TvlxComponent* View;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < FObjects.size(); ++i) {
    TvlxComponent* view = FObjects[i];
    if (AlignOf(view) < 0) continue;
    const Extended left = view->Left();
    // The padding makes text order follow numeric order: 9.5 gives five blanks before 9.50, 10
    // gives four before 10.00, and a blank sorts before a digit. The leading 0 puts negative
    // positions before the others.
    const QString key = left >= 0 ? QLatin1Char('1') + Format(QStringLiteral("%9.2f"), {left})
                                  : QLatin1Char('0') + Format(QStringLiteral("%9.2f"), {-left});
    entries.push_back({key, i, view});
  }
  // Equal keys: the later child first.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = a.Key.compare(b.Key, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.Index > b.Index;
  });
  // Views that merely touch are not neighbours: one from 0 to 20 and one starting at 20 do not
  // overlap, and the tolerance absorbs rounding in the sums.
  auto overlap = [](TvlxComponent* a, TvlxComponent* b) {
    return a->AbsTop() < b->AbsTop() + b->Height() - 0.0001 &&
           b->AbsTop() < a->AbsTop() + a->Height() - 0.0001;
  };
  const int count = int(entries.size());
  for (int i = 0; i < count; ++i) {
    TvlxComponent* view = entries[size_t(i)].View;
    const int align = AlignOf(view);
    if (align != baLeft && align != baWidth) continue;
    TvlxComponent* neighbour = nullptr;
    // Searches backwards for the nearest view in the same vertical span. Views placed earlier in
    // this pass already have their new position, so they stack: two baLeft views 30 and 40 wide
    // that overlap end up at 0 and 30.
    for (int j = i - 1; j >= 0 && !neighbour; --j) {
      TvlxComponent* other = entries[size_t(j)].View;
      if (other == view || !overlap(view, other)) continue;
      // A view that starts further right cannot bound the left side of a stretched view.
      if (align == baWidth && other->Left() > view->Left()) continue;
      neighbour = other;
    }
    view->SetLeft(neighbour ? neighbour->Left() + neighbour->Width() : 0);
  }
  for (int i = count - 1; i >= 0; --i) {
    TvlxComponent* view = entries[size_t(i)].View;
    const int align = AlignOf(view);
    if (align != baRight && align != baWidth) continue;
    TvlxComponent* neighbour = nullptr;
    // Mirror image of the first pass: in a parent 200 wide, the last baRight view, 40 wide, goes
    // to 160 and one 30 wide before it to 130.
    for (int j = i + 1; j < count && !neighbour; ++j) {
      TvlxComponent* other = entries[size_t(j)].View;
      if (other == view || !overlap(view, other)) continue;
      // For a stretched view, one that ends before its right edge is no right bound.
      if (align == baWidth && other->Left() + other->Width() < view->Left() + view->Width()) continue;
      neighbour = other;
    }
    if (align == baRight)
      view->SetLeft(neighbour ? neighbour->Left() - view->Width() : Width() - view->Width());
    else
      view->SetWidth(neighbour ? neighbour->Left() - view->Left() : Width() - view->Left());
  }
}

// ---------------------------------------------------------------- TvlxReportComponent

TvlxReportComponent::TvlxReportComponent(TComponent* AOwner) : TvlxComponent(AOwner) {}

TvlxReportComponent::~TvlxReportComponent() = default;

// Has no drawing of its own: a class that is drawn must override this, or the call throws.
void TvlxReportComponent::Draw(TCanvas*, Extended, Extended, Extended, Extended)
{
  throw EAbstractError(QStringLiteral("Abstract Error"));
}

// Right and Bottom hold the width and height here, not the edges: left 10 and width 50 store 50,
// not 60. AfterPrint relies on this when it passes them to SetBounds.
void TvlxReportComponent::BeforePrint()
{
  FOriginalRect = TvlxRect{Left(), Top(), Width(), Height()};
}

// Undoes position and size changes made while printing; it needs a preceding BeforePrint, which
// fills FOriginalRect.
void TvlxReportComponent::AfterPrint()
{
  SetBounds(FOriginalRect.Left, FOriginalRect.Top, FOriginalRect.Right, FOriginalRect.Bottom);
}

// Here Right and Bottom are real edges in absolute coordinates: left 10 and width 50 inside a
// parent at 5 give 15 to 65.
TvlxRect TvlxReportComponent::GetRealBounds()
{
  return TvlxRect{AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height()};
}

// ---------------------------------------------------------------- TvlxDialogComponent

TvlxDialogComponent::TvlxDialogComponent(TComponent* AOwner) : TvlxReportComponent(AOwner)
{
  // The base constructor turned csPreviewVisible on; dialog controls drop it again.
  SetvlComponentStyle(vlComponentStyle() - TvlxComponentStyle{csPreviewVisible});
  SetWidth(28);
  SetHeight(28);
}

TvlxDialogComponent::~TvlxDialogComponent()
{
  if (FComponent) FComponent->Free();
}

// Takes ownership: the previous object is freed here, the last one in the destructor. The test for
// the same pointer keeps the object from being freed while it is still in use.
void TvlxDialogComponent::SetComponent(TComponent* Value)
{
  if (Value == FComponent) return;
  if (FComponent) FComponent->Free();
  FComponent = Value;
}

void TvlxDialogComponent::DefineProperties(TFiler* Filer)
{
  inherited::DefineProperties(Filer);
  // Without a report the two positions are not marked as stored.
  const bool stored = Report() != nullptr;
  // Positions travel as whole numbers, so a fractional part is lost: 10.4 is written as 10.
  Filer->DefineProperty(
      QStringLiteral("pLeft"), [this](TReader& Reader) { SetLeft(double(Reader.ReadInt64())); },
      [this](TWriter& Writer) { Writer.WriteInteger(RoundHalfEven(Left())); }, stored);
  Filer->DefineProperty(
      QStringLiteral("pTop"), [this](TReader& Reader) { SetTop(double(Reader.ReadInt64())); },
      [this](TWriter& Writer) { Writer.WriteInteger(RoundHalfEven(Top())); }, stored);
}

// Paints the design-time icon at its own position and a fixed 28 by 28 size; the scale and offset
// arguments are ignored.
void TvlxDialogComponent::Draw(TCanvas* Canvas, Extended, Extended, Extended, Extended)
{
  SetWidth(28);
  SetHeight(28);
  const int x = int(RoundHalfEven(Left()));
  const int y = int(RoundHalfEven(Top()));
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(clBtnFace);
  Canvas->FillRect(TRect{x, y, x + 28, y + 28});
  // Raised edge: light top and left, dark bottom and right.
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetColor(clBtnHighlight);
  Canvas->MoveTo(x, y + 27);
  Canvas->LineTo(x, y);
  Canvas->LineTo(x + 27, y);
  Canvas->Pen()->SetColor(clBtnShadow);
  // Continues from the top right corner, where the light line ended.
  Canvas->LineTo(x + 27, y + 27);
  Canvas->LineTo(x, y + 27);
  // The palette image of the first registration of exactly this class.
  if (const TvlxObjectItem* item = vlxObjectRegistry()->FindExact(ClassType())) {
    const TvlxImageList& images = vlxGlobalResources().ObjectImages();
    // An index outside the image list leaves the box without a picture.
    if (item->ButtonImageIndex >= 0 && item->ButtonImageIndex < images.Count())
      images.Draw(*Canvas, x + 6, y + 6, item->ButtonImageIndex);
  }
  Canvas->Font()->SetName(QStringLiteral("Tahoma"));
  Canvas->Font()->SetSize(8);
  Canvas->Font()->SetStyle(TFontStyles());
  Canvas->Font()->SetColor(clBlack);
  Canvas->Brush()->SetColor(clWindow);
  const QString text = Name();
  // Measured after the font is set, as the centring depends on it: a text 60 wide starts 16 left
  // of the box, one 10 wide starts 9 inside.
  const int textWidth = Canvas->TextWidth(text);
  Canvas->TextOut(x - (textWidth - 28) / 2, y + 28 + 4, text);
}

}  // namespace velmora
