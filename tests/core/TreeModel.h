// A small model of pages, bands and views for the tree and serializer tests.
// The classes carry the names the tree recognises (TvlxPage, TvlxBand,
// TvlxView, TvlxCustomMemoView, ...) with a few published properties of each
// kind; they live in their own namespace and are registered by the tests.
#pragma once

#include <vector>

#include "core/vlxClass.h"
#include "core/vlxDialogControl.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxWideStrings.h"
#include "platform/base/Filer.h"
#include "platform/base/StringList.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora::treetest {

VELMORA_ENUM(TtstAlign, baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient)
VELMORA_ENUM(TtstOrientation, poPortrait, poLandscape)

class TvlxPage : public TvlxReportComponent {
  VELMORA_CLASS(TvlxPage, TvlxReportComponent)

 public:
  explicit TvlxPage(TComponent* AOwner) : TvlxReportComponent(AOwner) {}
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}
};

class TvlxReportPage : public TvlxPage {
  VELMORA_CLASS(TvlxReportPage, TvlxPage)

 public:
  explicit TvlxReportPage(TComponent* AOwner) : TvlxPage(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Orientation).Default(poPortrait);
    VELMORA_PROP(PaperWidth);
    VELMORA_PROP(PaperHeight);
    VELMORA_PROP(LeftMargin);
    VELMORA_PROP(Font).Stored(&TvlxReportPage::IsFontStored);
    VELMORA_PROP(Visible).Default(true);
  }

  TtstOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TtstOrientation Value) { FOrientation = Value; }
  Extended PaperWidth() const { return FPaperWidth; }
  void SetPaperWidth(Extended Value) { FPaperWidth = Value; }
  Extended PaperHeight() const { return FPaperHeight; }
  void SetPaperHeight(Extended Value) { FPaperHeight = Value; }
  Extended LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(Extended Value) { FLeftMargin = Value; }

 private:
  TtstOrientation FOrientation = poPortrait;
  Extended FPaperWidth = 210;
  Extended FPaperHeight = 297;
  Extended FLeftMargin = 10;
};

class TvlxDialogPage : public TvlxPage {
  VELMORA_CLASS(TvlxDialogPage, TvlxPage)

 public:
  explicit TvlxDialogPage(TComponent* AOwner) : TvlxPage(AOwner), FForm(new TForm(nullptr)) {}
  ~TvlxDialogPage() override
  {
    DestroyChildren();
    FForm->Free();
  }
  TWinControl* ContainerWindow() const override { return FForm; }
  TForm* Form() const { return FForm; }

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Left);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
    VELMORA_PROP(Height);
  }

 private:
  TForm* FForm;
};

class TvlxBand : public TvlxReportComponent {
  VELMORA_CLASS(TvlxBand, TvlxReportComponent)

 public:
  explicit TvlxBand(TComponent* AOwner) : TvlxReportComponent(AOwner) {}
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Child);
    VELMORA_PROP(Height);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
    VELMORA_PROP(OnBeforePrint).Type(TypeInfo_TvlxNotifyEvent());
  }

  TvlxBand* Child() const { return FChild; }
  void SetChild(TvlxBand* Value) { FChild = Value; }

 private:
  TvlxBand* FChild = nullptr;
};

class TvlxNullBand : public TvlxBand {
  VELMORA_CLASS(TvlxNullBand, TvlxBand)

 public:
  explicit TvlxNullBand(TComponent* AOwner) : TvlxBand(AOwner) {}
};

class TvlxView : public TvlxReportComponent {
  VELMORA_CLASS(TvlxView, TvlxReportComponent)

 public:
  explicit TvlxView(TComponent* AOwner) : TvlxReportComponent(AOwner), FFrame(new TvlxFrame()) {}
  ~TvlxView() override { FFrame->Free(); }
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Align).Default(baNone);
    VELMORA_PROP(Left);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
    VELMORA_PROP(Height);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(0x1FFFFFFF);
    VELMORA_PROP(Frame);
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
  void SetFlowTo(TvlxCustomMemoView* Value) { FFlowTo = Value; }
  TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }
  void SetLines(TStringList* Value) { FLines.Assign(Value); }
  TvlxWideStrings* Memo() const { return FMemo; }
  void SetMemo(TvlxWideStrings* Value) { FMemo->Assign(Value); }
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
          Items.clear();
          R.ReadListBegin();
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

class TvlxTimerComponent : public TvlxDialogComponent {
  VELMORA_CLASS(TvlxTimerComponent, TvlxDialogComponent)

 public:
  explicit TvlxTimerComponent(TComponent* AOwner) : TvlxDialogComponent(AOwner) {}
};

inline void RegisterTreeModel()
{
  vlxObjectModelStartup();
  RegisterClasses({TvlxReportPage::StaticClass(), TvlxDialogPage::StaticClass(), TvlxBand::StaticClass(),
                   TvlxNullBand::StaticClass(), TvlxMemoView::StaticClass(), TtstBlobView::StaticClass(),
                   TvlxButtonControl::StaticClass(), TvlxTimerComponent::StaticClass()});
}

}  // namespace velmora::treetest
