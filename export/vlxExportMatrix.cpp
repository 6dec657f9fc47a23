/*
 * Turns the views of a report into a grid of cells for export. AddObject and AddPage collect
 * first: they take over text, pictures and styles, and record the edges of each object in FXPos
 * and FYPos. Prepare then turns these edges into grid lines, maps objects to cells and cuts partly
 * covered objects into rectangular pieces. A cell holds an index into FObjects or -1, so that list
 * may only grow at its end once cells are filled. Styles are shared by index, so changing one for
 * a single object means adding another style.
 */
#include "export/vlxExportMatrix.h"

#include <algorithm>
#include <cmath>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDialogControl.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxWideStrings.h"
#include "platform/base/Finally.h"
#include "platform/base/Rounding.h"
#include "platform/base/TypInfo.h"
#include "platform/graphics/EmfCanvas.h"

namespace velmora {

namespace {

constexpr int OEM_CHARSET_ID = 255;
constexpr int DEFAULT_CHARSET_ID = 1;
// How many of the latest recorded lines a new line is compared with.
constexpr size_t RecentLines = 100;

// Solid and clear brushes can be expressed by a cell colour; AddObject uses this test to find
// memos that need a picture when BrushAsBitmap is set.
bool IsHatch(TBrushStyle Style)
{
  return Style != bsSolid && Style != bsClear;
}

// Text through the ANSI code page of the default character set and back.
QString ThroughAnsi(const QString& Text)
{
  return vlxAnsiToWideCP(vlxWideToAnsiCP(Text, DEFAULT_CHARSET_ID), DEFAULT_CHARSET_ID);
}

// A field of a page, or the fallback for a missing page.
template <class T>
T PageField(const TvlxIEMPage* Page, T TvlxIEMPage::*Field, T Fallback)
{
  // The pointer to member lets one null test serve the whole group of page getters.
  return Page ? Page->*Field : Fallback;
}

// Restores a value when the scope ends, also after an exception.
template <class Setter, class Value>
struct TRestore {
  Setter Set;
  Value Saved;
  // Destructors are noexcept by default, so a setter that throws here would end the program.
  ~TRestore() { Set(Saved); }
};
// The guide lets callers write TRestore name{lambda, value}; the type of a lambda cannot be
// spelled out as a template argument.
template <class Setter, class Value>
TRestore(Setter, Value) -> TRestore<Setter, Value>;

}  // namespace

// ------------------------------------------------------------ TvlxIEMStyle

TvlxIEMStyle::TvlxIEMStyle() : Font(std::make_unique<TFont>()), DisplayFormat(std::make_unique<TvlxFormat>())
{
}

// Defined here, where TFont and TvlxFormat are complete types, as their unique_ptr members need to
// delete them.
TvlxIEMStyle::~TvlxIEMStyle() = default;

// Font and DisplayFormat are owned by each style, so their contents are assigned and the pointers
// stay apart. A new field must be added both here and in SameAs; otherwise AddStyleLike loses it
// or AddStyle merges styles that differ in it.
void TvlxIEMStyle::Assign(const TvlxIEMStyle& Style)
{
  Font->Assign(Style.Font.get());
  LineSpacing = Style.LineSpacing;
  ParagraphGap = Style.ParagraphGap;
  GapX = Style.GapX;
  GapY = Style.GapY;
  CharSpacing = Style.CharSpacing;
  VAlign = Style.VAlign;
  HAlign = Style.HAlign;
  FrameTyp = Style.FrameTyp;
  FrameWidth = Style.FrameWidth;
  FrameColor = Style.FrameColor;
  FrameStyle = Style.FrameStyle;
  Color = Style.Color;
  Rotation = Style.Rotation;
  BrushStyle = Style.BrushStyle;
  WordBreak = Style.WordBreak;
  WordWrap = Style.WordWrap;
  Charset = Style.Charset;
  SetDisplayFormat(Style.DisplayFormat.get());
  Gradient = Style.Gradient;
}

void TvlxIEMStyle::SetDisplayFormat(const TvlxFormat* Value)
{
  DisplayFormat->Assign(const_cast<TvlxFormat*>(Value));
}

// Decides which styles AddStyle merges. The font is compared by size, name, colour and style, and
// its character set through the separate Charset field. The display format is compared by kind,
// separator and format string.
bool TvlxIEMStyle::SameAs(const TvlxIEMStyle& S) const
{
  return Font->Size() == S.Font->Size() && Font->Name() == S.Font->Name() &&
         Font->Color() == S.Font->Color() && Font->Style() == S.Font->Style() && HAlign == S.HAlign &&
         VAlign == S.VAlign && FrameTyp == S.FrameTyp && FrameWidth == S.FrameWidth &&
         FrameColor == S.FrameColor && FrameStyle == S.FrameStyle && Color == S.Color &&
         DisplayFormat->Kind() == S.DisplayFormat->Kind() &&
         DisplayFormat->DecimalSeparator() == S.DisplayFormat->DecimalSeparator() &&
         DisplayFormat->FormatStr() == S.DisplayFormat->FormatStr() && LineSpacing == S.LineSpacing &&
         GapX == S.GapX && GapY == S.GapY && ParagraphGap == S.ParagraphGap && CharSpacing == S.CharSpacing &&
         Charset == S.Charset && WordBreak == S.WordBreak && Rotation == S.Rotation &&
         WordWrap == S.WordWrap && BrushStyle == S.BrushStyle && Gradient == S.Gradient;
}

// ----------------------------------------------------------- TvlxIEMObject

TvlxIEMObject::TvlxIEMObject() : FMemo(std::make_unique<TStringList>()) {}

TvlxIEMObject::~TvlxIEMObject() = default;

// CutPiece clears the memo of the source right after this call, so it relies on the lines having
// been copied.
void TvlxIEMObject::SetMemo(const TStrings& Value)
{
  FMemo->Assign(const_cast<TStrings*>(&Value));
}

// The object owns Value from here on. Null is allowed, since CutPiece passes on whatever the
// source released. Passing the pointer already held must change nothing, or the object would be
// set up to delete it twice.
void TvlxIEMObject::SetImage(TBitmap* Value)
{
  if (FImage.get() == Value) return;
  FImage.release();  // the reference is handed over, not freed
  FImage.reset(Value);
}

void TvlxIEMObject::SetMetafile(TMetafile* Value)
{
  if (FMetafile.get() == Value) return;
  FMetafile.release();  // the reference is handed over, not freed
  FMetafile.reset(Value);
}

// ------------------------------------------------------------ TvlxIEMatrix

TvlxIEMatrix::TvlxIEMatrix(bool, const QString&) {}

TvlxIEMatrix::~TvlxIEMatrix()
{
  Clear();
}

void TvlxIEMatrix::Clear()
{
  FObjects.clear();
  // FAreaFill is a plain pointer to an object that FObjects owned, so it must not outlive the
  // clearing of that list.
  FAreaFill = nullptr;
  // AddStyle reaches its list through the FStyles pointer; if that is a list other than
  // FOwnStyles, its entries stay.
  FOwnStyles.clear();
  FXPos.clear();
  FYPos.clear();
  FXExtents.Clear();
  FYExtents.Clear();
  FPages.clear();
  FCells.clear();
  FDeltaY = 0;
}

// Returns the index of an equal style, or appends this one; on a match the passed style is freed.
// The list holds pointers, so growing it moves no style, and the Style pointers kept in objects
// stay valid.
int TvlxIEMatrix::AddStyle(std::unique_ptr<TvlxIEMStyle> Style)
{
  std::vector<std::unique_ptr<TvlxIEMStyle>>& styles = *FStyles;
  for (size_t i = 0; i < styles.size(); ++i)
    if (styles[i]->SameAs(*Style)) return int(i);
  styles.push_back(std::move(Style));
  return int(styles.size()) - 1;
}

// Fills a style by one of three routes, for memos, straight lines and the rest, and returns its
// shared index. IsLine must hold only for views with a zero width or height, as the line route
// picks the border side from that.
int TvlxIEMatrix::AddStyleFromView(TvlxView* Obj, bool IsMemo, bool IsLine)
{
  auto style = std::make_unique<TvlxIEMStyle>();
  TvlxFrame* frame = Obj->Frame();
  if (IsMemo) {
    auto* memo = static_cast<TvlxCustomMemoView*>(Obj);
    // A highlight counts only when it is active and has a font; it then replaces font and colour
    // together, while the other settings still come from the memo.
    TvlxHighlight* highlight = memo->Highlight();
    if (highlight && highlight->Active() && highlight->Font()) {
      style->Font->Assign(highlight->Font());
      style->Color = highlight->Color();
    } else {
      style->Font->Assign(memo->Font());
      style->Color = memo->Color();
    }
    style->SetDisplayFormat(memo->DisplayFormat());
    style->HAlign = memo->HAlign();
    style->VAlign = memo->VAlign();
    style->LineSpacing = memo->LineSpacing();
    style->GapX = memo->GapX();
    style->GapY = memo->GapY();
    style->CharSpacing = memo->CharSpacing();
    style->ParagraphGap = memo->ParagraphGap();
    style->WordBreak = memo->WordBreak();
    style->WordWrap = memo->WordWrap();
    style->Rotation = memo->Rotation();
    style->BrushStyle = memo->BrushStyle();
    style->FrameTyp = frame->Typ();
    style->FrameWidth = float(frame->Width());
    style->FrameColor = frame->Color();
    style->FrameStyle = frame->Style();
    style->Charset = style->Font->Charset();
    // The default set 1 is replaced by the 0 that GetFontCharset returns for it, so a font with
    // set 1 and one with an explicit 0 can share a style.
    if (style->Charset == DEFAULT_CHARSET_ID) style->Charset = GetFontCharset(style->Font.get());
    // FGradient is filled only while AddGradient adds its memo, so other memos get an empty one.
    style->Gradient = FGradient;
  } else if (IsLine) {
    style->Color = Obj->Color();
    style->FrameTyp = TvlxFrameTypes();
    // A straight line is exported as one border of a thin cell: the left side for a vertical line,
    // the top side for a horizontal one.
    style->FrameTyp.Include(Obj->Width() == 0 ? ftLeft : ftTop);
    style->FrameWidth = float(frame->Width());
    style->FrameColor = frame->Color();
    style->FrameStyle = frame->Style();
    // A fixed font and size let lines whose views differ only in font share one style.
    style->Font->SetName(QStringLiteral("Arial"));
    style->Font->SetSize(1);
  } else {
    style->Font->Assign(Obj->Font());
    style->Color = Obj->Color();
    style->FrameWidth = float(frame->Width());
    style->FrameColor = frame->Color();
    style->FrameStyle = frame->Style();
    // A line view that gets here is slanted, with neither width nor height zero. It is drawn as a
    // picture, so its cell gets no border sides.
    if (!Obj->InheritsFrom(TvlxCustomLineView::StaticClass())) style->FrameTyp = frame->Typ();
  }
  // The fixed size replaces the one taken from the view, so styles that differed only in font size
  // become one. It must be set before AddStyle compares.
  if (DotMatrix && !IsLine) style->Font->SetSize(9);
  return AddStyle(std::move(style));
}

// Builds a temporary memo and sends it down the ordinary AddObject path. The memo is destroyed on
// return, so AddObject must not keep a pointer to it.
void TvlxIEMatrix::AddAuxMemo(TvlxView* Like, const QString& Name, Extended Left, Extended Top,
                              Extended Width, Extended Height, TColor Color, TAuxFrame Frame)
{
  TvlxMemoView aux(nullptr);
  aux.SetName(Name);
  // A rectangle keeps its frame on all four sides; a shadow strip has none.
  if (Frame != TAuxFrame::None) {
    aux.SetFrame(Like->Frame());
    // A shadow taken over with the frame would make AddObject split this memo again.
    aux.Frame()->SetDropShadow(false);
    if (Frame == TAuxFrame::AllSides) aux.Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  }
  aux.Font()->SetSize(1);
  aux.SetColor(Color);
  aux.SetPrintable(Like->Printable());
  aux.SetBounds(Left, Top, Width, Height);
  AddObject(&aux);
}

// Replaces a gradient view by a memo filled with its begin colour. In Keep mode the end colour and
// style travel along in FGradient, which AddStyleFromView puts into the memo's style. A property
// the view lacks reads as clNone, or as 0 for the style.
void TvlxIEMatrix::AddGradient(TvlxView* Obj)
{
  // The gradient object lives above this library: its colours are read as
  // published properties.
  const auto color = [Obj](const char16_t* Name) {
    const TPropInfo* info = GetPropInfo(Obj, QStringView(Name));
    return info ? TColor(GetOrdProp(Obj, info)) : clNone;
  };
  const TColor begin = color(u"BeginColor");
  if (Gradients == TvlxIEMGradients::Keep) {
    const TPropInfo* style = GetPropInfo(Obj, u"Style");
    FGradient = TvlxIEMGradient{color(u"EndColor"), style ? int(GetOrdProp(Obj, style)) : 0};
  }
  // Clears FGradient also when AddAuxMemo throws; otherwise the next memo would inherit this
  // gradient.
  const TFinally forget([this] { FGradient.reset(); });
  AddAuxMemo(Obj, QStringLiteral("Gradient"), Obj->AbsLeft(), Obj->AbsTop(), Obj->Width(), Obj->Height(),
             begin, TAuxFrame::Own);
}

// One of Width and Height must be 0, or AddObject does not take the view for a straight line.
void TvlxIEMatrix::AddAuxLine(TvlxView* Like, Extended Left, Extended Top, Extended Width, Extended Height)
{
  TvlxLineView aux(nullptr);
  aux.SetName(QStringLiteral("Line"));
  aux.SetFrame(Like->Frame());
  aux.SetPrintable(Like->Printable());
  aux.SetBounds(Left, Top, Width, Height);
  AddObject(&aux);
}

// Adds one view to the matrix; null is ignored. Shadowed memos, plain rich text, gradients and
// rectangles are broken down into simpler views that come back through this method, while other
// views become one matrix object. Call AddPage first for each page, since it sets the offset used
// for the top.
void TvlxIEMatrix::AddObject(TvlxView* Obj)
{
  if (!Obj) return;
  const bool background = Obj->Name() == QLatin1String("_pagebackground");
  // 1. The page background.
  if (background && !Background && (Printable || Obj->Printable())) return;

  const Extended absLeft = Obj->AbsLeft();
  const Extended absTop = Obj->AbsTop();
  const bool isMemo = Obj->InheritsFrom(TvlxCustomMemoView::StaticClass());
  TvlxFrame* frame = Obj->Frame();

  // 2. A drop shadow: the memo less the shadow, then the two strips.
  if (isMemo && frame->DropShadow()) {
    // With a memo of 100 by 50 and a shadow of 4, the memo is added as 96 by 46. The right strip
    // starts at 96, 4 and measures 4 by 46; the bottom strip starts at 4, 46 and measures 96 by 4.
    const Extended w = frame->ShadowWidth();
    const Extended width = Obj->Width();
    const Extended height = Obj->Height();
    {
      // The view belongs to the report, so its size and shadow are changed only for the nested
      // call. The guards must exist before the changes, so that an exception also undoes them.
      TRestore restoreWidth{[Obj](Extended v) { Obj->SetWidth(v); }, width};
      TRestore restoreHeight{[Obj](Extended v) { Obj->SetHeight(v); }, height};
      TRestore restoreShadow{[frame](bool v) { frame->SetDropShadow(v); }, true};
      Obj->SetWidth(width - w);
      Obj->SetHeight(height - w);
      // With the shadow still on, the nested AddObject would enter this branch again without end.
      frame->SetDropShadow(false);
      AddObject(Obj);
    }
    AddAuxMemo(Obj, QStringLiteral("Shadow"), absLeft + width - w, absTop + w, w, height - w,
               frame->ShadowColor(), TAuxFrame::None);
    AddAuxMemo(Obj, QStringLiteral("Shadow"), absLeft + w, absTop + height - w, width - w, w,
               frame->ShadowColor(), TAuxFrame::None);
    return;
  }

  // 3. Rich text as plain text.
  const bool isRich = Obj->ClassName() == QLatin1String("TvlxRichView");
  if (isRich && RichText && PlainRich) {
    TvlxMemoView aux(nullptr);
    aux.SetName(Obj->Name());
    aux.SetBounds(absLeft, absTop, Obj->Width(), Obj->Height());
    QString text;
    {
      // The guard has a block of its own, so the view is switched back before the auxiliary memo
      // is added.
      TRestore restorePlain{[Obj](bool v) { Obj->SetPlainText(v); }, false};
      Obj->SetPlainText(true);
      text = Obj->GetComponentText();
    }
    aux.SetText(ThroughAnsi(text));
    AddObject(&aux);
    return;
  }

  // A gradient: a picture where the format takes one, else a filled cell.
  if (Obj->ClassName() == QLatin1String("TvlxGradientView") &&
      !(Gradients == TvlxIEMGradients::Picture && Images && (!background || BackgroundImage))) {
    AddGradient(Obj);
    return;
  }

  // 4. A new matrix object.
  auto item = std::make_unique<TvlxIEMObject>();
  item->Name = Obj->Name();
  // Only horizontal and vertical lines can become a cell border; a slanted line view fails this
  // test and is drawn as a picture.
  const bool isLine =
      Obj->InheritsFrom(TvlxCustomLineView::StaticClass()) && (Obj->Width() == 0 || Obj->Height() == 0);
  const bool isRect = Obj->InheritsFrom(TvlxShapeView::StaticClass()) &&
                      static_cast<TvlxShapeView*>(Obj)->Shape() == skRectangle;
  if (isRect) {
    // A rectangle needs no style of its own: step 5 adds auxiliary objects in its place and drops
    // this item.
    item->StyleIndex = -1;
  } else {
    item->StyleIndex = AddStyleFromView(Obj, isMemo, isLine);
    item->Style = GetStyleById(item->StyleIndex);
  }
  // A link to an anchor ("#name") becomes "@" and the anchor's page.
  item->URL = Obj->URL();
  // For example, "#totals" on page 5 becomes "@5"; the name is looked up without its leading "#".
  if (Report && Report->PreviewPages() && item->URL.startsWith(u'#'))
    item->URL = QLatin1Char('@') + QString::number(Report->PreviewPages()->GetAnchorPage(item->URL.mid(1)));
  item->Left = absLeft < 0 ? 0 : absLeft;
  // Pages are stacked downwards. With FDeltaY at 1000, a view at 20 lands at 1020, and one at -5
  // is pulled to the start of its page at 1000. The left position has no such offset.
  item->Top = absTop < 0 ? FDeltaY : absTop + FDeltaY;
  item->Width = Obj->Width();
  item->Height = Obj->Height();

  // 5. By kind.
  const bool textMemo = isMemo && !(IsHatch(Obj->BrushStyle()) && BrushAsBitmap) &&
                        !(static_cast<TvlxCustomMemoView*>(Obj)->Rotation() != 0 && RotatedAsImage);
  // A hatched memo under BrushAsBitmap, or a rotated one under RotatedAsImage, fails this test and
  // is drawn as a picture if Images allows it.
  if (textMemo) {
    auto* memo = static_cast<TvlxCustomMemoView*>(Obj);
    if ((DeleteHTMLTags && memo->AllowHTMLTags()) || WrapText) {
      item->Memo().SetText(memo->WrapText(true));
    } else {
      item->SetMemo(*memo->Memo());
    }
    if (!DeleteHTMLTags) item->HTMLTags = memo->AllowHTMLTags();
    // The lines are replaced one by one, so their number stays the same. Only the text is
    // converted; the style was made earlier and keeps the font's own character set.
    if (memo->Font()->Charset() == OEM_CHARSET_ID) {
      TStringList& lines = item->Memo();
      for (int i = 0; i < lines.Count(); ++i)
        lines.SetStrings(i,
                         vlxAnsiToWideCP(vlxOemToAnsiStr(vlxWideToAnsiCP(lines.Strings(i), OEM_CHARSET_ID)),
                                         DEFAULT_CHARSET_ID));
    }
    item->IsText = true;
    item->IsRichText = false;
    item->RTL = memo->RTLReading();
  } else if (isRich && RichText) {
    item->IsText = true;
    item->IsRichText = true;
    item->Memo().SetText(ThroughAnsi(Obj->GetComponentText()));
  } else if (isLine) {
    item->IsText = true;
    item->IsRichText = false;
    // A line may be drawn backwards: Left 50 with Width -20 becomes Left 30 with Width 20. Lists
    // and spans expect the start before the end.
    if (item->Width < 0) {
      item->Left += item->Width;
      item->Width = -item->Width;
    }
    if (item->Height < 0) {
      item->Top += item->Height;
      item->Height = -item->Height;
    }
    // A line without thickness would cover no cell, as Span counts none for a size of 0, and its
    // border would be lost.
    if (item->Width == 0) item->Width = 1;
    if (item->Height == 0) item->Height = 1;
  } else if (isRect) {
    const Extended width = Obj->Width();
    const Extended height = Obj->Height();
    // A rectangle without fill becomes four lines, so the cells inside stay free for what lies
    // beneath. A filled one can be a single framed memo. Either way the item made above is dropped
    // by the return.
    if (Obj->Color() == clNone) {
      AddAuxLine(Obj, absLeft, absTop, width, 0);
      AddAuxLine(Obj, absLeft, absTop, 0, height);
      AddAuxLine(Obj, absLeft, absTop + height, width, 0);
      AddAuxLine(Obj, absLeft + width, absTop, 0, height);
    } else {
      AddAuxMemo(Obj, QStringLiteral("Rect"), absLeft, absTop, width, height, Obj->Color(),
                 TAuxFrame::AllSides);
    }
    return;
  } else if (Images && (!background || BackgroundImage)) {
    // This also changes the item's position and size, so it must run before AddToLists records the
    // edges.
    RenderObject(Obj, *item);
  }
  // Otherwise the object stays an empty text object.

  // 6. Page header and footer.
  if (Obj->Parent() && (FPageHeader || FPageFooter)) {
    // Only views directly inside the band match; one nested deeper has another parent and gets no
    // mark.
    item->Header = Obj->Parent() == static_cast<TvlxComponent*>(FPageHeader);
    item->Footer = Obj->Parent() == static_cast<TvlxComponent*>(FPageFooter);
  }
  AddToLists(std::move(item), true);
}

// Draws the view as a metafile or bitmap and fits Item to the area really painted, which may
// differ from the view's own bounds. Item must already hold the view's position, including the
// page offset, as it is only shifted from there.
void TvlxIEMatrix::RenderObject(TvlxView* Obj, TvlxIEMObject& Item)
{
  TvlxFrame* frame = Obj->Frame();
  const bool isLineView = Obj->InheritsFrom(TvlxCustomLineView::StaticClass());
  // The border is left to the cell style.
  const Extended frameWidth = frame->Width();
  const bool hideFrame = !frame->Typ().IsEmpty() && frameWidth > 0;
  TRestore restoreFrame{[frame, hideFrame](Extended v) {
                          if (hideFrame) frame->SetWidth(v);
                        },
                        frameWidth};
  // Line views keep their width: AddStyleFromView gives slanted ones no border sides, so the cell
  // style would not draw them in its place.
  if (hideFrame && !isLineView) frame->SetWidth(0);

  Item.IsText = false;
  Item.IsRichText = false;
  const Extended absLeft = Obj->AbsLeft();
  const Extended absTop = Obj->AbsTop();
  const TvlxRect real = Obj->GetRealBounds();
  Extended dx = real.Right - real.Left;
  Extended dy = real.Bottom - real.Top;
  // Tells how far the painted area begins before the view. For a view from 10 to 30, an area from
  // 10 to 34 gives 0, one from 6 to 30 gives 4, and one from 8 to 32 is taken as centred and gives
  // 2.
  auto offset = [](Extended d, Extended size, Extended realLow, Extended realHigh, Extended abs) -> Extended {
    if (d == size || realLow == abs) return 0;
    if (realHigh == abs + size) return d - size;
    return (d - size) / 2;
  };
  const Extended ox = offset(dx, Obj->Width(), real.Left, real.Right, absLeft);
  const Extended oy = offset(dy, Obj->Height(), real.Top, real.Bottom, absTop);
  Item.Left -= ox;
  Item.Top -= oy;
  // The origin is kept apart from Item because drawing uses coordinates of the page, while
  // Item.Top also contains FDeltaY and may have been clamped to 0.
  Extended originX = absLeft - ox;
  Extended originY = absTop - oy;
  // A size that rounds to 0 becomes 1, so the picture has at least one pixel. This comes before
  // the sign test, so -0.3 also ends as 1 and shifts nothing.
  if (RoundHalfEven(dx) == 0) dx = 1;
  // A negative size means the area extends backwards: with -30, the picture becomes 30 wide and
  // both its item and its drawing origin move 30 to the left.
  if (dx < 0) {
    dx = -dx;
    Item.Left -= dx;
    originX -= dx;
  }
  if (RoundHalfEven(dy) == 0) dy = 1;
  if (dy < 0) {
    dy = -dy;
    Item.Top -= dy;
    originY -= dy;
  }
  Item.Width = dx;
  Item.Height = dy;
  if (EMFPictures) {
    auto metafile = std::make_unique<TvlxRecordedMetafile>();
    metafile->SetWidth(int(RoundHalfEven(dx)));
    metafile->SetHeight(int(RoundHalfEven(dy)));
    {
      // The block ends the life of the canvas, and with it the drawing, before the metafile is
      // handed on.
      TMetafileCanvas canvas(metafile.get());
      Obj->Draw(&canvas, 1, 1, -originX, -originY);
    }
    // The view is drawn a second time, onto a recorder of the same size. The records are saved
    // only after that canvas is gone.
    if (EMFRecords) {
      TEmfRecording recording(metafile->Width(), metafile->Height());
      {
        TEmfCanvas canvas(&recording);
        Obj->Draw(&canvas, 1, 1, -originX, -originY);
      }
      if (metafile->Width() > 0 && metafile->Height() > 0) metafile->Records = recording.SaveToData();
    }
    Item.SetMetafile(metafile.release());
    return;
  }
  auto image = std::make_unique<TBitmap>();
  image->SetPixelFormat(pf24bit);
  // One pixel is added each way, so an edge drawn exactly at the far side still fits: a width of
  // 100.4 gives 101 pixels.
  image->SetSize(int(RoundHalfEven(dx)) + 1, int(RoundHalfEven(dy)) + 1);
  Obj->Draw(image->Canvas(), 1, 1, -originX, -originY);
  Item.SetImage(image.release());
}

// Takes ownership of the object and records its edges and extents. Its position and size must be
// final here, since later changes would not reach the lines. FMaxHeight, updated here, becomes the
// offset of the next page.
void TvlxIEMatrix::AddToLists(std::unique_ptr<TvlxIEMObject> Item, bool MoveLeftTop)
{
  const Extended right = Item->Left + Item->Width;
  const Extended bottom = Item->Top + Item->Height;
  FMaxWidth = std::max(FMaxWidth, right);
  FMaxHeight = std::max(FMaxHeight, bottom);
  FMinLeft = std::min(FMinLeft, Item->Left);
  FMinTop = std::min(FMinTop, Item->Top);
  if (MoveLeftTop) {
    // The first such object sets them, also one at 0 (a later one further
    // right must not take its place).
    if (!FLeftTopSet || Item->Left < FLeft) FLeft = Item->Left;
    if (!FLeftTopSet || Item->Top < FTop) FTop = Item->Top;
    FLeftTopSet = true;
  }
  // Both edges go into the lists, because Span later finds the object's cells by looking for these
  // lines.
  AddPos(FXPos, Item->Left);
  AddPos(FXPos, right);
  AddPos(FYPos, Item->Top);
  AddPos(FYPos, bottom);
  FXExtents.Add(Item->Left, right);
  FYExtents.Add(Item->Top, bottom);
  TvlxIEMObjectList record;
  record.Obj = std::move(Item);
  FObjects.push_back(std::move(record));
}

// Compares only with the latest lines, to keep adding cheap, so an older duplicate can get in.
// Once the list is sorted, MergeLines drops equal neighbours if Inaccuracy is above 0.
void TvlxIEMatrix::AddPos(std::vector<Extended>& List, Extended Value)
{
  // Newest first: a line is most often the edge of an object just added.
  const size_t from = List.size() > RecentLines ? List.size() - RecentLines : 0;
  for (size_t i = List.size(); i > from; --i)
    if (List[i - 1] == Value) return;
  List.push_back(Value);
}

// Views that are not dialog controls are ignored. The item keeps a plain pointer to the control in
// Link, so the control must live as long as the item is used. Dialog controls do not affect FLeft
// and FTop, but they do count for the overall extremes.
void TvlxIEMatrix::AddDialogObject(TvlxReportComponent* Obj)
{
  if (!Obj || !Obj->InheritsFrom(TvlxDialogControl::StaticClass())) return;
  auto item = std::make_unique<TvlxIEMObject>();
  item->Name = Obj->Name();
  item->StyleIndex = 0;
  item->IsText = false;
  item->IsRichText = false;
  item->IsDialogObject = true;
  item->Link = Obj;
  item->Left = Obj->Left();
  item->Top = Obj->Top();
  item->Width = Obj->Width();
  item->Height = Obj->Height();
  AddToLists(std::move(item), false);
}

void TvlxIEMatrix::AddPage(TPrinterOrientation Orientation, Extended Width, Extended Height,
                           Extended LeftMargin, Extended TopMargin, Extended RightMargin,
                           Extended BottomMargin, bool MirrorMargins, int Index)
{
  // The new page starts at the lowest edge recorded so far, not at the height of the page before:
  // if the objects end at 980, the next page begins at 980. Its Value keeps that position for
  // GetPageBreak.
  FDeltaY = FMaxHeight;
  auto page = std::make_unique<TvlxIEMPage>();
  page->Value = FMaxHeight;
  page->Orientation = Orientation;
  page->Width = Width;
  page->Height = Height;
  page->TopMargin = TopMargin;
  page->BottomMargin = BottomMargin;
  // Index counts from 0, so 1, 3 and so on are the even pages, whose margins are swapped.
  if (MirrorMargins && (Index + 1) % 2 == 0) {
    page->LeftMargin = RightMargin;
    page->RightMargin = LeftMargin;
    page->MirrorMargin = true;
  } else {
    page->LeftMargin = LeftMargin;
    page->RightMargin = RightMargin;
  }
  FPages.push_back(std::move(page));
}

// An index out of range gives null. GetObject depends on this, as it passes on the -1 of an empty
// cell.
TvlxIEMObject* TvlxIEMatrix::GetObjectById(int ObjIndex) const
{
  if (ObjIndex < 0 || ObjIndex >= ObjectsCount()) return nullptr;
  return FObjects[size_t(ObjIndex)].Obj.get();
}

// The index is not checked here, so it must lie between 0 and ObjectsCount() - 1. The values are
// set when objects are placed.
void TvlxIEMatrix::GetObjectPos(int ObjIndex, int& x, int& y, int& dx, int& dy) const
{
  const TvlxIEMObjectList& record = FObjects[size_t(ObjIndex)];
  x = record.x;
  y = record.y;
  dx = record.dx;
  dy = record.dy;
}

TvlxRect TvlxIEMatrix::GetObjectBounds(const TvlxIEMObject* Obj) const
{
  return {Obj->Left, Obj->Top, Obj->Left + Obj->Width, Obj->Top + Obj->Height};
}

const TvlxIEMPage* TvlxIEMatrix::PageAt(int Page) const
{
  return Page >= 0 && Page < PagesCount() ? FPages[size_t(Page)].get() : nullptr;
}

TvlxIEMPage* TvlxIEMatrix::GetPage(int Index) const
{
  return const_cast<TvlxIEMPage*>(PageAt(Index));
}

// Gives the vertical position where the page begins in the stacked grid, not where it ends.
Extended TvlxIEMatrix::GetPageBreak(int Page) const
{
  // The fallback has the exact type of the field, because T is deduced from both and the two must
  // agree.
  return PageField(PageAt(Page), &TvlxIEMPage::Value, Extended(0));
}

Extended TvlxIEMatrix::GetPageWidth(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::Width, Extended(0));
}

Extended TvlxIEMatrix::GetPageHeight(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::Height, Extended(0));
}

Extended TvlxIEMatrix::GetPageLMargin(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::LeftMargin, Extended(0));
}

Extended TvlxIEMatrix::GetPageTMargin(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::TopMargin, Extended(0));
}

Extended TvlxIEMatrix::GetPageRMargin(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::RightMargin, Extended(0));
}

Extended TvlxIEMatrix::GetPageBMargin(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::BottomMargin, Extended(0));
}

TPrinterOrientation TvlxIEMatrix::GetPageOrientation(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::Orientation, TPrinterOrientation(poPortrait));
}

bool TvlxIEMatrix::GetPageMirrorMargin(int Page) const
{
  return PageField(PageAt(Page), &TvlxIEMPage::MirrorMargin, bool(false));
}

// ------------------------------------------------------------ grid building

void TvlxIEMExtents::Add(Extended Start, Extended End)
{
  // An object without extent has no cells to keep.
  if (!(End > Start)) return;
  // Objects that end at the same line often follow each other, as in a row of cells, so they are
  // folded into one pair with the latest start.
  if (!FItems.empty() && FItems.back().first == End) {
    FItems.back().second = std::max(FItems.back().second, Start);
    return;
  }
  FItems.emplace_back(End, Start);
  // Sorting waits until the list has more than doubled: first at 1024 pairs, and after a pass that
  // left 3000 at 7024. This bounds the memory without sorting on each call.
  if (FItems.size() >= 2 * FCompacted + 1024) Compact();
}

void TvlxIEMExtents::Compact()
{
  std::sort(FItems.begin(), FItems.end());
  // Sorted by end, then start: the last pair of each end has the latest
  // start.
  size_t out = 0;
  // Works in place, as the write position never passes the read position. From (50,10), (50,30),
  // (80,0) the pairs (50,30) and (80,0) remain.
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i + 1 < FItems.size() && FItems[i + 1].first == FItems[i].first) continue;
    FItems[out++] = FItems[i];
  }
  FItems.resize(out);
  FCompacted = out;
}

// Pairs added since the last pass are unsorted, so they are compacted first. The reference points
// to the internal list and shows later changes to it.
const std::vector<std::pair<Extended, Extended>>& TvlxIEMExtents::Ends()
{
  Compact();
  return FItems;
}

void TvlxIEMExtents::Clear()
{
  FItems.clear();
  FCompacted = 0;
}

// Binary search in a sorted list: gives the index of an equal line, else of the first greater one,
// else the list size. In {0, 10, 20}, 10 gives 1, 12 gives 2 and 25 gives 3.
int TvlxIEMatrix::FindPos(const std::vector<Extended>& List, Extended Value)
{
  int low = 0;
  int high = int(List.size()) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const Extended difference = List[size_t(middle)] - Value;
    if (difference >= 0) {
      high = middle - 1;
      // With high already below middle, this ends the loop and returns the match.
      if (difference == 0) low = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// Finds the first line at or after Start and counts the cells until the end is reached. With lines
// {0, 10, 20, 40}, Start 10 and Size 25 give Index 1 and Count 2, as the end at 35 lies in the
// cell up to 40. A start beyond the last line gives the list size and no cells, so callers must
// check the index.
void TvlxIEMatrix::Span(const std::vector<Extended>& List, Extended Start, Extended Size, int& Index,
                        int& Count)
{
  Index = FindPos(List, Start);
  Count = 0;
  const int count = int(List.size());
  if (Index >= count) return;
  Extended reached = Start;
  for (int i = Index; reached < Start + Size && i < count - 1;) {
    ++i;
    reached = List[size_t(i)];
    ++Count;
  }
}

void TvlxIEMatrix::SortLines(std::vector<Extended>& List)
{
  std::sort(List.begin(), List.end());
}

// Drops lines that lie closer than Inaccuracy to the next one, so the later line survives. The
// list must be sorted. With Inaccuracy 5 and lines {0, 100, 102, 200}, the line at 100 goes,
// unless an object runs from 100 to 102: without that line it would start and end at the same
// place and have no cell.
void TvlxIEMatrix::MergeLines(std::vector<Extended>& List, TvlxIEMExtents& Extents)
{
  if (List.size() < 2 || !(Inaccuracy > 0)) return;
  const std::vector<std::pair<Extended, Extended>>& ends = Extents.Ends();
  size_t end = 0;
  std::vector<Extended> kept;
  kept.reserve(List.size());
  for (size_t i = 0; i < List.size(); ++i) {
    const Extended line = List[i];
    if (i + 1 < List.size() && Inaccuracy > List[i + 1] - line) {
      // The next line takes this one's place, unless an object ends there
      // that has no other line left inside it: one kept since it began.
      const Extended next = List[i + 1];
      // Lines and ends both ascend, so this position only moves forward and one pass over each
      // list is enough.
      while (end < ends.size() && ends[end].first < next)
        ++end;
      const bool lastInside = next != line && end < ends.size() && ends[end].first == next &&
                              (kept.empty() || ends[end].second > kept.back());
      if (!lastInside) continue;
    }
    kept.push_back(line);
  }
  List = std::move(kept);
}

// Cuts gaps wider than MaxCell and tells whether lines were added. New lines go to the end of the
// list, so the caller must sort again. A limit of 0 or less turns splitting off.
bool TvlxIEMatrix::SplitLines(std::vector<Extended>& List, Extended MaxCell)
{
  if (MaxCell <= 0) return false;
  // The original size bounds the loop, so the lines appended below are not taken for neighbours.
  const size_t merged = List.size();
  for (size_t i = 0; i + 1 < merged; ++i) {
    const Extended from = List[i];
    const Extended gap = List[i + 1] - from;
    if (gap <= MaxCell) continue;
    // A gap of 250 with a limit of 100 gives 2 steps: lines at 100 and 200 from its start, and a
    // last cell of 50.
    const int64_t steps = int64_t(std::floor(gap / MaxCell));
    if (steps < vlxMaxCellsPerStretch) {
      for (int64_t k = 1; k <= steps; ++k)
        AddPos(List, from + Extended(k) * MaxCell);
    } else {
      // Too many steps would blow up the grid, so the gap is divided into a fixed number of equal
      // cells instead, even if these are then larger than MaxCell.
      for (int k = 1; k < vlxMaxCellsPerStretch; ++k)
        AddPos(List, from + gap * k / vlxMaxCellsPerStretch);
    }
  }
  return List.size() != merged;
}

// Changes a copy, as other objects may share Like. AddStyle may find an equal style, so the index
// is not necessarily a new one.
int TvlxIEMatrix::AddStyleLike(const TvlxIEMStyle& Like, TColor Color, TvlxFrameTypes Sides)
{
  auto style = std::make_unique<TvlxIEMStyle>();
  style->Assign(Like);
  style->Color = Color;
  style->FrameTyp = Sides;
  return AddStyle(std::move(style));
}

// StyleIndex and Style must name the same style; changing both here keeps them in step.
void TvlxIEMatrix::SetObjectStyle(TvlxIEMObject& Obj, int StyleIndex)
{
  Obj.StyleIndex = StyleIndex;
  Obj.Style = GetStyleById(StyleIndex);
}

// Cells are stored row by row: with FWidth 5, column 2 of row 3 is entry 17. Nothing is checked,
// so use GetCell for positions that may lie outside.
int& TvlxIEMatrix::Cell(int x, int y)
{
  return FCells[size_t(y) * size_t(FWidth) + size_t(x)];
}

// Runs the whole grid building after the last object has been added, since the area fill needs the
// final extremes and the lines need the edges of all objects.
void TvlxIEMatrix::Prepare()
{
  // 1. Progress in eleven fixed steps.
  std::unique_ptr<TvlxCustomProgress, TObjectFree> progress;
  if (ShowProgress && vlxProgressFactory()) progress.reset(vlxProgressFactory()(nullptr));
  if (progress)
    progress->Execute(ProgressSteps,
                      vlxResourceText(QStringLiteral("ProgressWait"), QStringLiteral("Please wait")), false,
                      true);
  // BuildLines ticks seven times and PlaceObjects four. Adding or removing a tick means changing
  // ProgressSteps too. Without a progress box the call does nothing.
  const std::function<void()> tick = [&progress] {
    if (progress) progress->Tick();
  };

  // 2. The background under everything.
  if (AreaFill) {
    // Right and bottom edges need no lines of their own, since the extremes came from objects
    // already recorded. A cropped fill keeps the full width from a later start and so may reach
    // past the last line, where Span stops.
    InsertAreaFill(CropAreaFill ? FMinLeft : 0, CropAreaFill ? FMinTop : 0, FMaxWidth, FMaxHeight);
    AddPos(FXPos, 0);
    AddPos(FYPos, 0);
  }
  BuildLines(tick);
  PlaceObjects(tick);
  // 10. The progress box goes with `progress`.
}

// The fill goes to the front, so later objects overwrite its cells. This shifts the index of each
// object already there, so it must happen before cells are filled.
void TvlxIEMatrix::InsertAreaFill(Extended Left, Extended Top, Extended Width, Extended Height)
{
  auto style = std::make_unique<TvlxIEMStyle>();
  style->Color = clWhite;
  const int index = AddStyle(std::move(style));
  auto fill = std::make_unique<TvlxIEMObject>();
  SetObjectStyle(*fill, index);
  fill->Left = Left;
  fill->Top = Top;
  fill->Width = Width;
  fill->Height = Height;
  FAreaFill = fill.get();
  TvlxIEMObjectList record;
  record.Obj = std::move(fill);
  FObjects.insert(FObjects.begin(), std::move(record));
}

// The first half of Prepare, without progress box or area fill. PrepareCells needs the sorted
// lines this leaves behind.
void TvlxIEMatrix::PrepareLines()
{
  BuildLines([] {});
}

void TvlxIEMatrix::PrepareCells()
{
  PlaceObjects([] {});
}

void TvlxIEMatrix::BuildLines(const std::function<void()>& tick)
{
  // 3. Sorted, merged and split lines.
  for (std::vector<Extended>* list : {&FXPos, &FYPos}) {
    SortLines(*list);
    tick();
  }
  MergeLines(FXPos, FXExtents);
  tick();
  MergeLines(FYPos, FYExtents);
  tick();
  bool split = SplitLines(FYPos, MaxCellHeight);
  tick();
  // The call stands before the "||"; the other way round, a split of the rows would skip the
  // columns.
  split = SplitLines(FXPos, MaxCellWidth) || split;
  tick();
  // SplitLines appended its lines at the end, while the search in FindPos needs ascending order.
  if (split) {
    SortLines(FXPos);
    SortLines(FYPos);
  }
  tick();
}

// Needs finished lines. Fills the cells in object order, drops empty rows, then makes sure each
// visible object or piece is one rectangle. The order matters: cutting compares what is left in
// the cells with the spans taken at the start.
void TvlxIEMatrix::PlaceObjects(const std::function<void()>& tick)
{
  // 4, 5. Placement.
  for (TvlxIEMObjectList& record : FObjects) {
    Span(FXPos, record.Obj->Left, record.Obj->Width, record.x, record.dx);
    Span(FYPos, record.Obj->Top, record.Obj->Height, record.y, record.dy);
    record.Exist = false;
  }
  // There is one column and one row for each line, though n lines enclose only n - 1 cells. The
  // last column and row therefore stay at -1.
  FWidth = int(FXPos.size());
  FHeight = int(FYPos.size());
  tick();

  // 6. Cells; a transparent object takes the fill of what lies under it.
  FCells.assign(size_t(FWidth) * size_t(FHeight), -1);
  // Ascending order makes later objects cover earlier ones. The fill below must be read before the
  // object writes its own index.
  for (int k = 0; k < ObjectsCount(); ++k) {
    TvlxIEMObjectList& record = FObjects[size_t(k)];
    TvlxIEMObject& obj = *record.Obj;
    if (obj.Style && obj.Style->Color == clNone && record.x < FWidth && record.y < FHeight) {
      // Only the cell at the top left corner decides which fill is taken over.
      const int under = Cell(record.x, record.y);
      const TvlxIEMStyle* underStyle = under >= 0 ? FObjects[size_t(under)].Obj->Style : nullptr;
      // A fill equal to the font colour is not taken over, as the text would become invisible.
      if (underStyle && underStyle->Color != obj.Style->Color &&
          underStyle->Color != obj.Style->Font->Color())
        SetObjectStyle(obj, AddStyleLike(*obj.Style, underStyle->Color, obj.Style->FrameTyp));
    }
    for (int y = record.y; y < std::min(record.y + record.dy, FHeight); ++y)
      for (int x = record.x; x < std::min(record.x + record.dx, FWidth); ++x)
        Cell(x, y) = k;
  }

  tick();

  // Rows an earlier part of a larger grid removed move this part up.
  if (FLineShift != 0)
    for (Extended& y : FYPos)
      y -= FLineShift;

  // 7. Rows that hold no object.
  if (!EmptyLines) {
    // After a deletion the next row has moved to the same index, so the index stays. The last row
    // is left out, as it only marks the lower end of the grid. Step 8 sets the rows of the records
    // anew.
    for (int i = 0; i < FHeight - 1;) {
      bool empty = true;
      for (int x = 0; x < FWidth && empty; ++x)
        empty = Cell(x, i) == -1;
      if (empty)
        DeleteMatrixLine(i);
      else
        ++i;
    }
  }

  // 8. Every object one rectangle of cells: pieces are cut from partly
  // covered objects.
  for (int r = 0; r < FHeight; ++r)
    for (int c = 0; c < FWidth; ++c) {
      const int k = Cell(c, r);
      // Exist marks objects and pieces already settled, so their remaining cells are passed over.
      if (k < 0 || FObjects[size_t(k)].Exist) continue;
      auto runFrom = [this, k](int x, int y) {
        int run = 0;
        while (x + run < FWidth && Cell(x + run, y) == k)
          ++run;
        return run;
      };
      // If an object of 4 by 3 cells has its last two cells in the bottom row covered, the scan
      // first finds 4 by 2 and later the remaining 2 by 1, each cut as its own piece.
      const int dx = runFrom(c, r);
      int dy = 0;
      while (r + dy < FHeight && Cell(c, r + dy) == k && runFrom(c, r + dy) >= dx)
        ++dy;
      TvlxIEMObjectList& record = FObjects[size_t(k)];
      // The free rectangle is as large as the original span, so nothing covers the object and it
      // stays whole.
      if (dx == record.dx && dy == record.dy) {
        record.x = c;
        record.y = r;
        record.Exist = true;
        continue;
      }
      // This appends to FObjects and may move its records, so the reference above must not be used
      // afterwards.
      CutPiece(k, c, r, dx, dy);
    }

  tick();

  // 9. Borders shared by neighbours are drawn once.
  if (FramesOptimization) OptimizeFrames();
  tick();
}

// Makes a new object from a rectangle of cells that still belong to Source and points those cells
// to it. Cells of Source outside the rectangle keep their index and are met later in the scan.
void TvlxIEMatrix::CutPiece(int Source, int c, int r, int dx, int dy)
{
  TvlxIEMObject& source = *FObjects[size_t(Source)].Obj;
  auto piece = std::make_unique<TvlxIEMObject>();
  piece->StyleIndex = source.StyleIndex;
  piece->Style = source.Style;
  // The bounds come from the grid lines, so c + dx and r + dy must be valid line indexes.
  piece->Left = FXPos[size_t(c)];
  piece->Top = FYPos[size_t(r)];
  piece->Width = FXPos[size_t(c + dx)] - piece->Left;
  piece->Height = FYPos[size_t(r + dy)] - piece->Top;
  piece->Parent = &source;
  piece->IsText = source.IsText;
  piece->IsRichText = source.IsRichText;
  piece->HTMLTags = source.HTMLTags;
  // The content goes to the first piece that holds enough of the object.
  if (source.Top + source.Height - piece->Top > source.Height / 3 &&
      source.Left + source.Width - piece->Left > source.Width / 3) {
    // For a source of 90 by 90 the piece must start less than 60 from its left and top. Pictures,
    // link and text are moved, not shared, so they appear in one piece only.
    piece->SetImage(source.ReleaseImage());
    piece->SetMetafile(source.ReleaseMetafile());
    piece->Link = source.Link;
    piece->IsText = source.IsText;
    piece->SetMemo(source.Memo());
    source.Memo().Clear();
    // Later pieces copy this flag and so become empty text cells instead of pictures without
    // content.
    source.IsText = true;
    source.Link = nullptr;
  }
  if (source.Style) {
    TvlxFrameTypes sides;
    // A border side is kept only where the piece touches that edge of the source, so the cuts
    // inside show no lines.
    const TvlxFrameTypes all = source.Style->FrameTyp;
    if (all.Contains(ftTop) && piece->Top == source.Top) sides.Include(ftTop);
    if (all.Contains(ftLeft) && piece->Left == source.Left) sides.Include(ftLeft);
    if (all.Contains(ftBottom) && piece->Top + piece->Height == source.Top + source.Height)
      sides.Include(ftBottom);
    if (all.Contains(ftRight) && piece->Left + piece->Width == source.Left + source.Width)
      sides.Include(ftRight);
    if (sides != all) SetObjectStyle(*piece, AddStyleLike(*source.Style, source.Style->Color, sides));
  }
  const int index = ObjectsCount();
  TvlxIEMObjectList record;
  record.Obj = std::move(piece);
  record.x = c;
  record.y = r;
  record.dx = dx;
  record.dy = dy;
  // The piece is a full rectangle by construction, so the scan must not examine it again. Its
  // source stays in the list with Exist false.
  record.Exist = true;
  FObjects.push_back(std::move(record));
  for (int y = r; y < r + dy; ++y)
    for (int x = c; x < c + dx; ++x)
      if (Cell(x, y) == Source) Cell(x, y) = index;
}

// Drops the top border where the neighbour above has the same bottom border, and the left border
// where the left neighbour has the same right one. The neighbour keeps its side, so the line is
// still drawn once.
void TvlxIEMatrix::OptimizeFrames()
{
  auto sameLine = [](const TvlxIEMStyle& A, const TvlxIEMStyle& B) {
    return A.FrameWidth == B.FrameWidth && A.FrameColor == B.FrameColor;
  };
  for (int r = 0; r < FHeight; ++r)
    for (int c = 0; c < FWidth; ++c) {
      const int k = Cell(c, r);
      if (k < 0) continue;
      TvlxIEMObject& obj = *FObjects[size_t(k)].Obj;
      const TvlxIEMStyle* style = obj.Style;
      if (!style) continue;
      TvlxFrameTypes sides = style->FrameTyp;
      // The first row has no row above it in this grid and uses the styles in FRowAbove; where
      // that has no entry, the top borders stay.
      if (sides.Contains(ftTop) && (r > 0 || size_t(c) < FRowAbove.size())) {
        const int above = r > 0 ? Cell(c, r - 1) : -1;
        const TvlxIEMStyle* other = r == 0                     ? FRowAbove[size_t(c)]
                                    : above >= 0 && above != k ? FObjects[size_t(above)].Obj->Style
                                                               : nullptr;
        if (other && other->FrameTyp.Contains(ftBottom) && sameLine(*style, *other)) sides.Exclude(ftTop);
      }
      if (sides.Contains(ftLeft) && c > 0) {
        const int left = Cell(c - 1, r);
        const TvlxIEMStyle* other = left >= 0 && left != k ? FObjects[size_t(left)].Obj->Style : nullptr;
        if (other && other->FrameTyp.Contains(ftRight) && sameLine(*style, *other)) sides.Exclude(ftLeft);
      }
      // The style may be shared with objects whose neighbours differ, so this object is moved to a
      // style with fewer sides.
      if (sides != style->FrameTyp) SetObjectStyle(obj, AddStyleLike(*style, style->Color, sides));
    }
}

// Removes a row and moves the lines below it up by its height. With lines {0, 20, 50, 90},
// deleting row 1 closes a gap of 30 and leaves {0, 20, 60}. Lines, cells and FHeight must change
// together, as the cells are addressed by row.
void TvlxIEMatrix::DeleteMatrixLine(int y)
{
  if (y < 0 || y >= FHeight) return;
  const Extended h = y < FHeight - 1 ? FYPos[size_t(y + 1)] - FYPos[size_t(y)] : 0;
  for (size_t j = size_t(y) + 1; j < FYPos.size(); ++j)
    FYPos[j] -= h;
  FYPos.erase(FYPos.begin() + y);
  const auto rowStart = FCells.begin() + ptrdiff_t(size_t(y) * size_t(FWidth));
  FCells.erase(rowStart, rowStart + FWidth);
  --FHeight;
}

// Positions outside the grid read as empty.
int TvlxIEMatrix::GetCell(int x, int y) const
{
  if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) return -1;
  return FCells[size_t(y) * size_t(FWidth) + size_t(x)];
}

TvlxIEMObject* TvlxIEMatrix::GetObject(int x, int y) const
{
  return GetObjectById(GetCell(x, y));
}

// Goes by StyleIndex and not by the Style pointer, as AddDialogObject sets only the index. An
// empty cell or an index outside the list gives null.
TvlxIEMStyle* TvlxIEMatrix::GetStyle(int x, int y) const
{
  const TvlxIEMObject* obj = GetObject(x, y);
  if (!obj || obj->StyleIndex < 0 || obj->StyleIndex >= StylesCount()) return nullptr;
  return GetStyleById(obj->StyleIndex);
}

int TvlxIEMatrix::GetFontCharset(TFont* Font)
{
  // No font on this platform reports a character set of its own: the
  // font's explicit set counts, and the default set means ANSI. That needs
  // no cache by font name (looking one up cost more than the answer).
  return Font->Charset() == DEFAULT_CHARSET_ID ? 0 : Font->Charset();
}

}  // namespace velmora
