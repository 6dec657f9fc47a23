// The user's protected store: secrets stay out of the settings, the files
// are the user's alone, another key does not open the store, and references
// are reused and forgotten.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/base/Files.h"
#include "platform/base/ProtectedStore.h"

using namespace velmora;

namespace {

int StoreModeOf(const QString& Path)
{
  struct stat st;
  return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

TEST(ProtectedStore, KeepsSecretsEncryptedInFilesOfTheUserAlone)
{
  QTemporaryDir dir;
  TProtectedStore store(dir.path());
  const QString secret = QStringLiteral("p\u00e4ss w0rd");
  const QString reference = store.Protect(secret);
  EXPECT_TRUE(TProtectedStore::IsReference(reference)) << reference.toStdString();
  EXPECT_FALSE(reference.contains(secret));
  QString back;
  ASSERT_TRUE(TProtectedStore(dir.path()).Unprotect(reference, back));
  EXPECT_EQ(back, secret);
  EXPECT_EQ(StoreModeOf(store.StoreFileName()), 0600);
  EXPECT_EQ(StoreModeOf(store.KeyFileName()), 0600);
  const QByteArray file = LoadFileBytes(store.StoreFileName());
  EXPECT_FALSE(file.contains(secret.toUtf8()));
  EXPECT_FALSE(file.contains(secret.toUtf8().toBase64()));

  // Remembering again replaces the entry under the same reference.
  EXPECT_EQ(store.Protect(QStringLiteral("new"), reference), reference);
  ASSERT_TRUE(store.Unprotect(reference, back));
  EXPECT_EQ(back, QStringLiteral("new"));
  // An empty secret needs no entry; the old one is forgotten.
  EXPECT_EQ(store.Protect(QString(), reference), QString());
  EXPECT_FALSE(store.Unprotect(reference, back));
  // Texts that are no references are not looked up.
  EXPECT_FALSE(store.Unprotect(QStringLiteral("c2VjcmV0"), back));
  EXPECT_FALSE(TProtectedStore::IsReference(QStringLiteral("{protected:xyz}")));
}

TEST(ProtectedStore, RefusesAKeyOthersCanReadAndAStoreAnotherKeyMade)
{
  QTemporaryDir dir;
  TProtectedStore store(dir.path());
  const QString reference = store.Protect(QStringLiteral("secret"));
  ::chmod(QFile::encodeName(store.KeyFileName()).constData(), 0644);
  QString back;
  EXPECT_THROW(store.Unprotect(reference, back), EProtectedStoreError);
  EXPECT_THROW(store.Protect(QStringLiteral("x")), EProtectedStoreError);

  // Another key (the store copied to another user's folder) opens nothing.
  ::chmod(QFile::encodeName(store.KeyFileName()).constData(), 0600);
  QTemporaryDir other;
  TProtectedStore foreign(other.path());
  foreign.Protect(QStringLiteral("theirs"));
  QFile::remove(foreign.StoreFileName());
  ASSERT_TRUE(QFile::copy(store.StoreFileName(), foreign.StoreFileName()));
  EXPECT_THROW(foreign.Unprotect(reference, back), EProtectedStoreError);
  // A changed byte is found out.
  QByteArray bytes = LoadFileBytes(store.StoreFileName());
  bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 1);
  SaveFileAtomic(store.StoreFileName(), bytes, 0600);
  EXPECT_THROW(store.Unprotect(reference, back), EProtectedStoreError);
}
