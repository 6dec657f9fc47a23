// The dialogs that write the text of text objects: the memo editor with its
// format and highlight tabs, the expression editor, the display-format
// editor, the highlight editor and the system-text editor (which doubles as
// the memo editor's aggregate builder), and the text builders they share.
//
// Every dialog works on its controls or on copies and writes the object only
// when it closes with OK.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxView.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/vlxCtrls.h"

namespace velmora {

class TPageControl;
class TPanel;
class TPaintBox;
class TTabSheet;
class TToolButton;
class TUnicodeMemo;
class TvlxCustomDesigner;
class TvlxCustomMemoView;
class TvlxDataTreeForm;
class TvlxReport;

// ---- text builders ------------------------------------------------------------------

// The parts of an aggregate call the system-text editor builds.
struct TvlxAggregateParts {
  QString Function;    // "SUM", "MIN", "MAX", "AVG", "COUNT"
  QString Band;        // a data band's name; empty: none chosen
  QString DataSet;     // the dataset's alias
  QString DataField;   // the field name
  QString Expression;  // wins over the field when not empty
  bool CountInvisible = false;
  bool RunningTotal = false;
};

// The call without brackets: COUNT(band[,n]) or F(argument[,band[,n]]),
// where n is 1 for invisible bands plus 2 for a running total and is
// written only after a band; the argument is the expression, else the
// field reference <DataSet."Field">.
QString vlxAggregateText(const TvlxAggregateParts& Parts);

// What Insert Expression puts into a memo: Expr between the opening and the
// closing part of Delimiters (split at its first comma), a lone field
// reference "<...>" first losing its angle brackets.
QString vlxExpressionInsertText(const QString& Expr, const QString& Delimiters);

// The local-format suffix of a format: nothing for text, " #n" and the
// format string with its "," and "." turned into the decimal separator (the
// format's own, else SystemSeparator) for numbers, " #d" / " #b" and the
// format string for dates and booleans.
QString vlxFormatSuffix(const TvlxFormat& Format, QChar SystemSeparator);

// ---- display-format editor ----------------------------------------------------------

class TvlxFormatEditorForm : public TForm {
  VELMORA_CLASS(TvlxFormatEditorForm, TForm)

 public:
  explicit TvlxFormatEditorForm(TComponent* AOwner);
  ~TvlxFormatEditorForm() override;

  // Assigned by the caller before showing, read after OK.
  TvlxFormat* Format() const { return FFormat.get(); }

  // The three group boxes moved onto Host, then the show step.
  void HostControls(TWinControl* Host);
  // The hide step, which fills Format from the controls.
  void UnhostControls();

  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void CategoryLBClick(TObject* Sender);
  void FormatLBClick(TObject* Sender);

  TGroupBox *CategoryGB, *FormatGB, *FormatStrGB;
  TListBox *CategoryLB, *FormatLB;
  TEdit *FormatE, *SeparatorE;
  TLabel *FormatStrL, *SeparatorL;
  TButton *OkB, *CancelB;

 private:
  std::unique_ptr<TvlxFormat> FFormat;
};

// ---- highlight editor ---------------------------------------------------------------

class TvlxHighlightEditorForm : public TForm {
  VELMORA_CLASS(TvlxHighlightEditorForm, TForm)

 public:
  TvlxHighlightEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer);

  // The memo whose highlight is edited; set before showing.
  TvlxCustomMemoView* MemoView = nullptr;

  void HostControls(TWinControl* Host);
  // Takes AModalResult as its own and runs the hide step (which writes
  // only for OK).
  void UnhostControls(int AModalResult);

  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void FontColorBClick(TObject* Sender);
  void BackColorBClick(TObject* Sender);
  void BackgroundRBClick(TObject* Sender);
  void ConditionEButtonClick(TObject* Sender);

  TColor FontColor() const { return FFontColor; }
  TColor BackColor() const { return FBackColor; }

  TGroupBox *ConditionGB, *FontGB, *BackgroundGB;
  TvlxComboEdit* ConditionE;
  TCheckBox *BoldCB, *ItalicCB, *UnderlineCB;
  TButton *FontColorB, *BackColorB;
  TRadioButton *TransparentRB, *OtherRB;
  TButton *OkB, *CancelB;

 private:
  void ShowSwatches();

  TvlxCustomDesigner* FDesigner;
  TColor FFontColor = clBlack;
  TColor FBackColor = clNone;
};

// ---- system-text editor -------------------------------------------------------------

class TvlxSysMemoEditorForm : public TForm {
  VELMORA_CLASS(TvlxSysMemoEditorForm, TForm)

 public:
  TvlxSysMemoEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer);

  // In: the object's text; out after OK: the text chosen.
  QString Text;
  // Only the aggregate builder (the memo editor's Insert Aggregate).
  bool AggregateOnly = false;

  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ModeClick(TObject* Sender);
  void DataBandCBChange(TObject* Sender);
  void DataSetCBChange(TObject* Sender);
  void DataFieldCBChange(TObject* Sender);
  void ExpressionEButtonClick(TObject* Sender);
  // The sample label follows every change of the aggregate's parts.
  void UpdateSample(TObject* Sender);

  // The aggregate the controls describe.
  TvlxAggregateParts AggregateParts() const;

  TRadioButton *SysVariableRB, *TextRB, *AggregateRB;
  TGroupBox *SysVariableGB, *TextGB, *AggregatePanel;
  TComboBox *SysVariableCB, *FunctionCB, *DataBandCB, *DataSetCB, *DataFieldCB;
  TEdit* TextE;
  TvlxComboEdit* ExpressionE;
  TCheckBox *CountInvisibleCB, *RunningTotalCB;
  TLabel* SampleL;
  TButton *OkB, *CancelB;

 private:
  TvlxCustomDesigner* FDesigner;
  TvlxReport* FReport = nullptr;
};

// ---- expression editor --------------------------------------------------------------

class TvlxExprEditorForm : public TForm {
  VELMORA_CLASS(TvlxExprEditorForm, TForm)

 public:
  explicit TvlxExprEditorForm(TComponent* AOwner);

  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ExprMemoKeyPress(TObject* Sender, QChar& Key);

  // The report whose settings store keeps the window's layout; its data
  // tree fills Panel (a double-click inserts the entry's text at the caret).
  void SetReport(TvlxReport* Value);
  TvlxDataTreeForm* DataTree() const { return FDataTree; }
  // The data tree's tab and top node between two openings of the dialog.
  static TPoint& LastPosition();

  TPanel* Panel;
  TLabel* ExprL;
  TMemo* ExprMemo;
  TButton *OkB, *CancelB;

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  void DataTreeDblClick(TObject* Sender);

  TvlxReport* FReport = nullptr;
  TvlxDataTreeForm* FDataTree = nullptr;
};

// The expression editor on Expr, owned by Designer: its text after OK,
// empty otherwise.
QString vlxEditExpression(TvlxCustomDesigner* Designer, const QString& Expr);

// ---- memo editor --------------------------------------------------------------------

class TvlxMemoEditorForm : public TForm {
  VELMORA_CLASS(TvlxMemoEditorForm, TForm)

 public:
  TvlxMemoEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer);

  // The memo edited; set before showing.
  TvlxCustomMemoView* MemoView = nullptr;
  // The edited text, filled when the form hides.
  QString Text;

  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormResize(TObject* Sender);
  void MemoKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ExprBClick(TObject* Sender);
  void AggregateBClick(TObject* Sender);
  void LocalFormatBClick(TObject* Sender);
  void WordWrapBClick(TObject* Sender);

  bool IsUnicode() const { return FIsUnicode; }
  TvlxFormatEditorForm* FormatEditor() const { return FFormat; }
  TvlxHighlightEditorForm* HighlightEditor() const { return FHighlight; }

  TPageControl* PageControl;
  TTabSheet *TextTS, *FormatTS, *HighlightTS;
  TWinControl* ToolBar;
  TButton *ExprB, *AggregateB, *LocalFormatB;
  TCheckBox* WordWrapB;
  // The editing control, created when the form shows.
  TMemo* Memo = nullptr;
  TButton *OkB, *CancelB;

 private:
  TvlxCustomDesigner* FDesigner;
  bool FIsUnicode = false;
  TvlxFormatEditorForm* FFormat = nullptr;
  TvlxHighlightEditorForm* FHighlight = nullptr;
};

}  // namespace velmora
