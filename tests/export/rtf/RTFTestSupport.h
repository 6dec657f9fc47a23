// What the RTF export tests share: a page of objects exported without the
// driver, the RTF tokens that matter in a document, and the real readers of
// RTF (LibreOffice headless with a private profile, unrtf).
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/vlxPages.h"
#include "core/vlxView.h"
#include "export/rtf/vlxExportRTF.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"
#include "tests/export/html/HTMLTestSupport.h"

namespace velmora::test {

// Stands in for the rich-text object: the export matrix knows rich text by
// this class name and reads its RTF through GetComponentText.
class TvlxRichView : public TvlxView {
  VELMORA_CLASS(TvlxRichView, TvlxView)

 public:
  using TvlxView::TvlxView;
  QString GetComponentText() override { return RTF; }
  QString RTF;
};

// The page's bands and objects through the filter, as the export driver
// hands them over, into a memory stream; the document written.
inline QByteArray ExportPages(TvlxRTFExport& Filter, const std::vector<TvlxReportPage*>& Pages)
{
  TMemoryStream out;
  Filter.Stream = &out;
  Filter.SetShowProgress(false);
  if (!Filter.Start()) return QByteArray();
  for (int i = 0; i < int(Pages.size()); ++i) {
    TvlxReportPage* page = Pages[size_t(i)];
    Filter.StartPage(page, i);
    for (TvlxComponent* band : page->Objects()) {
      Filter.ExportObject(band);
      for (TvlxComponent* child : band->Objects())
        Filter.ExportObject(child);
    }
    Filter.FinishPage(page, i);
  }
  Filter.Finish();
  Filter.Stream = nullptr;
  return out.Bytes();
}

// LibreOffice converts the files (one run for all) into Format ("txt",
// "pdf", "html") in Folder; the paths of the results.
inline QStringList ConvertWithOffice(const QStringList& Files, const QString& Format, const QString& Folder)
{
  QTemporaryDir profile;
  QString target = Format;
  if (Format == QLatin1String("txt")) target = QStringLiteral("txt:Text (encoded):UTF8");
  QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                   QStringLiteral("--headless"),
                   QStringLiteral("--convert-to"),
                   target,
                   QStringLiteral("--outdir"),
                   Folder};
  args += Files;
  const ToolResult run = runTool(QStringLiteral("soffice"), args, {}, 300000);
  QStringList results;
  for (const QString& file : Files)
    results << QDir(Folder).filePath(QFileInfo(file).completeBaseName() + u'.' + Format);
  if (run.exitCode != 0) qWarning("soffice failed: %s", run.err.constData());
  return results;
}

// unrtf's rendering of a document (--text or --html). It runs in the
// document's folder, since it writes the pictures it finds into the current
// one.
inline QString Unrtf(const QString& File, const char* Mode = "--text")
{
  const ToolResult run = runTool(
      QStringLiteral("sh"),
      {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec unrtf \"$2\" \"$3\""), QStringLiteral("sh"),
       QFileInfo(File).absolutePath(), QString::fromLatin1(Mode), QFileInfo(File).absoluteFilePath()});
  return QString::fromUtf8(run.out);
}

// Whether every text occurs in Haystack, in order; the first one missing
// otherwise.
inline QString MissingInOrder(const QString& Haystack, const QStringList& Texts)
{
  qsizetype at = 0;
  for (const QString& text : Texts) {
    const qsizetype found = Haystack.indexOf(text, at);
    if (found < 0) return text;
    at = found + text.size();
  }
  return QString();
}

inline void WriteFile(const QString& Path, const QByteArray& Bytes)
{
  QFile file(Path);
  if (file.open(QIODevice::WriteOnly)) file.write(Bytes);
}

}  // namespace velmora::test
