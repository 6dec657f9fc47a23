/*
 * Keeps a font list in two stretches: up to five recently chosen fonts at the top, then the
 * installed families in alphabetical order. FNumused is the index of the last recent entry, so a
 * recent font is in the list twice, and the code tells the two copies apart by comparing an index
 * with FNumused. PopulateList builds both stretches from the font database and the registry. A
 * choice goes through Select to ChooseIndex, which reorders the top and has SaveMRU write it back.
 * DropDown and CloseUp show and hide the sample window beside the list.
 */
#include "preview/vlxFontComboBox.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QWidget>
#include <algorithm>
#include <map>

#include "platform/base/Registry.h"
#include "platform/base/TextCase.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

const QString DefaultMRUKey = QStringLiteral("\\Software\\Kavrin\\MRUFont");

}  // namespace

// ---- pop-up ---------------------------------------------------------------------

TvlxFontPreview::TvlxFontPreview(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* window = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  SetWidget(window);
  SetVisible(false);
  SetBounds(0, 0, 200, 50);
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetAlign(alClient);
  FPanel->SetBevelInner(bvNone);
  FPanel->SetBevelOuter(bvNone);
  FPanel->SetBorderStyle(bsSingle);
  FPanel->SetColor(clWindow);
  FPanel->Font()->SetColor(clWindowText);
  FPanel->Font()->SetSize(18);
}

void TvlxFontPreview::ShowFont(const QString& Name)
{
  FPanel->Font()->SetName(Name);
  FPanel->SetCaption(Name);
}

// ---- font combo box ----------------------------------------------------------------

TvlxFontComboBox::TvlxFontComboBox(TComponent* AOwner) : TvlxCustomComboBox(AOwner), FRegKey(DefaultMRUKey)
{
  // A form designer gets no sample window, so DropDown and CloseUp test the pointer before they
  // use it.
  if (!ComponentState().Contains(csDesigning)) FFontViewForm = new TvlxFontPreview(this);
  SetDropDownCount(12);
  SetWidth(150);
  SetEditOffset(16);
  SetReadOnly(true);
  PopulateList();
  if (Items()->Count() > 0 && Items()->IndexOf(Text()) < 0) SetItemIndex(0);
}

TvlxFontComboBox::~TvlxFontComboBox() = default;

void TvlxFontComboBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(MRURegKey);
  VELMORA_PROP(ShowMRU).Default(true);
  VELMORA_PROP(OnClick).Type(TypeInfo_TNotifyEvent());
}

// The list is not read again here. The new key takes effect at the next PopulateList or SaveMRU.
void TvlxFontComboBox::SetMRURegKey(const QString& Value)
{
  FRegKey = Value.isEmpty() ? DefaultMRUKey : Value;
}

int TvlxFontComboBox::FontType(int Index) const
{
  if (Index < 0 || Index >= Items()->Count()) return 0;
  return ComboWidget()->itemData(Index).toInt();
}

// The type is stored as item data of the combo widget, so it moves with its entry when others are
// inserted or deleted above it.
void TvlxFontComboBox::InsertEntry(int Index, const QString& Name, int Type)
{
  Items()->Insert(Index, Name);
  ComboWidget()->setItemData(Index, Type);
}

void TvlxFontComboBox::PopulateList()
{
  FUpdate = true;
  // Sorted, each family once, with its type.
  std::map<QString, std::pair<QString, int>> families;
  for (const QString& qtFamily : QFontDatabase::families()) {
    // A family offered by several foundries comes as "Family [foundry]":
    // the name fonts are chosen by is the family alone.
    QString family = qtFamily;
    const qsizetype bracket = family.lastIndexOf(QStringLiteral(" ["));
    if (bracket > 0 && family.endsWith(QLatin1Char(']'))) family.truncate(bracket);
    // The upper-case key makes the order ignore case and folds spellings that differ only in case;
    // the first one met gives the name and the type.
    const QString key = AnsiUpperCase(family);
    if (families.count(key)) continue;
    families[key] = {family, QFontDatabase::isSmoothlyScalable(qtFamily) ? vlxTrueTypeFont : 0};
  }
  Items()->Clear();
  for (const auto& [key, entry] : families)
    InsertEntry(Items()->Count(), entry.first, entry.second);
  FNumused = -1;
  if (FShowMRU) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKey(FRegKey, true)) {
      // Read from slot 4 down to 0 because each font is inserted at index 0, which leaves Font0 on
      // top.
      for (int i = 4; i >= 0; --i) {
        const QString font = registry.ReadString(QStringLiteral("Font%1").arg(i));
        const QString typeName = QStringLiteral("FontType%1").arg(i);
        const int found = font.isEmpty() ? -1 : Items()->IndexOf(font);
        // IndexOf gives the first match. With two recent fonts in place (FNumused 1), a match at 0
        // or 1 is a repeated slot and a match from 2 on is a family not yet copied. Repeated,
        // empty and no longer installed fonts have their slot blanked.
        if (found >= FNumused + 1) {
          const int type = registry.ValueExists(typeName) ? registry.ReadInteger(typeName) : FontType(found);
          InsertEntry(0, Items()->Strings(found), type);
          ++FNumused;
        } else {
          registry.WriteString(QStringLiteral("Font%1").arg(i), QString());
          registry.WriteInteger(typeName, 0);
        }
      }
    }
  }
  FUpdate = false;
}

void TvlxFontComboBox::DropDown()
{
  if (ItemIndex() < 5 && Items()->Count() > 0) SetItemIndex(0);
  TvlxCustomComboBox::DropDown();
  if (FFontViewForm) {
    TPoint p = ClientToScreen(TPoint{Width() + 1, Height()});
    // The sample stands to the right of the box and changes to its left side when it would pass
    // the screen's right edge.
    if (p.X + FFontViewForm->Width() > Screen()->Width())
      p.X = ClientToScreen(TPoint{0, 0}).X - FFontViewForm->Width() - 1;
    if (FUpDropdown) p.Y = ClientToScreen(TPoint{0, 0}).Y - FFontViewForm->Height();
    FFontViewForm->SetBounds(p.X, p.Y, FFontViewForm->Width(), FFontViewForm->Height());
    if (ItemIndex() >= 0) FFontViewForm->ShowFont(Items()->Strings(ItemIndex()));
    FFontViewForm->Show();
  }
}

void TvlxFontComboBox::CloseUp()
{
  if (FFontViewForm) FFontViewForm->Hide();
  TvlxCustomComboBox::CloseUp();
}

void TvlxFontComboBox::Select()
{
  // The reordering comes first, so an OnClick handler already finds the chosen font selected in
  // its final place.
  ChooseIndex(ItemIndex());
  TvlxCustomComboBox::Select();
  if (!FUpdate && !ComponentState().Contains(csLoading) && FOnClick) FOnClick(this);
}

void TvlxFontComboBox::ChooseIndex(int Index)
{
  if (Index <= 0 || Index >= Items()->Count() || !FShowMRU) {
    if (Index >= 0 && Index < Items()->Count()) SetItemIndex(Index);
    return;
  }
  const QString name = Items()->Strings(Index);
  const int type = FontType(Index);
  const int first = Items()->IndexOf(name);
  FUpdate = true;
  // With recent fonts at 0 to 4, a new one goes in at 0 and pushes the oldest to 5, which is
  // deleted. The alphabetical entry stays.
  if (first > FNumused) {
    // A copy at the top; a sixth recent font drops the oldest.
    InsertEntry(0, name, type);
    if (FNumused >= 4)
      Items()->Delete(5);
    else
      ++FNumused;
  } else {
    // Already a recent font: its old copy is removed before the new one goes on top, so FNumused
    // keeps its value.
    Items()->Delete(first);
    InsertEntry(0, name, type);
  }
  SetItemIndex(0);
  FUpdate = false;
  SaveMRU();
}

void TvlxFontComboBox::SaveMRU()
{
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey(FRegKey, true)) return;
  // The five slots are all written, the unused ones as blanks, so that no older choice is left
  // behind in the store.
  for (int i = 0; i <= 4; ++i) {
    const bool kept = i <= FNumused;
    registry.WriteString(QStringLiteral("Font%1").arg(i), kept ? Items()->Strings(i) : QString());
    registry.WriteInteger(QStringLiteral("FontType%1").arg(i), kept ? FontType(i) : 0);
  }
}

}  // namespace velmora
