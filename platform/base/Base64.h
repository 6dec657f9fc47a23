// Base64 of RFC 4648 (alphabet "A-Za-z0-9+/", "=" padding), shared by the
// e-mail export and the query builder's model text.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace velmora {

// The bytes as Base64, padded with "=", without line breaks.
QString vlxBase64Encode(const QByteArray& Bytes);
// The six-bit value of an alphabet character; -1 for any other character.
int vlxBase64Value(QChar C);

}  // namespace velmora
