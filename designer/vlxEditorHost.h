// What the object inspector and the property and component editors ask of
// the designer window beyond the designer contract: its measurement units,
// the script its code page edits and the way to show a line of it, its
// script restriction, the page it shows and its editor dialogs.
//
// TvlxReportEditorHost serves all of it from the report itself: the
// script is the report's script text, the units and the caret are kept
// here. A designer window derives from it and overrides what it has a
// control for (the code page, the dialogs).
#pragma once

#include <QString>

#include "engine/vlxPageSettings.h"
#include "platform/base/Method.h"

namespace velmora {

class TPersistent;
class TStrings;
class TvlxCustomDesigner;
class TvlxPage;
class TvlxPictureCache;
class TvlxPictureView;
class TvlxReport;

// The designer's editor dialogs the editors open on an object (or on a
// copy of a part of one): the memo editor, the system-text dialog, the
// display-format editor, the frame editor, the picture editor, the lines
// editor, the page options, the data-band and the group dialogs.
VELMORA_ENUM(TvlxEditorDialog, edMemo, edSysMemo, edDisplayFormat, edFrame, edPicture, edStrings,
             edPageOptions, edDataBand, edGroup)

class TvlxEditorHost {
 public:
  virtual ~TvlxEditorHost() = default;

  virtual TvlxDesignerUnits DesignerUnits() const = 0;
  // The lines of the script the code page edits; nullptr without a report.
  virtual TStrings* ScriptCode() = 0;
  virtual QString ScriptLanguage() const = 0;
  // False while the designer's restrictions forbid editing the script.
  virtual bool CanEditScript() const = 0;
  // Switches to the code page, repaints it and puts the caret at Column of
  // Line (both 1-based; a line below 1 is line 1).
  virtual void ShowCodeAt(int Line, int Column) = 0;
  // Shows the page in the designer.
  virtual void ShowPage(TvlxPage* Page) = 0;
  // Opens the dialog on Subject; true when it was confirmed (it then wrote
  // Subject).
  virtual bool ShowEditorDialog(TvlxEditorDialog Dialog, TPersistent* Subject) = 0;
  // The pictures of the designed report, by the image indexes of its
  // picture views (undo and the clipboard keep pictures as indexes); none
  // without a designer window.
  virtual TvlxPictureCache* PictureCache() const { return nullptr; }
};

// The designer's host, or nullptr when the designer has none.
TvlxEditorHost* vlxEditorHost(TvlxCustomDesigner* Designer);
// A picture view's new picture joins the designer's picture cache, and the
// view takes its index there (nothing without a cache).
void vlxAddToPictureCache(TvlxCustomDesigner* Designer, TvlxPictureView* View);

class TvlxReportEditorHost : public TvlxEditorHost {
 public:
  using TvlxShowCodeEvent = TMethodPtr<void(int Line, int Column)>;
  using TvlxEditorDialogEvent = TMethodPtr<bool(TvlxEditorDialog Dialog, TPersistent* Subject)>;

  explicit TvlxReportEditorHost(TvlxReport* Report) : FHostReport(Report) {}

  TvlxDesignerUnits DesignerUnits() const override { return FUnits; }
  void SetDesignerUnits(TvlxDesignerUnits Value) { FUnits = Value; }
  TStrings* ScriptCode() override;
  QString ScriptLanguage() const override;
  bool CanEditScript() const override { return FCanEditScript; }
  void SetCanEditScript(bool Value) { FCanEditScript = Value; }
  // Keeps the caret and tells OnShowCode.
  void ShowCodeAt(int Line, int Column) override;
  void ShowPage(TvlxPage* Page) override { FShownPage = Page; }
  // OnEditorDialog decides; without one no dialog is confirmed.
  bool ShowEditorDialog(TvlxEditorDialog Dialog, TPersistent* Subject) override;

  TvlxPictureCache* PictureCache() const override { return FPictureCache; }
  void SetPictureCache(TvlxPictureCache* Value) { FPictureCache = Value; }

  int CaretLine() const { return FCaretLine; }
  int CaretColumn() const { return FCaretColumn; }
  TvlxPage* ShownPage() const { return FShownPage; }

  TvlxShowCodeEvent OnShowCode;
  TvlxEditorDialogEvent OnEditorDialog;

 private:
  TvlxReport* FHostReport;
  TvlxDesignerUnits FUnits = duCM;
  bool FCanEditScript = true;
  int FCaretLine = 0;
  int FCaretColumn = 0;
  TvlxPage* FShownPage = nullptr;
  TvlxPictureCache* FPictureCache = nullptr;
};

}  // namespace velmora
