#include "objects/rich/vlxRich.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <cmath>

#include "core/vlxDataSet.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "objects/rich/RxRichRtf.h"
#include "objects/rich/vlxRichRTTI.h"
#include "platform/base/Filer.h"
#include "platform/base/Finally.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

constexpr int kRichImage = 26;
// A page of 15,000,000 twips stands for an unbounded one.
constexpr int kUnboundedTwips = 15000000;

// Pixels (96 per inch) to twips, halves to the even neighbour.
int Twips(Extended Pixels)
{
  return int(std::nearbyint(Pixels * 1440 / 96));
}

// The outermost table that holds Position; nullptr outside tables.
QTextTable* OuterTableAt(QTextDocument& Doc, int Position)
{
  QTextCursor c(&Doc);
  c.setPosition(Position);
  QTextTable* outer = nullptr;
  for (QTextFrame* frame = c.currentFrame(); frame; frame = frame->parentFrame())
    if (auto* table = qobject_cast<QTextTable*>(frame)) outer = table;
  return outer;
}

// The number of outer tables before Table in the document.
int OuterTableIndex(QTextDocument& Doc, QTextTable* Table)
{
  int index = 0;
  for (QTextFrame* frame : Doc.rootFrame()->childFrames()) {
    if (frame == Table) return index;
    if (qobject_cast<QTextTable*>(frame)) ++index;
  }
  return -1;
}

// A cut inside a table splits it between rows: Doc keeps what comes before
// the table and the rows above Row; the RTF of the rest (the table from
// Row on, what follows it) is the answer. A selection that reaches into a
// table takes the whole table, so the plain cut would move the table, and
// a table taller than the page, on and on.
QByteArray SplitTable(QTextDocument& Doc, QTextTable* Table, int Row)
{
  const int index = OuterTableIndex(Doc, Table);
  QTextDocument rest;
  QTextCursor reader(&rest);
  vlxReadRtf(vlxWriteRtf(Doc), reader);
  QTextTable* next = nullptr;
  int seen = 0;
  for (QTextFrame* frame : rest.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(frame); t && seen++ == index) next = t;
  if (!next) return QByteArray();
  if (Row > 0) next->removeRows(0, Row);
  // What came before the table belongs to this part.
  QTextCursor before(&rest);
  before.setPosition(next->firstPosition() - 1);
  before.setPosition(0, QTextCursor::KeepAnchor);
  before.removeSelectedText();
  // This part: the rows above Row, nothing after the table.
  QTextCursor after(&Doc);
  if (Row > 0) {
    Table->removeRows(Row, Table->rows() - Row);
    after.setPosition(Table->lastPosition() + 1);
  } else {
    after.setPosition(Table->firstPosition() - 1);
  }
  after.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  after.removeSelectedText();
  return vlxWriteRtf(rest);
}

}  // namespace

TvlxRichView::TvlxRichView(TComponent* AOwner)
    : TvlxStretcheable(AOwner),
      FExpressionDelimiters(QStringLiteral("[,]")),
      FRichEdit(new TRxRichEdit(nullptr))
{
  FRichEdit->SetAutoURLDetect(false);
}

TvlxRichView::~TvlxRichView()
{
  FRichEdit->Free();
}

void TvlxRichView::DefineProperties(TFiler* Filer)
{
  TvlxStretcheable::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      QStringLiteral("RichEdit"), [this](TStream& Stream) { FRichEdit->Lines()->LoadFromStream(Stream); },
      [this](TStream& Stream) { FRichEdit->Lines()->SaveToStream(Stream); }, true);
}

void TvlxRichView::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxStretcheable::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFlowTo) FFlowTo = nullptr;
}

void TvlxRichView::SetFlowTo(TvlxRichView* Value)
{
  if (FFlowTo == Value) return;
  if (FFlowTo) FFlowTo->RemoveFreeNotification(this);
  FFlowTo = Value;
  if (FFlowTo) FFlowTo->FreeNotification(this);
}

QString TvlxRichView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obRich"), QStringLiteral("RichText object"));
}

void TvlxRichView::SaveContent(TMemoryStream& Stream)
{
  Stream.Clear();
  FRichEdit->Lines()->SaveToStream(Stream);
}

void TvlxRichView::LoadContent(TMemoryStream& Stream)
{
  Stream.SetPosition(0);
  FRichEdit->Lines()->LoadFromStream(Stream);
}

void TvlxRichView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY)
{
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  if (FDX > 0 && FDY > 0 && Width() > 0 && Height() > 0) {
    TRxFormatRange range;
    range.Rc = QRect(QPoint(Twips(FGapX), Twips(FGapY)),
                     QPoint(Twips(Width() - FGapX) - 1, Twips(Height() - FGapY) - 1));
    range.RcPage = range.Rc;
    // The content laid out at the object's size, stretched into its
    // rectangle on the canvas.
    TRxRangeGraphic content(FRichEdit, range);
    content.SetWidth(vlxRound(Width()));
    content.SetHeight(vlxRound(Height()));
    Canvas->StretchDraw(TRect{FX, FY, FX1, FY1}, &content);
  }
  DrawFrame();
}

void TvlxRichView::BeforePrint()
{
  TvlxStretcheable::BeforePrint();
  // Text flowed in before this object's turn came: the template content is
  // what AfterPrint must bring back.
  if (FFlowActive) {
    FTempStream.Clear();
    FTempStream.WriteBytes(FFlowTemplate.Bytes());
  } else {
    SaveContent(FTempStream);
  }
}

void TvlxRichView::GetData()
{
  TvlxStretcheable::GetData();
  bool fromData = false;
  if (IsDataField()) {
    TMemoryStream stream;
    if (DataSet()->IsBlobField(DataField())) {
      DataSet()->AssignBlobTo(DataField(), &stream);
    } else {
      // The value as Unicode text (UTF-8 bytes), whatever the code page.
      stream.WriteBytes(VarToStr(DataSet()->Value(DataField())).toUtf8());
    }
    stream.SetPosition(0);
    FRichEdit->Lines()->LoadFromStream(stream);
    fromData = true;
  }
  // Database content is data, not script: it is never evaluated.
  if (FAllowExpressions && !fromData) ExpandExpressions();
  if (FFlowTo) {
    InitPart();
    DrawPart();
    FFlowTo->ReceiveFlow(FTempStream1);
  }
}

void TvlxRichView::ExpandExpressions()
{
  const int comma = int(FExpressionDelimiters.indexOf(u','));
  const QString open = comma < 0 ? FExpressionDelimiters : FExpressionDelimiters.left(comma);
  const QString close = comma < 0 ? QString() : FExpressionDelimiters.mid(comma + 1, 255);
  if (open.isEmpty()) return;
  QTextDocument* doc = FRichEdit->Document();
  TvlxReport* report = Report();
  // Document positions: a paragraph end is one character, as in the text
  // searched here.
  int from = 0;
  for (;;) {
    const QString text = doc->toRawText();
    const int i = int(text.indexOf(open, from));
    if (i < 0) break;
    int start = i + 1, end = i + 1;
    const QString expr = vlxExtractBracketed(text, open, close, start, end);
    if (end <= i + 1 && expr.isEmpty()) {
      from = i + int(open.size());
      continue;
    }
    const QString value = report ? VarToStr(report->Calc(expr)) : QString();
    QTextCursor c(doc);
    c.setPosition(i + 1);
    const QTextCharFormat format = c.charFormat();
    c.setPosition(i);
    c.setPosition(end, QTextCursor::KeepAnchor);
    const int before = doc->characterCount() - (end - i);
    if (value.startsWith(QLatin1String("{\\rtf"))) {
      vlxReadRtf(value.toUtf8(), c);
    } else {
      c.removeSelectedText();
      c.insertText(value, format);
    }
    from = i + (doc->characterCount() - before);
  }
}

void TvlxRichView::ReceiveFlow(TMemoryStream& Stream)
{
  if (!FFlowActive) {
    SaveContent(FFlowTemplate);
    FFlowAllowExpressions = FAllowExpressions;
    FFlowActive = true;
  }
  LoadContent(Stream);
  // The flowed text was evaluated by the object it came from.
  FAllowExpressions = false;
}

void TvlxRichView::AfterPrint()
{
  LoadContent(FTempStream);
  if (FFlowActive) {
    FAllowExpressions = FFlowAllowExpressions;
    FFlowActive = false;
  }
  TvlxStretcheable::AfterPrint();
}

QString TvlxRichView::GetComponentText()
{
  if (PlainText()) return vlxRichPlainText(*FRichEdit->Document());
  FTempStream.Clear();
  FRichEdit->Lines()->SaveToStream(FTempStream);
  return QString::fromLatin1(FTempStream.Bytes());
}

Extended TvlxRichView::CalcHeight()
{
  const int length = FRichEdit->GetTextLen();
  if (length == 0) return 0;
  TRxFormatRange range;
  range.RcPage = QRect(0, 0, Twips(Width() - 2 * FGapX), kUnboundedTwips);
  long long sum = 0;
  for (;;) {
    range.Rc = range.RcPage;
    const int next = FRichEdit->FormatRange(range, nullptr);
    sum += range.Rc.height();
    // A pass that makes no progress ends the measuring.
    if (next >= length || next <= range.CpMin) break;
    range.CpMin = next;
  }
  return std::lround(sum / 15.0) + 2 * FGapY + 2;
}

void TvlxRichView::InitPart()
{
  SaveContent(FTempStream1);
  FParaBreak = false;
}

Extended TvlxRichView::DrawPart()
{
  if (std::lround(Height() - 2 * FGapY) <= 0) return Height();
  LoadContent(FTempStream1);
  QTextDocument* doc = FRichEdit->Document();
  if (FParaBreak) {
    // The first paragraph goes on from the previous part: its first line
    // starts where its following lines do.
    QTextCursor first(doc);
    QTextBlockFormat f = first.blockFormat();
    f.setTextIndent(0);
    first.setBlockFormat(f);
  }
  TRxFormatRange range;
  range.RcPage = QRect(0, 0, Twips(Width() - 2 * FGapX), Twips(Height() - 2 * FGapY));
  range.Rc = range.RcPage;
  FRichEdit->SetSelection(-1, -1, false);
  int cut = FRichEdit->FormatRange(range, nullptr);
  const int length = FRichEdit->GetTextLen();
  if (cut == 0 && length > 0) {
    // Nothing fits: the whole text waits for the next page.
    FHasNextDataPart = true;
    return Height();
  }
  Extended result = std::lround((range.RcPage.height() - range.Rc.height()) / 15.0) + 2 * FGapY + 1;
  if (result < 0) return Height();
  TFinally restore([&] {
    FRichEdit->SetStreamMode(TRichStreamModes());
    FRichEdit->SetSelection(-1, -1, false);
  });
  if (cut >= length) {
    FHasNextDataPart = false;
    FTempStream1.Clear();
    return 0;
  }
  FHasNextDataPart = true;
  if (QTextTable* table = OuterTableAt(*doc, cut)) {
    // Rows go whole to one part; a first row that fits nowhere stays on a
    // part of its own, so every part takes something.
    int row = table->cellAt(cut).row();
    const bool alone = doc->findBlock(table->firstPosition() - 1).previous().isValid() == false &&
                       doc->findBlock(table->firstPosition() - 1).length() <= 1;
    if (row == 0 && alone) row = 1;
    if (row < table->rows()) {
      FParaBreak = false;
      FTempStream1.Clear();
      FTempStream1.WriteBytes(SplitTable(*doc, table, row));
      return result;
    }
    cut = std::min(length, table->lastPosition() + 1);
    if (cut >= length) {
      FHasNextDataPart = false;
      FTempStream1.Clear();
      return 0;
    }
  }
  FParaBreak = doc->characterAt(cut - 1) != QChar::ParagraphSeparator;
  FRichEdit->SetSelection(cut, length, false);
  FTempStream1.Clear();
  FRichEdit->SetStreamMode(TRichStreamModes{smSelection});
  FRichEdit->Lines()->SaveToStream(FTempStream1);
  // The part ends with its last paragraph: a cut at a paragraph start takes
  // the paragraph mark before it too.
  QTextCursor rest(doc);
  rest.setPosition(FParaBreak ? cut : cut - 1);
  rest.setPosition(length, QTextCursor::KeepAnchor);
  rest.removeSelectedText();
  QTextCursor last(doc);
  last.movePosition(QTextCursor::End);
  QTextBlockFormat f = last.blockFormat();
  f.setTopMargin(0);
  f.setBottomMargin(0);
  last.setBlockFormat(f);
  return result;
}

bool TvlxRichView::HasNextDataPart()
{
  return FHasNextDataPart && StretchMode() != smDontStretch;
}

// ---------------------------------------------------------------- start-up

void vlxRichStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxRichView::StaticClass(), nullptr, QString(), QString(), 0,
                                       kRichImage, TvlxObjectCategories());
  vlxRegisterRichBindings();
}

void vlxRichShutdown()
{
  vlxUnregisterRichBindings();
  vlxObjectRegistry()->Unregister(TvlxRichView::StaticClass());
}

}  // namespace velmora
