// Buttons with glyphs: TBitBtn (a push button with a picture and standard
// kinds) and TSpeedButton (a tool button that can stay down, alone or in a
// group).
#pragma once

#include <QImage>
#include <memory>

#include "platform/graphics/Pictures.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

VELMORA_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore,
             bkAll)
VELMORA_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
VELMORA_TYPE(TNumGlyphs, int)

// The picture a glyph shows: the first of its `NumGlyphs` frames side by
// side (the second, when there is one, for a disabled button; else a grey
// form of the first), with the colour of its bottom-left pixel transparent.
QImage GlyphImage(const TBitmap& Glyph, int NumGlyphs, bool Enabled);

class TBitBtn : public TButton {
  VELMORA_CLASS(TBitBtn, TButton)

 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  static void DeclareProperties(TPublisher& P);

  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
  // A kind other than bkCustom sets the caption, the modal result and the
  // default or cancel role of a standard button; bkClose closes the form.
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value) { FMargin = Value; }
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value) { FSpacing = Value; }

  void Click() override;
  void SetEnabled(bool Value) override;

 private:
  void GlyphChanged(TObject* Sender);
  void UpdateIcon();

  std::unique_ptr<TBitmap> FGlyph;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FNumGlyphs = 1;
  int FSpacing = 4;
};

class TSpeedButton : public TGraphicControl {
  VELMORA_CLASS(TSpeedButton, TGraphicControl)

 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  static void DeclareProperties(TPublisher& P);

  // Buttons of one parent with the same GroupIndex > 0 form a group: at
  // most one of them is down.
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  // A group whose down button may be clicked up again.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // A speed button clicks itself on every release of a press on it, the
  // second press of a double click included: two quick clicks are two.
  bool ClickOnMouseUp() const override { return false; }
  void ApplyText(const QString& Value) override;

 private:
  void Changed(TObject* Sender = nullptr);
  // The other buttons of the group.
  std::vector<TSpeedButton*> GroupMates() const;

  std::unique_ptr<TBitmap> FGlyph;
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  bool FPressed = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FNumGlyphs = 1;
  int FSpacing = 4;
};

}  // namespace velmora
