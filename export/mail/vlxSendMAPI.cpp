#include "export/mail/vlxSendMAPI.h"

namespace velmora {

TMapiControl::TMapiControl(TComponent* AOwner)
    : TComponent(AOwner), FRecipients(new TStringList()), FAttachedFiles(new TStringList())
{
}

TMapiControl::~TMapiControl()
{
  delete FAttachedFiles;
  delete FRecipients;
}

QString TMapiControl::Sendmail(const QString& User, const QString& Passwd)
{
  (void)User, (void)Passwd;
  // The logon finds no Simple MAPI (it answers 1, as on a system without
  // one), which ends the sending before any message is built.
  return QStringLiteral("MAPI access denied");
}

QString TMapiControl::GetName(const QString& S)
{
  const qsizetype open = S.indexOf(u'<');
  return open < 0 ? QString() : S.left(open);
}

QString TMapiControl::GetAddress(const QString& S)
{
  const qsizetype open = S.lastIndexOf(u'<');
  const qsizetype close = S.lastIndexOf(u'>');
  if (open >= 0 && close >= 0 && open < close) return S.mid(open + 1, close - open - 1);
  return S;
}

}  // namespace velmora
