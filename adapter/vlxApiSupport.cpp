#include "adapter/vlxApiSupport.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "platform/base/CodePages.h"
#include "platform/base/StringList.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/QtUIServices.h"

namespace velmora {

namespace {

THarbourVL*& CallingInstance()
{
  static THarbourVL* instance = nullptr;
  return instance;
}

// A console host's boxes: nothing waits for an answer; the text goes to
// stderr and, inside an exported call, to that instance's error list (lines
// the list holds already are not repeated).
class TvlxHostConsoleUI : public ConsoleUIServices {
 public:
  int MessageBox(const QString& text, const QString& caption, int flags) override
  {
    List(text);
    return ConsoleUIServices::MessageBox(text, caption, flags);
  }
  TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpContext) override
  {
    List(text);
    return ConsoleUIServices::MessageDlg(text, type, buttons, helpContext);
  }

 private:
  static void List(const QString& text)
  {
    THarbourVL* self = vlxCallingInstance();
    if (!self || !self->Report()) return;
    TStringList* errors = self->Report()->Errors();
    const QStringList lines =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString& line : lines)
      if (!line.trimmed().isEmpty() && errors->IndexOf(line) < 0) errors->Add(line);
  }
};

}  // namespace

void vlxRecordError(THarbourVL* Self, const QString& Message)
{
  try {
    if (Self)
      Self->AddError(Message);
    else
      std::fprintf(stderr, "velmora: %s\n", Message.toUtf8().constData());
  } catch (...) {
  }
}

void vlxRecordCurrentError(THarbourVL* Self)
{
  try {
    throw;
  } catch (const Exception& e) {
    vlxRecordError(Self, e.Message());
  } catch (const std::exception& e) {
    vlxRecordError(Self, QString::fromUtf8(e.what()));
  } catch (...) {
    vlxRecordError(Self, QStringLiteral("Unknown error"));
  }
}

THarbourVL* vlxCallingInstance()
{
  return CallingInstance();
}

TvlxCallScope::TvlxCallScope(THarbourVL* Self) : FPrevious(CallingInstance())
{
  CallingInstance() = Self;
}

TvlxCallScope::~TvlxCallScope()
{
  CallingInstance() = FPrevious;
}

QString vlxHostText(const char* Text)
{
  return AnsiToText(Text);
}

QString vlxHostPath(const char* Path)
{
  return vlxHostText(Path).replace(u'\\', u'/');
}

int32_t vlxHandBack(const QByteArray& Bytes, char* Buffer, int& Reported, bool Terminate)
{
  const int32_t length = int32_t(qMin<qsizetype>(Bytes.size(), INT32_MAX - 1));
  if (!Buffer) {
    Reported = length;
    return length;
  }
  const int32_t copy = qMin(length, qMax(Reported, 0));
  if (copy > 0) std::memcpy(Buffer, Bytes.constData(), size_t(copy));
  if (Terminate) Buffer[copy] = '\0';
  return length;
}

void vlxInstallHostUI(bool GUI)
{
  UIServices& current = GetUIServices();
  // Answers a test or an embedding program installed stay in place.
  if (!dynamic_cast<ConsoleUIServices*>(&current) && !dynamic_cast<QtUIServices*>(&current)) return;
  // Nobody can answer a box on the offscreen platform: it would wait forever.
  const QString platform = QGuiApplication::platformName();
  const bool screen = TApplication::HasDisplay() && platform != QLatin1String("offscreen");
  if (GUI && screen) {
    if (!dynamic_cast<QtUIServices*>(&current)) SetUIServices(CreateUIServices(true));
  } else if (!dynamic_cast<TvlxHostConsoleUI*>(&current)) {
    SetUIServices(std::make_unique<TvlxHostConsoleUI>());
  }
}

}  // namespace velmora
