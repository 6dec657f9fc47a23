// How the report-page workspace looks and its control: guides and column
// lines over the page, the field drop-down's button and list.
#include <QFrame>
#include <QListWidget>
#include <algorithm>

#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "designer/vlxPopupForm.h"
#include "designer/vlxReportWorkspace.h"
#include "platform/base/Rounding.h"
#include "platform/graphics/Canvas.h"
#include "platform/widgets/ListBoxDraw.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

// Page and virtual guides.
constexpr TColor GuideColor = 0xFFCC00;
// Side of the field button in screen pixels; it is not multiplied by the zoom, so the button keeps
// its size at every scale.
constexpr int FieldButton = 16;
constexpr int FieldListWidth = 140;
constexpr int FieldListHeight = 162;
// The image of a data field among the main button images.
constexpr int FieldImage = 54;

}  // namespace

// ---- TDesignerWorkspacePainter ------------------------------------------------------------------

void TDesignerWorkspacePainter::DrawObjects()
{
  // The order here is the stacking order: column lines and page guides are painted first, so the
  // objects cover them, while the field button, the virtual guides and the ruler mark come after
  // the objects and stay on top.
  TDesignerWorkspaceController* w = FReportWorkspace;
  const Extended scale = w->Scale();
  auto vertical = [&](int X, TColor Color) {
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(Color);
    FCanvas->FillRect({X, FArea.Top, X + 1, FArea.Bottom});
  };
  auto horizontal = [&](int Y, TColor Color) {
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(Color);
    FCanvas->FillRect({FArea.Left, Y, FArea.Right, Y + 1});
  };
  if (auto* page = dynamic_cast<TvlxReportPage*>(w->Page())) {
    if (page->Columns() > 1) {
      // Bounded by the list as well as by the column count, so a page with fewer positions than
      // columns is not read past its end.
      for (int i = 0; i < page->Columns() && i < page->ColumnPositions()->Count(); ++i) {
        Extended mm = 0;
        try {
          mm = vlxParseFloat(page->ColumnPositions()->Strings(i));
        } catch (const Exception&) {
          continue;
        }
        // Column positions are in millimetres and need vl01cm to become report pixels; the page
        // guides below are stored in report pixels and go to Px as they are. A position of 0 draws
        // no line.
        const int x = Px(mm * vl01cm);
        if (x != 0) vertical(x, clSilver);
      }
    }
    if (w->ShowGuides()) {
      for (bool isVertical : {false, true}) {
        const TStringList* list = isVertical ? page->VGuides() : page->HGuides();
        for (int i = 0; i < list->Count(); ++i) {
          try {
            const int at = Px(vlxParseFloat(list->Strings(i)));
            isVertical ? vertical(at, GuideColor) : horizontal(at, GuideColor);
          } catch (const Exception&) {
            // Text that is no number shows no guide.
          }
        }
      }
    }
  }
  TvlxWorkspacePainter::DrawObjects();
  if (w->FieldMemo() && w->Designer() && w->Designer()->DropFields()) DrawFieldButton(w->FieldMemo());
  const bool inserting = w->Mode() == TvlxWorkspaceController::dmInsertObject ||
                         w->Mode() == TvlxWorkspaceController::dmInsertLine;
  TvlxVirtualGuides& guides = w->VirtualGuides();
  if (guides.Count() > 0 && (w->IsMouseDown() || inserting)) {
    FCanvas->Pen()->SetColor(GuideColor);
    FCanvas->Pen()->SetStyle(psSolid);
    FCanvas->Pen()->SetMode(pmCopy);
    for (int i = 0; i < guides.Count(); ++i) {
      const TvlxGuideItem& g = guides.Items(i);
      // Both ends are scaled and rounded half to even: at scale 1.5 a coordinate of 3 gives 4.5
      // and lands on 4, while 5 gives 7.5 and lands on 8.
      FCanvas->MoveTo(int(RoundHalfEven(g.Left * scale)), int(RoundHalfEven(g.Top * scale)));
      FCanvas->LineTo(int(RoundHalfEven(g.Right * scale)), int(RoundHalfEven(g.Bottom * scale)));
    }
    // Drawing uses the guides up, so a later repaint shows some only if they were added again in
    // the meantime.
    guides.Clear();
  }
  if (const auto& mark = w->RulerMark())
    mark->Vertical ? vertical(mark->At, clBlack) : horizontal(mark->At, clBlack);
}

// The button sits inside the memo's right edge: with that edge at screen pixel 300 it spans 284 to
// 300, starting 2 pixels below the memo's top.
void TDesignerWorkspacePainter::DrawFieldButton(TvlxMemoView* Memo)
{
  const int x = Px(Memo->Left() + Memo->Width()) - FieldButton;
  const int y = Px(Memo->AbsTop()) + 2;
  TRect face{x, y, x + FieldButton, y + FieldButton};
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->Brush()->SetColor(clBtnFace);
  FCanvas->FillRect(face);
  Frame3D(FCanvas, face, clBtnHighlight, clBtnShadow, 1);
  FCanvas->Pen()->SetColor(clBlack);
  FCanvas->Pen()->SetStyle(psSolid);
  FCanvas->Pen()->SetMode(pmCopy);
  FCanvas->Brush()->SetColor(clBlack);
  FCanvas->Polygon({{x + 4, y + 6}, {x + 7, y + 9}, {x + 10, y + 6}});
}

// ---- TDesignerWorkspace -----------------------------------------------------------------------

TDesignerWorkspace::TDesignerWorkspace(TComponent* AOwner, TvlxWorkspaceDesigner* ADesigner)
    : TvlxDesignerWorkspace(AOwner, std::make_unique<TDesignerWorkspaceController>(ADesigner))
{
  // The painter needs the controller, which the base class has received by the time this body
  // runs.
  SetPainter(std::make_unique<TDesignerWorkspacePainter>(Controller()));
}

TDesignerWorkspace::~TDesignerWorkspace()
{
  // Freed in this body because virtual calls such as Notification no longer reach this class once
  // the base destructor runs.
  if (FPopupForm) FPopupForm->Free();
}

void TDesignerWorkspace::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxDesignerWorkspace::Notification(AComponent, Operation);
  // The list is owned by the form, so both pointers must be dropped together.
  if (Operation == opRemove && AComponent == FPopupForm) {
    FPopupForm = nullptr;
    FListBox = nullptr;
    Controller()->FieldListClosed();
  }
}

void TDesignerWorkspace::OpenFieldList(TvlxMemoView* Memo, const QStringList& Fields, const QString& Current)
{
  // A list still open is freed before its pointers are overwritten, so that its removal is matched
  // in Notification and cannot reset the new list's state.
  if (FPopupForm) FPopupForm->Free();
  FPopupForm = new TvlxPopupForm(this);
  FListBox = new TListBox(FPopupForm);
  FListBox->SetParent(FPopupForm);
  FListBox->SetAlign(alClient);
  FListBox->SetItemHeight(16);
  if (auto* frame = qobject_cast<QFrame*>(FListBox->Widget())) frame->setFrameShape(QFrame::NoFrame);
  for (const QString& field : Fields)
    FListBox->Items()->Add(field);
  // Each row: the field image at its left, the name after it.
  SetListBoxDrawItem(FListBox, [this](TCanvas* Canvas, int Index, const TRect& Rect, bool) {
    Canvas->FillRect(Rect);
    const TvlxImageList& images = vlxGlobalResources().MainButtonImages();
    // The set must hold at least 55 images for index 54 to exist; with fewer, the row shows only
    // its text, still indented by 20 pixels.
    if (images.Count() > FieldImage) {
      const QImage& image = images.Image(FieldImage);
      Canvas->DrawImage(TRect{Rect.Left, Rect.Top, Rect.Left + image.width(), Rect.Top + image.height()},
                        image, image.rect(), false);
    }
    if (FListBox && Index < FListBox->Items()->Count())
      Canvas->TextOut(Rect.Left + 20, Rect.Top + 1, FListBox->Items()->Strings(Index));
  });
  // A Current that is not among the fields gives -1, which selects no row. The row is set before
  // the click handler is attached, so preselecting cannot count as a choice.
  FListBox->SetItemIndex(int(Fields.indexOf(Current)));
  FListBox->SetOnClick(TNotifyEvent(this, &TDesignerWorkspace::FieldClick));
  // The list's top-right corner under the memo's, 18 pixels below its top.
  const Extended scale = Controller()->Scale();
  const int right = int(RoundHalfEven((Memo->Left() + Memo->Width()) * scale));
  // The 18 pixels are the field button's 2 pixel offset plus its 16 pixel side, so the list opens
  // directly below the button. Changing either value means changing this one.
  const int top = int(RoundHalfEven(Memo->AbsTop() * scale)) + 18;
  // Keeps the list from starting left of the workspace: a memo ending at pixel 100 would give 100
  // - 140 = -40, which becomes 0.
  const TPoint at = ClientToScreen({std::max(0, right - FieldListWidth), top});
  FPopupForm->SetBounds(at.X, at.Y, FieldListWidth, FieldListHeight);
  FPopupForm->Show();
}

void TDesignerWorkspace::FieldClick(TObject* Sender)
{
  (void)Sender;
  if (!FListBox || FListBox->ItemIndex() < 0) return;
  // The text is copied before Close, because closing the form lets it free itself along with the
  // list. The controller hears of the choice last, when the list is no longer needed.
  const QString field = FListBox->Items()->Strings(FListBox->ItemIndex());
  FPopupForm->Close();
  Controller()->FieldChosen(field);
}

}  // namespace velmora
