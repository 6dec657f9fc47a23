// Menus: menu items in a tree and the pop-up (context) menu that shows them.
// A caption of "-" makes a separator.
#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "platform/base/Component.h"
#include "platform/base/Method.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Types.h"

class QMenu;

namespace velmora {

// A key with its modifiers: the virtual key code in the low byte, plus
// scShift, scCtrl and scAlt; 0 is none.
VELMORA_TYPE(TShortCut, int)
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
// "Ctrl+A", "Shift+Ctrl+F1", "Alt+BkSp"; empty for 0.
QString ShortCutToText(TShortCut ShortCut);
// The shortcut of such a text (modifiers in any order, ignoring case); 0
// when the text names no key.
TShortCut TextToShortCut(const QString& Text);

class TMenuItem : public TComponent {
  VELMORA_CLASS(TMenuItem, TComponent)

 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value) { FCaption = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  const QImage& Image() const { return FImage; }
  void SetImage(const QImage& Value) { FImage = Value; }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent& Value) { FOnClick = Value; }
  bool IsLine() const { return FCaption == QStringLiteral("-"); }

  // The sub-items (owned by this item).
  int Count() const { return int(FItems.size()); }
  // Raises EListError for a bad index.
  TMenuItem* Items(int Index) const;
  TMenuItem* Parent() const { return FParent; }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  // Runs OnClick as a user's choice would.
  virtual void Click();

  // Fills a Qt menu with the visible sub-items.
  void FillMenu(QMenu* Menu);

 private:
  QString FCaption;
  bool FVisible = true;
  bool FEnabled = true;
  bool FChecked = false;
  int FImageIndex = -1;
  QImage FImage;
  TNotifyEvent FOnClick;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
};

class TPopupMenu : public TComponent {
  VELMORA_CLASS(TPopupMenu, TComponent)

 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // The root item whose sub-items the menu shows.
  TMenuItem* Items() const { return FItems.get(); }
  // Shows the menu at screen point (X, Y) and runs the chosen item.
  virtual void Popup(int X, int Y);
  TNotifyEvent OnPopup() const { return FOnPopup; }
  void SetOnPopup(const TNotifyEvent& Value) { FOnPopup = Value; }

 private:
  std::unique_ptr<TMenuItem, TObjectFree> FItems;
  TNotifyEvent FOnPopup;
};

}  // namespace velmora
