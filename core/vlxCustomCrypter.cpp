/*
 * Holds the buffer a template crypter works on and records, process-wide and atomically, the class
 * of the crypter constructed last.
 */
#include "core/vlxCustomCrypter.h"

#include <atomic>

#include "platform/base/Exceptions.h"

namespace velmora {

namespace {

std::atomic<TClass> crypterClass{nullptr};

}  // namespace

TvlxCustomCrypter::TvlxCustomCrypter(TComponent* AOwner, TClass OwnClass) : TComponent(AOwner)
{
  crypterClass.store(OwnClass);
}

TvlxCustomCrypter::~TvlxCustomCrypter() = default;

void TvlxCustomCrypter::CreateStream()
{
  // Frees the previous buffer, so a reference obtained from Stream before this call dangles.
  FStream = std::make_unique<TMemoryStream>();
}

TMemoryStream& TvlxCustomCrypter::Stream() const
{
  if (!FStream) throw EInvalidOperation(QStringLiteral("The crypter has no buffer stream"));
  return *FStream;
}

TClass vlxCrypterClass()
{
  return crypterClass.load();
}

}  // namespace velmora
