// The date and time picker: an edit with a drop-down calendar.
#pragma once

#include <vector>

#include "platform/base/TypInfo.h"
#include "platform/widgets/Controls.h"

class QDateTimeEdit;
class QTabWidget;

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

class TPageControl;

// One page of a page control; its Caption is the tab's text.
class TTabSheet : public TWinControl {
  VELMORA_CLASS(TTabSheet, TWinControl)

 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return FPageControl; }
  // Makes the sheet the last page of the control (its parent too).
  void SetPageControl(TPageControl* Value);
  // The position among the control's pages; -1 without a control.
  int PageIndex() const;

 protected:
  void ApplyText(const QString& Value) override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
};

// Pages with tabs, one shown at a time.
class TPageControl : public TWinControl {
  VELMORA_CLASS(TPageControl, TWinControl)

 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return int(FPages.size()); }
  TTabSheet* Pages(int Index) const { return FPages.at(std::size_t(Index)); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Value);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);

  QTabWidget* TabWidget() const;

 private:
  friend class TTabSheet;
  void RemovePage(TTabSheet* Sheet);
  std::vector<TTabSheet*> FPages;
};

}  // namespace velmora
