// The designer settings component a host places once: the defaults of new
// reports (font, script language, margins, paper), the folders, the
// operations the user may not perform, and the events through which the
// host takes over loading, saving and the start-up screen. Designer
// windows on a report follow the component bound to that report (a host
// instance binds its own), else the active unbound one; without one the
// built-in defaults apply and nothing is restricted.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxContracts.h"
#include "core/vlxPrinter.h"
#include "platform/base/Method.h"
#include "platform/base/TypInfo.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TStrings;
class TvlxReport;

VELMORA_ENUM(TvlxDesignerRestriction, drDontInsertObject, drDontDeletePage, drDontCreatePage,
             drDontChangePageOptions, drDontCreateReport, drDontLoadReport, drDontSaveReport,
             drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions, drDontEditReportData,
             drDontShowRecentFiles, drDontEditReportScript, drDontEditInternalDatasets)
VELMORA_SET(TvlxDesignerRestrictions, TvlxDesignerRestriction)

class TvlxDesigner : public TvlxCustomDesignerSettings {
  VELMORA_CLASS(TvlxDesigner, TvlxCustomDesignerSettings)

 public:
  using TvlxLoadRecentReportEvent = TMethodPtr<bool(TvlxReport* Report, const QString& FileName)>;
  using TvlxGetTemplateListEvent = TMethodPtr<void(TStrings* List)>;

  explicit TvlxDesigner(TComponent* AOwner);
  ~TvlxDesigner() override;

  bool CloseQuery = true;
  QString DefaultScriptLanguage = QStringLiteral("PascalScript");
  TFont* DefaultFont() const { return FDefaultFont.get(); }
  // Copies the given font.
  void SetDefaultFont(const TFont* Value);
  Extended DefaultLeftMargin = 10;
  Extended DefaultRightMargin = 10;
  Extended DefaultTopMargin = 10;
  Extended DefaultBottomMargin = 10;
  int DefaultPaperSize = 9;
  TPrinterOrientation DefaultOrientation = poPortrait;
  bool Gradient = false;
  TColor GradientStart = clWindow;
  TColor GradientEnd = 11982554;
  QString OpenDir;
  QString SaveDir;
  QString TemplatesExt = QStringLiteral("vl3");
  QString TemplateDir;
  bool Standalone = false;
  TvlxDesignerRestrictions Restrictions;
  bool RTLLanguage = false;
  bool MemoParentFont = false;

  TvlxLoadRecentReportEvent OnLoadRecentReport;
  TNotifyEvent OnShow;
  TNotifyEvent OnInsertObject;
  TvlxGetTemplateListEvent OnGetTemplateList;
  TNotifyEvent OnShowStartupScreen;

 private:
  std::unique_ptr<TFont> FDefaultFont;
};

// The designer component the designer windows on Report follow (nullptr:
// none, the built-in defaults apply).
TvlxDesigner* vlxDesignerFor(TvlxReport* Report);
// True when no designer component serves Report or Op is not among its
// restrictions.
bool vlxCheckOp(TvlxReport* Report, TvlxDesignerRestriction Op);

}  // namespace velmora
