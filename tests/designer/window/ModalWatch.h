// Work on a modal dialog that real input opened: a timer watches for the
// dialog, runs the test's steps inside its modal loop and cancels it when
// a step left it open, so that the test always ends.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

#include "platform/widgets/Forms.h"
#include "support/RealWindow.h"

namespace velmora::test {

// Runs Work inside the modal loop of the first dialog of class D that
// shows; Ran tells whether it did.
template <class D>
void WhenShown(QTimer& Watcher, const std::function<void(D&)>& Work, bool& Ran)
{
  Ran = false;
  Watcher.setInterval(100);
  QObject::connect(&Watcher, &QTimer::timeout, [&Watcher, Work, &Ran] {
    auto* dialog = dynamic_cast<D*>(TControl::FromWidget(QApplication::activeModalWidget()));
    if (!dialog || !dialog->Widget()->isVisible()) return;
    Watcher.stop();
    if (!WaitExposed(dialog->Widget())) return;
    Ran = true;
    Work(*dialog);
    // A step that failed leaves the dialog open: it is cancelled so that
    // the test ends.
    if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
  });
  Watcher.start();
}

}  // namespace velmora::test
