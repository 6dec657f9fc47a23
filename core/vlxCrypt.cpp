#include "core/vlxCrypt.h"

#include <cstring>

#include "core/vlxAES.h"
#include "core/vlxResources.h"
#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"

namespace velmora {

namespace {

bool isAscii(const QByteArray& bytes)
{
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

QByteArray decryptWith(const QByteArray& cipher, const QByteArray& key)
{
  return vlxAESDecryptText(cipher, vlxPasswordKeyText(key));
}

}  // namespace

TvlxCrypt::TvlxCrypt(TComponent* AOwner) : TvlxCustomCrypter(AOwner, StaticClass()) {}

void TvlxCrypt::Crypt(TStream& Dest, const QByteArray& Key)
{
  TMemoryStream& buffer = Stream();
  const QByteArray plain(buffer.Memory(), qsizetype(buffer.Size()));
  const QByteArray cipher = vlxAESEncryptText(plain, vlxPasswordKeyText(Key));
  Dest.WriteBuffer(vlxCryptMarker, 3);
  Dest.WriteBytes(cipher);
}

bool TvlxCrypt::Decrypt(TStream& Source, const QByteArray& Key)
{
  TMemoryStream& buffer = Stream();
  char head[3];
  const int64_t got = Source.Read(head, 3);
  Source.Seek(-got, soCurrent);
  if (got != 3 || std::memcmp(head, vlxCryptMarker, 3) != 0) {
    buffer.Clear();
    return false;
  }
  buffer.Clear();
  const QByteArray key = ObtainKey(Key);
  const QByteArray cipher = Source.ReadToEnd().mid(3);
  QByteArray plain = decryptWith(cipher, key);
  // Passwords become bytes as UTF-8. A template encrypted under the
  // windows-1252 bytes of a non-ASCII password opens with those instead.
  if (!plain.startsWith("<?xml") && !isAscii(key)) {
    bool lossy = false;
    const QByteArray legacyKey = TextToEncoding(QString::fromUtf8(key), "WINDOWS-1252", &lossy);
    if (!lossy && legacyKey != key) {
      QByteArray legacy = decryptWith(cipher, legacyKey);
      if (legacy.startsWith("<?xml")) plain = std::move(legacy);
    }
  }
  buffer.Clear();
  buffer.WriteBytes(plain);
  buffer.SetPosition(0);
  return true;
}

QByteArray TvlxCrypt::ObtainKey(const QByteArray& Key)
{
  if (!Key.isEmpty()) return Key;
  TvlxPasswordForm form;
  if (form.ShowModal() == mrOk) return form.Password().toUtf8();
  // Decrypting with no key would only give unreadable text, which the
  // loader would list as a broken template.
  throw EAbort(QStringLiteral("Operation aborted"));
}

namespace {

// The string table's text of Id, or the English text while no table that
// has the key is loaded (the built-in table lacks it).
QString textOr(int Id, const QString& English)
{
  const QString text = vlxTextById(Id);
  return text == QString::number(Id) ? English : text;
}

}  // namespace

TvlxPasswordForm::TvlxPasswordForm()
    : FCaption(textOr(5000, QStringLiteral("Password"))),
      FPrompt(textOr(5001, QStringLiteral("Enter the password:")))
{
}

TModalResult TvlxPasswordForm::ShowModal()
{
  QString typed;
  if (!GetUIServices().PasswordQuery(FCaption, FPrompt, typed)) return mrCancel;
  FPassword = typed;
  return mrOk;
}

}  // namespace velmora
