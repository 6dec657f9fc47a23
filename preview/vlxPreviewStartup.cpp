/*
 * Installs the factories that create the progress box and the preview window, and on shutdown
 * empties the remembered search text.
 */
#include "preview/vlxPreviewStartup.h"

#include "preview/vlxPreviewForm.h"
#include "preview/vlxProgress.h"

namespace velmora {

void vlxPreviewStartup()
{
  vlxSetProgressFactory([](TComponent* AOwner) { return new TvlxProgress(AOwner); });
  vlxSetPreviewFormFactory([](TComponent* AOwner) { return new TvlxPreviewForm(AOwner); });
}

void vlxPreviewShutdown()
{
  TvlxSearchDialog::SetLastSearchText(QString());
}

}  // namespace velmora
