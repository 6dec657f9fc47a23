// Small shared functions of the object model, the engine, the exports and
// the designer: overlap tests of object rectangles, a CRC-32 of streams,
// component lookup and naming for references, text splitting, float parsing
// and formatting that accept either decimal separator, the three message
// boxes, bitmap drawing for screen and printer, page-range expansion,
// temporary files and the library's own folder.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/TypInfo.h"
#include "platform/base/Types.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/TextShaper.h"

namespace velmora {

class TCanvas;
class TBitmap;
class TCollection;
class TPersistent;
class TReader;
class TWriter;
class TGraphic;
class TStream;
class TMemoryStream;
class TStrings;
class TComponent;
class TvlxImageList;
class TvlxComponent;
struct TvlxRect;
struct TvlxPoint;

TvlxRect vlxMakeRect(Extended Left, Extended Top, Extended Right, Extended Bottom);
TvlxPoint vlxMakePoint(Extended X, Extended Y);

// ---- rectangles ------------------------------------------------------------

// A rectangle in page pixels: left X, top Y, right X1, bottom Y1.
class TvlxRectArea {
 public:
  TvlxRectArea(Extended Left, Extended Top, Extended Right, Extended Bottom);
  // The absolute bounds of a report object.
  explicit TvlxRectArea(const TvlxComponent& c);

  Extended X, Y, X1, Y1;

  // The extents overlap by more than 0.0001 (touching edges do not).
  bool InterceptsX(const TvlxRectArea& a) const;
  bool InterceptsY(const TvlxRectArea& a) const;
  // The common horizontal extent (Y = Y1 = 0), or none.
  std::unique_ptr<TvlxRectArea> InterceptX(const TvlxRectArea& a) const;
  // The common vertical extent (X = X1 = 0), or none.
  std::unique_ptr<TvlxRectArea> InterceptY(const TvlxRectArea& a) const;

  // x1 when equal.
  static Extended Max(Extended x1, Extended x2) { return x1 >= x2 ? x1 : x2; }
  // x2 when equal.
  static Extended Min(Extended x1, Extended x2) { return x1 < x2 ? x1 : x2; }
};

// ---- streams and text --------------------------------------------------------

// The standard CRC-32 of the whole stream from its first byte; the stream's
// position is put back afterwards.
std::uint32_t vlxCRC32OfStream(TStream& Stream);
// The whole stream from its start, two upper-case hexadecimal digits a byte.
QString vlxStreamToHex(TMemoryStream& Stream);
// Pairs of hexadecimal digits (either case) written to the stream from its
// start; a pair that is not hexadecimal gives a zero byte; an odd last digit
// is ignored.
void vlxHexToStream(const QString& Text, TStream& Stream);
// Fields between separators: none for an empty text; a leading separator
// gives an empty first field, two in a row an empty field, a trailing one no
// empty last field.
void vlxSplitToStrings(const QString& Text, TStrings& List, QChar Separator);
QString vlxReplaceChar(const QString& Text, QChar From, QChar To);
QString vlxSlashToBackslash(const QString& Text);

// ---- numbers -------------------------------------------------------------------

// "," and "." both stand for the decimal separator and blanks are ignored;
// other text raises EConvertError.
Extended vlxParseFloat(const QString& Text);
bool vlxIsFloatText(const QString& Text);
// A whole number without decimals, any other value with two decimals.
QString vlxFloatToShortStr(Extended Value);
// The largest position or size, in report pixels (or any other measure of a
// report object), that templates and prepared reports may hold: about 2.6 km
// at 96 dpi, far beyond any page, and small enough that device positions at
// any printer resolution or zoom stay integers.
inline constexpr Extended vlxMaxCoordinate = 1e7;
// The nearest integer, halves to the even neighbour (device positions).
// Results beyond +-1e9 saturate, so that the difference of two results is
// still an int; NaN and infinities raise EInvalidOp.
int vlxRound(Extended Value);
// Fixed-point text with exactly Decimals decimals and the given separator,
// without thousands separators, whatever the current settings.
QString vlxFloatToFixed(Extended Value, int Decimals, QChar DecimalSeparator);
// Expands "1,3-5,7-" (LastPage 9) into 1 3 4 5 7 8 9, one decimal text per
// entry, in the order given. Raises EConvertError for text that is not
// numbers, "," and "-", and for more than vlxMaxExpandedPages entries.
void vlxExpandPageRanges(const QString& Text, TStrings& List, int LastPage);
inline constexpr int vlxMaxExpandedPages = 1000000;
// "#rrggbb" in lower case, system colours resolved.
QString vlxColorToHexRGB(TColor Color);

// ---- bracketed expressions ---------------------------------------------------

// The text between the opening bracket at Start (1-based) and its matching
// closing bracket; brackets inside single or double quotes do not count.
// End receives the position of the closing bracket's last character. When
// Start does not point at an opening bracket, or the bracket is not closed,
// the result is empty and End = Start.
QString vlxExtractBracketed(const QString& Text, const QString& OpenBracket, const QString& CloseBracket,
                            int& Start, int& End);

// ---- components ------------------------------------------------------------------

// The global lookup of forms, data modules and frames by name. The window
// layer installs it; without one no global component is found.
using TvlxFindGlobalComponent = std::function<TComponent*(const QString& Name)>;
// Installs the lookup and returns the previous one.
TvlxFindGlobalComponent vlxSetFindGlobalComponent(TvlxFindGlobalComponent Lookup);

// Finds a referenced component: "Form.Component" and "Form.Frame.Component"
// through the global lookup, a plain name among Owner's components (and,
// when Owner is a report with an owner, among that owner's). nullptr when
// nothing is found; a failing lookup raises EClassNotFound "Missing <name>".
TComponent* vlxLocateComponent(TComponent* Owner, const QString& Name);
// The name under which Owner's templates refer to Component.
QString vlxComponentFullName(TComponent* Owner, TComponent* Component);

// ---- stored collection blocks -----------------------------------------------------

// The template serializer's attribute text of an item, and the setting of an
// item's properties from such a text (the report supplies its serializer).
using TvlxObjToXML = std::function<QString(TPersistent* Item)>;
using TvlxXMLToObj = std::function<void(const QString& Text, TPersistent* Item)>;

// Writes a stored collection block. With ObjToXML (the component is being
// written by the template serializer): a list holding, per item, a list of
// one string, the item's attribute text. Without: the platform's native
// collection form.
void vlxWriteCollectionXML(TCollection& Collection, TWriter& Writer, const TvlxObjToXML& ObjToXML);
// Reads a block in either form. XML form: the collection is cleared and each
// string is applied to a new item with XMLToObj. Native form: the collection
// is read natively, then in every item each string property and each
// string-valued variant property has the pair (code 1, c) decoded to the one
// character of code c + 128.
void vlxReadCollectionXML(TCollection& Collection, TReader& Reader, const TvlxXMLToObj& XMLToObj);

// ---- messages and errors -------------------------------------------------------

// How a report reports its collected errors (the engine option NewSilentMode).
VELMORA_ENUM(TvlxSilentMode, simMessageBoxes, simSilent, simReThrow)

// The one place where a report's error text is shown in an error box
// (simMessageBoxes), dropped (simSilent) or raised as Exception (simReThrow).
// The report passes its NewSilentMode.
void vlxHandleReportError(TvlxSilentMode Mode, const QString& Msg);

void vlxShowErrorBox(const QString& Text);
void vlxShowInfoBox(const QString& Text);
// Buttons: MB_* button flags; returns the ID* of the answer.
int vlxAskConfirm(const QString& Text, int Buttons);

// ---- files and folders -----------------------------------------------------------

// With a trailing "/".
QString vlxSystemTempFolder();
// A new empty file (mode 0600) named "vl..." in the temporary folder; the
// caller removes it when done.
QString vlxNewTempFileName();
// The same in Folder; an empty Folder means the temporary folder.
QString vlxNewTempFileIn(const QString& Folder);
// The library's own file and its folder (with a trailing "/").
QString vlxModuleFileName();
QString vlxModuleFolder();

// ---- bitmaps and pictures ------------------------------------------------------

// Unscaled at (X, Y), leaving out the bitmap's transparent colour (the colour
// of its bottom-left pixel). Nothing for no bitmap.
void vlxDrawBitmapTransparent(TCanvas& Canvas, int X, int Y, TBitmap* Bitmap);
// Stretched into Rect with half-tone (smooth) stretching.
void vlxStretchBitmap(TCanvas& Canvas, const TRect& Rect, TBitmap* Bitmap);
// The same through a device-independent 32-bit copy (printers).
void vlxStretchBitmapForPrint(TCanvas& Canvas, const TRect& Rect, TBitmap* Bitmap);
// Stretched into Rect leaving out every pixel of TransparentColor. A
// two-colour bitmap is stretched by dropping lines, others smoothly.
void vlxDrawMaskedBitmap(TCanvas& Canvas, const TRect& Rect, TBitmap* Bitmap, bool UseDIB,
                         TColor TransparentColor);
// Draws a picture of any class into Rect, for screen or printer.
void vlxDrawGraphic(TCanvas& Canvas, const TRect& Rect, TGraphic* Graphic, TColor TransparentColor,
                    bool Transparent, bool HighQuality, bool IsPrinting);
// Cuts a strip into cells, row by row from the top left, into MainList; with
// a DisabledList every second cell of a row goes there. Each cell is masked
// by its bottom-left pixel's colour.
void vlxSliceImageStrip(TBitmap& Strip, int CellWidth, int CellHeight, TvlxImageList& MainList,
                        TvlxImageList* DisabledList);

}  // namespace velmora
