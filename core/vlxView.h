// Views: the printable objects of a band. TvlxView draws in three steps
// (geometry, background, frame) that subclasses extend; the shape, line and
// picture objects; the base of objects that grow with their content; and
// the highlight and display-format settings of memos.
//
// Geometry is in screen pixels (96 per inch); drawing scales it to the
// device with Draw's scales and offsets.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxDataSet.h"
#include "platform/base/Types.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Controls.h"

namespace velmora {

class TCanvas;

class TStream;

VELMORA_ENUM(TvlxAlign, baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient)
VELMORA_ENUM(TvlxShiftMode, smDontShift, smAlways, smWhenOverlapped)
VELMORA_ENUM(TvlxShapeKind, skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1,
             skDiagonal2)
VELMORA_ENUM(TvlxStretchMode, smDontStretch, smActualHeight, smMaxHeight)
VELMORA_ENUM(TvlxFormatKind, fkText, fkNumeric, fkDateTime, fkBoolean)

// The conditional font and colour of a memo.
class TvlxHighlight : public TPersistent {
  VELMORA_CLASS(TvlxHighlight, TPersistent)

 public:
  TvlxHighlight();
  ~TvlxHighlight() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Active).Stored(false);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(Condition);
    VELMORA_PROP(Font);
  }

  // Copies Font, Color and Condition (not Active).
  void Assign(TPersistent* Source) override;

  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  const QString& Condition() const { return FCondition; }
  void SetCondition(const QString& Value) { FCondition = Value; }
  // Made on first use: most highlights of a prepared page are never asked
  // for their font, and every memo has one.
  TFont* Font() const;
  void SetFont(TFont* Value) { Font()->Assign(Value); }

 private:
  bool FActive = false;
  TColor FColor = clTransparent;
  QString FCondition;
  mutable std::unique_ptr<TFont> FFont;
};

// How a memo turns a value into text.
class TvlxFormat : public TPersistent {
  VELMORA_CLASS(TvlxFormat, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DecimalSeparator);
    VELMORA_PROP(FormatStr);
    VELMORA_PROP(Kind).Default(fkText);
    VELMORA_PROP(ThousandSeparator);
  }

  void Assign(TPersistent* Source) override;

  const QString& DecimalSeparator() const { return FDecimalSeparator; }
  void SetDecimalSeparator(const QString& Value) { FDecimalSeparator = Value; }
  const QString& ThousandSeparator() const { return FThousandSeparator; }
  void SetThousandSeparator(const QString& Value) { FThousandSeparator = Value; }
  const QString& FormatStr() const { return FFormatStr; }
  void SetFormatStr(const QString& Value) { FFormatStr = Value; }
  TvlxFormatKind Kind() const { return FKind; }
  void SetKind(TvlxFormatKind Value) { FKind = Value; }

 private:
  QString FDecimalSeparator;
  QString FThousandSeparator;
  QString FFormatStr;
  TvlxFormatKind FKind = fkText;
};

// A one-pixel line from (X1, Y1) to (X2, Y2), its last pixel left out.
struct TvlxSegment {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool operator==(const TvlxSegment&) const = default;
};

// The one-pixel lines that make a line W pixels wide (at least 1): W copies
// of the segment side by side across its main direction, offset from
// -(W div 2) on. What TvlxView::DrawLine draws, for writers that draw
// without a canvas.
std::vector<TvlxSegment> vlxLineStrokes(int X1, int Y1, int X2, int Y2, int W);

// Base of the printable objects of bands.
class TvlxView : public TvlxReportComponent {
  VELMORA_CLASS(TvlxView, TvlxReportComponent)

 public:
  explicit TvlxView(TComponent* AOwner);
  ~TvlxView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Align).Default(baNone);
    VELMORA_PROP(Printable).Default(true);
    VELMORA_PROP(ShiftMode).Default(smAlways);
    VELMORA_PROP(Left);
    VELMORA_PROP(Top);
    VELMORA_PROP(Width);
    VELMORA_PROP(Height);
    VELMORA_PROP(GroupIndex).Default(0);
    VELMORA_PROP(Restrictions);
    VELMORA_PROP(Visible).Default(true);
    VELMORA_PROP(OnAfterData).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnAfterPrint).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnBeforePrint).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnPreviewClick).Type(TypeInfo_TvlxPreviewClickEvent());
    VELMORA_PROP(OnPreviewDblClick).Type(TypeInfo_TvlxPreviewClickEvent());
    VELMORA_PROP(Hint);
    VELMORA_PROP(ShowHint).Default(false);
  }

  // BeginDraw, DrawBackground, DrawFrame.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // Saves TagStr and URL and makes the view the script's Self.
  void BeforePrint() override;
  // Expands the expressions of TagStr and URL.
  void GetData() override;
  // Restores TagStr and URL.
  void AfterPrint() override;
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;

  // Device geometry: (FX, FY)-(FX1, FY1), the frame width, scales, offsets.
  virtual void BeginDraw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                         Extended OffsetY);
  virtual void DrawBackground();
  virtual void DrawFrame();
  // W parallel one-pixel lines with the current pen, centred on the segment.
  void DrawLine(int X1, int Y1, int X2, int Y2, int W);

  // Replaces every bracketed expression of S with the text of its value.
  void ExpandTextExpressions(QString& S);
  // True when bound to a field: a dataset (found by DataSetName when not
  // set) and a field name.
  bool IsDataField();
  // The removal of the bound dataset clears DataSet.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TvlxAlign Align() const { return FAlign; }
  void SetAlign(TvlxAlign Value) { FAlign = Value; }
  TBrushStyle BrushStyle() const { return FBrushStyle; }
  void SetBrushStyle(TBrushStyle Value) { FBrushStyle = Value; }
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor Value) { FColor = Value; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  const QString& DataField() const { return FDataField; }
  void SetDataField(const QString& Value) { FDataField = Value; }
  TvlxDataSet* DataSet() const { return FDataSetLink.DataSet(); }
  // Also takes the dataset's user name as DataSetName.
  void SetDataSet(TvlxDataSet* Value) { FDataSetLink.SetDataSet(Value); }
  // The bound dataset's user name, else the name stored.
  QString DataSetName() const { return FDataSetLink.Name(); }
  // Stores the name and binds the dataset of that name (FindDataSet).
  void SetDataSetName(const QString& Value) { FDataSetLink.SetName(Value); }
  TvlxFrame* Frame() const { return &FFrame; }
  void SetFrame(TvlxFrame* Value) { FFrame.Assign(Value); }
  bool Printable() const { return FPrintable; }
  void SetPrintable(bool Value) { FPrintable = Value; }
  TvlxShiftMode ShiftMode() const { return FShiftMode; }
  void SetShiftMode(TvlxShiftMode Value) { FShiftMode = Value; }
  const QString& TagStr() const { return FTagStr; }
  void SetTagStr(const QString& Value) { FTagStr = Value; }
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  const QString& URL() const { return FURL; }
  void SetURL(const QString& Value) { FURL = Value; }
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool Value) { FPlainText = Value; }

  // Valid after BeginDraw.
  int FX = 0, FY = 0, FX1 = 0, FY1 = 0, FDX = 0, FDY = 0, FFrameWidth = 0;
  Extended FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
  TCanvas* FCanvas = nullptr;

 private:
  void DrawSide(int Side, const bool Drawn[4]);

  TvlxAlign FAlign = baNone;
  TBrushStyle FBrushStyle = bsSolid;
  TColor FColor = clTransparent;
  TCursor FCursor = 0;
  QString FDataField;
  TvlxDataSetLink FDataSetLink{this};
  // Part of the view, not a separate allocation; mutable as Frame() hands
  // it out for editing.
  mutable TvlxFrame FFrame;
  bool FPrintable = true;
  TvlxShiftMode FShiftMode = smAlways;
  QString FTagStr;
  QString FTempTag;
  QString FTempURL;
  QString FHint;
  bool FShowHint = false;
  QString FURL;
  bool FPlainText = false;
};

class TvlxShapeView : public TvlxView {
  VELMORA_CLASS(TvlxShapeView, TvlxView)

 public:
  explicit TvlxShapeView(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(Curve).Default(0);
    VELMORA_PROP(Frame);
    VELMORA_PROP(Shape).Default(skRectangle);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(URL);
  }

  using TvlxComponent::DesignCreate;
  // The shape's kind is Flags.
  void DesignCreate(quint16 Flags) override;
  QString GetDescription() const override;
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;

  int Curve() const { return FCurve; }
  void SetCurve(int Value) { FCurve = Value; }
  TvlxShapeKind Shape() const { return FShape; }
  void SetShape(TvlxShapeKind Value) { FShape = Value; }

 private:
  void DrawShape();

  int FCurve = 0;
  TvlxShapeKind FShape = skRectangle;
};

// Base of views that grow with their content and can be split across pages.
class TvlxStretcheable : public TvlxView {
  VELMORA_CLASS(TvlxStretcheable, TvlxView)

 public:
  explicit TvlxStretcheable(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(StretchMode).Default(smDontStretch); }

  // The height the content needs (the base: the current height).
  virtual Extended CalcHeight() { return Height(); }
  // Keeps what fits in the current height; returns the unused space.
  virtual Extended DrawPart() { return 0; }
  virtual void InitPart() {}
  virtual bool HasNextDataPart() { return false; }

  TvlxStretchMode StretchMode() const { return FStretchMode; }
  void SetStretchMode(TvlxStretchMode Value) { FStretchMode = Value; }

 private:
  TvlxStretchMode FStretchMode = smDontStretch;
};

class TvlxCustomLineView : public TvlxStretcheable {
  VELMORA_CLASS(TvlxCustomLineView, TvlxStretcheable)

 public:
  explicit TvlxCustomLineView(TComponent* AOwner);

  using TvlxComponent::DesignCreate;
  // Diagonal for Flags other than 0; end arrow for 2 and 4, start arrow for
  // 3 and 4.
  void DesignCreate(quint16 Flags) override;
  QString GetDescription() const override;
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  bool Diagonal() const { return FDiagonal; }
  void SetDiagonal(bool Value) { FDiagonal = Value; }
  bool ArrowEnd() const { return FArrowEnd; }
  void SetArrowEnd(bool Value) { FArrowEnd = Value; }
  bool ArrowStart() const { return FArrowStart; }
  void SetArrowStart(bool Value) { FArrowStart = Value; }
  bool ArrowSolid() const { return FArrowSolid; }
  void SetArrowSolid(bool Value) { FArrowSolid = Value; }
  int ArrowLength() const { return FArrowLength; }
  void SetArrowLength(int Value) { FArrowLength = Value; }
  int ArrowWidth() const { return FArrowWidth; }
  void SetArrowWidth(int Value) { FArrowWidth = Value; }

 private:
  void DrawArrow(int TipX, int TipY, int OtherX, int OtherY);
  void DrawArrows();

  bool FDiagonal = false;
  bool FArrowEnd = false;
  bool FArrowStart = false;
  bool FArrowSolid = false;
  int FArrowLength = 20;
  int FArrowWidth = 5;
};

class TvlxLineView : public TvlxCustomLineView {
  VELMORA_CLASS(TvlxLineView, TvlxCustomLineView)

 public:
  using TvlxCustomLineView::TvlxCustomLineView;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(ArrowEnd).Default(false);
    VELMORA_PROP(ArrowLength).Default(20);
    VELMORA_PROP(ArrowSolid).Default(false);
    VELMORA_PROP(ArrowStart).Default(false);
    VELMORA_PROP(ArrowWidth).Default(5);
    VELMORA_PROP(Frame);
    VELMORA_PROP(Diagonal).Default(false);
  }
};

// The largest picture file a picture object reads through FileLink
// (default 64 MiB); larger files are an error.
qint64 vlxPictureFileLimit();
void vlxSetPictureFileLimit(qint64 Bytes);

class TvlxPictureView : public TvlxView {
  VELMORA_CLASS(TvlxPictureView, TvlxView)

 public:
  explicit TvlxPictureView(TComponent* AOwner);
  ~TvlxPictureView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(AutoSize).Default(false);
    VELMORA_PROP(Center).Default(false);
    VELMORA_PROP(DataField);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(Frame);
    VELMORA_PROP(FileLink);
    VELMORA_PROP(ImageIndex).Stored(&TvlxPictureView::IsImageIndexStored);
    VELMORA_PROP(KeepAspectRatio).Default(true);
    VELMORA_PROP(Picture).Stored(&TvlxPictureView::IsPictureStored);
    VELMORA_PROP(Stretched).Default(true);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(URL);
    VELMORA_PROP(HightQuality).Default(false);
    VELMORA_PROP(Transparent).Default(false);
    VELMORA_PROP(TransparentColor).Type(TypeInfo_TColor()).Default(clWhite);
  }

  QString GetDescription() const override;
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // Loads the picture from FileLink or the bound blob field; a picture that
  // cannot be read is listed in the report's errors.
  void GetData() override;
  void WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer) override;

  // Loads the picture from S, told by its first bytes (after an optional
  // 8-byte blob header): 0 on success, E_INVALIDARG (the picture cleared)
  // for an unknown format.
  quint32 LoadPictureFromStream(TStream& S, bool ResetStreamPos);
  // Reads the file FileName names into the picture. A missing, unreadable,
  // irregular (device, pipe) or too large file clears the picture and is
  // listed in the report's errors.
  void LoadPictureFromFile(const QString& FileName);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Center() const { return FCenter; }
  void SetCenter(bool Value) { FCenter = Value; }
  const QString& FileLink() const { return FFileLink; }
  void SetFileLink(const QString& Value) { FFileLink = Value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  bool IsImageIndexStored() const { return FIsImageIndexStored; }
  void SetIsImageIndexStored(bool Value) { FIsImageIndexStored = Value; }
  bool IsPictureStored() const { return FIsPictureStored; }
  void SetIsPictureStored(bool Value) { FIsPictureStored = Value; }
  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool Value) { FKeepAspectRatio = Value; }
  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value);
  bool PictureChangedFlag() const { return FPictureChanged; }
  // The prepared pages clear it once they have stored the picture.
  void SetPictureChangedFlag(bool Value) { FPictureChanged = Value; }
  bool Stretched() const { return FStretched; }
  void SetStretched(bool Value) { FStretched = Value; }
  bool HightQuality() const { return FHightQuality; }
  void SetHightQuality(bool Value) { FHightQuality = Value; }
  bool Transparent() const { return FTransparent; }
  // Also sets Color: clTransparent when true, white when false.
  void SetTransparent(bool Value);
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value) { FTransparentColor = Value; }

 private:
  void PictureChanged(TObject* Sender);
  void AddError(const QString& Text);

  bool FAutoSize = false;
  bool FCenter = false;
  QString FFileLink;
  int FImageIndex = 0;
  bool FIsImageIndexStored = false;
  bool FIsPictureStored = true;
  bool FKeepAspectRatio = true;
  std::unique_ptr<TPicture> FPicture;
  bool FPictureChanged = false;
  bool FStretched = true;
  bool FHightQuality = false;
  bool FTransparent = false;
  TColor FTransparentColor = clWhite;
};

// HRESULT of an unrecognized picture format.
inline constexpr quint32 E_INVALIDARG = 0x80070057u;

}  // namespace velmora
