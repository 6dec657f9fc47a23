// The property editors that only make sense inside the designer: values
// in the designer's units, dataset and field pickers, event handlers bound
// to script procedures, owner-drawn brush, frame-style and Boolean
// choosers, dialogs for memo text, frames, pictures, string lists and
// display formats, printer and paper pickers and style names; and their
// registrations with the lists of properties the inspector hides.
#pragma once

#include "core/vlxPropertyEditor.h"
#include "engine/vlxPageSettings.h"

namespace velmora {

class TvlxEditorHost;

// A coordinate or size, stored in pixels, shown in the designer's units;
// FRatio is the character cell (horizontal here).
class TvlxLocSizeXProperty : public TvlxFloatProperty {
  VELMORA_CLASS(TvlxLocSizeXProperty, TvlxFloatProperty)

 public:
  TvlxLocSizeXProperty();
  QString GetValue() override;
  void SetValue(const QString& Value) override;

  Extended FRatio;

 protected:
  // Between the stored value and the shown one.
  virtual Extended ToUnits(Extended Value, TvlxDesignerUnits Units) const;
  virtual Extended FromUnits(Extended Value, TvlxDesignerUnits Units) const;
};

class TvlxLocSizeYProperty : public TvlxLocSizeXProperty {
  VELMORA_CLASS(TvlxLocSizeYProperty, TvlxLocSizeXProperty)

 public:
  TvlxLocSizeYProperty();
};

// A paper size or margin, stored in millimetres.
class TvlxPaperXProperty : public TvlxLocSizeXProperty {
  VELMORA_CLASS(TvlxPaperXProperty, TvlxLocSizeXProperty)

 protected:
  Extended ToUnits(Extended Value, TvlxDesignerUnits Units) const override;
  Extended FromUnits(Extended Value, TvlxDesignerUnits Units) const override;
};

class TvlxPaperYProperty : public TvlxPaperXProperty {
  VELMORA_CLASS(TvlxPaperYProperty, TvlxPaperXProperty)

 public:
  TvlxPaperYProperty();
};

// The name of the script procedure that handles an event.
class TvlxEventProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxEventProperty, TvlxStringProperty)

 public:
  // Shows the handler, creating it (named after the first object and the
  // event) when the event has none; true when the template changed.
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
  // The script's procedures that fit the event type.
  void GetValues() override;
};

class TvlxDataSetProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxDataSetProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  // The dataset's alias, or "prNotAssigned".
  QString GetValue() override;
  void GetValues() override;
  // A bound text object gets the field's expression as its text.
  void SetValue(const QString& Value) override;
};

class TvlxDataFieldProperty : public TvlxPropertyEditor {
  VELMORA_CLASS(TvlxDataFieldProperty, TvlxPropertyEditor)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

// The dialog editors: each opens the designer's dialog for its kind.
class TvlxMemoProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxMemoProperty, TvlxClassProperty)

 public:
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
};

class TvlxFrameProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxFrameProperty, TvlxClassProperty)

 public:
  // On a copy of the first object's frame; OK assigns it back to that frame.
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
};

class TvlxPictureProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxPictureProperty, TvlxClassProperty)

 public:
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
  // "prPict" when the picture holds a graphic, else "prNotAssigned".
  QString GetValue() override;
};

class TvlxBitmapProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxBitmapProperty, TvlxClassProperty)

 public:
  // The picture editor; OK assigns the picture as a bitmap.
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
};

class TvlxStringsProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxStringsProperty, TvlxClassProperty)

 public:
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
};

class TvlxDisplayFormatProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxDisplayFormatProperty, TvlxStringProperty)

 public:
  // On a copy of the first object's format; OK assigns it to every
  // selected text object that may be modified.
  bool Edit() override;
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
};

// Enumerations drawn with a sample of each value.
class TvlxBrushProperty : public TvlxEnumProperty {
  VELMORA_CLASS(TvlxBrushProperty, TvlxEnumProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  void OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected) override;
  void OnDrawItem(TCanvas* Canvas, const TRect& ARect) override;
};

class TvlxFrameStyleProperty : public TvlxEnumProperty {
  VELMORA_CLASS(TvlxFrameStyleProperty, TvlxEnumProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  int GetExtraLBSize() override { return 36; }
  void OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected) override;
  void OnDrawItem(TCanvas* Canvas, const TRect& ARect) override;
};

class TvlxBooleanProperty : public TvlxEnumProperty {
  VELMORA_CLASS(TvlxBooleanProperty, TvlxEnumProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  void OnDrawLBItem(TCanvas* Canvas, int Index, const TRect& ARect, bool Selected) override;
  void OnDrawItem(TCanvas* Canvas, const TRect& ARect) override;
};

class TvlxPrinterProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxPrinterProperty, TvlxStringProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  // "prDefault", then the printers in the print server's order.
  void GetValues() override;
};

// A paper number shown as the current printer's paper name.
class TvlxPaperProperty : public TvlxIntegerProperty {
  VELMORA_CLASS(TvlxPaperProperty, TvlxIntegerProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  QString GetValue() override;
  void GetValues() override;
  void SetValue(const QString& Value) override;
};

class TvlxStyleProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxStyleProperty, TvlxStringProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  void GetValues() override;
};

// Registers the designer's property editors and hides the properties the
// inspector does not show; once per registry.
void vlxRegisterDesignerPropertyEditors();

// The designer's units for an editor: its host's, centimetres without one.
TvlxDesignerUnits vlxEditorUnits(TvlxCustomDesigner* Designer);

}  // namespace velmora
