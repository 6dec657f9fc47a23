/*
 * Supplies font tests with font files and with a python that can inspect them. The faces come from
 * the font resolver, so the list depends on the machine and may be empty. Scripts run in the
 * interpreter that fontToolsPython picks, and their output is parsed as JSON. Failures are
 * recorded as test failures and do not stop the caller.
 */
#include "FontToolsSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/graphics/FontResolver.h"

namespace velmora::test {

QList<InstalledFont> installedTestFonts()
{
  const struct {
    const char* family;
    bool bold, italic;
  } faces[] = {
      {"Liberation Sans", false, false}, {"Liberation Sans", true, false}, {"Liberation Serif", false, true},
      {"Liberation Mono", false, false}, {"Liberation Mono", true, true},  {"DejaVu Sans", false, false},
      {"DejaVu Sans", true, false},      {"DejaVu Serif", false, false},   {"DejaVu Sans Mono", false, false},
  };
  QList<InstalledFont> fonts;
  for (const auto& f : faces) {
    const TFontFace face = ResolveFontFace(QString::fromLatin1(f.family), f.bold, f.italic);
    if (face.FileName.isEmpty() || !face.FileName.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive))
      continue;
    bool duplicate = false;
    // Different requests can resolve to the same file. The first one keeps it, so no file is
    // tested twice.
    for (const InstalledFont& known : fonts)
      duplicate = duplicate || known.FileName == face.FileName;
    if (!duplicate) fonts.append({QString::fromLatin1(f.family), f.bold, f.italic, face.FileName});
  }
  return fonts;
}

QByteArray readFile(const QString& fileName)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QString fontToolsPython()
{
  // Searched once per process, and an empty result is remembered as well.
  static const QString python = [] {
    // The python3 on the path may be a private one without Debian's modules.
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
      const ToolResult r = runTool(candidate, {QStringLiteral("-c"), QStringLiteral("import fontTools")});
      if (r.exitCode == 0) return candidate;
    }
    return QString();
  }();
  return python;
}

QJsonDocument runFontToolsJson(const QString& script, const QStringList& args, const QByteArray& input)
{
  const ToolResult r = runTool(fontToolsPython(), QStringList{QStringLiteral("-c"), script} + args, input);
  // EXPECT lets the function go on, so after a failure the caller may receive a null document.
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.left(200).constData();
  return doc;
}

}  // namespace velmora::test
