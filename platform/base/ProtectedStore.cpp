/*
 * Keeps secrets in one encrypted file and hands out textual references to them. Protect and Forget
 * take the update lock, load all entries, change one and write the whole file back; Unprotect only
 * loads and looks up. Loading passes the file through Open and saving passes it through Seal, both
 * with the key that Key reads or, for Protect alone, creates on first use. An unfit key or a block
 * that does not open ends the call with EProtectedStoreError before anything is written.
 */
#include "platform/base/ProtectedStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <memory>

#include "platform/base/Files.h"
#include "platform/base/Registry.h"

namespace velmora {

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Leads the store file in clear; Load checks it and strips it before opening the rest.
const QByteArray Magic("VLPS1");

const QRegularExpression& ReferencePattern()
{
  static const QRegularExpression pattern(QStringLiteral("^\\{protected:([0-9a-f]{32})\\}$"));
  return pattern;
}

// Gives the 32 digits, or an empty string for text that is no reference; the callers test for
// emptiness.
QString ReferenceId(const QString& Text)
{
  const QRegularExpressionMatch match = ReferencePattern().match(Text);
  return match.hasMatch() ? match.captured(1) : QString();
}

QByteArray RandomBytes(int Count)
{
  QByteArray bytes(Count, '\0');
  // Raises on failure, so the zero bytes of the initial fill are never taken for a key or a nonce.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), Count) != 1)
    throw EProtectedStoreError(QStringLiteral("No random bytes for the protected store"));
  return bytes;
}

struct TCipherContextFree {
  void operator()(EVP_CIPHER_CTX* Context) const { EVP_CIPHER_CTX_free(Context); }
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree>;

// Nonce, ciphertext and tag of Plain under Key (AES-256-GCM).
QByteArray Seal(const QByteArray& Key, const QByteArray& Plain)
{
  // Drawn anew for each call: GCM loses its protection when a nonce is used twice under one key,
  // and the key stays the same from save to save.
  const QByteArray nonce = RandomBytes(NonceSize);
  TCipherContext context(EVP_CIPHER_CTX_new());
  // GCM adds no padding, so the ciphertext is as long as the plain text; the 16 spare bytes are
  // cut off by truncate.
  QByteArray out(Plain.size() + 16, '\0');
  QByteArray tag(TagSize, '\0');
  int length = 0, total = 0;
  const auto* key = reinterpret_cast<const unsigned char*>(Key.constData());
  const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, iv) != 1 ||
      EVP_EncryptUpdate(context.get(), target, &length,
                        reinterpret_cast<const unsigned char*>(Plain.constData()), int(Plain.size())) != 1)
    throw EProtectedStoreError(QStringLiteral("The protected store cannot be encrypted"));
  total = length;
  if (EVP_EncryptFinal_ex(context.get(), target + total, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) != 1)
    throw EProtectedStoreError(QStringLiteral("The protected store cannot be encrypted"));
  total += length;
  out.truncate(total);
  // The block grows by 12 + 16 = 28 bytes: 100 plain bytes give 128.
  return nonce + out + tag;
}

// The plain bytes of a sealed block; raises when the block does not open
// under Key (another key, or changed bytes).
QByteArray Open(const QByteArray& Key, const QByteArray& Sealed)
{
  const auto fail = [] {
    return EProtectedStoreError(QStringLiteral("The protected store does not open with this user's key"));
  };
  // Anything under 28 bytes cannot hold a nonce and a tag; exactly 28 is a sealed empty text and
  // gets through this check.
  if (Sealed.size() < NonceSize + TagSize) throw fail();
  const QByteArray nonce = Sealed.left(NonceSize);
  // Of 128 sealed bytes, the first 12 are the nonce, the next 100 the ciphertext and the last 16
  // the tag.
  const QByteArray body = Sealed.mid(NonceSize, Sealed.size() - NonceSize - TagSize);
  QByteArray tag = Sealed.right(TagSize);
  TCipherContext context(EVP_CIPHER_CTX_new());
  QByteArray out(body.size() + 16, '\0');
  int length = 0, total = 0;
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(Key.constData()),
                         reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
      EVP_DecryptUpdate(context.get(), target, &length,
                        reinterpret_cast<const unsigned char*>(body.constData()), int(body.size())) != 1)
    throw fail();
  total = length;
  // The tag has to be set before the final call, which is where GCM verifies it. The bytes
  // decrypted so far are unverified until then, so none are returned earlier.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), target + total, &length) != 1)
    throw fail();
  total += length;
  out.truncate(total);
  return out;
}

// Reads the key file; refuses one that is not this user's alone.
QByteArray ReadKeyFile(const QString& FileName, bool& Exists)
{
  // Tells the caller an absent file (false, with an empty key) from a present one; a file that is
  // present but unfit raises.
  Exists = false;
  int error = 0;
  const int fd = OpenRegularFile(FileName, O_RDONLY, error);
  if (fd < 0) {
    if (error == ENOENT) return QByteArray();
    throw EProtectedStoreError(QStringLiteral("The key of the protected store \"%1\" cannot be read. %2")
                                   .arg(FileName, OpenErrorText(error)));
  }
  Exists = true;
  struct stat st;
  // One byte more than a key, so that an oversized file yields 33 bytes and fails the size check
  // instead of passing as its first 32.
  QByteArray key(KeySize + 1, '\0');
  ssize_t got = -1;
  // Owner and mode are taken from the open descriptor, so they belong to the very file that is
  // read. The mask 077 covers all group and other bits: 0640 is refused, 0600 and 0400 pass. On
  // refusal got stays -1 and fails the check below.
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
    got = ::read(fd, key.data(), key.size());
  ::close(fd);
  if (got != KeySize)
    throw EProtectedStoreError(
        QStringLiteral(
            "The key of the protected store \"%1\" is not this user's alone (mode 0600) or is damaged")
            .arg(FileName));
  key.truncate(KeySize);
  return key;
}

}  // namespace

TProtectedStore::TProtectedStore(const QString& Folder)
    : FFolder(IncludeTrailingPathDelimiter(Folder.isEmpty() ? UserConfigFolder() : Folder))
{
}

QString TProtectedStore::StoreFileName() const
{
  return FFolder + QStringLiteral("protected.dat");
}

QString TProtectedStore::KeyFileName() const
{
  return FFolder + QStringLiteral("protected.key");
}

bool TProtectedStore::IsReference(const QString& Text)
{
  return !ReferenceId(Text).isEmpty();
}

QByteArray TProtectedStore::Key(bool Create) const
{
  bool exists = false;
  QByteArray key = ReadKeyFile(KeyFileName(), exists);
  if (exists || !Create) return key;
  if (!ForceDirectories(FFolder))
    throw EProtectedStoreError(QStringLiteral("The folder \"%1\" cannot be created").arg(FFolder));
  // Written whole under a temporary name, then linked into place: a reader
  // never sees half a key, and of two first users one key wins.
  key = RandomBytes(KeySize);
  // Made in the same folder because a hard link cannot cross file systems.
  const QString temp = CreateTempFile(FFolder, QStringLiteral(".protected.key"));
  {
    const int fd = ::open(EncodePath(temp).constData(), O_WRONLY | O_CLOEXEC);
    // A short write counts as failure, and the data is synced before the file gets its final name.
    const bool written = fd >= 0 && ::write(fd, key.constData(), KeySize) == KeySize && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!written) {
      DeleteFile(temp);
      throw EProtectedStoreError(QStringLiteral("The key of the protected store cannot be written"));
    }
  }
  // link fails when the name is taken, where a rename would replace a key that entries may already
  // be sealed with.
  const bool linked = ::link(EncodePath(temp).constData(), EncodePath(KeyFileName()).constData()) == 0;
  // Saved at once, since DeleteFile may change errno.
  const int linkError = errno;
  DeleteFile(temp);
  if (!linked && linkError != EEXIST)
    throw EProtectedStoreError(QStringLiteral("The key of the protected store cannot be written"));
  // After losing to another process, the key made here is dropped and the winner's is read back.
  return linked ? key : ReadKeyFile(KeyFileName(), exists);
}

TProtectedStore::TEntries TProtectedStore::Load(const QByteArray& Key) const
{
  TEntries entries;
  // A missing file is an empty store and needs no key, so this comes before the check for an empty
  // one.
  if (!FileExists(StoreFileName())) return entries;
  const QByteArray file = LoadFileBytes(StoreFileName());
  if (!file.startsWith(Magic))
    throw EProtectedStoreError(QStringLiteral("\"%1\" is no protected store").arg(StoreFileName()));
  if (Key.isEmpty())
    throw EProtectedStoreError(
        QStringLiteral("The key of the protected store \"%1\" is missing").arg(KeyFileName()));
  const QByteArray plain = Open(Key, file.mid(Magic.size()));
  for (const QByteArray& line : plain.split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    // Skips the empty piece after the last newline, and lines without an id or a tab.
    if (tab <= 0) continue;
    entries.insert(QString::fromLatin1(line.left(tab)),
                   QString::fromUtf8(QByteArray::fromBase64(line.mid(tab + 1))));
  }
  return entries;
}

void TProtectedStore::Save(const QByteArray& Key, const TEntries& Entries) const
{
  QByteArray plain;
  // Base64 contains neither tab nor newline, so a secret with line breaks still fills a single
  // line.
  for (auto it = Entries.cbegin(); it != Entries.cend(); ++it)
    plain += it.key().toLatin1() + '\t' + it.value().toUtf8().toBase64() + '\n';
  SaveFileAtomic(StoreFileName(), Magic + Seal(Key, plain), 0600);
}

QString TProtectedStore::Protect(const QString& Secret, const QString& Previous)
{
  const QString previousId = ReferenceId(Previous);
  if (Secret.isEmpty()) {
    if (!previousId.isEmpty()) Forget(Previous);
    return QString();
  }
  const QByteArray key = Key(true);
  TFileUpdateLock lock(StoreFileName());
  TEntries entries = Load(key);
  // 16 random bytes give the 32 lowercase digits that ReferencePattern asks for. A reused id need
  // not have an entry any more: insert adds or replaces.
  const QString id = !previousId.isEmpty() ? previousId : QString::fromLatin1(RandomBytes(16).toHex());
  entries.insert(id, Secret);
  Save(key, entries);
  return QStringLiteral("{protected:%1}").arg(id);
}

bool TProtectedStore::Unprotect(const QString& Text, QString& Secret) const
{
  const QString id = ReferenceId(Text);
  if (id.isEmpty()) return false;
  // Reading creates no key. An empty key is fine while there is no store file, but raises in Load
  // when there is one.
  const TEntries entries = Load(Key(false));
  const auto it = entries.constFind(id);
  if (it == entries.cend()) return false;
  // Written only on success; when false is returned the caller's value is untouched.
  Secret = *it;
  return true;
}

void TProtectedStore::Forget(const QString& Text)
{
  const QString id = ReferenceId(Text);
  if (id.isEmpty() || !FileExists(StoreFileName())) return;
  const QByteArray key = Key(false);
  TFileUpdateLock lock(StoreFileName());
  TEntries entries = Load(key);
  // The file is rewritten only when an entry was really removed.
  if (entries.remove(id) > 0) Save(key, entries);
}

}  // namespace velmora
