// The preview window: one preview control filling it, a tool bar with the
// preview commands, a status bar with the page counter and progress
// messages, an export menu built from the registered export filters, quick
// buttons for PDF export and e-mail, full screen, and the menu entries that
// expand and collapse drill-down groups.
#pragma once

#include <map>

#include "core/vlxContracts.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/vlxCtrls.h"
#include "preview/vlxDock.h"
#include "preview/vlxPreview.h"

namespace velmora {

class TvlxPreviewForm : public TvlxCustomPreviewForm {
  VELMORA_CLASS(TvlxPreviewForm, TvlxCustomPreviewForm)

 public:
  explicit TvlxPreviewForm(TComponent* AOwner);
  ~TvlxPreviewForm() override;

  TvlxCustomPreview* Preview() override { return FPreview; }
  TvlxPreview* PreviewControl() const { return FPreview; }
  TvlxReport* Report() const { return FPreview->Report; }
  void Init() override;
  void SetMessageText(const QString& Value, bool IsHint) override;
  void SwitchToFullScreen();
  bool FullScreen() const { return FFullScreen; }

  // Enables the commands as the preview's state allows.
  void UpdateControls();
  // The zoom box shows the preview's zoom in percent.
  void ShowZoom();
  // The zoom box's text applied (as a click on it or Enter in it does).
  void ApplyZoomText();
  // The page number typed into PageE applied (Enter in it).
  void ApplyPageText();

  // The export filters the menu offers, in menu order (held by this window).
  std::vector<TvlxCustomExportFilter*> ExportFilters() const;
  TvlxCustomExportFilter* PDFExport() const { return FPDFExport; }
  TvlxCustomExportFilter* EmailExport() const { return FEmailExport; }

  TToolBar* ToolBar() const { return FToolBar; }
  TToolButton* PrintB() const { return FPrintB; }
  TToolButton* OpenB() const { return FOpenB; }
  TToolButton* SaveB() const { return FSaveB; }
  TToolButton* ExportB() const { return FExportB; }
  TToolButton* PdfB() const { return FPdfB; }
  TToolButton* EmailB() const { return FEmailB; }
  TToolButton* FindB() const { return FFindB; }
  TToolButton* Sep1() const { return FSep1; }
  TToolButton* ZoomPlusB() const { return FZoomPlusB; }
  TvlxTBPanel* Sep3() const { return FSep3; }
  TvlxComboBox* ZoomCB() const { return FZoomCB; }
  TToolButton* ZoomMinusB() const { return FZoomMinusB; }
  TToolButton* FullScreenBtn() const { return FFullScreenBtn; }
  TToolButton* Sep2() const { return FSep2; }
  TToolButton* OutlineB() const { return FOutlineB; }
  TToolButton* ThumbB() const { return FThumbB; }
  TToolButton* PageSettingsB() const { return FPageSettingsB; }
  TToolButton* DesignerB() const { return FDesignerB; }
  TToolButton* Sep5() const { return FSep5; }
  TToolButton* FirstB() const { return FFirstB; }
  TToolButton* PriorB() const { return FPriorB; }
  TvlxTBPanel* Sep4() const { return FSep4; }
  TEdit* PageE() const { return FPageE; }
  TToolButton* NextB() const { return FNextB; }
  TToolButton* LastB() const { return FLastB; }
  TSpeedButton* CancelB() const { return FCancelB; }
  TStatusBar* StatusBar() const { return FStatusBar; }
  TPopupMenu* ExportPopup() const { return FExportPopup; }
  TPopupMenu* HiddenMenu() const { return FHiddenMenu; }
  TPopupMenu* RightMenu() const { return FRightMenu; }
  TMenuItem* ExpandMI() const { return FExpandMI; }
  TMenuItem* CollapseMI() const { return FCollapseMI; }
  TMenuItem* N1() const { return FN1; }

  // Handlers, bound to the controls (public so that hosts and tests can run
  // them as the user would).
  void PrintBClick(TObject* Sender);
  void OpenBClick(TObject* Sender);
  void SaveBClick(TObject* Sender);
  void ExportMIClick(TObject* Sender);
  void PdfBClick(TObject* Sender);
  void EmailBClick(TObject* Sender);
  void FindBClick(TObject* Sender);
  void ZoomPlusBClick(TObject* Sender);
  void ZoomMinusBClick(TObject* Sender);
  void ZoomCBClick(TObject* Sender);
  void FullScreenBtnClick(TObject* Sender);
  void OutlineBClick(TObject* Sender);
  void ThumbBClick(TObject* Sender);
  void PageSettingsBClick(TObject* Sender);
  void DesignerBClick(TObject* Sender);
  void Showtemplate1Click(TObject* Sender);
  void FirstBClick(TObject* Sender);
  void PriorBClick(TObject* Sender);
  void NextBClick(TObject* Sender);
  void LastBClick(TObject* Sender);
  void CancelBClick(TObject* Sender);
  void NewPageBClick(TObject* Sender);
  void DelPageBClick(TObject* Sender);
  void CollapseMIClick(TObject* Sender);
  void ExpandMIClick(TObject* Sender);
  void PageChanged(TvlxPreview* Sender, int PageNo);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

 protected:
  void DoClose(TCloseAction& Action) override;
  bool CloseQuery() override;
  void Resize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;

 private:
  TToolButton* AddButton(int Image, TNotifyEvent Click, TToolButtonStyle Style = tbsButton);
  TToolButton* AddSeparator();
  void BuildExportMenu();
  void BuildRightMenu();
  void SetDrillExpanded(bool Expanded);
  bool HasDrillGroups() const;
  void PreviewDblClick(TObject* Sender);
  void PageEKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ZoomCBKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void DesignerBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TvlxPreview* FPreview = nullptr;
  TBorderStyle FOldBS = bsSizeable;
  TWindowState FOldState = wsNormal;
  bool FFullScreen = false;
  bool FMirrored = false;
  TvlxCustomExportFilter* FPDFExport = nullptr;
  TvlxCustomExportFilter* FEmailExport = nullptr;
  // Each export menu item's filter object.
  std::map<TMenuItem*, TvlxCustomExportFilter*> FExportItems;
  // Each tool button's right-click menu item.
  std::map<TToolButton*, TMenuItem*> FRightItems;

  TToolBar* FToolBar = nullptr;
  TToolButton *FPrintB, *FOpenB, *FSaveB, *FExportB, *FPdfB, *FEmailB, *FFindB, *FSep1, *FZoomPlusB;
  TvlxTBPanel* FSep3;
  TvlxComboBox* FZoomCB;
  TToolButton *FZoomMinusB, *FFullScreenBtn, *FSep2, *FOutlineB, *FThumbB, *FPageSettingsB, *FDesignerB,
      *FSep5, *FFirstB, *FPriorB;
  TvlxTBPanel* FSep4;
  TEdit* FPageE;
  TToolButton *FNextB, *FLastB;
  TvlxTBPanel* FvlTBPanel1;
  TSpeedButton* FCancelB;
  TStatusBar* FStatusBar = nullptr;
  TPopupMenu* FExportPopup;
  TPopupMenu* FHiddenMenu;
  TMenuItem* FShowtemplate1;
  TPopupMenu* FRightMenu;
  TMenuItem *FCollapseMI, *FExpandMI, *FN1;
};

}  // namespace velmora
