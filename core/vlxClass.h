// The component tree of report templates: TvlxComponent and its close
// companions (printable components, dialog components; dialog controls are
// in vlxDialogControl.h) and the
// frame of a view with its four lines.
//
// Two relations hold the tree together. Ownership (lifetime and name
// uniqueness): a component created with a TvlxComponent as owner argument is
// owned by that argument's report. Parenthood: every component has at most
// one Parent and an ordered list of children (Objects), whose order is the
// z-order, the order of the template XML and the engine's visiting order.
//
// Views and memos, which build on this unit, are recognised by class name
// (TClassInfo::InheritsFrom); pages and bands by their classes
// (vlxPages.h, vlxBands.h); the report's side of the contract is in vlxReport.h.
#pragma once

#include <QString>
#include <vector>

#include "core/vlxDiffWriter.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Variant.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TCanvas;
class TStream;
class TvlxDataSet;
class TvlxReport;
class TWinControl;

// Renaming to a name another object of the report has.
VELMORA_DECLARE_EXCEPTION(EDuplicateName, EComponentError)
// An abstract operation called on a class that does not provide it.
VELMORA_DECLARE_EXCEPTION(EAbstractError, Exception)

VELMORA_ENUM(TvlxComponentStyleItem, csContainer, csPreviewVisible, csDefaultDiff)
VELMORA_SET(TvlxComponentStyle, TvlxComponentStyleItem)
VELMORA_ENUM(TvlxRestriction, rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit)
VELMORA_SET(TvlxRestrictions, TvlxRestriction)
VELMORA_ENUM(TvlxFrameStyle, fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare)
VELMORA_ENUM(TvlxFrameType, ftLeft, ftRight, ftTop, ftBottom)
VELMORA_SET(TvlxFrameTypes, TvlxFrameType)

// Script events: the name of a script procedure the report runs when the
// event fires (empty: no handler).
VELMORA_TYPE(TvlxNotifyEvent, QString)
VELMORA_TYPE(TvlxPreviewClickEvent, QString)
VELMORA_TYPE(TvlxKeyEvent, QString)
VELMORA_TYPE(TvlxKeyPressEvent, QString)
VELMORA_TYPE(TvlxMouseEvent, QString)
VELMORA_TYPE(TvlxMouseMoveEvent, QString)
VELMORA_TYPE(TvlxCloseQueryEvent, QString)

struct TvlxRect {
  Extended Left = 0;
  Extended Top = 0;
  Extended Right = 0;
  Extended Bottom = 0;
};

struct TvlxPoint {
  Extended X = 0;
  Extended Y = 0;
};

// True when the two values differ by more than 0.0001 (difference texts).
bool vlxValuesDiffer(Extended A, Extended B);
// X rounded to 8 decimal places, halves to even.
Extended vlxRoundTo8Places(Extended X);

// The font attributes of a difference in which `Font` differs from
// `Other`: Font.Name, Font.Size, Font.Color, Font.Style, Font.Charset.
void vlxWriteFontDiff(const TFont* Font, const TFont* Other, TvlxDiffWriter& Writer);

class TvlxFrame;

// One side of a frame. Its values are stored only where they differ from
// the owning frame's values of the same name.
class TvlxFrameLine : public TPersistent {
  VELMORA_CLASS(TvlxFrameLine, TPersistent)

 public:
  explicit TvlxFrameLine(TvlxFrame* AFrame = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Stored(&TvlxFrameLine::IsColorStored);
    VELMORA_PROP(Style).Stored(&TvlxFrameLine::IsStyleStored);
    VELMORA_PROP(Width).Stored(&TvlxFrameLine::IsWidthStored);
  }

  // Copies colour, style and width.
  void Assign(TPersistent* Source) override;

  TvlxFrame* Frame() const { return FFrame; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TvlxFrameStyle Style() const { return FStyle; }
  void SetStyle(TvlxFrameStyle Value) { FStyle = Value; }
  Extended Width() const { return FWidth; }
  void SetWidth(Extended Value) { FWidth = Value; }

  // The attribute names of one line in a difference: Frame.LeftLine.Color...
  struct TDiffNames {
    QLatin1String Color;
    QLatin1String Style;
    QLatin1String Width;
  };
  // The line's Color/Style/Width attributes of a difference: for a value
  // whose frame value changed, written when it differs from the own frame's
  // value; otherwise when it differs from ALine's.
  void WriteDiff(const TvlxFrameLine* ALine, const TDiffNames& Names, bool ColorChanged, bool StyleChanged,
                 bool WidthChanged, TvlxDiffWriter& Writer) const;

 private:
  bool IsColorStored() const;
  bool IsStyleStored() const;
  bool IsWidthStored() const;

  TvlxFrame* FFrame;
  TColor FColor = clBlack;
  TvlxFrameStyle FStyle = fsSolid;
  Extended FWidth = 1;
};

// The border of a view: which sides are drawn, their common colour, style
// and width, an optional drop shadow, and each side's own line.
class TvlxFrame : public TPersistent {
  VELMORA_CLASS(TvlxFrame, TPersistent)

 public:
  TvlxFrame();

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(0);
    VELMORA_PROP(DropShadow).Default(false);
    VELMORA_PROP(ShadowColor).Type(TypeInfo_TColor()).Default(0);
    VELMORA_PROP(ShadowWidth).Stored(&TvlxFrame::IsShadowWidthStored);
    VELMORA_PROP(Style).Default(fsSolid);
    VELMORA_PROP(Typ).Stored(&TvlxFrame::IsTypStored);
    VELMORA_PROP(Width).Stored(&TvlxFrame::IsWidthStored);
    VELMORA_PROP(LeftLine);
    VELMORA_PROP(TopLine);
    VELMORA_PROP(RightLine);
    VELMORA_PROP(BottomLine);
  }

  // Copies every field and the four lines.
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  // Also sets the colour of the four lines.
  void SetColor(TColor Value);
  bool DropShadow() const { return FDropShadow; }
  void SetDropShadow(bool Value) { FDropShadow = Value; }
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value) { FShadowColor = Value; }
  Extended ShadowWidth() const { return FShadowWidth; }
  void SetShadowWidth(Extended Value) { FShadowWidth = Value; }
  TvlxFrameStyle Style() const { return FStyle; }
  // Also sets the style of the four lines.
  void SetStyle(TvlxFrameStyle Value);
  TvlxFrameTypes Typ() const { return FTyp; }
  void SetTyp(TvlxFrameTypes Value) { FTyp = Value; }
  Extended Width() const { return FWidth; }
  // Also sets the width of the four lines.
  void SetWidth(Extended Value);
  // The line setters copy the given line.
  TvlxFrameLine* LeftLine() const { return &FLeftLine; }
  void SetLeftLine(TvlxFrameLine* Value) { FLeftLine.Assign(Value); }
  TvlxFrameLine* TopLine() const { return &FTopLine; }
  void SetTopLine(TvlxFrameLine* Value) { FTopLine.Assign(Value); }
  TvlxFrameLine* RightLine() const { return &FRightLine; }
  void SetRightLine(TvlxFrameLine* Value) { FRightLine.Assign(Value); }
  TvlxFrameLine* BottomLine() const { return &FBottomLine; }
  void SetBottomLine(TvlxFrameLine* Value) { FBottomLine.Assign(Value); }

  // The Frame.* attributes of a difference against AFrame.
  void WriteDiff(const TvlxFrame* AFrame, TvlxDiffWriter& Writer) const;

 private:
  bool IsShadowWidthStored() const { return FShadowWidth != 4; }
  bool IsTypStored() const { return !FTyp.IsEmpty(); }
  bool IsWidthStored() const { return FWidth != 1; }

  // Parts of the frame, not separate allocations: every view has one.
  // Mutable as the getters hand them out for editing, as the properties do.
  mutable TvlxFrameLine FLeftLine{this};
  mutable TvlxFrameLine FTopLine{this};
  mutable TvlxFrameLine FRightLine{this};
  mutable TvlxFrameLine FBottomLine{this};
  TColor FColor = clBlack;
  bool FDropShadow = false;
  Extended FShadowWidth = 4;
  TColor FShadowColor = clBlack;
  TvlxFrameStyle FStyle = fsSolid;
  TvlxFrameTypes FTyp;
  Extended FWidth = 1;
};

// Base of every object of a report template.
class TvlxComponent : public TComponent {
  VELMORA_CLASS(TvlxComponent, TComponent)

 public:
  // With a TvlxComponent as owner argument, the new component is owned by
  // that argument's report (by nothing without one) and becomes its last child.
  explicit TvlxComponent(TComponent* AOwner);
  // Detaches from the parent and frees the children.
  ~TvlxComponent() override;

  // Creates a component of `AClass` for the designer: sets IsDesigning and
  // runs DesignCreate(Flags). Raises EInvalidOperation for a class that is
  // no creatable TvlxComponent.
  static TvlxComponent* DesignCreate(TClass AClass, TComponent* AOwner, quint16 Flags);
  // Design-time set-up after construction (the base sets IsDesigning only).
  virtual void DesignCreate(quint16 Flags);

  // Copies from another TvlxComponent through the template form of its
  // stored properties; the target loses its children and keeps its name.
  void Assign(TPersistent* Source) override;
  // The same with the children.
  void AssignAll(TvlxComponent* Source, bool Streaming = false);

  // Replaces this component's properties and children with the template XML
  // of the stream; errors go to the report's Errors.
  virtual void LoadFromStream(TStream& Stream);
  virtual void SaveToStream(TStream& Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                            bool Streaming = false);

  // Frees the children, except those that come from a parent template
  // (which are cleared in turn).
  virtual void Clear();
  void SetBounds(Extended ALeft, Extended ATop, Extended AWidth, Extended AHeight);
  // Names the component BaseName + the smallest n >= 1 no object of its
  // report (of its parent's subtree without a report) has.
  void CreateUniqueName();

  // The first descendant (pre-order) of that name, ignoring case; nullptr.
  TvlxComponent* FindObject(const QString& AName) const;
  // The dataset named DSName for this component's report: looked up in the
  // process-wide list (UseGlobalDataSetList or no report; an unknown name
  // keeps DataSet), else among the report's enabled datasets (nullptr).
  TvlxDataSet* FindDataSet(TvlxDataSet* DataSet, const QString& DSName) const;

  // Differences from another instance (prepared pages), as texts or into a
  // writer: the attributes of each class in which this object differs
  // (WriteDiff), of the component alone (WriteBaseDiff), or every stored
  // value followed by the component's difference (AllDiff).
  QString Diff(TvlxComponent* AComponent);
  virtual void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer);
  QString BaseDiff(TvlxComponent* AComponent);
  void WriteBaseDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer);
  QString AllDiff(TvlxComponent* AComponent);

  virtual void AlignChildren();
  // The children aligned to the left, the right or the width, placed beside
  // their neighbours (part of AlignChildren).
  void AlignSides();
  virtual QString GetDescription() const { return QString(); }

  // Hooks; the base versions do nothing.
  virtual void AddSourceObjects() {}
  virtual void BeforeStartReport() {}
  virtual void OnNotify(TObject* Sender) { (void)Sender; }
  virtual void OnPaste() {}
  virtual bool ContainerAdd(TvlxComponent* Obj)
  {
    (void)Obj;
    return false;
  }
  virtual bool ContainerMouseDown(TObject* Sender, int X, int Y)
  {
    (void)Sender, (void)X, (void)Y;
    return false;
  }
  virtual void ContainerMouseMove(TObject* Sender, int X, int Y) { (void)Sender, (void)X, (void)Y; }
  virtual void ContainerMouseUp(TObject* Sender, int X, int Y) { (void)Sender, (void)X, (void)Y; }
  // The window that the controls of child dialog controls go into (a dialog
  // page's form, a windowed dialog control); none here.
  virtual TWinControl* ContainerWindow() const { return nullptr; }

  // Renaming: a change of case alone is not applied; a name another object
  // of the report's tree has (looked up among the report's components)
  // raises EDuplicateName; an object from a parent
  // template cannot be renamed; then the platform's own checks.
  void SetName(const QString& Value) override;

  // --- tree
  const std::vector<TvlxComponent*>& Objects() const { return FObjects; }
  // Every descendant, depth first in pre-order, without the component
  // itself. The list is refilled by every call.
  const std::vector<TvlxComponent*>& AllObjects();
  virtual const std::vector<TvlxComponent*>& ContainerObjects() { return FObjects; }
  TvlxComponent* Parent() const { return FParent; }
  virtual void SetParent(TvlxComponent* Value);
  // Moves one of the children to place Index of the child list.
  void MoveChild(TvlxComponent* Child, int Index);
  // The component itself or its nearest ancestor that is a page; nullptr.
  TvlxComponent* Page() const;
  TvlxReport* Report() const;

  // --- state
  bool IsAncestor() const;
  void SetAncestorFlag(bool Value) { FAncestor = Value; }
  bool IsDesigning() const { return FIsDesigning; }
  void SetIsDesigning(bool Value) { FIsDesigning = Value; }
  bool IsLoading() const;
  void SetIsLoading(bool Value) { FIsLoading = Value; }
  bool IsPrinting() const { return FIsPrinting; }
  void SetIsPrinting(bool Value) { FIsPrinting = Value; }
  bool IsWriting() const { return FIsWriting; }
  void SetIsWriting(bool Value) { FIsWriting = Value; }
  // The class name without its first "Tvlx" and its first BaseNameWord.
  QString BaseName() const;
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value) { FGroupIndex = Value; }
  TvlxComponentStyle vlComponentStyle() const { return FComponentStyle; }
  void SetvlComponentStyle(TvlxComponentStyle Value) { FComponentStyle = Value; }
  const QString& AliasName() const { return FAliasName; }
  void SetAliasName(const QString& Value) { FAliasName = Value; }

  // --- bounds, relative to the parent, in pixels at 96 per inch
  Extended Left() const { return FLeft; }
  virtual void SetLeft(Extended Value);
  Extended Top() const { return FTop; }
  virtual void SetTop(Extended Value);
  Extended Width() const { return FWidth; }
  virtual void SetWidth(Extended Value);
  Extended Height() const { return FHeight; }
  virtual void SetHeight(Extended Value);
  // Left plus the parents' offsets, stopping at a dialog page.
  Extended AbsLeft() const;
  Extended AbsTop() const;

  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& Value) { FDescription = Value; }
  bool ParentFont() const { return FParentFont; }
  virtual void SetParentFont(bool Value);
  TvlxRestrictions Restrictions() const { return FRestrictions; }
  void SetRestrictions(TvlxRestrictions Value) { FRestrictions = Value; }
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  TFont* Font() const { return FFont; }
  // Copies the font and clears ParentFont.
  virtual void SetFont(TFont* Value);

  // Counterparts and saved bounds used by the engine and the designer.
  TvlxComponent* FOriginalComponent = nullptr;
  TvlxRect FOriginalRect;
  TvlxComponent* FOriginalBand = nullptr;

 protected:
  // Runs on every change of the font: clears ParentFont and passes the font
  // on to the children that follow it.
  virtual void FontChanged();
  // The stored rule of a republished Font: only without ParentFont.
  bool IsFontStored() const { return !FParentFont; }
  // The word BaseName drops from the class name ("View"; "Control" for dialog controls).
  virtual QString BaseNameWord() const { return QStringLiteral("View"); }
  bool HasClass(QStringView ClassName) const { return ClassType()->InheritsFrom(ClassName); }
  // Frees every child, those from a parent template too.
  void DestroyChildren();
  // The child list itself, for a band that lists objects of another parent
  // for a while (TvlxNullBand).
  std::vector<TvlxComponent*>& ObjectList() { return FObjects; }
  // The bounds fields themselves, without the setters' rules.
  void SetLeftField(Extended Value) { FLeft = Value; }
  // Called by the report's constructor: Report() stops at the first
  // component so marked, without asking the class of every parent.
  void MarkAsReport() { FIsReport = true; }
  void SetBoundsFields(Extended ALeft, Extended ATop, Extended AWidth, Extended AHeight)
  {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
  }

 private:
  void DoFontChange(TObject* Sender);
  void FreeChildren(bool SpareAncestors);

  TFont* FFont;
  std::vector<TvlxComponent*> FObjects;
  std::vector<TvlxComponent*> FAllObjects;
  TvlxComponent* FParent = nullptr;
  Extended FLeft = 0;
  Extended FTop = 0;
  Extended FWidth = 0;
  Extended FHeight = 0;
  bool FParentFont = false;
  int FGroupIndex = 0;
  bool FIsDesigning = false;
  bool FIsLoading = false;
  bool FIsPrinting = false;
  bool FIsWriting = false;
  TvlxRestrictions FRestrictions;
  bool FVisible = true;
  QString FDescription;
  bool FAncestor = false;
  bool FIsReport = false;
  TvlxComponentStyle FComponentStyle;
  QString FAliasName;
};

// Base of everything that prints.
class TvlxReportComponent : public TvlxComponent {
  VELMORA_CLASS(TvlxReportComponent, TvlxComponent)

 public:
  explicit TvlxReportComponent(TComponent* AOwner);
  ~TvlxReportComponent() override;

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Description); }

  // Paints the object; raises EAbstractError in classes that do not draw.
  virtual void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY);
  // Saves the bounds; AfterPrint restores them.
  virtual void BeforePrint();
  virtual void GetData() {}
  virtual void AfterPrint();
  virtual QString GetComponentText() { return QString(); }
  // (AbsLeft, AbsTop, AbsLeft + Width, AbsTop + Height).
  virtual TvlxRect GetRealBounds();

  const TvlxNotifyEvent& OnAfterData() const { return FOnAfterData; }
  void SetOnAfterData(const TvlxNotifyEvent& Value) { FOnAfterData = Value; }
  const TvlxNotifyEvent& OnAfterPrint() const { return FOnAfterPrint; }
  void SetOnAfterPrint(const TvlxNotifyEvent& Value) { FOnAfterPrint = Value; }
  const TvlxNotifyEvent& OnBeforePrint() const { return FOnBeforePrint; }
  void SetOnBeforePrint(const TvlxNotifyEvent& Value) { FOnBeforePrint = Value; }
  const TvlxPreviewClickEvent& OnPreviewClick() const { return FOnPreviewClick; }
  void SetOnPreviewClick(const TvlxPreviewClickEvent& Value) { FOnPreviewClick = Value; }
  const TvlxPreviewClickEvent& OnPreviewDblClick() const { return FOnPreviewDblClick; }
  void SetOnPreviewDblClick(const TvlxPreviewClickEvent& Value) { FOnPreviewDblClick = Value; }

  // The engine's shift of objects below stretched ones.
  Extended FShiftAmount = 0;
  std::vector<TvlxComponent*> FShiftChildren;

 private:
  TvlxNotifyEvent FOnAfterData;
  TvlxNotifyEvent FOnAfterPrint;
  TvlxNotifyEvent FOnBeforePrint;
  TvlxPreviewClickEvent FOnPreviewClick;
  TvlxPreviewClickEvent FOnPreviewDblClick;
};

// A non-visual object on a dialog or data page, wrapping one platform
// component. Its position travels as the defined values pLeft and pTop.
class TvlxDialogComponent : public TvlxReportComponent {
  VELMORA_CLASS(TvlxDialogComponent, TvlxReportComponent)

 public:
  explicit TvlxDialogComponent(TComponent* AOwner);
  ~TvlxDialogComponent() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name).Type(TypeInfo_TComponentName()).Stored(false);
    VELMORA_PROP(Tag).Default(0);
    VELMORA_PROP(Description);
  }

  void DefineProperties(TFiler* Filer) override;
  // The design view: a 28 x 28 raised square with the name below.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  TComponent* Component() const { return FComponent; }
  // Takes ownership of the wrapped component (the previous one is freed).
  void SetComponent(TComponent* Value);

 protected:
  int FImageIndex = -1;

 private:
  TComponent* FComponent = nullptr;
};

}  // namespace velmora
