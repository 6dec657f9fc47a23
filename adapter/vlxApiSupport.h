// What every group of exported functions shares: the instance behind the
// host's pointer (only a live instance, only on the library's thread), the
// guard that keeps exceptions inside the library and refuses calls that
// would free or restart a running report, text conversion at the boundary
// and bounded copies into host buffers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "adapter/Clasevelmora.h"
#include "adapter/vlxHostErrors.h"
#include "platform/base/Exceptions.h"
#include "velmora.h"

namespace velmora {

// How a call made while the instance's report runs is treated (the host can
// only be inside one of the report's callbacks then, or in a handler of its
// own that the report's message pumping ran).
enum class TvlxReentry {
  // Allowed any time: cargo, StopReport, data, properties, variables.
  Free,
  // Refused while the report prepares, exports or prints: the output would
  // run inside the run that is building or reading the same pages.
  Output,
  // Frees or restarts what the report is using (loads, PrepareReport,
  // Destroy ...): refused inside any callback and any call of the
  // instance, except in the designer's save and open events, which exist
  // for the host to save and load the template.
  Restart,
};

// An exported function as the guard sees it: its name (the start of the
// entries it leaves), how its entries live and how a running report treats
// it. Target tells keyed calls apart (a property path, a variable name).
struct TvlxCall {
  const char* Name;
  TvlxErrorScope Scope = TvlxErrorScope::Keyed;
  TvlxReentry Reentry = TvlxReentry::Free;
  QString Target = QString();
};

// Host text taken as it is, to tell calls apart (never shown converted).
inline QString vlxKey(const char* Text)
{
  return Text ? QString::fromLatin1(Text) : QString();
}

// The thread that made the first Init: every later call must come from it.
// Init claims it; false (with a line on stderr) for a call from another one.
bool vlxOnLibraryThread();
void vlxClaimLibraryThread();

// The instance behind the host's pointer when it is one that Init made and
// Destroy has not freed, and the call comes from the library's thread;
// nullptr otherwise (the pointer is then never dereferenced).
THarbourVL* vlxLiveInstance(VlInstance* vl);

// Adds the message to the instance's error list, or writes it to stderr
// without an instance.
void vlxRecordError(THarbourVL* Self, const QString& Message);

// Records the exception being handled the same way, after the function's
// name; call it only inside a catch block.
void vlxRecordCurrentError(THarbourVL* Self, const char* Function);

// The instance whose exported function is running (nullptr outside one);
// the adapter's user-interface services list console messages with it.
THarbourVL* vlxCallingInstance();

// One exported call of an instance: marks the instance as the calling one,
// starts the call's part of the error list when it is the outermost call
// (the entries it supersedes go) and, when it ends, lists the text
// arguments that were not valid in the library's code page and hands what
// the report collected to the error list.
class TvlxCallScope {
 public:
  TvlxCallScope(THarbourVL* Self, const TvlxCall& Call);
  ~TvlxCallScope();
  TvlxCallScope(const TvlxCallScope&) = delete;
  TvlxCallScope& operator=(const TvlxCallScope&) = delete;

  // Notes an argument whose bytes were not valid text (see vlxHostText).
  void NoteInvalidText(const char* Argument);

 private:
  THarbourVL* FSelf;
  const char* FName;
  THarbourVL* FPreviousInstance;
  TvlxCallScope* FPreviousScope;
  QStringList FInvalidArguments;
};

// Why a running report refuses the call.
QString vlxRefusalText(const TvlxCall& Call);

// Runs Body for a live instance; FailValue for a pointer that is none, for
// a call the running report refuses (an entry says why) or when the body
// raises (the message goes to the instance's error list).
template <class R, class F>
R vlxGuarded(VlInstance* vl, R FailValue, const TvlxCall& Call, F&& Body)
{
  THarbourVL* self = vlxLiveInstance(vl);
  if (!self) return FailValue;
  const bool refused = self->Refuses(Call.Reentry);
  TvlxCallScope scope(self, Call);
  try {
    if (refused) {
      self->AddError(vlxRefusalText(Call));
      return FailValue;
    }
    return Body(self);
  } catch (...) {
    vlxRecordCurrentError(self, Call.Name);
  }
  return FailValue;
}

// Installs the user-interface services for the host's GUI flag: a GUI host
// on a real display gets windows, any other host (a console program, the
// offscreen platform) boxes that never wait, written to stderr and listed
// in the calling instance's errors. A console host shows no modal window
// of the library at all (dialog pages, export and print dialogs), since
// nobody could close it. Services a test installed stay.
void vlxInstallHostUI(bool GUI);

// Applies the code pages the host names in its environment at Init:
// VELMORA_CODEPAGE (the ANSI code page of the text crossing the API, any
// iconv name, default UTF-8) and VELMORA_OEMCODEPAGE (a number such as 850,
// or CP850). A value that cannot be used is reported and changes nothing.
// The reasons, empty when both were fine or unset.
QStringList vlxApplyHostCodePages();

// Host text (the library's ANSI code page) as a string; empty for NULL.
// Bytes that are not valid in the code page are read as windows-1252 and
// the running call lists the argument (one entry per call).
QString vlxHostText(const char* Text, const char* Argument);

// A host path as text: "\" separators become "/".
QString vlxHostPath(const char* Path, const char* Argument);

// Hands bytes back to the host: without a buffer, reports their count (and
// remembers it in Reported); with one, copies at most the count last
// reported, followed by a zero byte when Terminate is set. The count.
int32_t vlxHandBack(const QByteArray& Bytes, char* Buffer, int& Reported, bool Terminate);

}  // namespace velmora
