// The e-mail export as a host reaches it: options set by property paths,
// DoExport "MAILEXPORT" with a PDF or the prepared report attached, sent to
// a real SMTP server on loopback and read back by Python's email package and
// qpdf; failures listed, never taken for success; the preview's e-mail
// button asks the host first (event 18); a progress window while sending
// where a user interface shows one; every file of a filter attached.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>

#include "adapter/Clasevelmora.h"
#include "adapter/HostErrors.h"
#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxView.h"
#include "export/mail/vlxExportMail.h"
#include "export/mail/vlxMailUtils.h"
#include "platform/graphics/Pictures.h"
#include "preview/vlxPreviewForm.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedUI.h"
#include "support/SmtpTestServer.h"
#include "support/TestSupport.h"
#include "velmora.h"

using namespace velmora;
using velmora::test::SmtpTestServer;

namespace {

const char* const Report =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo1" Left="10" Width="300" Height="20" Text="Mailed report text"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)";

VlInstance* Host = nullptr;
std::vector<int> Events;
int EmailAnswer = 0;

int32_t MailHost(int32_t, int32_t event, int32_t)
{
  if (event != 18) return 0;
  Events.push_back(event);
  if (EmailAnswer != 0) SetCargoNI(Host, EmailAnswer);
  return 0;
}

struct MailHostTest : ::testing::Test {
  void SetUp() override
  {
    Events.clear();
    EmailAnswer = 0;
    Host = Init(MailHost, 14, 0);
    ASSERT_NE(Host, nullptr);
    self = reinterpret_cast<THarbourVL*>(Host);
    mail = dynamic_cast<TvlxMailExport*>(self->Filter(11));
    ASSERT_NE(mail, nullptr);
    ASSERT_EQ(LoadFromString(Host, Report), 1);
    ASSERT_EQ(PrepareReport(Host, 0), 1);
    SetTitle(Host, "Sales Q1");
    Set("ShowDialog", "False");
    Set("ShowProgress", "False");
    Set("SmtpHost", "'127.0.0.1'");
    Set("FromMail", "'Mary <mary@example.org>'");
    Set("Address", "'ann@example.org'");
    Set("Subject", "'The report'");
    Set("Lines", "'Hello\\nthere'");
    SetProperty(Host, "PDFExport", "ShowProgress", "False");
  }
  void TearDown() override { Destroy(Host); }
  void Set(const char* Property, const char* Value)
  {
    EXPECT_EQ(SetProperty(Host, "MailExport", Property, Value), 1);
  }
  void UsePort(int Port) { Set("SmtpPort", QByteArray::number(Port).constData()); }

  THarbourVL* self = nullptr;
  TvlxMailExport* mail = nullptr;
  QTemporaryDir dir;
  // The attachments' private folders are made here.
  test::ScopedEnv tmp{"TMPDIR", dir.path().toUtf8()};
};

}  // namespace

TEST_F(MailHostTest, APDFOfTheReportArrivesUnderTheReportsName)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  Set("ExportFilter", "PDFEXPORT");
  ASSERT_EQ(mail->ExportFilter(), self->Filter(0));
  TvlxCustomExportFilter* pdf = self->Filter(0);
  pdf->SetFileName(QString());
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_EQ(Errors(Host), "");
  ASSERT_EQ(server.Count(), 1);
  const QJsonObject parsed = server.Parsed(0);
  EXPECT_TRUE(parsed[QStringLiteral("defects")].toArray().isEmpty());
  EXPECT_EQ(parsed[QStringLiteral("text")].toString(), QStringLiteral("Hello\nthere\n"));
  const QJsonArray attachments = parsed[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(attachments[0][QStringLiteral("filename")].toString(), QStringLiteral("Sales Q1.pdf"));
  EXPECT_EQ(attachments[0][QStringLiteral("content_type")].toString(), QStringLiteral("application/pdf"));
  const QString file = attachments[0][QStringLiteral("path")].toString();
  const auto check = test::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
  const auto text = test::runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
  EXPECT_TRUE(text.out.contains("Mailed report text"));
  // The PDF export is as it was, and nothing is left in the temporary folder.
  EXPECT_FALSE(pdf->SlaveExport);
  EXPECT_EQ(pdf->FileName(), QString());
  EXPECT_TRUE(
      QDir(dir.path()).entryList({QStringLiteral("vlmail*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// ExportFilter takes an export name as DoExport does, quoted as the README
// writes it or not; a name of no export is an error and sends nothing, not
// another attachment.
TEST_F(MailHostTest, TheExportFilterIsAnExportNameQuotedOrNot)
{
  const struct {
    const char* Value;
    int Slot;
  } names[] = {{"'PDFEXPORT'", 0}, {"pdfexport", 0}, {"\"HTMLExport\"", 1}, {"'ODSEXPORT'", 12}};
  for (const auto& n : names) {
    Set("ExportFilter", n.Value);
    EXPECT_EQ(mail->ExportFilter(), self->Filter(n.Slot)) << n.Value;
  }
  EXPECT_EQ(Errors(Host), "");

  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  for (const char* unknown : {"'PDFEXPOR'", "'MAILEXPORT'", "'DOTMATRIXEXPORT'"}) {
    EXPECT_EQ(SetProperty(Host, "MailExport", "ExportFilter", unknown), 0) << unknown;
    const std::string name = QString::fromLatin1(unknown).remove(u'\'').toStdString();
    EXPECT_NE(Errors(Host).find("MailExport.ExportFilter: unknown export name: " + name), std::string::npos)
        << Errors(Host);
    EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
    EXPECT_NE(Errors(Host).find("The e-mail was not sent: there is no export called " + name),
              std::string::npos)
        << Errors(Host);
  }
  EXPECT_EQ(server.Count(), 0);

  // An empty name attaches the prepared report.
  Set("ExportFilter", "''");
  EXPECT_EQ(mail->ExportFilter(), nullptr);
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  ASSERT_EQ(server.Count(), 1);
  EXPECT_TRUE(
      server.Parsed(0)[QStringLiteral("attachments")][0][QStringLiteral("filename")].toString().endsWith(
          QStringLiteral(".vp3")));
}

TEST_F(MailHostTest, ThePreparedReportTravelsAsVp3AndBackslashNStaysInNames)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  SetTitle(Host, "Q1\\new");
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_EQ(Errors(Host), "");
  ASSERT_EQ(server.Count(), 1);
  const QJsonArray attachments = server.Parsed(0)[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(attachments[0][QStringLiteral("filename")].toString(), QStringLiteral("Q1\\new.vp3"));
  // The file loads as a prepared report.
  const QString vp3 = dir.filePath(QStringLiteral("back.vp3"));
  QFile::copy(attachments[0][QStringLiteral("path")].toString(), vp3);
  VlInstance* other = Init(nullptr, 15, 0);
  EXPECT_EQ(LoadFPFile(other, vp3.toUtf8().constData()), 1);
  Destroy(other);
}

// The prepared report goes out with the filter's time-out and read receipt
// too, and a plain sender address under the sender's name.
TEST_F(MailHostTest, ThePreparedReportPathKeepsTheOptionsAndTheSendersName)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  Set("FromMail", "'mary@example.org'");
  Set("FromName", "'Smith, Mary'");
  Set("ConfurmReading", "True");
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_EQ(Errors(Host), "");
  ASSERT_EQ(server.Count(), 1);
  const QJsonObject parsed = server.Parsed(0);
  const QJsonArray from = parsed[QStringLiteral("addresses")][QStringLiteral("From")].toArray();
  ASSERT_EQ(from.size(), 1) << QJsonDocument(parsed).toJson().toStdString();
  EXPECT_EQ(from[0][0].toString().trimmed(), QStringLiteral("Smith, Mary"));
  EXPECT_EQ(from[0][1].toString(), QStringLiteral("mary@example.org"));
  EXPECT_TRUE(parsed[QStringLiteral("headers")].toObject().contains(QStringLiteral("Return-Receipt-To")));
  EXPECT_EQ(server.Envelope(0)[QStringLiteral("from")].toString(), QStringLiteral("mary@example.org"));

  // A server that never answers: the filter's time-out ends the wait.
  QTcpServer mute;
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
  UsePort(mute.serverPort());
  Set("TimeOut", "2");
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_NE(Errors(Host).find("Timeout expired (2)"), std::string::npos) << Errors(Host);
}

TEST_F(MailHostTest, FailuresAreListedNeverTakenForSuccess)
{
  // No server.
  UsePort(test::ClosedLoopbackPort());
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_NE(Errors(Host).find("Connection refused.(10061)"), std::string::npos) << Errors(Host);

  // A refused recipient.
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  Set("Address", "'refused@example.org'");
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_NE(Errors(Host).find("550 "), std::string::npos) << Errors(Host);

  // The attached export fails: a page range with no page of the report.
  Set("Address", "'ann@example.org'");
  Set("ExportFilter", "PDFEXPORT");
  self->Filter(0)->PageNumbers = QStringLiteral("99");
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_NE(Errors(Host).find("The e-mail was not sent: the export \"PDF file\" failed"), std::string::npos)
      << Errors(Host);
  EXPECT_EQ(server.Count(), 0);

  // MAPI does not exist here.
  self->Filter(0)->PageNumbers.clear();
  Set("UseMAPI", "True");
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_NE(Errors(Host).find("MAPI access denied"), std::string::npos) << Errors(Host);
}

TEST_F(MailHostTest, TheEmailButtonAsksTheHostFirst)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  EXPECT_NE(ShowPreparedReport(Host, 0x4000001), -1);
  auto* form = dynamic_cast<TvlxPreviewForm*>(self->EmbeddedForm());
  ASSERT_NE(form, nullptr);
  EmailAnswer = 1;
  form->EmailB()->Click();
  EXPECT_EQ(Events, std::vector<int>{18});
  EXPECT_EQ(server.Count(), 0);
  EmailAnswer = 0;
  form->EmailB()->Click();
  EXPECT_EQ(Events, (std::vector<int>{18, 18}));
  EXPECT_EQ(server.Count(), 1);
}

// A progress window while the message is sent, where the user interface
// can show one; none in silent mode, none for a host without a user
// interface.
TEST_F(MailHostTest, AProgressWindowWhileSendingButNotInSilentMode)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  Set("ShowProgress", "True");
  QStringList shown;
  const TvlxProgressFactory previous = vlxSetProgressFactory(
      [&shown](TComponent* AOwner) { return new test::TRecordingProgress(AOwner, shown); });
  const struct {
    bool Interface;
    TvlxSilentMode Mode;
    bool Shown;
  } cases[] = {{true, simMessageBoxes, true}, {true, simSilent, false}, {false, simMessageBoxes, false}};
  int sent = 0;
  for (const auto& c : cases) {
    shown.clear();
    std::unique_ptr<test::ScriptedUI> ui;
    if (c.Interface) ui = std::make_unique<test::ScriptedUI>();
    self->Report()->EngineOptions()->SetNewSilentMode(c.Mode);
    EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
    EXPECT_EQ(Errors(Host), "");
    EXPECT_EQ(server.Count(), ++sent);
    EXPECT_EQ(shown, c.Shown ? QStringList{"Send mail to ann@example.org"} : QStringList())
        << shown.join(u'|').toStdString();
  }
  vlxSetProgressFactory(previous);
}

// A filter that writes several files (an HTML page and the pictures it
// shows) has them all attached.
TEST_F(MailHostTest, EveryFileOfTheExportIsAttached)
{
  SmtpTestServer server(QStringLiteral("plain"));
  ASSERT_NE(server.Port(), 0);
  UsePort(server.Port());
  auto* title = dynamic_cast<TvlxBand*>(self->Report()->FindObject(QStringLiteral("Title1")));
  ASSERT_NE(title, nullptr);
  for (int i = 0; i < 2; ++i) {
    auto* picture = new TvlxPictureView(title);
    picture->SetName(QStringLiteral("Picture%1").arg(i + 1));
    picture->SetBounds(400 + i * 120, 0, 100, 30);
    QImage image(100, 30, QImage::Format_RGB32);
    image.fill(i == 0 ? QColor(0, 160, 0) : QColor(200, 0, 0));
    TBitmap bitmap;
    bitmap.SetImage(image);
    picture->Picture()->Assign(&bitmap);
  }
  ASSERT_EQ(PrepareReport(Host, 0), 1);
  EXPECT_EQ(SetProperty(Host, "HTMLExport", "ShowProgress", "False"), 1);
  // A host names only the PDF export here; the mail dialog offers any.
  mail->SetExportFilter(self->Filter(1));
  EXPECT_EQ(DoExport(Host, "MAILEXPORT"), 1);
  EXPECT_EQ(Errors(Host), "");
  ASSERT_EQ(server.Count(), 1);
  const QJsonArray attachments = server.Parsed(0)[QStringLiteral("attachments")].toArray();
  QStringList names;
  int pages = 0, pictures = 0;
  for (const QJsonValue& a : attachments) {
    const QString name = a[QStringLiteral("filename")].toString();
    names << name;
    const QString path = a[QStringLiteral("path")].toString();
    QFile file(path);
    if (name.endsWith(QLatin1String(".html")) && file.open(QIODevice::ReadOnly) &&
        file.readAll().contains("Mailed report text"))
      ++pages;
    if (name.endsWith(QLatin1String(".png")) && !QImage(path, "PNG").isNull()) ++pictures;
  }
  EXPECT_EQ(pages, 1) << names.join(u'|').toStdString();
  EXPECT_EQ(pictures, 2) << names.join(u'|').toStdString();
  EXPECT_EQ(attachments.size(), 3) << names.join(u'|').toStdString();
  // Nothing of it stays behind.
  EXPECT_TRUE(
      QDir(dir.path()).entryList({QStringLiteral("vlmail*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}
