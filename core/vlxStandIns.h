// Temporary stand-ins for utilities and string-table texts that are being
// written in their own units; each is removed when its unit lands.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Object.h"

namespace velmora {

class TComponent;

namespace standin {

// The English text of a string-table key used by the tree and the serializer.
QString ResText(const QString& Key);
// A number with "." or "," as decimal separator, blanks ignored; raises
// EConvertError.
double ParseFloat(const QString& Text);
// Two upper-case hexadecimal digits per byte, and back; HexToBytes returns
// false for an odd length or a character that is not a hexadecimal digit.
QString BytesToHex(const QByteArray& Bytes);
bool HexToBytes(const QString& Hex, QByteArray& Bytes);
// The name of `Component` as seen from `Owner`: plain when it belongs to
// `Owner` (or to its tree), else its owner's name and its name joined by ".".
QString ComponentFullName(TComponent* Component, TComponent* Owner);
// A component by such a name: among the components of `Owner` and, for a
// report, of the report's owner; dotted names among those of the named owner.
TComponent* LocateComponent(TComponent* Owner, const QString& Name);

}  // namespace standin
}  // namespace velmora
