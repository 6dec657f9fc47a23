// The template crypter: a template with a password is stored as the marker
// bytes "rij" followed by its AES-128-CBC encryption (zero IV, blank filler
// to whole blocks) under the password's first 16 bytes, zero-filled. The
// password dialog also serves the password check of plain templates.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/vlxCustomCrypter.h"
#include "platform/base/UIServices.h"

namespace velmora {

// The three bytes an encrypted template starts with.
inline constexpr char vlxCryptMarker[3] = {'r', 'i', 'j'};

class TvlxCrypt : public TvlxCustomCrypter {
  VELMORA_CLASS(TvlxCrypt, TvlxCustomCrypter)
 public:
  // Creating one registers its class as the process-wide crypter class.
  explicit TvlxCrypt(TComponent* AOwner);

  // The buffer, read whole from its start, goes to Dest as the marker and
  // the ciphertext. Key: the password's bytes (UTF-8).
  void Crypt(TStream& Dest, const QByteArray& Key) override;
  // When Source (at its position) starts with the marker, the rest is
  // decrypted into the rewound buffer and the result is true; an empty Key
  // asks for the password first. Otherwise Source is left where it was, the
  // buffer is empty and the result is false. Cipher errors raise Exception;
  // a cancelled password dialog raises EAbort, with Source where it was and
  // the buffer empty.
  bool Decrypt(TStream& Source, const QByteArray& Key) override;

  // Key when it is not empty; otherwise the password typed into the password
  // dialog (UTF-8). Cancelling the dialog raises EAbort.
  static QByteArray ObtainKey(const QByteArray& Key);
};

// The password dialog: a caption, a prompt and an edit that hides what is
// typed, with OK and Cancel. It is shown through the UI services.
class TvlxPasswordForm {
 public:
  TvlxPasswordForm();

  // Shows the dialog modally: mrOk with the typed text in Password, or
  // mrCancel.
  TModalResult ShowModal();

  const QString& Caption() const { return FCaption; }
  const QString& Prompt() const { return FPrompt; }
  // The text of the password edit.
  const QString& Password() const { return FPassword; }

 private:
  QString FCaption;
  QString FPrompt;
  QString FPassword;
};

}  // namespace velmora
