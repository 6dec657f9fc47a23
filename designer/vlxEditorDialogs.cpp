/*
 * Opens the modal editor for one dialog kind and gets its result back into the edited object. Each
 * case first casts Subject to the type its dialog edits, so a null or mismatched subject gives
 * false before a window is built. The dialogs then work in two ways: some edit a copy or a text
 * that is written back here only after OK, others receive the object itself and only report
 * whether they were confirmed.
 */
#include "designer/vlxEditorDialogs.h"

#include "core/vlxBands.h"
#include "core/vlxClass.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxPageEditor.h"
#include "designer/vlxPictureEditor.h"
#include "designer/vlxStyleEditors.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

bool vlxRunEditorDialog(TvlxCustomDesigner* Designer, TvlxEditorDialog Dialog, TPersistent* Subject)
{
  switch (Dialog) {
    case edMemo: {
      auto* memo = dynamic_cast<TvlxCustomMemoView*>(Subject);
      if (!memo) return false;
      TvlxMemoEditorForm form(Designer, Designer);
      // The form is given the view, yet the new text is read from form.Text and stored here, after
      // OK.
      form.MemoView = memo;
      if (form.ShowModal() != mrOk) return false;
      memo->SetText(form.Text);
      return true;
    }
    case edSysMemo: {
      auto* memo = dynamic_cast<TvlxCustomMemoView*>(Subject);
      if (!memo) return false;
      TvlxSysMemoEditorForm form(Designer, Designer);
      form.Text = memo->Text();
      if (form.ShowModal() != mrOk) return false;
      memo->SetText(form.Text);
      return true;
    }
    case edDisplayFormat: {
      auto* format = dynamic_cast<TvlxFormat*>(Subject);
      if (!format) return false;
      TvlxFormatEditorForm form(Designer);
      // The form edits its own format object, so Cancel leaves the subject untouched. The frame
      // and lines dialogs follow the same pattern.
      form.Format()->Assign(format);
      if (form.ShowModal() != mrOk) return false;
      format->Assign(form.Format());
      return true;
    }
    case edFrame: {
      auto* frame = dynamic_cast<TvlxFrame*>(Subject);
      if (!frame) return false;
      TvlxFrameEditorForm form(Designer);
      form.Frame()->Assign(frame);
      if (form.ShowModal() != mrOk) return false;
      frame->Assign(form.Frame());
      return true;
    }
    case edStrings: {
      auto* lines = dynamic_cast<TStrings*>(Subject);
      if (!lines) return false;
      TvlxStringsEditorForm form(Designer);
      form.Memo->Lines()->Assign(lines);
      if (form.ShowModal() != mrOk) return false;
      lines->Assign(form.Memo->Lines());
      return true;
    }
    case edDataBand: {
      auto* band = dynamic_cast<TvlxDataBand*>(Subject);
      if (!band) return false;
      TvlxDataBandEditorForm form(Designer);
      // The dialog gets the band itself and nothing is copied back here, unlike the cases above.
      form.DataBand = band;
      return form.ShowModal() == mrOk;
    }
    case edGroup: {
      auto* band = dynamic_cast<TvlxGroupHeader*>(Subject);
      if (!band) return false;
      TvlxGroupEditorForm form(Designer, Designer);
      form.GroupHeader = band;
      return form.ShowModal() == mrOk;
    }
    case edPicture: {
      auto* picture = dynamic_cast<TPicture*>(Subject);
      return picture && vlxEditPicture(Designer, picture);
    }
    case edPageOptions: {
      auto* page = dynamic_cast<TvlxReportPage*>(Subject);
      return page && vlxEditPageSettings(Designer, page);
    }
  }
  return false;
}

}  // namespace velmora
