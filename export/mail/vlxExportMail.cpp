/*
 * Sends a report by e-mail, attached either as the output of another export filter or as the
 * prepared report itself. ShowModal fills the dialog from the remembered settings or the object's
 * fields, and after OK copies the input back into the fields. Start works from those fields alone:
 * it makes the attachment in a temporary folder and passes it to Mail, which sends through MAPI or
 * SMTP and returns the error text. Start returns false even after a successful send, so only the
 * reported errors tell whether the mail went out.
 */
#include "export/mail/vlxExportMail.h"

#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "export/mail/vlxExportMailDialog.h"
#include "export/mail/vlxMailUtils.h"
#include "export/mail/vlxSMTP.h"
#include "export/mail/vlxSendMAPI.h"
#include "platform/base/CodePages.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/base/IniFiles.h"
#include "platform/base/ProtectedStore.h"
#include "platform/base/Registry.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

// Settings are found again under these section names, so renaming one loses what users have
// stored. The two lists of recent texts use the texts themselves as key names.
const QString PropertiesSection = QStringLiteral("EmailExport.Properties");
const QString AddressesSection = QStringLiteral("EmailExport.RecentAddresses");
const QString SubjectsSection = QStringLiteral("EmailExport.RecentSubjects");

// The lines of a list, each ended by CR LF.
QString LinesText(const TStrings& Lines)
{
  QString text;
  for (int i = 0; i < Lines.Count(); ++i)
    text += Lines.Strings(i) + QStringLiteral("\r\n");
  return text;
}

// The filters the dialog offers: every registered one but the dot-matrix
// and e-mail exports, in registration order.
std::vector<TvlxCustomExportFilter*> OfferedFilters()
{
  std::vector<TvlxCustomExportFilter*> filters;
  TvlxExportFilterCollection* registry = vlxExportFilterRegistry();
  for (int i = 0; i < registry->Count(); ++i) {
    TvlxCustomExportFilter* f = registry->GetItem(i)->Filter;
    // Leaving out the mail export keeps it from being chosen as its own attachment. Registry
    // entries without a filter are skipped too, so positions in this list differ from those in the
    // registry.
    if (!f || f->ClassName() == QLatin1String("TvlxDotMatrixExport") ||
        f->ClassName() == QLatin1String("TvlxMailExport"))
      continue;
    filters.push_back(f);
  }
  return filters;
}

}  // namespace

TvlxMailExport::TvlxMailExport(TComponent* AOwner)
    : TvlxCustomExportFilter(AOwner),
      FLines(std::make_unique<TStringList>()),
      FSignature(std::make_unique<TStringList>())
{
}

TvlxMailExport::~TvlxMailExport()
{
  // Ends the free notification, so that the filter, which may outlive this object, does not notify
  // a destroyed one.
  SetExportFilter(nullptr);
}

QString TvlxMailExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("EmailExport"), QStringLiteral("E-mail"));
}

void TvlxMailExport::ExportObject(TvlxComponent*) {}

void TvlxMailExport::SetExportFilter(TvlxCustomExportFilter* Value)
{
  // Cleared before the comparison below, so that setting the same filter again, or nullptr when
  // there is none, also forgets the unknown name.
  FUnknownExportFilter.clear();
  if (Value == FExportFilter) return;
  if (FExportFilter) FExportFilter->RemoveFreeNotification(this);
  FExportFilter = Value;
  if (FExportFilter) FExportFilter->FreeNotification(this);
}

void TvlxMailExport::SetUnknownExportFilter(const QString& Name)
{
  SetExportFilter(nullptr);
  // Must follow the call above, which clears the name.
  FUnknownExportFilter = Name;
}

void TvlxMailExport::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomExportFilter::Notification(AComponent, Operation);
  // The filter belongs to someone else and may be destroyed first; without this the pointer would
  // dangle.
  if (Operation == opRemove && AComponent == FExportFilter) FExportFilter = nullptr;
}

// ---- remembered settings --------------------------------------------------

std::unique_ptr<TCustomIniFile> TvlxMailExport::OpenSettings() const
{
  // The caller owns the settings object in both cases, so the one from GetIniFile is wrapped to be
  // freed after use.
  if (Report) return std::unique_ptr<TCustomIniFile>(Report->GetIniFile());
  return std::make_unique<TRegistryIniFile>(QStringLiteral("\\Software\\Kavrin"));
}

QString TvlxMailExport::ReadSecret(TCustomIniFile& Ini, const QString& Key)
{
  const QString stored = Ini.ReadString(PropertiesSection, Key, QString());
  if (stored.isEmpty()) return QString();
  TProtectedStore store;
  QString secret;
  if (TProtectedStore::IsReference(stored)) {
    store.Unprotect(stored, secret);
    return secret;
  }
  // The older form: base64 of the text. It is rewritten protected at once.
  secret = AnsiToText(vlxBase64Decode(stored));
  Ini.WriteString(PropertiesSection, Key, store.Protect(secret));
  // Written out here because ShowModal does so only after OK; a cancelled dialog would otherwise
  // leave the rewriting to chance.
  Ini.UpdateFile();
  return secret;
}

void TvlxMailExport::WriteSecret(TCustomIniFile& Ini, const QString& Key, const QString& Value)
{
  // Read first, since the next line overwrites it and Protect is given the old stored value along
  // with the new text.
  const QString previous = Ini.ReadString(PropertiesSection, Key, QString());
  Ini.WriteString(PropertiesSection, Key, TProtectedStore().Protect(Value, previous));
}

void TvlxMailExport::AddRecent(TCustomIniFile& Ini, const QString& Section, const QString& Text)
{
  // The text becomes a key name, and an empty one would be no use as an entry.
  if (Text.isEmpty()) return;
  try {
    // The newest text goes last; the oldest leave once the list is full.
    if (Ini.ValueExists(Section, Text)) Ini.DeleteKey(Section, Text);
    Ini.WriteString(Section, Text, QString());
    // Read after the new text is written, so that it counts towards the limit: one text too many
    // removes the first key.
    QStringList keys = Ini.ReadSection(Section);
    while (keys.size() > vlxMailRecentCount)
      Ini.DeleteKey(Section, keys.takeFirst());
  } catch (const Exception&) {
    // A text the store cannot hold as a key name is not remembered.
  }
}

// ---- the dialog -------------------------------------------------------------

TModalResult TvlxMailExport::ShowModal()
{
  // Nothing is copied into the fields until the dialog has returned mrOk, so cancelling leaves
  // them as they were.
  TvlxMailExportDialog dialog(nullptr);
  dialog.ExportsGroup->SetVisible(!SlaveExport);
  const std::vector<TvlxCustomExportFilter*> filters = OfferedFilters();
  for (TvlxCustomExportFilter* f : filters)
    dialog.ExportsCB->Items()->Add(f->GetDescription());
  dialog.ExportsCB->Items()->Add(
      vlxResourceText(QStringLiteral("VelmoraFile"), QStringLiteral("Velmora file")));
  // Index of the entry for the prepared report, which comes after the filters: with five filters
  // at 0 to 4 it is 5. The entries must stay in the order of the filters list, because the chosen
  // index is used to look up the filter.
  const int preparedEntry = int(filters.size());
  dialog.ShowDialogCB->SetChecked(FShowExportDialog);
  dialog.UseMAPICB->SetChecked(FUseMAPI);
  dialog.ConfurmReadingCB->SetChecked(FConfurmReading);

  const std::unique_ptr<TCustomIniFile> ini = OpenSettings();
  dialog.RememberCB->SetVisible(FUseIniFile);
  // Until something has been stored the section does not exist, and the dialog starts from the
  // object's fields instead.
  if (FUseIniFile && ini->SectionExists(PropertiesSection)) {
    dialog.FromNameE->SetText(ini->ReadString(PropertiesSection, QStringLiteral("FromName"), QString()));
    dialog.FromAddrE->SetText(ini->ReadString(PropertiesSection, QStringLiteral("FromAddress"), QString()));
    dialog.OrgE->SetText(ini->ReadString(PropertiesSection, QStringLiteral("Organization"), QString()));
    dialog.SignatureM->Lines()->SetText(
        ini->ReadString(PropertiesSection, QStringLiteral("Signature"), QString()));
    dialog.HostE->SetText(ini->ReadString(PropertiesSection, QStringLiteral("SmtpHost"), QString()));
    dialog.PortE->SetText(
        ini->ReadString(PropertiesSection, QStringLiteral("SmtpPort"), QStringLiteral("25")));
    dialog.LoginE->SetText(ReadSecret(*ini, QStringLiteral("Login")));
    dialog.PasswordE->SetText(ReadSecret(*ini, QStringLiteral("Password")));
    dialog.TimeoutE->SetText(
        ini->ReadString(PropertiesSection, QStringLiteral("Timeout"), QStringLiteral("60")));
    // The last export is remembered as a position in the list, so registering filters in another
    // order changes which one it means.
    dialog.ExportsCB->SetItemIndex(ini->ReadInteger(PropertiesSection, QStringLiteral("LastUsedExport"), 0));
    dialog.AddressE->Items()->SetText(ini->ReadSection(AddressesSection).join(QStringLiteral("\r\n")));
    dialog.SubjectE->Items()->SetText(ini->ReadSection(SubjectsSection).join(QStringLiteral("\r\n")));
  } else {
    dialog.FromNameE->SetText(FFromName);
    dialog.FromAddrE->SetText(FFromMail);
    dialog.OrgE->SetText(FFromCompany);
    dialog.SignatureM->Lines()->Assign(FSignature.get());
    dialog.HostE->SetText(FSmtpHost);
    dialog.PortE->SetText(QString::number(FSmtpPort));
    dialog.LoginE->SetText(FLogin);
    dialog.PasswordE->SetText(FPassword);
    dialog.TimeoutE->SetText(QString::number(FTimeOut));
    // No filter set selects the first entry. A filter that is set but not offered leaves -1, no
    // selection.
    int entry = FExportFilter ? -1 : 0;
    for (size_t i = 0; i < filters.size(); ++i)
      if (filters[i] == FExportFilter) entry = int(i);
    dialog.ExportsCB->SetItemIndex(entry);
  }
  // Address, subject and message come from the fields in both cases; the stored lists only fill
  // the drop-downs.
  dialog.AddressE->SetText(FAddress);
  dialog.SubjectE->SetText(FSubject);
  dialog.MessageM->Lines()->Assign(FLines.get());

  const TModalResult result = dialog.ShowModal();
  if (result != mrOk) return result;

  FAddress = dialog.AddressE->Text();
  FSubject = dialog.SubjectE->Text();
  FLines->Assign(dialog.MessageM->Lines());
  FFromName = dialog.FromNameE->Text();
  FFromMail = dialog.FromAddrE->Text();
  FFromCompany = dialog.OrgE->Text();
  FSignature->Assign(dialog.SignatureM->Lines());
  FSmtpHost = dialog.HostE->Text();
  FSmtpPort = StrToInt(dialog.PortE->Text());
  FLogin = dialog.LoginE->Text();
  FPassword = dialog.PasswordE->Text();
  FTimeOut = StrToInt(dialog.TimeoutE->Text());
  FConfurmReading = dialog.ConfurmReadingCB->Checked();
  FUseMAPI = dialog.UseMAPICB->Checked();

  if (FUseIniFile) {
    // The check box covers the sender and server settings. The last export and the recent
    // addresses and subjects are stored either way.
    if (dialog.RememberCB->Checked()) {
      ini->WriteString(PropertiesSection, QStringLiteral("FromName"), FFromName);
      ini->WriteString(PropertiesSection, QStringLiteral("FromAddress"), FFromMail);
      ini->WriteString(PropertiesSection, QStringLiteral("Organization"), FFromCompany);
      ini->WriteString(PropertiesSection, QStringLiteral("Signature"), FSignature->Text());
      ini->WriteString(PropertiesSection, QStringLiteral("SmtpHost"), FSmtpHost);
      ini->WriteString(PropertiesSection, QStringLiteral("SmtpPort"), dialog.PortE->Text());
      // Login and password have to go through WriteSecret: ReadSecret takes a stored value that is
      // no reference for base64, so plain text would come back garbled.
      WriteSecret(*ini, QStringLiteral("Login"), FLogin);
      WriteSecret(*ini, QStringLiteral("Password"), FPassword);
      ini->WriteString(PropertiesSection, QStringLiteral("Timeout"), dialog.TimeoutE->Text());
    }
    ini->WriteInteger(PropertiesSection, QStringLiteral("LastUsedExport"), dialog.ExportsCB->ItemIndex());
    AddRecent(*ini, AddressesSection, FAddress);
    AddRecent(*ini, SubjectsSection, FSubject);
    ini->UpdateFile();
  }
  FShowExportDialog = dialog.ShowDialogCB->Checked();
  // No entry chosen (the filter named before is not offered) sends the
  // prepared report, as the last entry does.
  const int chosen = dialog.ExportsCB->ItemIndex();
  // This also clears the name of an unknown filter, so after OK Start no longer refuses to send
  // because of it.
  SetExportFilter(chosen >= 0 && chosen < preparedEntry ? filters[size_t(chosen)] : nullptr);
  return result;
}

// ---- sending ------------------------------------------------------------------

QString TvlxMailExport::AttachmentName() const
{
  // The filter's own file name wins, reduced to its last part. Failing that, the name comes from
  // the report options, then from the report's file without its extension, and the filter's
  // DefaultExt is added.
  if (FExportFilter && !FExportFilter->FileName().isEmpty())
    return ExtractFileName(NormalizePathDelimiters(FExportFilter->FileName()));
  QString name;
  if (Report && !Report->ReportOptions()->Name().isEmpty()) {
    name = Report->ReportOptions()->Name();
  } else if (Report) {
    name = ExtractFileName(NormalizePathDelimiters(Report->FileName()));
    const QString extension = ExtractFileExt(name);
    if (!extension.isEmpty()) name.remove(name.indexOf(extension), extension.size());
  }
  // Without a filter the name stays without an extension here, and Start adds the one for a
  // prepared report.
  if (FExportFilter) name += FExportFilter->DefaultExt;
  return name;
}

QString TvlxMailExport::Sender() const
{
  // A plain sender address goes out under the sender's name; an address
  // that carries a display name of its own keeps it.
  const QString address = FFromMail.trimmed();
  if (FFromName.trimmed().isEmpty() || address.contains(u'<') || address.contains(u' ')) return FFromMail;
  QString name = FFromName.trimmed();
  // Backslashes are doubled before quotes are escaped; the other way round, the backslashes added
  // for the quotes would be doubled as well.
  name.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  return u'"' + name + QStringLiteral("\" <") + address + u'>';
}

void TvlxMailExport::ReportError(const QString& Message)
{
  // With no report there is no error list and no silent mode to follow, so the caller gets an
  // exception.
  if (!Report) throw Exception(Message);
  // Listed before it is handled, so the error is on record whatever the silent mode does with it.
  // The handler may return, which is why callers leave by themselves afterwards.
  Report->Errors()->Add(Message);
  vlxHandleReportError(Report->EngineOptions()->NewSilentMode(), Message);
}

bool TvlxMailExport::Start()
{
  // With an unknown filter FExportFilter is null, and going on would send the prepared report in
  // place of the format that was asked for.
  if (!FUnknownExportFilter.isEmpty()) {
    ReportError(QStringLiteral("The e-mail was not sent: there is no export called %1 to attach")
                    .arg(FUnknownExportFilter));
    return false;
  }
  // Taken before the export runs, while the filter still has the file name its user gave it.
  QString name = AttachmentName();
  // The attachments are written where nobody else can reach them, and go
  // with the folder once the message is sent.
  TTempFolder folder(QString(), QStringLiteral("vlmail"));
  const QString text = LinesText(*FLines) + LinesText(*FSignature);
  TStringList files;
  QString error;

  if (TvlxCustomExportFilter* filter = FExportFilter) {
    if (!Report) {
      ReportError(QStringLiteral("The e-mail was not sent: there is no report to export"));
      return false;
    }
    // The slave writes into the report's temporary folder, which is the
    // private one while it runs.
    TvlxEngineOptions* options = Report->EngineOptions();
    // The filter is shared with the rest of the program, so each setting changed for this run is
    // kept here to be put back.
    const bool slave = filter->SlaveExport, dialog = filter->ShowDialog(), progress = filter->ShowProgress();
    const QString fileName = filter->FileName(), tempDir = options->TempDir();
    // Runs on every way out of this block, early returns and exceptions included. It is also
    // undone before the folder declared above is removed, so the report is not left with a
    // temporary folder that no longer exists.
    const TFinally restore([&] {
      filter->SlaveExport = slave;
      filter->SetShowDialog(dialog);
      filter->SetShowProgress(progress);
      filter->SetFileName(fileName);
      options->SetTempDir(tempDir);
      if (filter->Files) filter->Files->Clear();
    });
    filter->SlaveExport = true;
    // The filter's own dialog appears only if this export may show dialogs and the user asked for
    // it.
    filter->SetShowDialog(ShowDialog() && FShowExportDialog);
    filter->SetShowProgress(ShowProgress());
    options->SetTempDir(folder.Path());
    // Emptied so that the files listed after the export are from this run alone.
    if (filter->Files) filter->Files->Clear();

    const int errorsBefore = Report->Errors()->Count();
    if (!Report->Export(filter)) {
      // A cancelled dialog of the filter sends nothing and says nothing; a
      // failed export is a failure of the mail.
      if (Report->Errors()->Count() > errorsBefore)
        ReportError(QStringLiteral("The e-mail was not sent: the export \"%1\" failed")
                        .arg(filter->GetDescription()));
      return false;
    }
    // A filter may write several files, such as one picture per page, and lists them itself. An
    // empty list means the single file under FileName.
    if (filter->Files && filter->Files->Count() > 0) {
      files.Assign(filter->Files.get());
    } else if (FUseMAPI) {
      files.Add(filter->FileName());
    } else {
      // For SMTP an entry is the path, an equals sign and the name the recipient sees, as the file
      // on disk has a temporary name. MAPI gets the bare path.
      files.Add(filter->FileName() + u'=' + name);
    }
    for (int i = 0; i < files.Count(); ++i) {
      // The part before the equals sign is the path; an entry without one is taken whole.
      const QString path = files.Strings(i).section(u'=', 0, 0);
      // Export can succeed without leaving a file, and this stops the mail before it goes out
      // lacking its attachment.
      if (!FileExists(path)) {
        ReportError(QStringLiteral("The e-mail was not sent: the export \"%1\" wrote no file \"%2\"")
                        .arg(filter->GetDescription(), path));
        return false;
      }
    }
    // Sent inside this block because the list in Files is cleared and the folder removed
    // afterwards.
    error = Mail(FSmtpHost, FSmtpPort, FLogin, FPassword, Sender(), FAddress, FSubject, FFromCompany, text,
                 &files, FTimeOut, FConfurmReading);
  } else {
    name += QStringLiteral(".vp3");
    // The file gets a temporary name in the private folder; the readable name travels only in the
    // list entry below.
    const QString path = vlxNewTempFileIn(folder.Path());
    TvlxCustomPreviewPages* pages = Report ? Report->PreviewPages() : nullptr;
    if (!pages) {
      ReportError(QStringLiteral("The e-mail was not sent: there is no prepared report to attach"));
      return false;
    }
    pages->SaveToFile(path);
    files.Add(FUseMAPI ? path : path + u'=' + name);
    error = Mail(FSmtpHost, FSmtpPort, FLogin, FPassword, Sender(), FAddress, FSubject, FFromCompany, text,
                 &files, FTimeOut, FConfurmReading);
  }
  // An empty text means that the mail was sent.
  if (!error.isEmpty()) ReportError(error);
  return false;
}

QString TvlxMailExport::Mail(const QString& Server, int Port, const QString& UserField,
                             const QString& PasswordField, const QString& FromField, const QString& ToField,
                             const QString& SubjectField, const QString& CompanyField,
                             const QString& TextField, TStrings* FileNames, int Timeout, bool ConfurmReading)
{
  // Only the message text turns "\n" into a line break; names and paths
  // keep their backslashes.
  QString text = TextField;
  text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
  // MAPI takes the sender, recipients, subject, text, files and login. Server, Port, CompanyField,
  // Timeout and ConfurmReading have no effect on this path.
  if (FUseMAPI) {
    TMapiControl mapi(nullptr);
    mapi.SetFromName(FromField);
    // Several recipients are separated by commas, and each is added on its own.
    for (const QString& r : ToField.split(u','))
      mapi.Recipients()->Add(r);
    mapi.SetSubject(SubjectField);
    mapi.SetBody(text);
    if (FileNames) mapi.AttachedFiles()->Assign(FileNames);
    return mapi.Sendmail(UserField, PasswordField);
  }
  TvlxSMTPClient client(nullptr);
  client.SetHost(Server);
  client.SetPort(Port);
  client.SetUser(UserField);
  client.SetPassword(PasswordField);
  client.SetMailFrom(FromField);
  client.SetMailTo(ToField);
  client.SetMailSubject(SubjectField);
  client.SetOrganization(CompanyField);
  client.SetMailText(text);
  if (FileNames) client.MailFiles()->Assign(FileNames);
  // The progress window while sending: only where the user interface can
  // show windows, and never in silent mode.
  client.SetShowProgress(ShowProgress() && GetUIServices().ModalWindowsAllowed() &&
                         !(Report && Report->EngineOptions()->NewSilentMode() == simSilent));
  client.SetTimeOut(Timeout);
  client.SetConfirmReading(ConfurmReading);
  client.LogFile = FLogFile;
  // Everything has to be set before this call, which does the sending. Problems are collected in
  // the client's Errors.
  client.Open();
  QStringList errors;
  for (int i = 0; i < client.Errors()->Count(); ++i)
    errors += client.Errors()->Strings(i);
  // No errors give an empty string, which Start reads as success; several are joined into one
  // message, a line for each.
  return errors.join(QStringLiteral("\r\n"));
}

}  // namespace velmora
