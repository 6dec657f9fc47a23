/*
 * Builds the designer window and connects its controls to the shared core object. The first page
 * edits the model, the second shows the generated SQL and the third runs it and paints the rows.
 * Switching pages drives the work: the statement is generated anew on entering the second or third
 * page, and the result set is closed on leaving the third. The core must already have its engine
 * when the window is created. Window bounds are read from the registry on construction and written
 * back on destruction.
 */
#include "data/querybuilder/tvkDesign.h"

#include "data/querybuilder/tvkCore.h"
#include "data/querybuilder/tvkEngine.h"
#include "data/querybuilder/tvkRes.h"
#include "platform/base/Files.h"
#include "platform/base/Registry.h"

namespace velmora {

// ---- the result grid ----------------------------------------------------------------------

TtvkResultGrid::TtvkResultGrid(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetColor(clWindow);
}

// Returns the field names as the first row, then the records as text. The list is empty without an
// open data set, while an open one without records gives just the header.
QList<QStringList> TtvkResultGrid::Rows() const
{
  QList<QStringList> rows;
  TDataSet* data = FDataSource ? FDataSource->DataSet() : nullptr;
  if (!data || !data->Active()) return rows;
  QStringList header;
  for (int i = 0; i < data->FieldCount(); ++i)
    header << data->Fields().Fields(i)->FieldName();
  rows << header;
  // The walk moves the data set's own cursor, and Paint() calls this on each repaint, so the
  // record number is kept and restored afterwards.
  const int current = data->RecNo();
  for (data->First(); !data->Eof(); data->Next()) {
    QStringList row;
    for (int i = 0; i < data->FieldCount(); ++i)
      row << data->Fields().Fields(i)->AsString();
    rows << row;
  }
  if (current > 0) data->SetRecNo(current);
  return rows;
}

void TtvkResultGrid::Paint()
{
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(ClientRect());
  canvas->Font()->Assign(Font());
  const QList<QStringList> rows = Rows();
  if (rows.isEmpty()) return;
  const int height = canvas->TextHeight(QStringLiteral("Wg")) + 4;
  const int columns = int(rows.first().size());
  // Columns share the width equally but get at least 60 pixels: 5 columns in 800 pixels get 160
  // each, while 20 would get 40 and are widened to 60, running past the right edge.
  const int width = columns > 0 ? qMax(60, ClientWidth() / columns) : 0;
  // Stops at the first row that would start below the visible area.
  for (int r = 0; r < rows.size() && r * height < ClientHeight(); ++r) {
    canvas->Brush()->SetColor(r == 0 ? clBtnFace : clWindow);
    canvas->FillRect(Rect(0, r * height, ClientWidth(), (r + 1) * height));
    for (int c = 0; c < columns; ++c)
      canvas->TextRect(Rect(c * width, r * height, (c + 1) * width - 2, (r + 1) * height), c * width + 3,
                       r * height + 2, rows.at(r).value(c));
    canvas->Pen()->SetColor(clBtnFace);
    canvas->MoveTo(0, (r + 1) * height - 1);
    canvas->LineTo(ClientWidth(), (r + 1) * height - 1);
  }
}

// ---- the window ----------------------------------------------------------------------------------

TtvkDesigner::TtvkDesigner(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("tvkDesigner"));
  SetCaption(QStringLiteral("Talvex  Designer"));
  SetBounds(Left(), Top(), 828, 614);
  SetPosition(poScreenCenter);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetShowCaptions(true);
  ToolBar1->SetFlat(true);
  ToolBar1->SetButtonWidth(100);
  ToolBar1->SetButtonHeight(24);
  ToolBar1->SetHeight(28);
  // Text ids of the buttons, where 0 makes a separator. There must be one entry per element of
  // ToolButtons, and the order must match the indexes tested in ToolClick().
  const int hints[] = {1805, 1804, 0, 1803, 0, 2, 1};
  for (size_t i = 0; i < ToolButtons.size(); ++i) {
    auto* button = new TToolButton(this);
    button->SetName(QStringLiteral("ToolButton%1").arg(i + 3));
    if (hints[i] == 0) {
      button->SetStyle(tbsSeparator);
    } else {
      button->SetCaption(tvkTextById(hints[i]));
      button->SetHint(tvkTextById(hints[i]));
      button->SetShowHint(true);
      button->SetOnClick(TNotifyEvent(this, &TtvkDesigner::ToolClick));
    }
    button->SetParent(ToolBar1);
    ToolButtons[i] = button;
  }
  ToolBar1->Realign();

  PageControl1 = new TPageControl(this);
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  // The sheet order fixes the page numbers PageChange() tests: 1 is the SQL text and 2 the result.
  // The captions use text ids 1806 to 1808.
  TTabSheet** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3};
  for (int i = 0; i < 3; ++i) {
    *sheets[i] = new TTabSheet(this);
    (*sheets[i])->SetPageControl(PageControl1);
    (*sheets[i])->SetCaption(tvkTextById(1806 + i));
  }

  tvkTableListBox1 = new TtvkTableListBox(this);
  tvkTableListBox1->SetName(QStringLiteral("tvkTableListBox1"));
  tvkTableListBox1->SetParent(TabSheet1);
  tvkTableListBox1->SetWidth(180);
  tvkTableListBox1->SetAlign(alRight);
  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(TabSheet1);
  Splitter1->SetAlign(alRight);
  Panel1 = new TPanel(this);
  Panel1->SetParent(TabSheet1);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelOuter(bvNone);
  tvkGrid1 = new TtvkGrid(this);
  tvkGrid1->SetParent(Panel1);
  tvkGrid1->SetHeight(161);
  tvkGrid1->SetAlign(alBottom);
  Splitter2 = new TSplitter(this);
  Splitter2->SetParent(Panel1);
  Splitter2->SetAlign(alBottom);
  tvkTableArea1 = new TtvkTableArea(this);
  tvkTableArea1->SetParent(Panel1);
  tvkTableArea1->SetAlign(alClient);
  tvkTableArea1->SetColor(clWindow);
  tvkTableListBox1->SetTableArea(tvkTableArea1);

  tvkSyntaxMemo1 = new TtvkSyntaxMemo(this);
  tvkSyntaxMemo1->SetParent(TabSheet2);
  tvkSyntaxMemo1->SetAlign(alClient);
  tvkSyntaxMemo1->SetReadOnly(true);
  tvkSyntaxMemo1->SetSyntaxType(stSQL);
  tvkSyntaxMemo1->SetShowGutter(true);
  tvkSyntaxMemo1->SetShowFooter(true);

  DataSource1 = new TDataSource(this);
  DBGrid1 = new TtvkResultGrid(this);
  DBGrid1->SetParent(TabSheet3);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetDataSource(DataSource1);

  OpenDialog1 = new TOpenDialog(this);
  SaveDialog1 = new TSaveDialog(this);
  for (TOpenDialog* dialog : {OpenDialog1, static_cast<TOpenDialog*>(SaveDialog1)}) {
    dialog->SetDefaultExt(QStringLiteral("sql"));
    dialog->SetFilter(QStringLiteral("SQL files|*.sql"));
  }

  // Must follow the SetPosition() call above, because stored bounds replace the centred placement.
  RestoreBounds();
  PageControl1->SetActivePageIndex(0);
  // Attached after the first page is selected, so that selection cannot reach PageChange() during
  // construction.
  PageControl1->SetOnChange(TNotifyEvent(this, &TtvkDesigner::PageChange));
  // Engine() raises when none is assigned, in which case the window is not created.
  TtvkEngine* engine = tvkCore()->Engine();
  DataSource1->SetDataSet(engine->ResultDataSet());
  tvkTableListBox1->Items()->Clear();
  engine->ReadTableList(tvkTableListBox1->Items());
}

TtvkDesigner::~TtvkDesigner()
{
  StoreBounds();
  // The data set comes from the engine, so it is closed here but not deleted.
  if (DataSource1->DataSet()) DataSource1->DataSet()->Close();
}

QString TtvkDesigner::BoundsKey()
{
  QString program = ExtractFileName(Application()->ExeName());
  // Drops the extension only: "Report.v2.exe" gives "Report.v2". Each program thus keeps its own
  // window bounds.
  const qsizetype dot = program.lastIndexOf(u'.');
  if (dot > 0) program.truncate(dot);
  return QStringLiteral("\\Software\\Kavrin\\Talvex\\") + program + QStringLiteral("\\tvkDesigner");
}

void TtvkDesigner::RestoreBounds()
{
  TRegistry registry;
  if (!registry.OpenKeyReadOnly(BoundsKey())) return;
  // The current bounds serve as defaults, so a value missing from the key leaves that one measure
  // as it was.
  int top = Top(), left = Left(), height = Height(), width = Width();
  if (registry.ValueExists(QStringLiteral("Top"))) top = registry.ReadInteger(QStringLiteral("Top"));
  if (registry.ValueExists(QStringLiteral("Left"))) left = registry.ReadInteger(QStringLiteral("Left"));
  if (registry.ValueExists(QStringLiteral("Height"))) height = registry.ReadInteger(QStringLiteral("Height"));
  if (registry.ValueExists(QStringLiteral("Width"))) width = registry.ReadInteger(QStringLiteral("Width"));
  // With poScreenCenter still set, showing the form would centre it again and ignore the stored
  // position.
  SetPosition(poDesigned);
  SetBounds(left, top, width, height);
}

void TtvkDesigner::StoreBounds()
{
  try {
    TRegistry registry;
    // The second argument creates the key when it does not exist yet, as on the first run.
    if (!registry.OpenKey(BoundsKey(), true)) return;
    registry.WriteInteger(QStringLiteral("Top"), Top());
    registry.WriteInteger(QStringLiteral("Left"), Left());
    registry.WriteInteger(QStringLiteral("Height"), Height());
    registry.WriteInteger(QStringLiteral("Width"), Width());
  } catch (const Exception&) {
    // The bounds are a convenience: a settings store that cannot be written
    // must not keep the window from closing.
  }
}

// Runs the current model's statement, or just closes the result when Show is false. Without a
// result data set it does nothing, and an empty model runs no query.
void TtvkDesigner::ShowResult(bool Show)
{
  TDataSet* data = tvkCore()->Engine()->ResultDataSet();
  if (!data) return;
  if (!Show) {
    data->Close();
    return;
  }
  const QString sql = tvkCore()->GenerateSQL();
  if (sql.isEmpty()) return;
  // The old result is closed before the engine gets the new statement, and Open() then runs that
  // one.
  data->Close();
  tvkCore()->Engine()->SetSQL(sql);
  data->Open();
  // The grid keeps no copy of the rows, so it needs a repaint to read the new ones.
  DBGrid1->Invalidate();
}

void TtvkDesigner::PageChange(TObject*)
{
  const int page = PageControl1->ActivePageIndex();
  if (FLastPage == 2 && page != 2) ShowResult(false);
  // Stored before the query runs, so if opening it raises, leaving the page still closes the data
  // set.
  FLastPage = page;
  if (page == 1) {
    TStringList lines;
    // Generated on each visit, so the page shows the design as it is at that moment.
    lines.SetText(tvkCore()->GenerateSQL());
    tvkSyntaxMemo1->SetLines(&lines);
  } else if (page == 2) {
    ShowResult(true);
  }
}

void TtvkDesigner::ToolClick(TObject* Sender)
{
  if (Sender == ToolButtons[0]) {
    if (!OpenDialog1->Execute()) return;
    // Loading adds to the existing design and links refer to tables by position, so the area must
    // be emptied first. If the chosen file is then rejected, the designer stays empty.
    tvkCore()->Clear();
    tvkCore()->LoadFromFile(OpenDialog1->FileName());
  } else if (Sender == ToolButtons[1]) {
    // Elements 2 and 4 of ToolButtons are separators without a click handler, which is why the
    // indexes tested here skip them.
    if (SaveDialog1->Execute()) tvkCore()->SaveToFile(SaveDialog1->FileName());
  } else if (Sender == ToolButtons[3]) {
    tvkCore()->Clear();
  } else if (Sender == ToolButtons[5]) {
    SetModalResult(mrCancel);
  } else if (Sender == ToolButtons[6]) {
    SetModalResult(mrOk);
  }
}

}  // namespace velmora
