// Sending through the user's mail client (Simple MAPI). Linux has no Simple
// MAPI: the sender keeps its interface and the address helpers, and
// `Sendmail` answers as the platform does when no MAPI is installed, with
// "MAPI access denied". The e-mail export's SMTP path is the one that sends.
#pragma once

#include <QString>

#include "platform/base/Component.h"
#include "platform/base/StringList.h"

namespace velmora {

class TMapiControl : public TComponent {
  VELMORA_CLASS(TMapiControl, TComponent)

 public:
  explicit TMapiControl(TComponent* AOwner);
  ~TMapiControl() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Subject);
    VELMORA_PROP(Body);
    VELMORA_PROP(FromName);
    VELMORA_PROP(Recipients);
    VELMORA_PROP(AttachedFiles);
  }

  // Sends the message with the profile User and its password Passwd and
  // returns the error text, empty on success.
  QString Sendmail(const QString& User, const QString& Passwd);
  // The display name of an address text: the text before its first "<";
  // empty when it has none.
  static QString GetName(const QString& S);
  // The address of an address text: the text between its last "<" and its
  // last ">" when both exist in that order, else the whole text.
  static QString GetAddress(const QString& S);

  const QString& Subject() const { return FSubject; }
  void SetSubject(const QString& Value) { FSubject = Value; }
  const QString& Body() const { return FBody; }
  void SetBody(const QString& Value) { FBody = Value; }
  const QString& FromName() const { return FFromName; }
  void SetFromName(const QString& Value) { FFromName = Value; }
  TStringList* Recipients() const { return FRecipients; }
  void SetRecipients(TStringList* Value) { FRecipients->Assign(Value); }
  TStringList* AttachedFiles() const { return FAttachedFiles; }
  void SetAttachedFiles(TStringList* Value) { FAttachedFiles->Assign(Value); }

 private:
  QString FSubject;
  QString FBody;
  QString FFromName;
  TStringList* FRecipients;
  TStringList* FAttachedFiles;
};

}  // namespace velmora
