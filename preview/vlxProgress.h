// The modeless progress box (a message, an optional bar and an optional
// Cancel button read back as Terminated) and the preview's find-text dialog.
#pragma once

#include <QString>

#include "core/vlxContracts.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxProgress : public TvlxCustomProgress {
  VELMORA_CLASS(TvlxProgress, TvlxCustomProgress)

 public:
  // Remembers the active form and disables it while the box lives.
  explicit TvlxProgress(TComponent* AOwner);
  ~TvlxProgress() override;

  void Execute(int MaxValue, const QString& Msg, bool Canceled, bool Progress) override;
  bool Terminated() const override { return FTerminated; }
  void SetTerminated(bool Value) override;
  QString Message() const override { return FMessage; }
  void SetMessage(const QString& Value) override;
  int Position() const override { return FPosition; }
  void SetPosition(int Value) override;
  bool ShowProgress() const override { return FProgress; }
  void SetShowProgress(bool Value) override;
  void Tick() override;
  void Reset() override { SetPosition(0); }

  TPanel* Panel1() const { return FPanel1; }
  TLabel* LMessage() const { return FLMessage; }
  TProgressBar* Bar() const { return FBar; }
  TButton* CancelB() const { return FCancelB; }
  // The form that was active when the box was created (nullptr: none, or
  // freed since).
  TCustomForm* ActiveForm() const { return FActiveForm; }

 protected:
  void DoHide() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void CancelBClick(TObject* Sender);
  void EnableActiveForm();

  TPanel* FPanel1;
  TLabel* FLMessage;
  TProgressBar* FBar;
  TButton* FCancelB;
  TCustomForm* FActiveForm = nullptr;
  bool FTerminated = false;
  int FPosition = 0;
  QString FMessage;
  bool FProgress = false;
  bool FDragging = false;
  TPoint FDragStart;
};

// The find-text dialog. The last confirmed search text is process-wide and
// offered again the next time any preview opens the dialog.
class TvlxSearchDialog : public TForm {
  VELMORA_CLASS(TvlxSearchDialog, TForm)

 public:
  explicit TvlxSearchDialog(TComponent* AOwner);

  TEdit* TextE() const { return FTextE; }
  TEdit* ReplaceE() const { return FReplaceE; }
  TPanel* ReplacePanel() const { return FReplacePanel; }
  TCheckBox* TopCB() const { return FTopCB; }
  TCheckBox* CaseCB() const { return FCaseCB; }
  TButton* OkB() const { return FOkB; }
  TButton* CancelB() const { return FCancelB; }

  // The remembered text (empty after the library unloads).
  static QString LastSearchText();
  static void SetLastSearchText(const QString& Value);

 protected:
  void DoShow() override;
  void DoHide() override;
  void Activate() override;

 private:
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TPanel* FPanel2;
  TLabel* FTextL;
  TEdit* FTextE;
  TPanel* FReplacePanel;
  TLabel* FReplaceL;
  TEdit* FReplaceE;
  TPanel* FPanel3;
  TGroupBox* FSearchL;
  TCheckBox* FTopCB;
  TCheckBox* FCaseCB;
  TButton* FOkB;
  TButton* FCancelB;
};

}  // namespace velmora
