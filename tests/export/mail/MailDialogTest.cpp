// The e-mail export's dialog, driven offscreen while it runs modally: the
// required fields, the signature builder, the format list, and the settings
// it remembers, the login and the password only as references to the
// user's protected store (an older base64 value is read and rewritten).
#include <gtest/gtest.h>

#include <QFile>

#include "export/mail/vlxExportMail.h"
#include "export/mail/vlxExportMailDialog.h"
#include "export/mail/vlxMailUtils.h"
#include "export/vlxExportCSV.h"
#include "export/vlxExportStrings.h"
#include "platform/base/ProtectedStore.h"
#include "platform/base/Registry.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::ScriptedUI;
using velmora::test::WhenDialogShows;

namespace {

const QString Section = QStringLiteral("EmailExport.Properties");

// The raw bytes of the current user's registry file, or an empty array when it cannot be opened.
// Searching the whole file finds a secret under whatever key it was written.
QByteArray Hive()
{
  QFile f(HiveFileName(HKEY_CURRENT_USER));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Erases the remembered settings before each test, so that no test sees what another one stored,
// and gives the export a recipient and a subject. ui is declared before mail, so it is constructed
// first and destroyed last.
struct MailDialog : ::testing::Test {
  void SetUp() override
  {
    vlxExportStringsStartup();
    TRegistryIniFile(QStringLiteral("\\Software\\Kavrin")).EraseSection(Section);
    mail.SetAddress(QStringLiteral("ann@example.org"));
    mail.SetSubject(QStringLiteral("Figures"));
  }
  ScriptedUI ui;
  TvlxMailExport mail{nullptr};
};

// Fills in the account page, sender and server included, so that the dialog can be accepted.
// RememberCB is ticked because the tests of the stored login and password depend on it.
void Fill(TvlxMailExportDialog& d)
{
  d.FromNameE->SetText(QStringLiteral("Mary Smith"));
  d.FromAddrE->SetText(QStringLiteral("mary@example.org"));
  d.OrgE->SetText(QStringLiteral("Acme"));
  d.HostE->SetText(QStringLiteral("127.0.0.1"));
  d.PortE->SetText(QStringLiteral("2525"));
  d.LoginE->SetText(QStringLiteral("mary"));
  d.PasswordE->SetText(QStringLiteral("topsecret"));
  d.RememberCB->SetChecked(true);
}

}  // namespace

// ShowModal blocks, so the callback is registered first and works on the dialog while it runs.
// What it sees is copied into locals and checked afterwards.
TEST_F(MailDialog, RequiredFieldsKeepTheDialogOpen)
{
  bool shown = false;
  // Each flag starts with the opposite of the expected value, so a callback that never ran cannot
  // pass for a success.
  bool noticeShown = false, hostBold = false, addressBold = true;
  WhenDialogShows<TvlxMailExportDialog>(
      [&](TvlxMailExportDialog& d) {
        d.FromAddrE->SetText(QStringLiteral("mary@example.org"));
        d.HostE->SetText(QString());
        // Only the host is missing, as the address comes from SetUp. The click therefore leaves
        // the dialog open, shows the notice, turns the host's label bold and brings up the account
        // page.
        d.OkB->Click();
        noticeShown = d.ReqLB->Visible();
        hostBold = d.HostL->Font()->Style().Contains(fsBold);
        addressBold = d.AddressLB->Font()->Style().Contains(fsBold);
        EXPECT_EQ(d.PageControl1->ActivePage(), d.AccountSheet);
        EXPECT_EQ(d.PasswordE->PasswordChar(), u'*');
        // The signature from the sender's fields.
        d.FromNameE->SetText(QStringLiteral("Mary"));
        // The signature is built from the fields as they stand now, the name just typed and the
        // address from above, not from the export's properties.
        d.SignBuildBtn->Click();
        EXPECT_EQ(d.SignatureM->Lines()->Text(),
                  QStringLiteral("--\r\nBest regards,\r\n  Mary\r\n  mailto: mary@example.org\r\n"));
        // With MAPI the account page is not shown.
        d.PageControl1->SetActivePage(d.ExportSheet);
        // Once MAPI is ticked, the change to the account page is turned back and the export page
        // stays active.
        d.UseMAPICB->SetChecked(true);
        d.PageControl1->SetActivePage(d.AccountSheet);
        EXPECT_EQ(d.PageControl1->ActivePage(), d.ExportSheet);
        d.HostE->SetText(QStringLiteral("127.0.0.1"));
      },
      mrOk, shown);
  EXPECT_EQ(mail.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(noticeShown);
  EXPECT_TRUE(hostBold);
  EXPECT_FALSE(addressBold);
  EXPECT_TRUE(mail.UseMAPI());
}

TEST_F(MailDialog, FormatListAndTheChosenFilter)
{
  // The filter has to exist before the dialog opens: the list offers it by its description, and
  // ExportFilter() must return this very object.
  TvlxCSVExport csv(nullptr);
  bool shown = false;
  QStringList entries;
  // -1 is the usual index for no selection, so -2 shows that the callback has not set it.
  int selected = -2;
  WhenDialogShows<TvlxMailExportDialog>(
      [&](TvlxMailExportDialog& d) {
        Fill(d);
        for (int i = 0; i < d.ExportsCB->Items()->Count(); ++i)
          entries += d.ExportsCB->Items()->Strings(i);
        selected = d.ExportsCB->ItemIndex();
        // The entries were copied in the order of the list, so a position in one is valid in the
        // other.
        d.ExportsCB->SetItemIndex(entries.indexOf(QStringLiteral("CSV file")));
      },
      mrOk, shown);
  ASSERT_EQ(mail.ShowModal(), mrOk);
  EXPECT_TRUE(entries.contains(QStringLiteral("CSV file")));
  // The mail export does not offer itself as the format of an attachment.
  EXPECT_FALSE(entries.contains(QStringLiteral("E-mail")));
  EXPECT_EQ(entries.last(), QStringLiteral("Velmora file"));
  // No filter chosen yet: the first entry.
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(mail.ExportFilter(), &csv);
  EXPECT_EQ(mail.SmtpPort(), 2525);
  EXPECT_EQ(mail.FromCompany(), QStringLiteral("Acme"));
}

// The export object keeps the plain password for sending, while the registry holds only references
// to the protected store for both the login and the password.
TEST_F(MailDialog, RemembersTheLoginAndPasswordProtected)
{
  bool shown = false;
  WhenDialogShows<TvlxMailExportDialog>(Fill, mrOk, shown);
  ASSERT_EQ(mail.ShowModal(), mrOk);
  EXPECT_EQ(mail.Password(), QStringLiteral("topsecret"));
  TRegistryIniFile ini(QStringLiteral("\\Software\\Kavrin"));
  const QString stored = ini.ReadString(Section, QStringLiteral("Password"), QString());
  EXPECT_TRUE(TProtectedStore::IsReference(stored)) << stored.toStdString();
  EXPECT_TRUE(TProtectedStore::IsReference(ini.ReadString(Section, QStringLiteral("Login"), QString())));
  EXPECT_FALSE(Hive().contains("topsecret"));
  // The base64 form is searched for as well, since that is how the older settings kept the
  // password.
  EXPECT_FALSE(Hive().contains(vlxBase64Encode("topsecret").toLatin1()));
  EXPECT_EQ(ini.ReadString(Section, QStringLiteral("SmtpPort"), QString()), QStringLiteral("2525"));
  // The addresses are the names of the values in their section, so ReadSection lists them.
  EXPECT_EQ(ini.ReadSection(QStringLiteral("EmailExport.RecentAddresses")),
            QStringList{QStringLiteral("ann@example.org")});

  // The next dialog shows what was remembered.
  QString login, password;
  WhenDialogShows<TvlxMailExportDialog>(
      [&](TvlxMailExportDialog& d) {
        login = d.LoginE->Text();
        password = d.PasswordE->Text();
      },
      mrCancel, shown);
  // Cancelling is enough here, as the fields are filled when the dialog opens.
  EXPECT_EQ(mail.ShowModal(), mrCancel);
  EXPECT_EQ(login, QStringLiteral("mary"));
  EXPECT_EQ(password, QStringLiteral("topsecret"));
}

TEST_F(MailDialog, AnOlderBase64ValueIsReadOnceAndRewrittenProtected)
{
  TRegistryIniFile ini(QStringLiteral("\\Software\\Kavrin"));
  ini.WriteString(Section, QStringLiteral("Login"), vlxBase64Encode("old-login"));
  ini.WriteString(Section, QStringLiteral("Password"), vlxBase64Encode("old-pass"));
  // Written out before the dialog opens, since the dialog reads the settings through an object of
  // its own.
  ini.UpdateFile();
  bool shown = false;
  QString login, password;
  WhenDialogShows<TvlxMailExportDialog>(
      [&](TvlxMailExportDialog& d) {
        login = d.LoginE->Text();
        password = d.PasswordE->Text();
      },
      mrCancel, shown);
  // The dialog is cancelled, yet the old values must be replaced: the rewriting belongs to reading
  // them, not to accepting the dialog.
  EXPECT_EQ(mail.ShowModal(), mrCancel);
  EXPECT_EQ(login, QStringLiteral("old-login"));
  EXPECT_EQ(password, QStringLiteral("old-pass"));
  TRegistryIniFile again(QStringLiteral("\\Software\\Kavrin"));
  EXPECT_TRUE(TProtectedStore::IsReference(again.ReadString(Section, QStringLiteral("Password"), QString())));
  // The old text must be gone from the file itself, not just hidden behind a newer value.
  EXPECT_FALSE(Hive().contains(vlxBase64Encode("old-pass").toLatin1()));
}

// Five more addresses are entered than the list holds, so r0 to r4 drop out. With a limit of 10
// the run would end at r14 and r5 would be the oldest left.
TEST_F(MailDialog, RecentListsKeepTheNewestEntries)
{
  bool shown = false;
  for (int i = 0; i < vlxMailRecentCount + 5; ++i) {
    WhenDialogShows<TvlxMailExportDialog>(
        [&](TvlxMailExportDialog& d) {
          Fill(d);
          // The lambda holds i by reference, which works because ShowModal runs it within the same
          // pass of the loop.
          d.AddressE->SetText(QStringLiteral("r%1@example.org").arg(i));
        },
        mrOk, shown);
    ASSERT_EQ(mail.ShowModal(), mrOk);
  }
  TRegistryIniFile ini(QStringLiteral("\\Software\\Kavrin"));
  const QStringList recent = ini.ReadSection(QStringLiteral("EmailExport.RecentAddresses"));
  EXPECT_EQ(recent.size(), vlxMailRecentCount);
  // New entries go to the end, so the last name is the one from the final pass.
  EXPECT_EQ(recent.last(), QStringLiteral("r%1@example.org").arg(vlxMailRecentCount + 4));
  EXPECT_FALSE(recent.contains(QStringLiteral("r0@example.org")));
}
