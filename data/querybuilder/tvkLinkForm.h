// The link-options dialog: the two ends of a link, its join operator and
// its join type.
#pragma once

#include <array>

#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TtvkLink;

class TtvkLinkForm : public TForm {
  VELMORA_CLASS(TtvkLinkForm, TForm)

 public:
  explicit TtvkLinkForm(TComponent* AOwner);

  // Shows the link's ends and codes, runs the dialog and on OK stores the
  // chosen operator and type in the link; true on OK.
  bool Execute(TtvkLink* Link);
  // The items checked in the two groups (-1: none).
  int JoinOperatorIndex() const;
  int JoinTypeIndex() const;
  void SetJoinOperatorIndex(int Value);
  void SetJoinTypeIndex(int Value);

  TLabel* Table1 = nullptr;
  TLabel* Column1 = nullptr;
  TLabel* Table2 = nullptr;
  TLabel* Column2 = nullptr;
  TGroupBox* OperatorGroup = nullptr;
  TGroupBox* TypeGroup = nullptr;
  std::array<TRadioButton*, 6> Operators{};
  std::array<TRadioButton*, 4> Types{};
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;
};

}  // namespace velmora
