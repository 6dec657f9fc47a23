#include "designer/vlxPopupForm.h"

#include <QElapsedTimer>
#include <QWidget>

namespace velmora {

namespace {

qint64 ClosedAt = 0;

}  // namespace

qint64 vlxTickCount()
{
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed() + 1;
}

TvlxPopupForm::TvlxPopupForm(TComponent* AOwner) : TForm(AOwner)
{
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  Font()->SetName(QStringLiteral("Tahoma"));
  Font()->SetSize(8);
  SetCaption(QStringLiteral(" "));
  // A popup window: the window system gives it the pointer and the keys
  // while it shows, and a click outside it (or Esc) closes it.
  Widget()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

void TvlxPopupForm::Deactivate()
{
  TForm::Deactivate();
  // A hidden form (a picker that runs a dialog of its own) stays until it
  // is closed.
  if (Visible()) Close();
}

void TvlxPopupForm::DoClose(TCloseAction& Action)
{
  TForm::DoClose(Action);
  if (Modal()) return;
  ClosedAt = vlxTickCount();
  Action = caFree;
}

qint64 vlxPopupFormClosedAt()
{
  return ClosedAt;
}

}  // namespace velmora
