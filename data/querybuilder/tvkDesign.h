// The query builder's window: the tabs Model (table list, table area and
// grid), SQL (the generated statement) and Result (the rows of the
// statement from the engine's result dataset).
#pragma once

#include <array>

#include "data/querybuilder/tvkClass.h"
#include "data/querybuilder/tvkSynmemo.h"
#include "platform/data/DB.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TtvkEngine;

// A read-only grid of the records of its data source's dataset.
class TtvkResultGrid : public TCustomControl {
  VELMORA_CLASS(TtvkResultGrid, TCustomControl)

 public:
  explicit TtvkResultGrid(TComponent* AOwner);
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value) { FDataSource = Value; }
  // The texts shown: a header row of field names, then one row per record.
  QList<QStringList> Rows() const;

 protected:
  void Paint() override;

 private:
  TDataSource* FDataSource = nullptr;
};

class TtvkDesigner : public TForm {
  VELMORA_CLASS(TtvkDesigner, TForm)

 public:
  // The core must hold the engine (the dialog sets it first).
  explicit TtvkDesigner(TComponent* AOwner);
  ~TtvkDesigner() override;

  TDataSource* DataSource1 = nullptr;
  TtvkResultGrid* DBGrid1 = nullptr;
  TtvkGrid* tvkGrid1 = nullptr;
  TtvkSyntaxMemo* tvkSyntaxMemo1 = nullptr;
  TtvkTableArea* tvkTableArea1 = nullptr;
  TtvkTableListBox* tvkTableListBox1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TPanel* Panel1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TSplitter* Splitter2 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TTabSheet* TabSheet3 = nullptr;
  TToolBar* ToolBar1 = nullptr;
  // Open, Save, a separator, Clear, a separator, Cancel, Ok.
  std::array<TToolButton*, 7> ToolButtons{};

  // The registry key of the window bounds.
  static QString BoundsKey();

 private:
  void PageChange(TObject* Sender);
  void ToolClick(TObject* Sender);
  void ShowResult(bool Show);
  void RestoreBounds();
  void StoreBounds();

  int FLastPage = 0;
};

}  // namespace velmora
