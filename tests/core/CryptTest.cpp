/*
 * Encrypts byte arrays with TvlxCrypt and decrypts them again, checking the stored form, the
 * password rules and the failure paths. For encryption the plain bytes go into the crypter's own
 * stream and Crypt writes the result to a destination; Decrypt reads a source and leaves its
 * result in that same stream, which CreateStream must have made first. Password dialogs are
 * answered by a ScriptedUI, whose answers are pushed before the call and whose requests are
 * counted after it. The class of the last crypter created is process-wide state, so the order of
 * creation matters in the last test.
 */
#include <gtest/gtest.h>

#include "core/vlxAES.h"
#include "core/vlxCrypt.h"
#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/UIServices.h"
#include "tests/support/ScriptedUI.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace {

// The key is handed over as raw bytes, so the caller decides the encoding of a non-ASCII password.
QByteArray encrypt(const QByteArray& plain, const QByteArray& key)
{
  TvlxCrypt crypt(nullptr);
  crypt.CreateStream();
  crypt.Stream().WriteBytes(plain);
  TMemoryStream dest;
  crypt.Crypt(dest, key);
  return dest.Bytes();
}

// The decrypted buffer, or a null array when the source was not encrypted.
QByteArray decrypt(const QByteArray& stored, const QByteArray& key)
{
  TvlxCrypt crypt(nullptr);
  crypt.CreateStream();
  TBytesStream source(stored);
  if (!crypt.Decrypt(source, key)) return QByteArray();
  // Decrypt has to leave its result rewound, since callers read on from the current position.
  EXPECT_EQ(crypt.Stream().Position(), 0);
  return crypt.Stream().ReadToEnd();
}

const QByteArray kCryptTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?><TvlxReport/>)";

}  // namespace

TEST(Crypt, StoredFormMarkerPaddingAndRoundTrip)
{
  ScriptedUI ui;
  const QByteArray plain(20, 'T');
  const QByteArray stored = encrypt(plain, "secret");
  // Three marker bytes, then the 20 plain bytes filled up to the next multiple of the 16-byte
  // block, 32.
  ASSERT_EQ(stored.size(), 3 + 32);
  EXPECT_EQ(stored.left(3), QByteArray("\x72\x69\x6a"));
  EXPECT_EQ(stored.mid(3), vlxAESEncryptText(plain, vlxPasswordKeyText("secret")));
  // The fill is spaces and is not removed on decryption: 32 - 20 = 12 of them follow the text.
  // This is why the other tests compare with startsWith.
  EXPECT_EQ(decrypt(stored, "secret"), plain + QByteArray(12, ' '));
  // An empty password is the all-zero key; decrypting with an empty key asks
  // first, and an empty answer is that key.
  ui->PushText(QString());
  EXPECT_TRUE(decrypt(encrypt(kCryptTemplate, ""), "").startsWith(kCryptTemplate));
  EXPECT_EQ(ui->Requests().size(), 1);
}

TEST(Crypt, OnlyTheFirstSixteenPasswordBytesCount)
{
  ScriptedUI ui;
  const QByteArray stored = encrypt(kCryptTemplate, "0123456789abcdef-first");
  EXPECT_TRUE(decrypt(stored, "0123456789abcdef-second").startsWith(kCryptTemplate));
  // The two passwords above differ only after byte 16; this one differs in byte 16 itself. A wrong
  // password raises nothing here, the text just does not come out.
  EXPECT_FALSE(decrypt(stored, "0123456789abcdeX").startsWith(kCryptTemplate));
  EXPECT_TRUE(ui->Requests().isEmpty());
}

TEST(Crypt, PlainStreamIsLeftUnchangedWithoutDialog)
{
  ScriptedUI ui;
  // Besides ordinary XML this covers a source holding only the first two marker bytes, and one
  // with nothing left to read.
  for (const QByteArray& plain : {kCryptTemplate, QByteArray("ri"), QByteArray()}) {
    TvlxCrypt crypt(nullptr);
    crypt.CreateStream();
    crypt.Stream().WriteBytes("stale");
    TBytesStream source("xx" + plain);
    // Starting at 2 shows that the marker is looked for at the current position and that the
    // position is restored to where it was, not to zero.
    source.SetPosition(2);
    EXPECT_FALSE(crypt.Decrypt(source, QByteArray()));
    EXPECT_EQ(source.Position(), 2);
    // Old content of the buffer is dropped even though nothing was decrypted.
    EXPECT_EQ(crypt.Stream().Size(), 0);
  }
  EXPECT_TRUE(ui->Requests().isEmpty());
}

TEST(Crypt, EmptyKeyAsksForThePassword)
{
  ScriptedUI ui;
  const QByteArray stored = encrypt(kCryptTemplate, "p\xc3\xa4ss");  // UTF-8 bytes of a non-ASCII password
  // The typed text must be turned into UTF-8 to match the key bytes used above.
  ui->PushText(QStringLiteral("p\u00e4ss"));
  EXPECT_TRUE(decrypt(stored, QByteArray()).startsWith(kCryptTemplate));
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukPasswordQuery);
  EXPECT_EQ(ui->Requests()[0].Caption, QStringLiteral("Password"));
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("Enter the password:"));

  // A cancelled dialog is a clean cancel: EAbort, nothing decrypted, the
  // source where it was.
  ui->PushCancel();
  TvlxCrypt crypt(nullptr);
  crypt.CreateStream();
  crypt.Stream().WriteBytes("stale");
  TBytesStream source(stored);
  EXPECT_THROW(crypt.Decrypt(source, QByteArray()), EAbort);
  EXPECT_EQ(source.Position(), 0);
  EXPECT_EQ(crypt.Stream().Size(), 0);
  // One request from the successful decryption and one from the cancelled one; cancelling does not
  // ask again.
  EXPECT_EQ(ui->Requests().size(), 2);
}

TEST(Crypt, TemplatesUnderWindows1252PasswordBytesStillOpen)
{
  ScriptedUI ui;
  // The key here is four bytes, with one for the umlaut, while the caller below passes the five
  // UTF-8 bytes. Decrypt has to try the Windows-1252 form of the password too.
  const QByteArray legacy =
      encrypt(kCryptTemplate, TextToEncoding(QStringLiteral("p\u00e4ss"), "WINDOWS-1252"));
  EXPECT_TRUE(decrypt(legacy, QStringLiteral("p\u00e4ss").toUtf8()).startsWith(kCryptTemplate));
}

TEST(Crypt, DamagedStreamRaisesWrongMessageLength)
{
  ScriptedUI ui;
  const QByteArray stored = encrypt(kCryptTemplate, "k");
  // One byte less leaves a length that is no multiple of 16; the marker alone leaves no cipher
  // text at all. Both count as a wrong length.
  for (const QByteArray& damaged : {stored.left(stored.size() - 1), stored.left(3)}) {
    try {
      decrypt(damaged, "k");
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Wrong message length."));
    }
  }
}

namespace {

// A second crypter class whose only use is to be created: passing StaticClass() to the base is
// what identifies it. Its operations do nothing.
class TTestCrypter : public TvlxCustomCrypter {
  VELMORA_CLASS(TTestCrypter, TvlxCustomCrypter)
 public:
  explicit TTestCrypter(TComponent* AOwner) : TvlxCustomCrypter(AOwner, StaticClass()) {}
  bool Decrypt(TStream&, const QByteArray&) override { return false; }
  void Crypt(TStream&, const QByteArray&) override {}
};

}  // namespace

TEST(Crypt, LastCrypterCreatedIsTheProcessWideClass)
{
  // The instance is deleted at once because creating it is enough to record the class.
  delete new TvlxCrypt(nullptr);
  EXPECT_EQ(vlxCrypterClass(), TvlxCrypt::StaticClass());
  std::unique_ptr<TObject> made(vlxCrypterClass()->Create(nullptr));
  EXPECT_NE(dynamic_cast<TvlxCrypt*>(made.get()), nullptr);
  made.reset();

  delete new TTestCrypter(nullptr);  // freeing does not undo the record
  EXPECT_EQ(vlxCrypterClass(), TTestCrypter::StaticClass());
  delete new TvlxCrypt(nullptr);
  EXPECT_EQ(vlxCrypterClass(), TvlxCrypt::StaticClass());

  // CreateStream is left out on purpose, so there is no buffer to encrypt and Crypt has to refuse.
  TvlxCrypt noBuffer(nullptr);
  TMemoryStream dest;
  EXPECT_THROW(noBuffer.Crypt(dest, "k"), EInvalidOperation);
}
