// The e-mail export: writes no pages of its own. When the export driver
// starts it, it runs another registered filter over the prepared pages as a
// slave (or saves the prepared report) into a private temporary folder and
// sends the files written as the attachments of one message, through the
// SMTP client (or the MAPI sender, which Linux lacks). The folder and the
// files go when the message has been sent.
//
// Remembered settings live in the report's settings store, sections
// "EmailExport.Properties", "EmailExport.RecentAddresses" and
// "EmailExport.RecentSubjects"; the login and the password go to the user's
// protected store (platform/base/ProtectedStore.h), the settings keeping
// only a reference to them. A value of the older base64 form is read once
// and rewritten protected.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxContracts.h"
#include "platform/base/StringList.h"

namespace velmora {

class TCustomIniFile;
class TvlxMailExportDialog;

// The most entries each recent-list section keeps (the oldest go first).
inline constexpr int vlxMailRecentCount = 20;

class TvlxMailExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxMailExport, TvlxCustomExportFilter)

 public:
  explicit TvlxMailExport(TComponent* AOwner);
  ~TvlxMailExport() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Address);
    VELMORA_PROP(Subject);
    VELMORA_PROP(Lines);
    VELMORA_PROP(Signature);
    VELMORA_PROP(FromMail);
    VELMORA_PROP(FromName);
    VELMORA_PROP(FromCompany);
    VELMORA_PROP(SmtpHost);
    VELMORA_PROP(SmtpPort).Default(25);
    VELMORA_PROP(Login);
    VELMORA_PROP(Password);
    VELMORA_PROP(TimeOut).Default(60);
    VELMORA_PROP(ConfurmReading).Default(false);
    VELMORA_PROP(UseMAPI).Default(false);
    VELMORA_PROP(ShowExportDialog).Default(true);
    VELMORA_PROP(UseIniFile).Default(true);
    VELMORA_PROP(LogFile);
  }

  QString GetDescription() override;
  TModalResult ShowModal() override;
  // Writes the attachment, sends the message and returns false, so that the
  // driver sends no pages to this filter.
  bool Start() override;
  void ExportObject(TvlxComponent* Obj) override;

  // Sends one message; returns the error text, empty on success.
  QString Mail(const QString& Server, int Port, const QString& UserField, const QString& PasswordField,
               const QString& FromField, const QString& ToField, const QString& SubjectField,
               const QString& CompanyField, const QString& TextField, TStrings* FileNames, int Timeout = 60,
               bool ConfurmReading = false);

  // The filter whose output is attached; nullptr for the prepared report.
  TvlxCustomExportFilter* ExportFilter() const { return FExportFilter; }
  void SetExportFilter(TvlxCustomExportFilter* Value);
  // A host named an export that does not exist: until a filter is set,
  // nothing is sent and the error names it (never another attachment).
  void SetUnknownExportFilter(const QString& Name);

  VLX_EXPORT_OPTION(QString, Address, QString())
  VLX_EXPORT_OPTION(QString, Subject, QString())
  VLX_EXPORT_OPTION(QString, FromMail, QString())
  VLX_EXPORT_OPTION(QString, FromName, QString())
  VLX_EXPORT_OPTION(QString, FromCompany, QString())
  VLX_EXPORT_OPTION(QString, SmtpHost, QString())
  VLX_EXPORT_OPTION(int, SmtpPort, 25)
  VLX_EXPORT_OPTION(QString, Login, QString())
  VLX_EXPORT_OPTION(QString, Password, QString())
  VLX_EXPORT_OPTION(int, TimeOut, 60)
  VLX_EXPORT_OPTION(bool, ConfurmReading, false)
  VLX_EXPORT_OPTION(bool, UseMAPI, false)
  VLX_EXPORT_OPTION(bool, ShowExportDialog, true)
  VLX_EXPORT_OPTION(bool, UseIniFile, true)
  VLX_EXPORT_OPTION(QString, LogFile, QString())

 public:
  TStringList* Lines() const { return FLines.get(); }
  void SetLines(TStringList* Value) { FLines->Assign(Value); }
  TStringList* Signature() const { return FSignature.get(); }
  void SetSignature(TStringList* Value) { FSignature->Assign(Value); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The settings store: the report's, else the current user's registry key
  // "\Software\Kavrin".
  std::unique_ptr<TCustomIniFile> OpenSettings() const;
  // The remembered login or password (see the header comment).
  static QString ReadSecret(TCustomIniFile& Ini, const QString& Key);
  static void WriteSecret(TCustomIniFile& Ini, const QString& Key, const QString& Value);
  // Adds Text as a key of a recent list, keeping the list bounded.
  static void AddRecent(TCustomIniFile& Ini, const QString& Section, const QString& Text);
  // The display name of the attachment (before the extension is added).
  QString AttachmentName() const;
  // The sender as the message names it: FromMail, under FromName when
  // FromMail is a plain address.
  QString Sender() const;
  // Lists a failure and reports it as the report's silent mode says.
  void ReportError(const QString& Message);

  std::unique_ptr<TStringList> FLines;
  std::unique_ptr<TStringList> FSignature;
  TvlxCustomExportFilter* FExportFilter = nullptr;
  QString FUnknownExportFilter;
};

}  // namespace velmora
