/*
 * Keeps each message as QString and as UTF-8 bytes, because what() returns a pointer into those
 * bytes, valid until SetMessage replaces them.
 */
#include "platform/base/Exceptions.h"

namespace velmora {

Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
  FMessage = message;
  FUtf8 = message.toUtf8();
}

bool Exception::InheritsFrom(const QString& name) const
{
  return name.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0;
}

}  // namespace velmora
