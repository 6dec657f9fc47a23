/*
 * Runs one remembered search over either the memos of a page or the script, depending on whether
 * the form has a current page. Execute() collects the options, Start() stores them and FindNext()
 * does the work, asking and replacing as it goes. FIndex carries the position between calls: an
 * object index on a page, a text position in the script. FMatch tells ReplaceMatch() which of the
 * two was found.
 */
#include "designer/vlxDesignerSearch.h"

#include <QLocale>

#include "core/vlxMemo.h"
#include "core/vlxResources.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxSyntaxMemo.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/StdCtrls.h"
#include "preview/vlxProgress.h"

namespace velmora {

namespace {

QString SearchRes(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

bool Contains(const QString& Text, const QString& What, bool CaseSensitive)
{
  if (CaseSensitive) return Text.contains(What);
  const QLocale locale;
  // Both sides are upper-cased by the default locale's rules, so they are folded alike.
  return locale.toUpper(Text).contains(locale.toUpper(What));
}

}  // namespace

void TvlxDesignerSearch::Execute(bool Replace)
{
  TvlxSearchDialog dialog(nullptr);
  dialog.ReplacePanel()->SetVisible(Replace);
  // "Search from top" means nothing on a page: a page is searched from its first object.
  dialog.TopCB()->SetEnabled(!FForm->Page());
  if (!FText.isEmpty()) dialog.TextE()->SetText(FText);
  if (dialog.ShowModal() != mrOk) return;
  Start(dialog.TextE()->Text(), dialog.ReplaceE()->Text(), dialog.CaseCB()->Checked(), Replace,
        dialog.TopCB()->Checked());
}

void TvlxDesignerSearch::Start(const QString& Text, const QString& Replacement, bool CaseSensitive,
                               bool Replace, bool FromTop)
{
  FText = Text;
  FReplacement = Replacement;
  FCaseSensitive = CaseSensitive;
  FReplace = Replace;
  FReplaceAll = false;
  FStarted = true;
  FIndex = 0;
  if (!FForm->Page() && !FromTop) FIndex = FForm->CodeWindow()->GetPlainPos();
  FindNext();
}

bool TvlxDesignerSearch::FindNext()
{
  if (!FStarted || FText.isEmpty()) return false;
  // An answer of All lasts for one call only; the next Find Next asks again.
  FReplaceAll = false;
  bool found = false;
  for (;;) {
    const bool match = FForm->Page() ? FindOnPage() : FindInCode();
    if (!match) break;
    found = true;
    if (!FReplace) break;
    bool stop = false;
    if (AskReplace(stop)) ReplaceMatch();
    // Yes and No both end the call after one match, and only All keeps looping. Running out of
    // matches then shows no message, because found is already true.
    if (stop || !FReplaceAll) break;
  }
  if (!found)
    MessageDlg(SearchRes("dsTextNotFound").replace(QStringLiteral("%s"), FText), mtInformation,
               MsgDlgButtons({mbOK}));
  return found;
}

bool TvlxDesignerSearch::FindOnPage()
{
  TList* objects = FForm->Objects();
  for (int i = FIndex; i < objects->Count(); ++i) {
    auto* memo = dynamic_cast<TvlxCustomMemoView*>(static_cast<TvlxComponent*>(objects->Items(i)));
    if (!memo || !Contains(memo->Text(), FText, FCaseSensitive)) continue;
    // Moves past this memo so that the next search, or the next round under All, does not find it
    // again.
    FIndex = i + 1;
    FMatch = memo;
    FForm->Workspace()->Controller()->SelectOnly(memo);
    FForm->Workspace()->Controller()->SelectionChanged();
    return true;
  }
  return false;
}

bool TvlxDesignerSearch::FindInCode()
{
  FMatch = nullptr;
  return FForm->CodeWindow()->Find(FText, FCaseSensitive, FIndex);
}

bool TvlxDesignerSearch::AskReplace(bool& Stop)
{
  if (FReplaceAll) return true;
  const TModalResult answer = MessageDlg(SearchRes("dsReplace").replace(QStringLiteral("%s"), FText),
                                         mtConfirmation, MsgDlgButtons({mbYes, mbNo, mbCancel, mbAll}));
  Stop = answer == mrCancel;
  FReplaceAll = answer == mrAll;
  return answer == mrYes || answer == mrAll;
}

void TvlxDesignerSearch::ReplaceMatch()
{
  if (FMatch) {
    QString text = FMatch->Text();
    // Replaces every occurrence in the memo at once, so one answer covers the whole text.
    text.replace(FText, FReplacement, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    FMatch->SetText(text);
  } else {
    FForm->CodeWindow()->SetSelText(FReplacement);
    // The next search starts behind the replacement.
    FIndex += int(FReplacement.size()) - int(FText.size());
  }
  FForm->SetModified(true);
}

}  // namespace velmora
