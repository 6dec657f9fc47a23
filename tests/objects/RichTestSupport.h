// What the rich-text tests share: the real readers of RTF (LibreOffice
// headless with a private profile, unrtf in a folder of its own, since it
// writes the pictures it meets into the current folder) and pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include "objects/rich/RxRichEd.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

namespace velmora::test {

inline QString WriteFile(const QString& Folder, const QString& Name, const QByteArray& Bytes)
{
  const QString path = QDir(Folder).filePath(Name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(Bytes);
  return path;
}

inline QByteArray ReadFile(const QString& Path)
{
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// LibreOffice converts the files (one run for all) into Format ("txt",
// "html", "pdf", "rtf") in Folder; the paths of the results. InFilter
// names the import filter when the files' own type is not to be guessed.
inline QStringList OfficeConvert(const QStringList& Files, const QString& Format, const QString& Folder,
                                 const QString& InFilter = QString())
{
  QTemporaryDir profile;
  QString target = Format;
  if (Format == QLatin1String("txt")) target = QStringLiteral("txt:Text (encoded):UTF8");
  if (Format == QLatin1String("html")) target = QStringLiteral("html:XHTML Writer File:UTF8");
  QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                   QStringLiteral("--headless")};
  if (!InFilter.isEmpty()) args << QStringLiteral("--infilter=") + InFilter;
  args << QStringLiteral("--convert-to") << target << QStringLiteral("--outdir") << Folder;
  args += Files;
  const ToolResult run = runTool(QStringLiteral("soffice"), args, {}, 300000);
  if (run.exitCode != 0) qWarning("soffice failed: %s", run.err.constData());
  QStringList results;
  const QString extension = Format == QLatin1String("html") ? QStringLiteral("html") : Format;
  for (const QString& file : Files)
    results << QDir(Folder).filePath(QFileInfo(file).completeBaseName() + u'.' + extension);
  return results;
}

// unrtf's rendering (--text or --html) of a document, run in a folder of
// its own.
inline QString Unrtf(const QString& File, const char* Mode = "--html")
{
  QTemporaryDir work;
  const ToolResult run =
      runTool(QStringLiteral("sh"),
              {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && unrtf $2 \"$3\""), QStringLiteral("sh"),
               work.path(), QString::fromLatin1(Mode), QFileInfo(File).absoluteFilePath()});
  return QString::fromUtf8(run.out);
}

// A rich-edit control of its own, freed at the end.
struct TEditOwner {
  TEditOwner() : Edit(new TRxRichEdit(nullptr)) {}
  ~TEditOwner() { Edit->Free(); }
  TRxRichEdit* operator->() const { return Edit; }
  TRxRichEdit* Edit;
};

inline void LoadRtf(TRxRichEdit* Edit, const QByteArray& Rtf)
{
  TMemoryStream stream;
  stream.WriteBytes(Rtf);
  stream.SetPosition(0);
  Edit->Lines()->LoadFromStream(stream);
}

inline QByteArray SaveLines(TRxRichEdit* Edit)
{
  TMemoryStream stream;
  Edit->Lines()->SaveToStream(stream);
  return stream.Bytes();
}

// Selects the first occurrence of Text.
inline void Select(TRxRichEdit* Edit, const QString& Text)
{
  const int at = int(Edit->Document()->toRawText().indexOf(Text));
  ASSERT_GE(at, 0) << Text.toStdString();
  Edit->SetSelection(at, at + int(Text.size()), false);
}

// Drops Text at the character Position of the control's shown window, as a
// drag from elsewhere would.
inline void DropText(TRxRichEdit* Edit, int Position, const QString& Text)
{
  QTextEdit* widget = Edit->TextEdit();
  // A drop finds its place in the laid-out text of a shown window.
  widget->resize(400, 100);
  widget->show();
  QApplication::processEvents();
  QTextCursor at(Edit->Document());
  at.setPosition(Position);
  const QPoint point = widget->cursorRect(at).center();
  QMimeData mime;
  mime.setText(Text);
  QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget->viewport(), &enter);
  QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget->viewport(), &move);
  QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget->viewport(), &drop);
}

// The text of a PDF file.
inline QString PdfText(const QString& File)
{
  const ToolResult run =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
  return QString::fromUtf8(run.out);
}

// The text with every run of white space made one blank, trimmed.
inline QString Squeezed(const QString& Text)
{
  return Text.simplified();
}

}  // namespace velmora::test
