// The component editors of the core objects (report pages, bands, text,
// line, picture, system-text, subreport and dialog-control objects), the
// two shared bases of the editors of the additional objects (every view,
// every text object), and the start-up registrations of these editors and
// of the core objects the designer offers for insertion.
//
// Menu tags: 0 to 8 object items, 10 to 14 band items, 40 and 41 the
// stretch items of text objects, 50 to 53 the items of every view; an
// editor built on these bases uses other numbers for its own items.
#pragma once

#include <vector>

#include "core/vlxComponentEditor.h"

namespace velmora {

class TvlxBand;

// The designer's selection as components (the editor's component alone
// without a designer).
std::vector<TvlxComponent*> vlxEditorSelection(const TvlxComponentEditor* Editor);

// The items of every view: Shift (50), Shift When Overlapped (51),
// Visible (52), Printable (53).
class TvlxViewEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxViewEditor, TvlxComponentEditor)

 public:
  void GetMenuItems() override;
  // To every selected view that may be modified; true when one took a
  // known tag.
  bool Execute(int Tag, bool Checked) override;
};

// The items of text objects before the view items: display format (1),
// clear (2), the switches 3 to 8 and the stretch modes 40 and 41.
class TvlxCustomMemoEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxCustomMemoEditor, TvlxViewEditor)

 public:
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxMemoEditor : public TvlxCustomMemoEditor {
  VELMORA_CLASS(TvlxMemoEditor, TvlxCustomMemoEditor)

 public:
  // The memo editor; OK unbinds the object from its data field.
  bool Edit() override;
  bool HasEditor() override { return true; }
};

class TvlxSysMemoEditor : public TvlxCustomMemoEditor {
  VELMORA_CLASS(TvlxSysMemoEditor, TvlxCustomMemoEditor)

 public:
  bool Edit() override;
  bool HasEditor() override { return true; }
};

class TvlxLineEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxLineEditor, TvlxViewEditor)

 public:
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxPictureEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxPictureEditor, TvlxViewEditor)

 public:
  // The picture dialog on a copy; OK replaces the picture.
  bool Edit() override;
  bool HasEditor() override { return true; }
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxPageEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxPageEditor, TvlxComponentEditor)

 public:
  // The page options of a report page that is no subreport's page.
  bool Edit() override;
  bool HasEditor() override;
};

// The band items (10 to 14) for the first selected band, when at most one
// object is selected; the items a band kind has no use for are left out.
class TvlxBandEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxBandEditor, TvlxComponentEditor)

 public:
  void GetMenuItems() override;
  // False without a change for a band that may not be modified; true
  // otherwise, also for a tag it does not know.
  bool Execute(int Tag, bool Checked) override;

 protected:
  TvlxBand* Band() const;
  // At most one object selected.
  bool MenuAllowed() const;
  void AddBandItems();
  // Applies a band tag (10 to 14) to the band.
  void ExecuteBandItem(int Tag, bool Checked);
};

class TvlxDataBandEditor : public TvlxBandEditor {
  VELMORA_CLASS(TvlxDataBandEditor, TvlxBandEditor)

 public:
  bool Edit() override;
  bool HasEditor() override { return true; }
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxHeaderEditor : public TvlxBandEditor {
  VELMORA_CLASS(TvlxHeaderEditor, TvlxBandEditor)

 public:
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxPageHeaderEditor : public TvlxBandEditor {
  VELMORA_CLASS(TvlxPageHeaderEditor, TvlxBandEditor)

 public:
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxPageFooterEditor : public TvlxBandEditor {
  VELMORA_CLASS(TvlxPageFooterEditor, TvlxBandEditor)

 public:
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxGroupHeaderEditor : public TvlxBandEditor {
  VELMORA_CLASS(TvlxGroupHeaderEditor, TvlxBandEditor)

 public:
  bool Edit() override;
  bool HasEditor() override { return true; }
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

class TvlxColumnHeaderEditor : public TvlxBandEditor {
  VELMORA_CLASS(TvlxColumnHeaderEditor, TvlxBandEditor)

 public:
  void GetMenuItems() override;
};

class TvlxColumnFooterEditor : public TvlxBandEditor {
  VELMORA_CLASS(TvlxColumnFooterEditor, TvlxBandEditor)

 public:
  void GetMenuItems() override {}
  bool Execute(int Tag, bool Checked) override
  {
    (void)Tag, (void)Checked;
    return false;
  }
};

class TvlxOverlayEditor : public TvlxColumnFooterEditor {
  VELMORA_CLASS(TvlxOverlayEditor, TvlxColumnFooterEditor)
};

// The default event of a dialog control: its OnClick handler in the code page.
class TvlxDialogControlEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxDialogControlEditor, TvlxComponentEditor)

 public:
  bool Edit() override;
  bool HasEditor() override { return true; }
};

class TvlxSubreportEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxSubreportEditor, TvlxComponentEditor)

 public:
  // Shows the subreport's page; the template does not change.
  bool Edit() override;
  bool HasEditor() override { return true; }
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

// Registers the core objects for insertion and the component editors, in
// their order; once per registry.
void vlxRegisterDesignerComponentEditors();

}  // namespace velmora
