// What the tests that print need of the private print server that
// scripts/test.sh starts (scripts/cups-test-server.sh): unique job titles,
// the documents the ippeveprinter behind the queue "velmora" received, and
// the attributes the server keeps for a job.
#pragma once

#include <cups/cups.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

namespace velmora::test {

// True when the private print server runs (the printing tests skip without).
inline bool HaveTestPrintServer()
{
  return !qEnvironmentVariableIsEmpty("CUPS_SERVER") &&
         !qEnvironmentVariableIsEmpty("VELMORA_TEST_IPP_SPOOL");
}

inline QString RunTool(const QString& program, const QStringList& args)
{
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString UniqueTitle(const char* what)
{
  static int counter = 0;
  return QStringLiteral("vltest-%1-%2-%3").arg(QLatin1String(what)).arg(getpid()).arg(++counter);
}

// The document ippeveprinter stored for a job title; waits for it to arrive
// (jobs of concurrent test runs queue up before it).
inline QString WaitForIppDocument(const QString& title, int seconds = 60)
{
  const QDir spool(qEnvironmentVariable("VELMORA_TEST_IPP_SPOOL"));
  for (int i = 0; i < seconds * 10; ++i) {
    const QStringList found = spool.entryList({QStringLiteral("*-%1.pdf").arg(title)}, QDir::Files);
    if (!found.isEmpty()) {
      const QString path = spool.filePath(found.first());
      // Complete once pdfinfo can read it.
      if (RunTool(QStringLiteral("pdfinfo"), {path}).contains(QLatin1String("Pages:"))) return path;
    }
    QThread::msleep(100);
  }
  return {};
}

// The attributes of a job as the server keeps it (nullptr when unknown).
inline ipp_t* JobAttributes(int jobId)
{
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/");
}

inline QString JobAttribute(int jobId, const char* name)
{
  QString value;
  if (ipp_t* response = JobAttributes(jobId)) {
    if (ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO))
      value = QString::fromUtf8(ippGetString(attr, 0, nullptr));
    ippDelete(response);
  }
  return value;
}

inline int JobInteger(int jobId, const char* name)
{
  int value = -1;
  if (ipp_t* response = JobAttributes(jobId)) {
    if (ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_INTEGER))
      value = ippGetInteger(attr, 0);
    ippDelete(response);
  }
  return value;
}

}  // namespace velmora::test
