// The object inspector's grid without a window: the property and event
// rows of the inspected objects as a tree, the selected row and the
// property remembered across selections, committing a typed value (the
// old text back on a bad one), expanding rows, the keys that move the
// selection, what a press at a point of the grid means, the description
// of a row, and the drawing of the grid on any canvas.
// TvlxObjectInspector (vlxObjectInspector.h) is the window around it.
#pragma once

#include <QString>
#include <algorithm>
#include <memory>

#include "core/vlxPropertyEditor.h"
#include "platform/base/Method.h"
#include "platform/base/Types.h"

namespace velmora {

class TCanvas;
class TList;
class TvlxCustomDesigner;

class TvlxInspectorModel {
 public:
  // What a press at a point of the grid does.
  enum THitKind {
    hkNone,      // below the rows
    hkSplitter,  // on the column boundary: drags it
    hkCheckBox,  // on the check box of a Boolean row: toggles it
    hkExpander,  // on the expand box of a row with sub-rows
    hkRow        // anywhere else on a row: selects it
  };
  struct THit {
    THitKind Kind = hkNone;
    int Row = -1;
  };

  explicit TvlxInspectorModel(TvlxCustomDesigner* Designer);
  ~TvlxInspectorModel();

  TvlxCustomDesigner* Designer() const { return FDesigner; }

  // ---- objects and tabs
  TList* SelectedObjects() const { return FSelectedObjects; }
  // Rebuilds both lists for the objects (the list is not owned): the
  // common properties, the event rows apart; reselects the remembered
  // property, else row 0 (the remembered name stays).
  void SetSelectedObjects(TList* Value);
  void UpdateProperties() { SetSelectedObjects(FSelectedObjects); }
  // 0 the properties, 1 the events; a designer on a prepared page has no
  // events (false: the tab stays 0).
  int Tab() const { return FTab; }
  bool SetTab(int Value);
  TvlxPropertyList* PropertyList() const { return FPropertyList.get(); }
  TvlxPropertyList* EventList() const { return FEventList.get(); }
  // The rows shown: the properties on tab 0, the events on tab 1.
  TvlxPropertyList* List() const { return FTab == 0 ? FPropertyList.get() : FEventList.get(); }

  // ---- rows (the tree, expanded rows followed by their sub-rows)
  int RowCount() const;
  TvlxPropertyItem* Row(int Index) const;
  int Level(int Index) const;
  // The first row of that property name; -1.
  int FindRow(const QString& Name) const;

  int ItemIndex() const { return FItemIndex; }
  // Selects a row (clamped to the rows, -1 for none); remembers its name.
  void SetItemIndex(int Value);
  const QString& LastPosition() const { return FLastPosition; }
  TvlxPropertyEditor* Editor() const;
  // The selected row's name and description ("prop" + name + "." + class
  // of the row's object when the language table has it, else "prop" + name).
  QString PropertyCaption() const;
  QString Description() const;

  // Writes Text through the row's editor, then OnModify; false when the
  // editor refused it: Error is the message, and the editor's value is
  // what the edit box shows again.
  bool Commit(int Row, const QString& Text, QString& Error);
  // The editor's Edit (dialog, or the next value); OnModify when it
  // changed the template.
  bool EditRow(int Row);
  // Opens or closes a row with sub-rows.
  void Toggle(int Row);

  // ---- keys and the mouse
  // The row Up, Down, Page Up and Page Down lead to (PageRows rows a
  // page); -2 for any other key.
  int RowForKey(quint16 Key, int PageRows) const;
  THit HitTest(int X, int Y) const;

  // ---- geometry and drawing
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int Value) { FRowHeight = Value; }
  int SplitterPos() const { return FSplitterPos; }
  // Dragged: kept more than 30 pixels from either edge of a grid Width wide.
  void SetSplitterPos(int Value, int Width);
  // Set as it is (the layout read from the settings).
  void SetSplitterPos(int Value) { FSplitterPos = std::max(Value, 0); }
  // The dots-per-inch step: 0 up to 96, else 2.
  void SetHighDpi(bool Value) { FDpiStep = Value ? 2 : 0; }
  // The whole grid Width wide: every row, the selected one drawn selected
  // (its value is the edit box's).
  void DrawGrid(TCanvas* Canvas, int Width);
  void DrawRow(TCanvas* Canvas, int Row, int Width, bool Selected);
  // The x where a row's name text starts, and its text.
  int NameX(int Row) const;
  // The full text of the name or value under (X, Y) when it is wider than
  // its column on Canvas (the grid Width wide), and where the text starts;
  // an empty text when it fits, for X up to 12 and for the selected row's
  // value (the edit box shows it).
  struct THint {
    QString Text;
    TPoint At;
  };
  THint HintAt(TCanvas* Canvas, int X, int Y, int Width) const;

  // After any change made through the inspector.
  TNotifyEvent OnModify;

 private:
  TvlxPropertyItem* RowIn(const TvlxPropertyList* List, int& Index, int Depth, int* Level) const;
  int CountIn(const TvlxPropertyList* List) const;

  TvlxCustomDesigner* FDesigner;
  TList* FSelectedObjects = nullptr;
  std::unique_ptr<TvlxPropertyList> FPropertyList;
  std::unique_ptr<TvlxPropertyList> FEventList;
  int FTab = 0;
  int FItemIndex = -1;
  QString FLastPosition;
  int FRowHeight = 16;
  int FSplitterPos = 90;
  int FDpiStep = 0;
};

}  // namespace velmora
