// The frame, style and tab-order editors and the designer options dialog,
// run modally with their answers given through the controls and the
// scripted UI services.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "EditorDialogFixture.h"
#include "core/vlxDialogControl.h"
#include "core/vlxStyles.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxOptionsEditor.h"
#include "designer/vlxStyleEditors.h"
#include "platform/graphics/Colors.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A dialog control over a windowed button.
class ButtonControl : public TvlxDialogControl {
  VELMORA_CLASS(ButtonControl, TvlxDialogControl)

 public:
  explicit ButtonControl(TComponent* AOwner) : TvlxDialogControl(AOwner)
  {
    InitControl(new TButton(nullptr));
  }
};

// A dialog control over a label (not windowed, so not in the tab order).
class LabelControl : public TvlxDialogControl {
  VELMORA_CLASS(LabelControl, TvlxDialogControl)

 public:
  explicit LabelControl(TComponent* AOwner) : TvlxDialogControl(AOwner) { InitControl(new TLabel(nullptr)); }
};

// Adds nothing to the base; it names the suite and is what TabOrder builds on.
class StyleEditors : public EditorDialogFixture {};

// Lists the children in the order of Objects(), the order that the tab-order editor rearranges.
QStringList ChildNames(const TvlxComponent* Parent)
{
  QStringList names;
  for (const TvlxComponent* child : Parent->Objects())
    names << child->Name();
  return names;
}

TEST_F(StyleEditors, AllFrameLinesColourReachesEveryLine)
{
  TvlxFrameEditorForm form(Designer);
  form.Frame()->LeftLine()->SetWidth(2);
  RunDialog<TvlxFrameEditorForm>(form, [](TvlxFrameEditorForm& f) {
    EXPECT_EQ(f.FrameLineCB->ItemIndex(), 1);
    EXPECT_EQ(f.FrameWidthCB->Text(), QStringLiteral("2"));
    // Another side shows its own width; neither side changes.
    f.FrameLineCB->SetItemIndex(2);
    // The test calls the change handler itself after setting the index, so that the width box is
    // filled from the newly chosen side: it goes from 2 to 1 while the left line keeps its 2.
    f.FrameLineCBChange(&f);
    EXPECT_EQ(f.FrameWidthCB->Text(), QStringLiteral("1"));
    EXPECT_EQ(f.Frame()->LeftLine()->Width(), 2);
    // Entry 0 addresses the four lines together. The colour reaches them all, and the left line's
    // width of 2 goes with it, as the loop after the run checks.
    f.FrameLineCB->SetItemIndex(0);
    f.ColorChosen(7, clRed);
    f.FrameAllB->Click();
  });
  const TvlxFrame* frame = form.Frame();
  for (const TvlxFrameLine* line :
       {frame->LeftLine(), frame->TopLine(), frame->RightLine(), frame->BottomLine()}) {
    EXPECT_EQ(line->Color(), clRed);
    EXPECT_EQ(line->Width(), 2);
  }
  EXPECT_EQ(frame->Typ(), (TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
}

TEST_F(StyleEditors, FrameWidthsAndShadow)
{
  TvlxFrameEditorForm form(Designer);
  RunDialog<TvlxFrameEditorForm>(form, [](TvlxFrameEditorForm& f) {
    f.FrameLineCB->SetItemIndex(3);
    f.FrameLineCBChange(&f);
    f.FrameWidthCB->SetText(QStringLiteral("1,5"));
    // The handler learns from its sender which box was changed, so the box itself is passed: here
    // the width of the top line, entry 3, and further down the shadow's width. The comma in 1,5 is
    // read as a decimal sign.
    f.ButtonClick(f.FrameWidthCB);
    // Not a number: an error box, the width stays.
    f.FrameWidthCB->SetText(QStringLiteral("wide"));
    f.ButtonClick(f.FrameWidthCB);
    f.ShadowB->Click();
    f.ShadowWidthCB->SetText(QStringLiteral("6"));
    f.ButtonClick(f.ShadowWidthCB);
    f.FrameTopB->Click();
  });
  EXPECT_EQ(form.Frame()->TopLine()->Width(), 1.5);
  EXPECT_EQ(form.Frame()->LeftLine()->Width(), 1);
  EXPECT_TRUE(form.Frame()->DropShadow());
  EXPECT_EQ(form.Frame()->ShadowWidth(), 6);
  EXPECT_EQ(form.Frame()->Typ(), TvlxFrameTypes{ftTop});
  ASSERT_EQ(UI->Requests().size(), 1);
  EXPECT_EQ(UI->Requests()[0].Kind, ScriptedUIServices::ukMessageBox);
}

TEST_F(StyleEditors, DuplicateStyleNameIsRefused)
{
  Report.Styles()->Add()->SetName(QStringLiteral("Heading"));
  // Answers are taken in the order they were queued, so the name comes before the error box, and
  // both must be there before the dialog runs. The new name differs from Heading in case alone and
  // still counts as a duplicate.
  UI->PushText(QStringLiteral("heading"));  // the new style's name
  UI->PushResult(IDOK);                     // the error box
  TvlxStyleEditorForm form(Designer, &Report);
  RunDialog<TvlxStyleEditorForm>(form, [](TvlxStyleEditorForm& f) {
    f.AddB->Click();
    // The refused name does not undo the new style: it stays in the list as Style1, so the report
    // ends with two.
    EXPECT_EQ(f.Selected()->Name(), QStringLiteral("Style1"));
    EXPECT_EQ(f.StylesTV->TopItem(1)->Text(), QStringLiteral("Style1"));
  });
  ASSERT_EQ(Report.Styles()->Count(), 2);
  EXPECT_EQ(Report.Styles()->GetItem(1)->Name(), QStringLiteral("Style1"));
  ASSERT_EQ(UI->Requests().size(), 2);
  EXPECT_EQ(UI->Requests()[1].Text, QStringLiteral("Duplicate name"));
}

TEST_F(StyleEditors, DeletingStylesMovesTheSelection)
{
  Report.Styles()->Add()->SetName(QStringLiteral("A"));
  Report.Styles()->Add()->SetName(QStringLiteral("B"));
  TvlxStyleEditorForm form(Designer, &Report);
  RunDialog<TvlxStyleEditorForm>(
      form,
      [](TvlxStyleEditorForm& f) {
        // B, the second style, is deleted first and the selection falls back to A. With A gone as
        // well nothing is selected, and the colour and frame buttons are disabled.
        f.StylesTV->SetSelected(f.StylesTV->TopItem(1));
        f.DeleteB->Click();
        EXPECT_EQ(f.Selected()->Name(), QStringLiteral("A"));
        f.DeleteB->Click();
        EXPECT_EQ(f.Selected(), nullptr);
        EXPECT_FALSE(f.ColorB->Enabled());
        EXPECT_FALSE(f.FrameB->Enabled());
      },
      mrCancel);
  // The deletions did not touch the report while the dialog was open for good: after Cancel it
  // still has both styles.
  EXPECT_EQ(Report.Styles()->Count(), 2);
}

TEST_F(StyleEditors, StylesSaveAsVs3AndLoadBack)
{
  QTemporaryDir dir;
  // The dialogs start in the designer component's folders.
  TvlxDesigner designer(nullptr);
  designer.SetReport(&Report);
  // The two folders differ, so the checks of InitialDir can tell whether saving and loading each
  // start in their own.
  designer.OpenDir = dir.filePath(QStringLiteral("open"));
  designer.SaveDir = dir.filePath(QStringLiteral("save"));
  Report.Styles()->Add()->SetName(QStringLiteral("Heading"));
  Report.Styles()->GetItem(0)->SetColor(clYellow);
  // The chosen name has a foreign extension, which saving replaces: x.txt becomes x.vs3. The file
  // is written on the click of SaveB, so cancelling the dialog afterwards does not take it back.
  UI->PushFiles({dir.filePath(QStringLiteral("x.txt"))});
  TvlxStyleEditorForm saving(Designer, &Report);
  RunDialog<TvlxStyleEditorForm>(
      saving, [](TvlxStyleEditorForm& f) { f.SaveB->Click(); }, mrCancel);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.txt"))));
  ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("x.vs3"))));
  EXPECT_EQ(UI->Requests()[0].FileParams.Filter, QStringLiteral("Style (*.vs3)|*.vs3"));
  EXPECT_EQ(UI->Requests()[0].FileParams.InitialDir, designer.SaveDir);

  // Emptied so that the style found afterwards can only come from the file.
  Report.Styles()->Clear();
  UI->PushFiles({dir.filePath(QStringLiteral("x.vs3"))});
  TvlxStyleEditorForm loading(Designer, &Report);
  RunDialog<TvlxStyleEditorForm>(loading, [](TvlxStyleEditorForm& f) {
    f.LoadB->Click();
    EXPECT_EQ(f.Selected()->Name(), QStringLiteral("Heading"));
  });
  ASSERT_EQ(Report.Styles()->Count(), 1);
  EXPECT_EQ(Report.Styles()->GetItem(0)->Color(), clYellow);
  EXPECT_EQ(UI->Requests().back().FileParams.InitialDir, designer.OpenDir);
}

TEST_F(StyleEditors, StyleFontAndFrameFromTheirDialogs)
{
  Report.Styles()->Add()->SetName(QStringLiteral("Body"));
  TFontDescription font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.Size = 14;
  font.Bold = true;
  font.Charset = 204;
  UI->PushFont(font);
  TvlxStyleEditorForm form(Designer, &Report);
  RunDialog<TvlxStyleEditorForm>(form, [](TvlxStyleEditorForm& f) {
    f.FontB->Click();
    bool shown = false;
    // Set up before the click, because FrameB opens the frame dialog modally on top of this one
    // and Click returns after it has closed.
    WhenDialogShows<TvlxFrameEditorForm>([](TvlxFrameEditorForm& frame) { frame.FrameAllB->Click(); }, mrOk,
                                         shown);
    f.FrameB->Click();
    EXPECT_TRUE(shown);
  });
  TvlxStyleItem* style = Report.Styles()->GetItem(0);
  EXPECT_EQ(style->Font()->Size(), 14);
  EXPECT_TRUE(style->Font()->Style().Contains(fsBold));
  // "Default charset" is checked: the chosen character set gives way.
  EXPECT_EQ(style->Font()->Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(style->Frame()->Typ(), (TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
}

class TabOrder : public StyleEditors {
 protected:
  void SetUp() override
  {
    StyleEditors::SetUp();
    Dialog = new TvlxDialogPage(&Report);
    Dialog->SetName(QStringLiteral("Dialog1"));
    for (const char* name : {"Button1", "Label1", "Button2", "Button3"}) {
      // The first letter picks the class: L gives the label, B a button. The casts are needed
      // because the two branches of the conditional must have a common type.
      TvlxDialogControl* c = name[0] == 'L' ? static_cast<TvlxDialogControl*>(new LabelControl(Dialog))
                                            : static_cast<TvlxDialogControl*>(new ButtonControl(Dialog));
      c->SetParent(Dialog);
      c->SetName(QString::fromLatin1(name));
    }
    Designer->SetPage(Dialog);
  }
  TvlxDialogPage* Dialog = nullptr;
};

TEST_F(TabOrder, MovesExchangeChildrenAndCancelPutsThemBack)
{
  TvlxTabOrderEditorForm form(Designer, Designer);
  QStringList moved;
  RunDialog<TvlxTabOrderEditorForm>(
      form,
      [&moved, this](TvlxTabOrderEditorForm& f) {
        // Three entries for four children: Label1 is not windowed and is left out, so an index in
        // this list is not an index in Objects().
        ASSERT_EQ(f.ControlsLB->Count(), 3);
        f.ControlsLB->SetItemIndex(0);
        f.UpB->Click();  // the first moves no further up
        EXPECT_EQ(ChildNames(Dialog), (QStringList{"Button1", "Label1", "Button2", "Button3"}));
        // Button1 changes places with the next listed control, Button2, while Label1 between them
        // stays where it is: Button1, Label1, Button2 becomes Button2, Label1, Button1.
        f.DownB->Click();
        EXPECT_EQ(f.ControlsLB->ItemIndex(), 1);
        // Noted while the dialog is open, since the page is rearranged at once and Cancel restores
        // the old order.
        moved = ChildNames(Dialog);
      },
      mrCancel);
  EXPECT_EQ(moved, (QStringList{"Button2", "Label1", "Button1", "Button3"}));
  EXPECT_EQ(ChildNames(Dialog), (QStringList{"Button1", "Label1", "Button2", "Button3"}));
}

TEST_F(TabOrder, OkKeepsTheNewOrderAndRenumbersTabOrders)
{
  TvlxTabOrderEditorForm form(Designer, Designer);
  RunDialog<TvlxTabOrderEditorForm>(form, [](TvlxTabOrderEditorForm& f) {
    f.ControlsLB->SetItemIndex(2);
    f.UpB->Click();
  });
  EXPECT_EQ(ChildNames(Dialog), (QStringList{"Button1", "Label1", "Button3", "Button2"}));
  // Index counts in Objects(), where 1 is the label. A label is not windowed, so the cast to
  // TWinControl fits the buttons at 0, 2 and 3 but not that one.
  auto tabOrder = [this](int Index) {
    return static_cast<TWinControl*>(
               static_cast<TvlxDialogControl*>(Dialog->Objects()[size_t(Index)])->Control())
        ->TabOrder();
  };
  EXPECT_LT(tabOrder(0), tabOrder(2));
  EXPECT_LT(tabOrder(2), tabOrder(3));
}

TEST_F(StyleEditors, OptionsOnADialogPageKeepTheUnitSettings)
{
  TvlxOptionsEditor form(Designer);
  form.Options.UnitsEnabled = false;
  form.Options.Units = duInches;
  RunDialog<TvlxOptionsEditor>(form, [](TvlxOptionsEditor& f) {
    EXPECT_FALSE(f.CMRB->Enabled());
    EXPECT_FALSE(f.PixelsE->Enabled());
    // Code can set a control that is disabled, so the dialog must itself leave the unit settings
    // alone: the unit stays inches and 0,5 does not replace the 0.1 in GridSize[0]. The grid of
    // dialog pages in GridSize[3] is not bound to the unit and takes the 8.
    f.CMRB->SetChecked(true);
    f.CME->SetText(QStringLiteral("0,5"));
    f.DialogFormE->SetText(QStringLiteral("8"));
    // A size outside the list.
    f.MemoEditorSizeCB->SetText(QStringLiteral("16"));
  });
  EXPECT_EQ(form.Options.Units, duInches);
  EXPECT_EQ(form.Options.GridSize[0], 0.1);
  EXPECT_EQ(form.Options.GridSize[3], 8);
  EXPECT_EQ(form.Options.MemoFontSize, 16);
}

TEST_F(StyleEditors, OptionsTakeEverySettingOnOk)
{
  UI->PushColor(clGray);
  TvlxOptionsEditor form(Designer);
  RunDialog<TvlxOptionsEditor>(form, [](TvlxOptionsEditor& f) {
    f.PixelsRB->SetChecked(true);
    f.PixelsE->SetText(QStringLiteral(" 8 "));
    f.InchesE->SetText(QStringLiteral("0.25"));
    f.GapE->SetText(QStringLiteral("10"));
    f.ShowGridCB->SetChecked(false);
    f.LCDCB->SetChecked(true);
    f.WorkspaceB->Click();
  });
  EXPECT_EQ(form.Options.Units, duPixels);
  // GridSize holds a size per unit: 0 for centimetres, 1 for inches, 2 for pixels. A size is
  // stored even if its unit is not the chosen one, as the 0.25 inches are here with pixels
  // selected.
  EXPECT_EQ(form.Options.GridSize[2], 8);
  EXPECT_EQ(form.Options.GridSize[1], 0.25);
  EXPECT_EQ(form.Options.GapBetweenBands, 10);
  EXPECT_FALSE(form.Options.ShowGrid);
  EXPECT_TRUE(form.Options.GridLCD);
  EXPECT_EQ(form.Options.WorkspaceColor, clGray);
  // The colour dialog offered the button-face colour as a custom colour.
  EXPECT_EQ(QColorDialog::customColor(0), ColorToQColor(ColorToRGB(clBtnFace)));
}

TEST_F(StyleEditors, OptionsWithABadNumberChangeNothing)
{
  TvlxOptionsEditor form(Designer);
  // A copy by value, compared while the refused dialog is still open and again after Cancel, so
  // that partly applied options show in either place.
  const TvlxDesignerOptions before = form.Options;
  RunDialog<TvlxOptionsEditor>(
      form,
      [&before](TvlxOptionsEditor& f) {
        // The grid sizes and the switch come before the bad gap.
        f.CME->SetText(QStringLiteral("0,3"));
        f.ShowGridCB->SetChecked(false);
        f.GapE->SetText(QStringLiteral("wide"));
        EXPECT_TRUE(OkRefused(f));
        EXPECT_EQ(f.Options, before);
      },
      mrCancel);
  EXPECT_EQ(form.Options, before);
  ASSERT_EQ(UI->Requests().size(), 1);
  EXPECT_EQ(UI->Requests()[0].Kind, ScriptedUIServices::ukMessageBox);
}

TEST_F(StyleEditors, RestoreDefaultsWins)
{
  // An event is made of an object and one of its methods, so the test needs a small target that
  // counts its calls and puts in default options.
  struct Defaults {
    int Calls = 0;
    void Restore(TvlxDesignerOptions& Options)
    {
      ++Calls;
      Options = TvlxDesignerOptions();
    }
  } defaults;
  TvlxOptionsEditor form(Designer);
  form.Options.ShowGrid = false;
  form.Options.GapBetweenBands = 20;
  form.OnRestoreDefaults = TvlxOptionsEditor::TvlxRestoreDefaultsEvent(&defaults, &Defaults::Restore);
  // The timer is started before ShowModal, which blocks; it fires in the dialog's event loop. No
  // OK is clicked: RestoreDefaultsB itself closes the form with mrOk.
  QTimer::singleShot(0, [&form] {
    // A typed value that OK would otherwise store; the final comparison shows that the defaults
    // win over it.
    form.GapE->SetText(QStringLiteral("30"));
    form.RestoreDefaultsB->Click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(defaults.Calls, 1);
  EXPECT_EQ(form.Options, TvlxDesignerOptions());
}

}  // namespace
