// Helpers of the font tests: the installed test fonts and python3 with
// fontTools, which checks what the reader and the subsetter produce.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include "support/TestSupport.h"

namespace velmora::test {

struct InstalledFont {
  QString Family;
  bool Bold = false;
  bool Italic = false;
  QString FileName;
};

// Liberation and DejaVu faces as the font resolver finds them.
QList<InstalledFont> installedTestFonts();

QByteArray readFile(const QString& fileName);

// A python3 that can import fontTools (empty when there is none).
QString fontToolsPython();

// Runs a python script with arguments; the script prints JSON.
QJsonDocument runFontToolsJson(const QString& script, const QStringList& args, const QByteArray& input = {});

}  // namespace velmora::test
