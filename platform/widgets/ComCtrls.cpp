#include "platform/widgets/ComCtrls.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "platform/base/DateUtils.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

QDateTime ToQDateTime(TDateTime value)
{
  int year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  return QDateTime(QDate(year, month, day), QTime(hour, min, sec, msec));
}

TDateTime FromQDateTime(const QDateTime& value)
{
  const QDate d = value.date();
  const QTime t = value.time();
  return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                         EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

}  // namespace

QString QtDateTimeFormat(const QString& Format, bool IsTime)
{
  QString result;
  for (qsizetype i = 0; i < Format.size(); ++i) {
    const QChar c = Format.at(i);
    const QString rest = Format.mid(i).toLower();
    if (rest.startsWith(QLatin1String("ampm"))) {
      result += QStringLiteral("AP");
      i += 3;
    } else if (rest.startsWith(QLatin1String("am/pm"))) {
      result += QStringLiteral("AP");
      i += 4;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // Quoted text stays literal.
      const qsizetype end = Format.indexOf(c, i + 1);
      const QString text = Format.mid(i + 1, (end < 0 ? Format.size() : end) - i - 1);
      result += QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
                QLatin1Char('\'');
      i = end < 0 ? Format.size() : end;
    } else if (c.toLower() == QLatin1Char('m')) {
      // Months in dates, minutes after an hour.
      result += IsTime ? QLatin1Char('m') : QLatin1Char('M');
    } else if (c.toLower() == QLatin1Char('n')) {
      result += QLatin1Char('m');
    } else if (c == QLatin1Char('/')) {
      result += FormatSettings().DateSeparator;
    } else if (c == QLatin1Char(':')) {
      result += FormatSettings().TimeSeparator;
    } else if (c.toLower() == QLatin1Char('y') || c.toLower() == QLatin1Char('d') ||
               c.toLower() == QLatin1Char('h') || c.toLower() == QLatin1Char('s') || c == QLatin1Char('z')) {
      result += c.toLower();
    } else {
      result += c;
    }
  }
  return result;
}

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* edit = new QDateTimeEdit;
  edit->setCalendarPopup(true);
  SetWidget(edit);
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] {
    if (FSetting == 0) Guarded([this] { Change(); });
  });
  SetTabStop(true);
  SetColor(clWindow);
  ++FSetting;
  edit->setDateTime(ToQDateTime(Now()));
  --FSetting;
  UpdateFormat();
  SetBounds(0, 0, 186, 21);
}

void TDateTimePicker::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clWindow);
  VELMORA_PROP(Date).Type(TypeInfo_TDate());
  VELMORA_PROP(DateFormat).Default(dfShort);
  VELMORA_PROP(DateMode).Default(dmComboBox);
  VELMORA_PROP(Kind).Default(dtkDate);
  VELMORA_PROP(MaxDate).Type(TypeInfo_TDate());
  VELMORA_PROP(MinDate).Type(TypeInfo_TDate());
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(Time).Type(TypeInfo_TTime());
  VELMORA_PROP(WeekNumbers).Default(false);
  VELMORA_PROP(OnChange).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnCloseUp).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnDropDown).Type(TypeInfo_TNotifyEvent());
}

QDateTimeEdit* TDateTimePicker::DateTimeEdit() const
{
  return static_cast<QDateTimeEdit*>(Widget());
}

TDateTime TDateTimePicker::DateTime() const
{
  return FromQDateTime(DateTimeEdit()->dateTime());
}

void TDateTimePicker::SetDateTime(TDateTime Value)
{
  if (!std::isfinite(Value)) throw EConvertError(QStringLiteral("Invalid date and time"));
  const QDateTime value = ToQDateTime(Value);
  if (!value.isValid()) throw EConvertError(QStringLiteral("Invalid date and time"));
  // Changes from code fire OnChange as the user's do.
  DateTimeEdit()->setDateTime(value);
}

TDate TDateTimePicker::Date() const
{
  return std::trunc(DateTime());
}

void TDateTimePicker::SetDate(TDate Value)
{
  SetDateTime(ComposeDateTime(std::trunc(Value), Time()));
}

TTime TDateTimePicker::Time() const
{
  const TDateTime value = DateTime();
  return std::fabs(value - std::trunc(value));
}

void TDateTimePicker::SetTime(TTime Value)
{
  SetDateTime(ComposeDateTime(Date(), std::fabs(Value - std::trunc(Value))));
}

void TDateTimePicker::SetMinDate(TDate Value)
{
  FMinDate = Value;
  if (Value != 0)
    DateTimeEdit()->setMinimumDate(ToQDateTime(Value).date());
  else
    DateTimeEdit()->clearMinimumDate();
}

void TDateTimePicker::SetMaxDate(TDate Value)
{
  FMaxDate = Value;
  if (Value != 0)
    DateTimeEdit()->setMaximumDate(ToQDateTime(Value).date());
  else
    DateTimeEdit()->clearMaximumDate();
}

void TDateTimePicker::SetKind(TDateTimeKind Value)
{
  FKind = Value;
  UpdateFormat();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value)
{
  FDateFormat = Value;
  UpdateFormat();
}

void TDateTimePicker::SetDateMode(TDTDateMode Value)
{
  FDateMode = Value;
  UpdateFormat();
}

void TDateTimePicker::SetWeekNumbers(bool Value)
{
  FWeekNumbers = Value;
  if (QCalendarWidget* calendar = DateTimeEdit()->calendarWidget())
    calendar->setVerticalHeaderFormat(Value ? QCalendarWidget::ISOWeekNumbers
                                            : QCalendarWidget::NoVerticalHeader);
}

void TDateTimePicker::UpdateFormat()
{
  const TFormatSettings& settings = FormatSettings();
  QDateTimeEdit* edit = DateTimeEdit();
  if (FKind == dtkTime) {
    edit->setCalendarPopup(false);
    edit->setDisplayFormat(QtDateTimeFormat(settings.LongTimeFormat, true));
    return;
  }
  edit->setCalendarPopup(FDateMode == dmComboBox);
  edit->setDisplayFormat(
      QtDateTimeFormat(FDateFormat == dfShort ? settings.ShortDateFormat : settings.LongDateFormat, false));
  if (QCalendarWidget* calendar = edit->calendarWidget()) {
    WatchWidget(calendar);
    SetWeekNumbers(FWeekNumbers);
  }
}

bool TDateTimePicker::WidgetEvent(QWidget* Source, QEvent* Event)
{
  if (Source != Widget() && qobject_cast<QCalendarWidget*>(Source)) {
    if (Event->type() == QEvent::Show && FOnDropDown) FOnDropDown(this);
    if (Event->type() == QEvent::Hide && FOnCloseUp) FOnCloseUp(this);
    return false;
  }
  return TWinControl::WidgetEvent(Source, Event);
}

void TDateTimePicker::ApplyColor()
{
  QPalette pal = Widget()->palette();
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  Widget()->setPalette(pal);
}

void TDateTimePicker::Change()
{
  if (FOnChange) FOnChange(this);
}

// ---- page control ----------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
  SetWidget(new QWidget);
}

TTabSheet::~TTabSheet()
{
  Destroying();
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
  if (Value == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  SetParent(Value);
  FPageControl = Value;
  if (!Value) return;
  Value->FPages.push_back(this);
  Value->TabWidget()->addTab(Widget(), Text());
}

int TTabSheet::PageIndex() const
{
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::ApplyText(const QString& Value)
{
  if (FPageControl) FPageControl->TabWidget()->setTabText(PageIndex(), Value);
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
  SetWidget(new QTabWidget);
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
  Destroying();
  // The sheets leave before the tab widget goes, which would delete them.
  while (!FPages.empty())
    FPages.back()->SetPageControl(nullptr);
}

QTabWidget* TPageControl::TabWidget() const
{
  return static_cast<QTabWidget*>(Widget());
}

void TPageControl::RemovePage(TTabSheet* Sheet)
{
  const auto it = std::find(FPages.begin(), FPages.end(), Sheet);
  if (it == FPages.end()) return;
  TabWidget()->removeTab(int(it - FPages.begin()));
  FPages.erase(it);
  Sheet->FPageControl = nullptr;
  Sheet->Widget()->setParent(ClientWidget());
}

TTabSheet* TPageControl::ActivePage() const
{
  const int index = ActivePageIndex();
  return index < 0 ? nullptr : FPages[std::size_t(index)];
}

void TPageControl::SetActivePage(TTabSheet* Value)
{
  if (Value && Value->FPageControl == this) TabWidget()->setCurrentIndex(Value->PageIndex());
}

int TPageControl::ActivePageIndex() const
{
  return TabWidget()->currentIndex();
}

void TPageControl::SetActivePageIndex(int Value)
{
  if (Value >= 0 && Value < PageCount()) TabWidget()->setCurrentIndex(Value);
}

}  // namespace velmora
