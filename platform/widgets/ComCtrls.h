// The date and time picker: an edit with a drop-down calendar.
#pragma once

#include "platform/base/TypInfo.h"
#include "platform/widgets/Controls.h"

class QDateTimeEdit;

namespace velmora {

VELMORA_ENUM(TDateTimeKind, dtkDate, dtkTime)
VELMORA_ENUM(TDTDateFormat, dfShort, dfLong)
VELMORA_ENUM(TDTDateMode, dmComboBox, dmUpDown)

// A platform date or time format ("dd/mm/yyyy", "hh:nn:ss ampm") as a Qt
// display format.
QString QtDateTimeFormat(const QString& Format, bool IsTime);

class TDateTimePicker : public TWinControl {
  VELMORA_CLASS(TDateTimePicker, TWinControl)

 public:
  explicit TDateTimePicker(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  TDateTime DateTime() const;
  void SetDateTime(TDateTime Value);
  // The date part (whole days) and the time part (the fraction).
  TDate Date() const;
  void SetDate(TDate Value);
  TTime Time() const;
  void SetTime(TTime Value);
  TDate MinDate() const { return FMinDate; }
  void SetMinDate(TDate Value);
  TDate MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDate Value);
  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind Value);
  TDTDateFormat DateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat Value);
  TDTDateMode DateMode() const { return FDateMode; }
  void SetDateMode(TDTDateMode Value);
  // Week numbers beside the drop-down calendar's rows.
  bool WeekNumbers() const { return FWeekNumbers; }
  void SetWeekNumbers(bool Value);

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }
  TNotifyEvent OnDropDown() const { return FOnDropDown; }
  void SetOnDropDown(const TNotifyEvent& Value) { FOnDropDown = Value; }
  TNotifyEvent OnCloseUp() const { return FOnCloseUp; }
  void SetOnCloseUp(const TNotifyEvent& Value) { FOnCloseUp = Value; }

  QDateTimeEdit* DateTimeEdit() const;

 protected:
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;
  bool ClickOnMouseUp() const override { return false; }
  void ApplyColor() override;
  virtual void Change();

 private:
  void UpdateFormat();

  TDateTimeKind FKind = dtkDate;
  TDTDateFormat FDateFormat = dfShort;
  TDTDateMode FDateMode = dmComboBox;
  TDate FMinDate = 0;
  TDate FMaxDate = 0;
  bool FWeekNumbers = false;
  int FSetting = 0;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnDropDown;
  TNotifyEvent FOnCloseUp;
};

}  // namespace velmora
