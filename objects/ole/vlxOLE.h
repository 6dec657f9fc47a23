// The OLE object of report templates, in its least form: Linux has no OLE,
// so the embedded or linked document is kept as the bytes a template or a
// data field gave it, written back unchanged, and never run, shown or
// converted; no program is ever started for it. The view shows a
// placeholder picture in its background and frame.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/vlxView.h"
#include "platform/base/Component.h"

namespace velmora {

class TStream;

VELMORA_ENUM(TvlxSizeMode, fsmClip, fsmScale)

// The container of an OLE object, least form: the object's data as it
// came, opaque. It has an object when it holds any bytes.
class TOleContainer : public TComponent {
  VELMORA_CLASS(TOleContainer, TComponent)

 public:
  explicit TOleContainer(TComponent* AOwner) : TComponent(AOwner) {}

  bool HasObject() const { return !FData.isEmpty(); }
  // The object's bytes, as loaded.
  const QByteArray& Data() const { return FData; }
  // The rest of the stream becomes the object (none when it is empty).
  void LoadFromStream(TStream& Stream);
  // Writes the object's bytes as they were loaded.
  void SaveToStream(TStream& Stream) const;
  void DestroyObject() { FData.clear(); }

 private:
  QByteArray FData;
};

class TvlxOLEView : public TvlxView {
  VELMORA_CLASS(TvlxOLEView, TvlxView)

 public:
  // Font Tahoma, 8 points; an empty container.
  explicit TvlxOLEView(TComponent* AOwner);
  ~TvlxOLEView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(DataField);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(Frame);
    VELMORA_PROP(SizeMode).Default(fsmClip);
    VELMORA_PROP(Stretched).Default(false);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(URL);
  }

  // The binary value "OLE": the container's bytes, only when it holds an
  // object.
  void DefineProperties(TFiler* Filer) override;
  QString GetDescription() const override;
  // Geometry, background, the placeholder picture (object image 22 at one
  // pixel right of and two below the top left corner; not when the width
  // or the height is no pixel), the frame.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // The view's step; bound to a data field, the field's blob becomes the
  // container's object.
  void GetData() override;

  TOleContainer* OleContainer() const { return FOleContainer; }
  TvlxSizeMode SizeMode() const { return FSizeMode; }
  void SetSizeMode(TvlxSizeMode Value) { FSizeMode = Value; }
  bool Stretched() const { return FStretched; }
  void SetStretched(bool Value) { FStretched = Value; }

 private:
  TOleContainer* FOleContainer;
  TvlxSizeMode FSizeMode = fsmClip;
  bool FStretched = false;
};

// Start-up: registers the OLE object for templates and the designer's
// object bar (image 22) and its script binding; shutdown removes both.
void vlxOLEStartup();
void vlxOLEShutdown();

}  // namespace velmora
