/*
 * Turns key presses into designer commands and decides which presses the workspace sees first. The
 * two entry points share no state: both judge a key by the page shown and by the Qt widget that
 * has the focus at that moment. A handled key is set to 0 through the reference so that the caller
 * can tell it is used up; any other key keeps its value.
 */
#include "designer/vlxDesignerKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "core/vlxPages.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerInsp.h"
#include "designer/vlxReportWorkspace.h"

namespace velmora {

namespace {

constexpr quint16 VK_F3 = VK_F1 + 2;
constexpr quint16 VK_F11 = VK_F1 + 10;

bool InspectorFocused(TvlxDesignerForm* Form)
{
  if (!Form->Inspector() || !Form->Inspector()->InspectorWindow()) return false;
  const QWidget* window = Form->Inspector()->InspectorWindow()->Widget();
  const QWidget* focus = QApplication::focusWidget();
  return window && focus && (focus == window || window->isAncestorOf(focus));
}

bool TextBoxFocused()
{
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return false;
  // A combo box counts only if the user can type in it; a pick-only list leaves the key to the
  // workspace.
  if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->isEditable();
  return qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
         qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
}

bool ClipboardKey(quint16 Key, TShiftState Shift)
{
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  // Insert needs exactly one of Shift and Ctrl: with both held, true != true is false, so
  // Ctrl+Shift+Insert is not a clipboard key.
  return (Key == VK_INSERT && shift != ctrl) || (Key == VK_DELETE && shift && !ctrl);
}

}  // namespace

bool vlxKeyGoesToWorkspace(TvlxDesignerForm* Form, quint16 Key, TShiftState Shift)
{
  const TvlxPage* page = Form->Page();
  // While the code window shows, the page is null; both casts then give null and the answer is
  // false.
  if (!dynamic_cast<const TvlxDataPage*>(page) && !dynamic_cast<const TvlxDialogPage*>(page)) return false;
  const QWidget* workspace = Form->Workspace()->Widget();
  const QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == workspace || workspace->isAncestorOf(focus))) return false;
  return !TextBoxFocused() && !ClipboardKey(Key, Shift);
}

void vlxDesignerKeys(TvlxDesignerForm* Form, quint16& Key, TShiftState Shift)
{
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  const bool plain = !ctrl && !shift && !Shift.Contains(ssAlt);
  if (Key == VK_F1 && plain) {
    Form->HelpContentsCmd();
    Key = 0;
    return;
  }
  if (Key == VK_F11 && plain) {
    if (TControl* inspector = Form->Inspector() ? Form->Inspector()->InspectorWindow() : nullptr)
      inspector->SetVisible(!inspector->Visible());
    Key = 0;
    return;
  }
  if (Key == VK_F3 && plain) {
    Form->FindNextCmd();
    Key = 0;
  } else if (ctrl && !shift && Key == 'F') {
    Form->FindCmd();
    Key = 0;
  } else if (ctrl && !shift && Key == 'R') {
    Form->ReplaceCmd();
    Key = 0;
  } else if (ctrl && !shift && Key == 'E') {
    // CheckOp is true when the operation is allowed, despite the restriction's negative name. The
    // key is used up even if it is not.
    if (Form->CheckOp(drDontEditReportScript)) Form->SwitchToCodeWindow();
    Key = 0;
  } else if (Form->Page() && !InspectorFocused(Form)) {
    if (shift && !ctrl && Key == VK_INSERT) {
      Form->PasteCmd();
      Key = 0;
    } else if (ctrl && !shift && Key == VK_INSERT) {
      Form->CopyCmd();
      Key = 0;
    } else if (shift && !ctrl && Key == VK_DELETE) {
      Form->CutCmd();
      Key = 0;
    }
  }
}

}  // namespace velmora
