// The contract of the template crypter: the report writes a template into the
// crypter's buffer stream and has it encrypted into the target, or has an
// encrypted source decrypted into the buffer and reads the buffer.
#pragma once

#include <QByteArray>
#include <memory>

#include "platform/base/Component.h"
#include "platform/base/Streams.h"

namespace velmora {

class TvlxCustomCrypter : public TComponent {
  VELMORA_CLASS(TvlxCustomCrypter, TComponent)
 public:
  ~TvlxCustomCrypter() override;

  // Decrypts Source into the buffer when it is encrypted; false (and an
  // empty buffer) when it is not. EAbort when the user cancelled the
  // password prompt: the load is cancelled, the template is not broken, so
  // the loader returns false and lists no error.
  virtual bool Decrypt(TStream& Source, const QByteArray& Key) = 0;
  // Writes the encrypted form of the whole buffer to Dest.
  virtual void Crypt(TStream& Dest, const QByteArray& Key) = 0;

  // Gives the crypter a new, empty buffer stream.
  void CreateStream();
  // The buffer; raises EInvalidOperation before CreateStream.
  TMemoryStream& Stream() const;

 protected:
  // Records OwnClass, the class being constructed, as the process-wide
  // crypter class: the last crypter created wins, and freeing it does not
  // undo that.
  TvlxCustomCrypter(TComponent* AOwner, TClass OwnClass);

 private:
  std::unique_ptr<TMemoryStream> FStream;
};

// The class of the last crypter created, or nullptr before the first one.
// The report encrypts and decrypts templates only while one is recorded.
TClass vlxCrypterClass();

}  // namespace velmora
