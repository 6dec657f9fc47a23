// Test entry point: every test binary runs with a Qt application object on the
// offscreen platform, as the library itself requires before fonts, images or
// widgets are used. Real-window test programs (VELMORA_REAL_WINDOWS=1) run on
// an Xvfb display of their own instead, which outlives the application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "RealWindow.h"

int main(int argc, char** argv)
{
  const auto display = velmora::test::StartRealDisplayIfAsked();
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Each test program keeps its settings in a folder of its own below the
  // one the runner gives: programs run at the same time would otherwise
  // read the settings another one is writing.
  const QByteArray base = qgetenv("VELMORA_CONFIG_DIR");
  QTemporaryDir config((base.isEmpty() ? QDir::tempPath() : QFile::decodeName(base)) +
                       QStringLiteral("/run.XXXXXX"));
  if (config.isValid()) qputenv("VELMORA_CONFIG_DIR", QFile::encodeName(config.path()));
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
