// Driving an export's options dialog while it runs modally: the test's work
// on the dialog, then its OK or Cancel button; and the scripted answer of a
// save dialog.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "platform/base/UIServices.h"
#include "platform/widgets/Controls.h"

namespace velmora::test {

// Runs `work` on the dialog of class D (with buttons OkB and CancelB) once
// it shows modally, then presses OK or Cancel; `shown` tells whether it did.
template <class D>
void WhenDialogShows(const std::function<void(D&)>& work, int result, bool& shown)
{
  shown = false;
  QTimer::singleShot(0, [&shown, work, result] {
    auto* dialog = dynamic_cast<D*>(TControl::FromWidget(QApplication::activeModalWidget()));
    if (!dialog) return;
    shown = true;
    work(*dialog);
    (result == mrOk ? dialog->OkB : dialog->CancelB)->Click();
  });
}

// The save dialog's answer: the file chosen.
inline ScriptedUIServices::Answer SaveAs(const QString& File)
{
  ScriptedUIServices::Answer answer;
  answer.Files = QStringList{File};
  return answer;
}

}  // namespace velmora::test
