/*
 * Builds the About box in code and opens its contact links. The constructor places the controls at
 * fixed pixel positions, using AddLabel for plain text and AddLink for clickable text. A link's
 * tag, set when it is made, later tells LinkClick how to turn the caption into a target. The box
 * ends either through its button or through Escape in KeyDown.
 */
#include "designer/vlxAbout.h"

#include <QDate>

#include "core/vlxResources.h"
#include "core/vlxVersion.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

constexpr int FirstYear = 2024;

}  // namespace

TvlxAboutForm::TvlxAboutForm(TComponent* AOwner) : TForm(AOwner)
{
  SetBorderStyle(bsNone);
  SetPosition(poScreenCenter);
  SetColor(clWindow);
  SetClientWidth(261);
  SetClientHeight(392);
  // With key preview the form gets keys before the focused button does; KeyDown relies on this to
  // catch Escape.
  SetKeyPreview(true);
  SetCaption(vlxTextById(2600));

  auto* frame = vlxPlaceControl<TBevel>(this, this, 0, 0, 261, 392);
  frame->SetShape(bsFrame);
  auto* logo = vlxPlaceControl<TImage>(this, this, 24, 22, 32, 32);
  logo->Picture()->LoadFromFile(QStringLiteral(":/images/aaa.png"));
  TLabel* name = AddLabel(66, 20, 0, QStringLiteral("Velmora"));
  name->Font()->SetHeight(-24);
  name->Font()->SetStyle({fsBold});
  // The name label sizes itself to its text, so its width is read only after the larger bold font
  // is set; the sign then starts two pixels to the right of it.
  AddLabel(66 + name->Width() + 2, 18, 0, QStringLiteral("\u00ae"));

  Label2 = AddLabel(24, 70, 213, QStringLiteral("Version %1").arg(QLatin1String(vlxVersion)));
  Label2->Font()->SetStyle({fsBold});
  Label3 = AddLabel(24, 96, 213, Notice(QDate::currentDate().year()));
  Label3->SetAlignment(taCenter);
  Label3->SetWordWrap(true);
  Label3->SetHeight(44);

  Label4 = AddLabel(24, 152, 213, vlxTextById(2601));
  Label5 = AddLink(24, 170, QStringLiteral("https://www.velmora.example"), 1);
  Label6 = AddLabel(24, 194, 60, vlxTextById(2602));
  Label7 = AddLink(90, 194, QStringLiteral("sales@velmora.example"), 2);
  Label8 = AddLabel(24, 214, 60, vlxTextById(2603));
  Label9 = AddLink(90, 214, QStringLiteral("support@velmora.example"), 2);

  auto* line1 = vlxPlaceControl<TBevel>(this, this, 16, 242, 229, 2);
  line1->SetShape(bsTopLine);
  Label11 = AddLabel(24, 252, 213, QStringLiteral("Adaptation for Ostrel / [x]Harbour"));
  Label12 = AddLabel(24, 276, 213, QStringLiteral("Sales for Ostrel / [x]Harbour"));
  Label13 = AddLink(24, 294, QStringLiteral("https://www.ostrel.example"), 1);
  auto* line2 = vlxPlaceControl<TBevel>(this, this, 16, 322, 229, 2);
  line2->SetShape(bsTopLine);

  Button1 = vlxPlaceControl<TButton>(this, this, 93, 344, 75, 25, 1);
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);

  vlxMirrorControls({this});
}

QString TvlxAboutForm::Notice(int LastYear)
{
  // A LastYear of 2026 gives the range 2024-2026; the zero padding shows only for years of fewer
  // than four digits.
  return QStringLiteral("Copyright \u00a9 %1-%2 the Velmora developers. All rights reserved.")
      .arg(FirstYear)
      .arg(LastYear, 4, 10, QLatin1Char('0'));
}

TLabel* TvlxAboutForm::AddLabel(int Left, int Top, int Width, const QString& Text)
{
  // A label without a width takes the width of its text.
  auto* label = new TLabel(this);
  label->SetParent(this);
  // A Width of 0 stands for "fit the text", as AddLink and the product name use it.
  label->SetAutoSize(Width == 0);
  label->SetBounds(Left, Top, Width, 16);
  label->SetCaption(Text);
  return label;
}

TLabel* TvlxAboutForm::AddLink(int Left, int Top, const QString& Text, int Tag)
{
  TLabel* label = AddLabel(Left, Top, 0, Text);
  // LinkClick reads this tag, so a new kind of link needs a value here and a case there.
  label->SetTag(Tag);
  label->Font()->SetColor(clNavy);
  label->Font()->SetStyle({fsUnderline});
  label->SetCursor(crHandPoint);
  label->SetOnClick(TNotifyEvent(this, &TvlxAboutForm::LinkClick));
  return label;
}

void TvlxAboutForm::LinkClick(TObject* Sender)
{
  const auto* label = static_cast<TLabel*>(Sender);
  // A mail caption is a bare address and gets its scheme here, while a web caption already carries
  // one and is used as it stands.
  const QString target = label->Tag() == 2 ? QStringLiteral("mailto:") + label->Caption() : label->Caption();
  // Only web and mail addresses leave the box.
  if (label->Tag() != 1 && label->Tag() != 2) return;
  // A known tag is not enough: the finished target must also pass the link check, or the click
  // does nothing.
  if (UIServices::IsLinkUrlAllowed(target)) GetUIServices().ShellOpen(target);
}

void TvlxAboutForm::KeyDown(quint16& Key, TShiftState Shift)
{
  TForm::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE) {
    // Zero marks the key as used up, so that it is not handled again after the box has been told
    // to cancel.
    Key = 0;
    SetModalResult(mrCancel);
  }
}

}  // namespace velmora
