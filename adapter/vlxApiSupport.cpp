/*
 * Supports the exported functions around an instance: it checks the caller's pointer and thread,
 * tracks which call is running, converts host text and hands bytes back. A TvlxCallScope makes its
 * instance the calling one, and message boxes and text conversion look that state up to attach
 * their errors to the right call. Scopes nest, so each must be destroyed in reverse order of
 * creation. Errors without an instance go to stderr.
 */
#include "adapter/vlxApiSupport.h"

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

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

TvlxCallScope*& CurrentScope()
{
  static TvlxCallScope* scope = nullptr;
  return scope;
}

// The thread of the first Init; the default id until then.
std::atomic<std::thread::id>& LibraryThread()
{
  // Atomic because threads other than the owner read it too, in order to be refused.
  static std::atomic<std::thread::id> id{};
  return id;
}

// A console host's boxes: nothing waits for an answer; the text goes to
// stderr and, inside an exported call, to that instance's error list (lines
// the call listed already are not repeated). In a console host no modal
// window of the library is shown at all.
class TvlxHostConsoleUI : public ConsoleUIServices {
 public:
  explicit TvlxHostConsoleUI(bool ConsoleHost) : FConsoleHost(ConsoleHost) {}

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
  bool ModalWindowsAllowed() const override { return !FConsoleHost; }
  bool ConsoleHost() const { return FConsoleHost; }

 private:
  static void List(const QString& text)
  {
    // Null outside a call, or in a call without an instance; the text then goes only to the base
    // class.
    THarbourVL* self = vlxCallingInstance();
    if (!self || !self->Report()) return;
    TStringList* errors = self->Report()->Errors();
    const QStringList lines =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    // The list is searched again after each addition, so "A", a blank line and "A" in one text add
    // a single entry.
    for (const QString& line : lines)
      if (!line.trimmed().isEmpty() && errors->IndexOf(line) < 0) errors->Add(line);
  }

  bool FConsoleHost;
};

}  // namespace

bool vlxOnLibraryThread()
{
  const std::thread::id owner = LibraryThread().load();
  // A default id matches no running thread, so before the first claim every thread passes.
  if (owner == std::thread::id() || owner == std::this_thread::get_id()) return true;
  std::fprintf(stderr,
               "velmora: a call from a thread other than the one that made the first Init was refused "
               "(the library is single-threaded)\n");
  return false;
}

void vlxClaimLibraryThread()
{
  std::thread::id none{};
  // Swaps only while the id is still the default, so later calls leave the first owner in place.
  LibraryThread().compare_exchange_strong(none, std::this_thread::get_id());
}

THarbourVL* vlxLiveInstance(VlInstance* vl)
{
  // The thread is checked first because the lookup of live instances takes no lock. The pointer is
  // only compared there, not dereferenced.
  if (!vl || !vlxOnLibraryThread()) return nullptr;
  THarbourVL* self = reinterpret_cast<THarbourVL*>(vl);
  return vlxInstanceIsLive(self) ? self : nullptr;
}

void vlxRecordError(THarbourVL* Self, const QString& Message)
{
  // Recording can itself throw, for instance when memory runs out, and it runs inside catch
  // handlers and a destructor, so failures are dropped.
  try {
    if (Self)
      Self->AddError(Message);
    else
      std::fprintf(stderr, "velmora: %s\n", Message.toUtf8().constData());
  } catch (...) {
  }
}

void vlxRecordCurrentError(THarbourVL* Self, const char* Function)
{
  const QString prefix = Function ? QLatin1String(Function) + QStringLiteral(": ") : QString();
  try {
    // Rethrows the exception being handled to find its type. Call this only from a catch block:
    // with no exception in flight, a bare throw terminates the program.
    throw;
  } catch (const Exception& e) {
    vlxRecordError(Self, prefix + e.Message());
  } catch (const std::exception& e) {
    vlxRecordError(Self, prefix + QString::fromUtf8(e.what()));
  } catch (...) {
    vlxRecordError(Self, prefix + QStringLiteral("Unknown error"));
  }
}

THarbourVL* vlxCallingInstance()
{
  return CallingInstance();
}

QString vlxRefusalText(const TvlxCall& Call)
{
  const QString name = QLatin1String(Call.Name);
  if (Call.Reentry == TvlxReentry::Output)
    return name + QStringLiteral(
                      ": refused while the report prepares, exports or prints; call it after the "
                      "running call returns");
  return name + QStringLiteral(
                    ": refused inside a callback or call of the running report (it would free or "
                    "restart what the report is using); call it after the running call returns");
}

TvlxCallScope::TvlxCallScope(THarbourVL* Self, const TvlxCall& Call)
    : FSelf(Self), FName(Call.Name), FPreviousInstance(CallingInstance()), FPreviousScope(CurrentScope())
{
  CallingInstance() = Self;
  CurrentScope() = this;
  if (Self) Self->BeginCall(Call);
}

TvlxCallScope::~TvlxCallScope()
{
  try {
    // Must come before EndCall, which collects the report's errors and closes this call's part of
    // the list; added later, the line would miss its call.
    if (!FInvalidArguments.isEmpty())
      vlxRecordError(FSelf, QStringLiteral("%1: %2 not valid text in the code page %3; read as windows-1252")
                                .arg(QLatin1String(FName), FInvalidArguments.join(QStringLiteral(", ")),
                                     AnsiCodePageName()));
    if (FSelf) FSelf->EndCall();
  } catch (...) {
  }
  // Restored outside the try block, so an outer call gets its state back even when recording or
  // EndCall throws.
  CallingInstance() = FPreviousInstance;
  CurrentScope() = FPreviousScope;
}

void TvlxCallScope::NoteInvalidText(const char* Argument)
{
  const QString name = QLatin1String(Argument);
  // Names are gathered once each, so a call with several bad arguments yields one message listing
  // them all.
  if (!FInvalidArguments.contains(name)) FInvalidArguments << name;
}

QStringList vlxApplyHostCodePages()
{
  QStringList problems;
  const QByteArray ansi = qgetenv("VELMORA_CODEPAGE");
  if (!ansi.trimmed().isEmpty()) {
    try {
      SetAnsiCodePageName(QString::fromLatin1(ansi));
    } catch (const Exception& e) {
      problems << QStringLiteral("VELMORA_CODEPAGE: %1").arg(e.Message());
    }
  }
  const QByteArray oem = qgetenv("VELMORA_OEMCODEPAGE");
  if (!oem.trimmed().isEmpty()) {
    try {
      const int number = CodePageOfName(QString::fromLatin1(oem));
      // CP_ACP counts as an unknown name here. The throw lands in the catch just below, which
      // leaves the OEM code page unchanged and reports the problem.
      if (number == CP_ACP)
        throw EOSError(QStringLiteral("\"%1\" names no code page").arg(QString::fromLatin1(oem)));
      SetOemCodePage(number);
    } catch (const Exception& e) {
      problems << QStringLiteral("VELMORA_OEMCODEPAGE: %1").arg(e.Message());
    }
  }
  return problems;
}

QString vlxHostText(const char* Text, const char* Argument)
{
  if (!Text) return QString();
  bool valid = true;
  QString text = AnsiToTextChecked(QByteArrayView(Text), valid);
  if (!valid) {
    if (TvlxCallScope* scope = CurrentScope())
      scope->NoteInvalidText(Argument);
    else
      vlxRecordError(nullptr, QStringLiteral("%1 not valid text in the code page %2; read as windows-1252")
                                  .arg(QLatin1String(Argument), AnsiCodePageName()));
  }
  return text;
}

QString vlxHostPath(const char* Path, const char* Argument)
{
  // Backslashes are replaced after decoding, because in double-byte code pages such as 932 the
  // byte 0x5C can be the second half of a character.
  return vlxHostText(Path, Argument).replace(u'\\', u'/');
}

int32_t vlxHandBack(const QByteArray& Bytes, char* Buffer, int& Reported, bool Terminate)
{
  const int32_t length = int32_t(qMin<qsizetype>(Bytes.size(), INT32_MAX - 1));
  if (!Buffer) {
    Reported = length;
    return length;
  }
  // Copies no more than the size last reported to the host, since its buffer was sized by that. If
  // 5 was reported and the text has grown to 8 bytes, 5 are copied and 8 is returned. With -1,
  // nothing is copied.
  const int32_t copy = qMin(length, qMax(Reported, 0));
  if (copy > 0) std::memcpy(Buffer, Bytes.constData(), size_t(copy));
  // The terminator comes on top of the reported size, so the buffer needs one byte more: with 5
  // reported, index 5 may be written.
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
    return;
  }
  auto* console = dynamic_cast<TvlxHostConsoleUI*>(&current);
  // ConsoleHost() holds the negated GUI flag, so equality means the installed object was made for
  // the other kind of host. One made with GUI false returns true and is replaced when GUI is now
  // true but there is no screen.
  if (!console || console->ConsoleHost() == GUI) SetUIServices(std::make_unique<TvlxHostConsoleUI>(!GUI));
}

}  // namespace velmora
