// The font-name combo box: every installed family (TrueType ones marked),
// the five most recently chosen fonts kept at the top and in the settings
// store, and a pop-up that shows the highlighted font while the list is open.
#pragma once

#include <QString>

#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/vlxCtrls.h"

namespace velmora {

// Font types an entry carries: the marks drawn before its name.
inline constexpr int vlxTrueTypeFont = 4;
inline constexpr int vlxDeviceFont = 2;

// The pop-up tool window that shows a font's name in that font.
class TvlxFontPreview : public TWinControl {
  VELMORA_CLASS(TvlxFontPreview, TWinControl)

 public:
  explicit TvlxFontPreview(TComponent* AOwner);
  TPanel* Panel() const { return FPanel; }
  // Shows Name in that font at 18 points.
  void ShowFont(const QString& Name);

 private:
  TPanel* FPanel;
};

class TvlxFontComboBox : public TvlxCustomComboBox {
  VELMORA_CLASS(TvlxFontComboBox, TvlxCustomComboBox)

 public:
  explicit TvlxFontComboBox(TComponent* AOwner);
  ~TvlxFontComboBox() override;
  static void DeclareProperties(TPublisher& P);

  // The registry key of the recently used fonts; empty gives the default.
  QString MRURegKey() const { return FRegKey; }
  void SetMRURegKey(const QString& Value);
  bool ShowMRU() const { return FShowMRU; }
  void SetShowMRU(bool Value) { FShowMRU = Value; }
  // Index of the last recently-used entry at the top (-1: none).
  int Numused() const { return FNumused; }
  // The font type of entry Index (vlxTrueTypeFont, vlxDeviceFont or 0).
  int FontType(int Index) const;
  TvlxFontPreview* FontPreview() const { return FFontViewForm; }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent& Value) { FOnClick = Value; }

  // Fills the list: the families, then the recently used fonts at the top.
  virtual void PopulateList();
  // The user chose entry Index from the open list (what closing it does).
  void ChooseIndex(int Index);

 protected:
  void DropDown() override;
  void CloseUp() override;
  void Select() override;

 private:
  void SaveMRU();
  void InsertEntry(int Index, const QString& Name, int Type);

  TvlxFontPreview* FFontViewForm = nullptr;
  QString FRegKey;
  TNotifyEvent FOnClick;
  bool FUpdate = false;
  bool FShowMRU = true;
  int FNumused = -1;
};

}  // namespace velmora
