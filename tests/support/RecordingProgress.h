// A progress window that only records the messages it was asked to show,
// for tests that count the windows an operation opens.
#pragma once

#include <QStringList>

#include "core/vlxContracts.h"

namespace velmora::test {

class TRecordingProgress : public TvlxCustomProgress {
 public:
  TRecordingProgress(TComponent* AOwner, QStringList& Shown) : TvlxCustomProgress(AOwner), FShown(Shown) {}
  void Execute(int, const QString& Msg, bool, bool) override { FShown << Msg; }
  bool Terminated() const override { return false; }
  void SetTerminated(bool) override {}
  QString Message() const override { return QString(); }
  void SetMessage(const QString&) override {}
  int Position() const override { return 0; }
  void SetPosition(int) override {}
  bool ShowProgress() const override { return true; }
  void SetShowProgress(bool) override {}
  void Tick() override {}
  void Reset() override {}

 private:
  QStringList& FShown;
};

}  // namespace velmora::test
