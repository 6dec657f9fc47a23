/*
 * Finds the host interface behind a designer and answers its requests from the report, using
 * fallback values when there is no report and the two events for showing code and opening dialogs.
 */
#include "designer/vlxEditorHost.h"

#include <algorithm>

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "engine/vlxPictureCache.h"

namespace velmora {

TvlxEditorHost* vlxEditorHost(TvlxCustomDesigner* Designer)
{
  // A cross-cast: it succeeds only if the designer's class also derives from the host, and a null
  // designer gives null.
  return dynamic_cast<TvlxEditorHost*>(Designer);
}

void vlxAddToPictureCache(TvlxCustomDesigner* Designer, TvlxPictureView* View)
{
  TvlxEditorHost* host = vlxEditorHost(Designer);
  if (TvlxPictureCache* cache = host ? host->PictureCache() : nullptr)
    View->SetImageIndex(cache->AddPicture(View->Picture()));
}

TStrings* TvlxReportEditorHost::ScriptCode()
{
  return FHostReport ? FHostReport->ScriptText() : nullptr;
}

QString TvlxReportEditorHost::ScriptLanguage() const
{
  return FHostReport ? FHostReport->ScriptLanguage() : QString();
}

void TvlxReportEditorHost::ShowCodeAt(int Line, int Column)
{
  // Only the line is raised to 1; the column is kept as given.
  FCaretLine = std::max(Line, 1);
  FCaretColumn = Column;
  if (OnShowCode) OnShowCode(FCaretLine, FCaretColumn);
}

bool TvlxReportEditorHost::ShowEditorDialog(TvlxEditorDialog Dialog, TPersistent* Subject)
{
  return OnEditorDialog && OnEditorDialog(Dialog, Subject);
}

}  // namespace velmora
