// The rich-edit control's RTF reader and writer over QTextDocument, both on
// the RTF token tree (core/vlxGML).
//
// The reader takes the document's text, character runs (font, size, bold,
// italic, underline kinds, strike-out, protection, hidden text, colours, sub- and
// superscript), paragraphs (alignment, indents, spacing), PNG and JPEG
// pictures (as images of the document that keep their bytes) and table
// rows (as QTextTable), and skips the destinations it does not show (style
// sheet, information, other pictures, headers, ignorable groups). The
// writer writes the same back. An OLE object group (\object) is kept as one object character
// whose format holds the group's bytes exactly as they came and the RTF of
// its \result, which is what the character shows; nothing is ever started
// for the embedded data. The writer writes the group back unchanged.
//
// The reader bounds what outside text can make it do: the token tree's
// nesting limit, at most vlxRxRtfMaxBytes of input, results of kept objects
// read once and shown at most vlxRxRtfMaxObjectDepth deep, font sizes, indents,
// table indices, cell counts and picture sizes clamped or checked, and
// picture data taken only as strict hexadecimal.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextFormat>

#include "platform/base/Exceptions.h"

class QTextCursor;
class QTextDocument;

namespace velmora {

// Text that is not RTF the reader can take.
VELMORA_DECLARE_EXCEPTION(ERxRtfError, Exception)

// The largest RTF text the reader accepts (64 MiB).
inline constexpr qsizetype vlxRxRtfMaxBytes = qsizetype(64) << 20;

// The object type and the character-format properties of a kept OLE object.
inline constexpr int RxOleObjectType = QTextFormat::UserObject + 126;
inline constexpr int RxOleGroupProperty = QTextFormat::UserProperty + 126;
inline constexpr int RxOleResultProperty = QTextFormat::UserProperty + 127;
inline constexpr int RxOleWidthProperty = QTextFormat::UserProperty + 128;
inline constexpr int RxOleHeightProperty = QTextFormat::UserProperty + 129;
// The original bytes ("png" or "jpeg" kind) of a picture read from RTF,
// written back unchanged.
inline constexpr int RxPictureDataProperty = QTextFormat::UserProperty + 130;
inline constexpr int RxPictureKindProperty = QTextFormat::UserProperty + 131;
// Kept objects show their result inside the results of at most this many
// kept objects (deeper ones show none).
inline constexpr int vlxRxRtfMaxObjectDepth = 8;
// The largest picture side, in pixels, the reader decodes or shows.
inline constexpr int vlxRxRtfMaxPictureSide = 16384;
// Character-format properties of protected and hidden text.
inline constexpr int RxProtectedProperty = QTextFormat::UserProperty + 1;
inline constexpr int RxHiddenProperty = QTextFormat::UserProperty + 2;

// True when the bytes start with "{\rtf" (blanks before it allowed).
bool vlxIsRtf(const QByteArray& Bytes);

// Inserts the RTF document at the cursor (its selection replaced). A
// trailing paragraph mark of the text becomes no empty paragraph. Raises
// ERxRtfError (or the token tree's error) for text that is not RTF.
void vlxReadRtf(const QByteArray& Rtf, QTextCursor& Cursor);

// The characters From to To (To -1: to the end) of the document as an RTF
// document: paragraphs separated by \par, runs as groups, characters
// outside ASCII as \u with a "?" fallback; kept OLE groups as they came.
QByteArray vlxWriteRtf(const QTextDocument& Document, int From = 0, int To = -1);

// Registers (once per document) the drawing of kept OLE objects: each
// shows its \result at the size the group gives.
void vlxRegisterRtfObjects(QTextDocument& Document);

// The plain text of the characters From to To, a kept OLE object replaced
// by the plain text of its \result, pictures and hidden text left out;
// paragraphs end with CR LF, cells of a table row are apart by a tab.
QString vlxRichPlainText(const QTextDocument& Document, int From = 0, int To = -1);

}  // namespace velmora
