// Edits with an edit mask ("!99/99/0000;1;_": mask characters, whether Text
// keeps the literals, the blank character), typed through Qt's input masks.
#pragma once

#include "platform/widgets/StdCtrls.h"

namespace velmora {

VELMORA_TYPE(TEditMask, QString)

// The Qt input mask of a platform edit mask (empty for no mask). Mask
// characters: "0" digit, "9" optional digit, "#" optional digit or sign,
// "L"/"l" letter, "A"/"a" letter or digit, "C"/"c" any character (upper
// case: required), ">" "<" "<>" case, "\" literal next, ":" "/" the time and
// date separators; "!" (blank alignment) has no Qt form and is dropped.
QString QtInputMask(const QString& EditMask);

class TCustomMaskEdit : public TEdit {
  VELMORA_CLASS(TCustomMaskEdit, TEdit)

 public:
  explicit TCustomMaskEdit(TComponent* AOwner) : TEdit(AOwner) {}
  static void DeclareProperties(TPublisher& P);

  QString EditMask() const { return FEditMask; }
  void SetEditMask(const QString& Value);
  bool IsMasked() const { return !FEditMask.isEmpty(); }
  // The text as shown, blanks and literals included.
  QString EditText() const;

 protected:
  // Blanks read as spaces; the literals are left out when the mask says
  // they are not saved.
  QString GetText() const override;
  void ApplyText(const QString& Value) override;

 private:
  bool SaveLiterals() const;
  QChar BlankChar() const;

  QString FEditMask;
};

class TMaskEdit : public TCustomMaskEdit {
  VELMORA_CLASS(TMaskEdit, TCustomMaskEdit)

 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};

}  // namespace velmora
