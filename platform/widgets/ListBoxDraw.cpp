/*
 * Lets a callback paint the rows of a list box. SetListBoxDrawItem swaps the item delegate of the
 * underlying QListWidget. While a handler is set, Qt's request to paint a row goes to the
 * delegate, which runs the handler on an off-screen bitmap and copies the result into the view.
 */
#include "platform/widgets/ListBoxDraw.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

class TListBoxDrawDelegate : public QStyledItemDelegate {
 public:
  TListBoxDrawDelegate(TCustomListBox* ListBox, TListBoxDrawItem Handler)
      : QStyledItemDelegate(ListBox->ListWidget()), FListBox(ListBox), FHandler(std::move(Handler))
  {
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
  {
    const QRect r = Option.rect;
    if (r.width() <= 0 || r.height() <= 0) return;
    const bool selected = Option.state.testFlag(QStyle::State_Selected);
    TBitmap row;
    row.SetSize(r.width(), r.height());
    TCanvas* canvas = row.Canvas();
    canvas->Font()->Assign(FListBox->Font());
    canvas->Font()->SetColor(selected ? clHighlightText : clWindowText);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(selected ? clHighlight : FListBox->Color());
    // The canvas covers just this row, so Rect starts at 0,0: a 200x18 row at y 40 gets 0,0,200,18
    // and is drawn at y 40 below.
    FHandler(canvas, Index.row(), TRect{0, 0, r.width(), r.height()}, selected);
    Painter->drawImage(r.topLeft(), row.Image());
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
  {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    size.setHeight(FListBox->ItemHeight());
    return size;
  }

 private:
  TCustomListBox* FListBox;
  TListBoxDrawItem FHandler;
};

}  // namespace

void SetListBoxDrawItem(TCustomListBox* ListBox, TListBoxDrawItem Handler)
{
  QListWidget* list = ListBox->ListWidget();
  QAbstractItemDelegate* old = list->itemDelegate();
  if (Handler) {
    ListBox->SetStyle(lbOwnerDrawFixed);
    list->setItemDelegate(new TListBoxDrawDelegate(ListBox, std::move(Handler)));
  } else {
    ListBox->SetStyle(lbStandard);
    list->setItemDelegate(new QStyledItemDelegate(list));
  }
  // A view doesn't own its delegate, so the replaced one must be freed here, but only if the list
  // is its parent. deleteLater keeps it alive should its own handler have made this call.
  if (old && old->parent() == list) old->deleteLater();
  list->viewport()->update();
}

}  // namespace velmora
