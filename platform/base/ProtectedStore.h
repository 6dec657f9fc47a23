// The current user's protected store: secrets that the user asked to be
// remembered (mail account and database passwords) kept for this user only.
//
// The secrets live in one file of mode 0600 in the user's settings folder
// (UserConfigFolder), encrypted and authenticated with AES-256-GCM under a
// key of 32 random bytes in a key file of mode 0600 beside it; both are made
// on first use. A settings value never holds the secret itself but a
// reference to its entry here ("{protected:" + 32 hexadecimal digits + "}"),
// which tells a protected value apart from the clear or base64 forms that
// older settings hold.
//
// A key file that others may read or that another user owns is refused, and
// so is a store that does not open under the key (both raise
// EProtectedStoreError): a secret is never read from, nor written to, a store
// someone else could open.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "platform/base/Exceptions.h"

namespace velmora {

VELMORA_DECLARE_EXCEPTION(EProtectedStoreError, Exception)

class TProtectedStore {
 public:
  // The store in Folder; the user's settings folder when empty.
  explicit TProtectedStore(const QString& Folder = QString());

  // Keeps Secret and returns the reference to write into the settings. An
  // existing reference (Previous) is reused, so remembering again replaces
  // the entry rather than adding one. An empty secret is kept as an empty
  // reference (nothing to protect); an entry Previous named is forgotten.
  QString Protect(const QString& Secret, const QString& Previous = QString());
  // The secret a reference names. False when Text is no reference or the
  // store holds no entry for it.
  bool Unprotect(const QString& Text, QString& Secret) const;
  // Removes the entry of a reference (nothing for any other text).
  void Forget(const QString& Text);
  // Whether Text has the form of a reference.
  static bool IsReference(const QString& Text);

  // The two files, for tests and for the README.
  QString StoreFileName() const;
  QString KeyFileName() const;

 private:
  using TEntries = QMap<QString, QString>;
  // The key, made when there is none yet (only when Create is set; else an
  // empty array when there is none).
  QByteArray Key(bool Create) const;
  TEntries Load(const QByteArray& Key) const;
  void Save(const QByteArray& Key, const TEntries& Entries) const;

  QString FFolder;
};

}  // namespace velmora
