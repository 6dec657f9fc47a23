#include "preview/vlxPreviewStartup.h"

#include "preview/vlxProgress.h"

namespace velmora {

void vlxPreviewStartup()
{
  vlxSetProgressFactory([](TComponent* AOwner) { return new TvlxProgress(AOwner); });
}

void vlxPreviewShutdown()
{
  TvlxSearchDialog::SetLastSearchText(QString());
}

}  // namespace velmora
