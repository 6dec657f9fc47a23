// Find and replace of the designer window: memo texts on a page, the
// script on the code tab. The window keeps one search and runs it again
// with Find Next.
#pragma once

#include <QString>

#include "platform/base/Object.h"

namespace velmora {

class TvlxDesignerForm;

class TvlxDesignerSearch : public TObject {
  VELMORA_CLASS(TvlxDesignerSearch, TObject)

 public:
  explicit TvlxDesignerSearch(TvlxDesignerForm* Form) : FForm(Form) {}

  // Find (Replace false) and Replace: the search dialog, then the first
  // search when it is confirmed.
  void Execute(bool Replace);
  // A confirmed search: remembers it, starts at the first object (on the
  // code tab without FromTop: at the cursor) and searches once.
  void Start(const QString& Text, const QString& Replacement, bool CaseSensitive, bool Replace, bool FromTop);
  // Find Next: the remembered search from where the last one stopped.
  // Replacing asks before each match until All is answered. False when
  // nothing was found (after an information box when nothing at all was).
  bool FindNext();
  // Find Next is enabled once a search was confirmed.
  bool Started() const { return FStarted; }
  const QString& Text() const { return FText; }
  int Index() const { return FIndex; }

 private:
  // One match from the search index; false when there is none.
  bool FindOnPage();
  bool FindInCode();
  // Asks before replacing (Yes, No, Cancel, All); true to replace.
  bool AskReplace(bool& Stop);
  void ReplaceMatch();

  TvlxDesignerForm* FForm;
  QString FText;
  QString FReplacement;
  bool FCaseSensitive = false;
  bool FReplace = false;
  bool FReplaceAll = false;
  bool FStarted = false;
  int FIndex = 0;
  class TvlxCustomMemoView* FMatch = nullptr;
};

}  // namespace velmora
