// The designer clipboard: the selected objects of the shown page as text
// on the system clipboard ("#VL3 clipboard#", a line feed and a carriage
// return, then one XML element per object with coordinates relative to the
// selection's top-left), and such text pasted back onto a page, keeping
// only what the page kind accepts and re-parenting objects into pasted
// bands.
//
// Text from outside is data: only report-object classes are created from
// it (never a page, a report or another component), and database
// connections and datasets arrive closed, whatever the text says.
#pragma once

#include <QString>
#include <vector>

#include "platform/base/Object.h"

namespace velmora {

class TvlxComponent;
class TvlxCustomDesigner;
class TvlxPictureCache;

class TvlxClipboard : public TObject {
  VELMORA_CLASS(TvlxClipboard, TObject)

 public:
  explicit TvlxClipboard(TvlxCustomDesigner* ADesigner);

  TvlxPictureCache* PictureCache() const { return FPictureCache; }
  void SetPictureCache(TvlxPictureCache* Value) { FPictureCache = Value; }

  // Writes the selection to the system clipboard.
  void Copy();
  // Reads the system clipboard into the shown page; the pasted objects.
  std::vector<TvlxComponent*> Paste();
  // The system clipboard holds text that begins with the marker.
  bool PasteAvailable() const;

  // The text Copy puts on the clipboard.
  QString CopyText() const;
  // Pastes such a text into the shown page.
  std::vector<TvlxComponent*> PasteText(const QString& Text);

  static QString Marker() { return QStringLiteral("#VL3 clipboard#"); }

 private:
  QString ObjectText(TvlxComponent* Obj, double MinLeft, double MinTop) const;
  // Whether the shown page takes an object of that kind.
  bool Accepts(TvlxComponent* Obj) const;

  TvlxCustomDesigner* FDesigner;
  TvlxPictureCache* FPictureCache = nullptr;
};

}  // namespace velmora
