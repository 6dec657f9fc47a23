/*
 * A modal dialog that edits the join operator and join type of one link. The position of a radio
 * button in its array is the code stored in the link, so the order of the buttons has to match
 * tvkJoinOperatorText and tvkJoinTypeText. Execute fills the captions and buttons from the link,
 * waits for the user and writes the codes back after Ok; after Cancel the link is untouched.
 */
#include "data/querybuilder/tvkLinkForm.h"

#include "data/querybuilder/tvkClass.h"
#include "data/querybuilder/tvkRes.h"

namespace velmora {

namespace {

TLabel* NewLabel(TWinControl* Parent, int X, int Y)
{
  auto* label = new TLabel(Parent);
  label->SetParent(Parent);
  label->SetBounds(X, Y, 170, 16);
  return label;
}

}  // namespace

TtvkLinkForm::TtvkLinkForm(TComponent* AOwner) : TForm(AOwner)
{
  SetCaption(QStringLiteral("Link Options"));
  SetBorderStyle(bsDialog);
  SetClientWidth(369);
  SetClientHeight(193);
  Table1 = NewLabel(this, 8, 8);
  Column1 = NewLabel(this, 8, 26);
  Table2 = NewLabel(this, 190, 8);
  Column2 = NewLabel(this, 190, 26);
  OperatorGroup = new TGroupBox(this);
  OperatorGroup->SetParent(this);
  OperatorGroup->SetCaption(QStringLiteral("Join Operator"));
  OperatorGroup->SetBounds(8, 48, 170, 104);
  TypeGroup = new TGroupBox(this);
  TypeGroup->SetParent(this);
  TypeGroup->SetCaption(QStringLiteral("Join Type"));
  TypeGroup->SetBounds(190, 48, 170, 104);
  for (int i = 0; i < int(Operators.size()); ++i) {
    Operators[size_t(i)] = new TRadioButton(OperatorGroup);
    Operators[size_t(i)]->SetParent(OperatorGroup);
    Operators[size_t(i)]->SetCaption(tvkJoinOperatorText(i));
    // Three rows by two columns, filled downwards: button 4 (">=") has column 1 and row 1, which
    // puts it at x 90, y 46.
    Operators[size_t(i)]->SetBounds(10 + (i / 3) * 80, 20 + (i % 3) * 26, 70, 20);
  }
  // Same order as the join type codes 0 to 3, since the loop index becomes the code.
  const char* const types[] = {"Inner", "Left Outer", "Right Outer", "Full Outer"};
  for (int i = 0; i < int(Types.size()); ++i) {
    Types[size_t(i)] = new TRadioButton(TypeGroup);
    Types[size_t(i)]->SetParent(TypeGroup);
    Types[size_t(i)]->SetCaption(QString::fromLatin1(types[i]));
    Types[size_t(i)]->SetBounds(10, 18 + i * 21, 150, 20);
  }
  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetCaption(tvkTextById(1));
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  OkB->SetBounds(200, 160, 75, 25);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetCaption(tvkTextById(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  CancelB->SetBounds(285, 160, 75, 25);
}

int TtvkLinkForm::JoinOperatorIndex() const
{
  for (int i = 0; i < int(Operators.size()); ++i)
    if (Operators[size_t(i)]->Checked()) return i;
  return -1;
}

int TtvkLinkForm::JoinTypeIndex() const
{
  for (int i = 0; i < int(Types.size()); ++i)
    if (Types[size_t(i)]->Checked()) return i;
  return -1;
}

void TtvkLinkForm::SetJoinOperatorIndex(int Value)
{
  // The checked at() throws std::out_of_range for a code without a button. A negative code is
  // caught too, because the cast to size_t makes it huge.
  Operators.at(size_t(Value))->SetChecked(true);
}

void TtvkLinkForm::SetJoinTypeIndex(int Value)
{
  Types.at(size_t(Value))->SetChecked(true);
}

bool TtvkLinkForm::Execute(TtvkLink* Link)
{
  Table1->SetCaption(QStringLiteral("Table 1: ") + Link->SourceTable()->TableName());
  Column1->SetCaption(QStringLiteral("Column 1: ") + Link->SourceField()->FieldName());
  Table2->SetCaption(QStringLiteral("Table 2: ") + Link->DestTable()->TableName());
  Column2->SetCaption(QStringLiteral("Column 2: ") + Link->DestField()->FieldName());
  SetJoinOperatorIndex(Link->JoinOperator());
  SetJoinTypeIndex(Link->JoinType());
  if (ShowModal() != mrOk) return false;
  // With no button checked the index is -1, which is stored as code 0: "=" here and the inner join
  // below.
  Link->SetJoinOperator(qMax(0, JoinOperatorIndex()));
  Link->SetJoinType(qMax(0, JoinTypeIndex()));
  return true;
}

}  // namespace velmora
