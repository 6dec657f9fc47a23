// A small model of views for the tree and serializer tests, over the real
// pages and bands. The classes carry the names the tree recognises
// (TvlxView, TvlxCustomMemoView, ...) with a few published properties of each
// kind; they live in their own namespace and are registered by the tests.
#pragma once

#include <vector>

#include "core/vlxBands.h"
#include "core/vlxClass.h"
#include "core/vlxDialogControl.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxWideStrings.h"
#include "platform/base/Filer.h"
#include "platform/base/StringList.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora::treetest {

VELMORA_ENUM(TtstAlign, baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient)

class TvlxView : public TvlxReportComponent {
  VELMORA_CLASS(TvlxView, TvlxReportComponent)

 public:
  // The view creates its frame and frees it in the destructor, so Frame() is valid for the whole
  // life of the view and callers must not free it.
  explicit TvlxView(TComponent* AOwner) : TvlxReportComponent(AOwner), FFrame(new TvlxFrame()) {}
  ~TvlxView() override { FFrame->Free(); }
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}

  // A default given here has to agree with the starting value of its field: FAlign starts as
  // baNone and FColor as 0x1FFFFFFF, just as declared below. Change one and the other must follow,
  // or an untouched view would count as changed.
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Align).Default(baNone);
    // Position, size, font, visibility, group index and restrictions have no accessors in this
    // class; they come from the base classes.
    VELMORA_PROP(Left);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
    VELMORA_PROP(Height);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(0x1FFFFFFF);
    VELMORA_PROP(Frame);
    // Whether the font is stored is decided by a method, not by comparison with a default value.
    VELMORA_PROP(Font).Stored(&TvlxView::IsFontStored);
    VELMORA_PROP(ParentFont).Default(true);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(Value);
    VELMORA_PROP(Visible).Default(true);
    VELMORA_PROP(GroupIndex).Default(0);
    VELMORA_PROP(Restrictions).Default(TvlxRestrictions());
  }

  TtstAlign Align() const { return FAlign; }
  void SetAlign(TtstAlign Value) { FAlign = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TvlxFrame* Frame() const { return FFrame; }
  // Copies the settings into the view's own frame; the pointer passed in is not kept and stays
  // with the caller.
  void SetFrame(TvlxFrame* Value) { FFrame->Assign(Value); }
  const QString& TagStr() const { return FTagStr; }
  void SetTagStr(const QString& Value) { FTagStr = Value; }
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }

 private:
  TtstAlign FAlign = baNone;
  TColor FColor = 0x1FFFFFFF;
  TvlxFrame* FFrame;
  QString FTagStr;
  Variant FValue;
};

// Holds its text in two lists with different lifetimes: FLines is a plain member, while FMemo is
// created in the constructor and freed in the destructor.
class TvlxCustomMemoView : public TvlxView {
  VELMORA_CLASS(TvlxCustomMemoView, TvlxView)

 public:
  explicit TvlxCustomMemoView(TComponent* AOwner) : TvlxView(AOwner), FMemo(new TvlxWideStrings()) {}
  ~TvlxCustomMemoView() override { FMemo->Free(); }

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AutoWidth).Default(false);
    VELMORA_PROP(FlowTo);
    VELMORA_PROP(Lines);
    VELMORA_PROP(Memo);
  }

  bool AutoWidth() const { return FAutoWidth; }
  void SetAutoWidth(bool Value) { FAutoWidth = Value; }
  TvlxCustomMemoView* FlowTo() const { return FFlowTo; }
  // Keeps a bare reference to the other view without owning it, so destroying this view leaves the
  // target alone.
  void SetFlowTo(TvlxCustomMemoView* Value) { FFlowTo = Value; }
  // The cast lets a const getter hand out the member itself: edits through the pointer change the
  // view, and the pointer must not be freed or outlive it.
  TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }
  void SetLines(TStringList* Value) { FLines.Assign(Value); }
  TvlxWideStrings* Memo() const { return FMemo; }
  void SetMemo(TvlxWideStrings* Value) { FMemo->Assign(Value); }
  // Text has no field of its own. It reads and writes FMemo, so changes made through Memo() show
  // up here and the other way round.
  QString Text() const { return FMemo->Text(); }
  void SetText(const QString& Value) { FMemo->SetText(Value); }

 private:
  bool FAutoWidth = false;
  TvlxCustomMemoView* FFlowTo = nullptr;
  TStringList FLines;
  TvlxWideStrings* FMemo;
};

class TvlxMemoView : public TvlxCustomMemoView {
  VELMORA_CLASS(TvlxMemoView, TvlxCustomMemoView)

 public:
  explicit TvlxMemoView(TComponent* AOwner) : TvlxCustomMemoView(AOwner) {}
};

// A view with defined properties of several tags.
class TtstBlobView : public TvlxView {
  VELMORA_CLASS(TtstBlobView, TvlxView)

 public:
  explicit TtstBlobView(TComponent* AOwner) : TvlxView(AOwner) {}

  // Serves reading and writing alike: each entry gives a name, a reader, a writer and a flag that
  // says whether there is anything to write. The flags are worked out when this method runs, so a
  // zero Big, an empty Caption and an empty Items are left out.
  void DefineProperties(TFiler* Filer) override
  {
    inherited::DefineProperties(Filer);
    Filer->DefineProperty(
        QStringLiteral("Big"), [this](TReader& R) { Big = R.ReadInt64(); },
        [this](TWriter& W) { W.WriteInt64(Big); }, Big != 0);
    Filer->DefineProperty(
        QStringLiteral("Caption"), [this](TReader& R) { Caption = R.ReadString(); },
        [this](TWriter& W) { W.WriteString(Caption); }, !Caption.isEmpty());
    Filer->DefineProperty(
        QStringLiteral("Items"),
        [this](TReader& R) {
          // Emptied first, so reading into a view that already has items replaces them.
          Items.clear();
          R.ReadListBegin();
          // No count is stored; the end mark stops the loop. Two items "a" and "b" are written as
          // list start, "a", "b", list end, and the reader must take them in the same order.
          while (!R.EndOfList())
            Items.push_back(R.ReadString());
          R.ReadListEnd();
        },
        [this](TWriter& W) {
          W.WriteListBegin();
          for (const QString& s : Items)
            W.WriteString(s);
          W.WriteListEnd();
        },
        !Items.empty());
  }

  qint64 Big = 0;
  QString Caption;
  std::vector<QString> Items;
};

class TvlxButtonControl : public TvlxDialogControl {
  VELMORA_CLASS(TvlxButtonControl, TvlxDialogControl)

 public:
  explicit TvlxButtonControl(TComponent* AOwner) : TvlxDialogControl(AOwner)
  {
    SetCaptionFollowsName(true);
    // The button is created without an owner and handed straight to the base class.
    InitControl(new TButton(nullptr));
  }
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Caption);
    VELMORA_PROP(Color).Type(TypeInfo_TColor());
    VELMORA_PROP(TabStop).Default(true);
    VELMORA_PROP(OnClick).Type(TypeInfo_TvlxNotifyEvent());
  }
};

// Adds nothing to its base but a class name that can be registered and looked up.
class TvlxTimerComponent : public TvlxDialogComponent {
  VELMORA_CLASS(TvlxTimerComponent, TvlxDialogComponent)

 public:
  explicit TvlxTimerComponent(TComponent* AOwner) : TvlxDialogComponent(AOwner) {}
};

// Must run before a test creates model classes by name. Start-up comes first and the model's
// classes are added after it; a class added to this file has to be named in the list as well, as
// TvlxView and TvlxCustomMemoView are not.
inline void RegisterTreeModel()
{
  vlxObjectModelStartup();
  RegisterClasses({TvlxBand::StaticClass(), TvlxMemoView::StaticClass(), TtstBlobView::StaticClass(),
                   TvlxButtonControl::StaticClass(), TvlxTimerComponent::StaticClass()});
}

}  // namespace velmora::treetest
