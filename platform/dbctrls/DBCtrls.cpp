/*
 * Fills a drop-down list from the records of a list dataset and keeps the chosen row and the key
 * value in step. LoadList walks the dataset and stores row i's key in FKeys[i] and its text in
 * Items, so both must be filled and cleared together. ShowKeyValue goes from key to row, Select
 * from row to key. The data link reloads the list on dataset events, and the property setters
 * reload it too.
 */
#include "platform/dbctrls/DBCtrls.h"

#include <QAbstractItemView>
#include <QComboBox>

#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"

namespace velmora {

class TDBLookupComboBox::TListLink : public TDataLink {
 public:
  explicit TListLink(TDBLookupComboBox* Owner) : FOwner(Owner) {}

 protected:
  void DataEvent(TDataEvent Event) override
  {
    if (Event == deUpdateState || Event == deDataSetChange || Event == deLayoutChange) FOwner->LoadList();
  }

 private:
  TDBLookupComboBox* FOwner;
};

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), FListLink(std::make_unique<TListLink>(this))
{
  SetStyle(csDropDownList);
}

TDBLookupComboBox::~TDBLookupComboBox()
{
  SetListSource(nullptr);
}

TDataSource* TDBLookupComboBox::ListSource() const
{
  return FListLink->DataSource();
}

void TDBLookupComboBox::SetListSource(TDataSource* Value)
{
  // The free notification moves with the link: without it Notification would not hear of a source
  // freed before this control, and the link would keep a dangling pointer.
  if (TDataSource* old = FListLink->DataSource()) old->RemoveFreeNotification(this);
  FListLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  LoadList();
}

void TDBLookupComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
  TCustomComboBox::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FListLink->DataSource()) {
    FListLink->SetDataSource(nullptr);
    LoadList();
  }
}

void TDBLookupComboBox::SetKeyField(const QString& Value)
{
  FKeyField = Value;
  LoadList();
}

void TDBLookupComboBox::SetListField(const QString& Value)
{
  FListField = Value;
  LoadList();
}

void TDBLookupComboBox::SetKeyValue(const Variant& Value)
{
  FKeyValue = Value;
  ShowKeyValue();
}

void TDBLookupComboBox::SetDropDownWidth(int Value)
{
  FDropDownWidth = std::max(Value, 0);
  ComboWidget()->view()->setMinimumWidth(FDropDownWidth);
}

void TDBLookupComboBox::LoadList()
{
  // The walk below moves the dataset's cursor, which may send events back through the link; a
  // nested call returns here at once.
  if (FLoading) return;
  FLoading = true;
  Items()->BeginUpdate();
  // Declared before `restore`, so it runs after it: the cursor is back and the controls are
  // enabled while FLoading still blocks a reload. It also runs on the early return, so an empty
  // list ends with no row chosen.
  TFinally done([this] {
    Items()->EndUpdate();
    FLoading = false;
    ShowKeyValue();
  });
  Items()->Clear();
  FKeys.clear();
  TDataSet* ds = FListLink->Active() ? FListLink->DataSet() : nullptr;
  TField* key = ds ? ds->FindField(FKeyField) : nullptr;
  TField* list = ds ? ds->FindField(FListField.isEmpty() ? FKeyField : FListField) : nullptr;
  if (!key || !list) return;
  // The walk is not shown; the dataset's cursor goes back where it was.
  const TBookmark position = ds->GetBookmark();
  ds->DisableControls();
  TFinally restore([&] {
    if (ds->BookmarkValid(position)) ds->GotoBookmark(position);
    ds->EnableControls();
  });
  for (ds->First(); !ds->Eof(); ds->Next()) {
    FKeys.push_back(key->Value());
    Items()->Add(list->DisplayText());
  }
}

void TDBLookupComboBox::ShowKeyValue()
{
  auto same = [this](const Variant& Key) {
    try {
      return !Key.IsNull() && Key == FKeyValue;
    } catch (const Exception&) {
      return false;  // a text that is no number against a number
    }
  };
  // With duplicate keys the first row wins; a null or unknown key leaves -1, and FKeyValue itself
  // is kept.
  int index = -1;
  for (size_t i = 0; i < FKeys.size() && index < 0 && !FKeyValue.IsNull(); ++i)
    if (same(FKeys[i])) index = int(i);
  SetItemIndex(index);
}

void TDBLookupComboBox::Select()
{
  const int index = ItemIndex();
  FKeyValue = index >= 0 && index < int(FKeys.size()) ? FKeys[size_t(index)] : Variant::Null();
  TCustomComboBox::Select();
}

}  // namespace velmora
