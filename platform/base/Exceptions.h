// The exception class tree every subsystem raises and catches. Each class
// carries a message text; `ClassName()` gives the class's name as scripts and
// error lists show it.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace velmora {

class Exception : public std::exception {
 public:
  explicit Exception(const QString& message = QString());
  ~Exception() override;

  const QString& Message() const { return FMessage; }
  void SetMessage(const QString& message);
  virtual QString ClassName() const { return QStringLiteral("Exception"); }
  // True when this exception's class is `name` or derives from it.
  virtual bool InheritsFrom(const QString& name) const;

  const char* what() const noexcept override { return FUtf8.constData(); }

 private:
  QString FMessage;
  QByteArray FUtf8;
};

// Declares an exception class that derives from `Base` and answers its own
// name to ClassName()/InheritsFrom().
#define VELMORA_DECLARE_EXCEPTION(Name, Base)                                                          \
  class Name : public Base {                                                                           \
   public:                                                                                             \
    using Base::Base;                                                                                  \
    QString ClassName() const override { return QStringLiteral(#Name); }                               \
    bool InheritsFrom(const QString& name) const override                                              \
    {                                                                                                  \
      return name.compare(QLatin1String(#Name), Qt::CaseInsensitive) == 0 || Base::InheritsFrom(name); \
    }                                                                                                  \
  };

// Silent exception: ends an operation without an error message.
VELMORA_DECLARE_EXCEPTION(EAbort, Exception)
VELMORA_DECLARE_EXCEPTION(EConvertError, Exception)
VELMORA_DECLARE_EXCEPTION(EVariantError, Exception)
VELMORA_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EMathError, Exception)
VELMORA_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VELMORA_DECLARE_EXCEPTION(EOverflow, EMathError)
VELMORA_DECLARE_EXCEPTION(EInvalidOp, EMathError)
VELMORA_DECLARE_EXCEPTION(EIntError, Exception)
VELMORA_DECLARE_EXCEPTION(EDivByZero, EIntError)
VELMORA_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VELMORA_DECLARE_EXCEPTION(ERangeError, EIntError)
VELMORA_DECLARE_EXCEPTION(EInvalidCast, Exception)
VELMORA_DECLARE_EXCEPTION(EInvalidPointer, Exception)
VELMORA_DECLARE_EXCEPTION(EInvalidOperation, Exception)
VELMORA_DECLARE_EXCEPTION(EOutOfMemory, Exception)
VELMORA_DECLARE_EXCEPTION(EListError, Exception)
VELMORA_DECLARE_EXCEPTION(EStringListError, Exception)
VELMORA_DECLARE_EXCEPTION(EStreamError, Exception)
VELMORA_DECLARE_EXCEPTION(EReadError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EWriteError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EFilerError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
VELMORA_DECLARE_EXCEPTION(EComponentError, Exception)
VELMORA_DECLARE_EXCEPTION(EPropertyError, Exception)
VELMORA_DECLARE_EXCEPTION(EInOutError, Exception)
VELMORA_DECLARE_EXCEPTION(EIniFileException, Exception)
VELMORA_DECLARE_EXCEPTION(ERegistryException, Exception)
VELMORA_DECLARE_EXCEPTION(EOSError, Exception)
VELMORA_DECLARE_EXCEPTION(ENotSupportedException, Exception)
// A broken internal invariant or a caller breaking a documented contract.
VELMORA_DECLARE_EXCEPTION(EAssertionFailed, Exception)

}  // namespace velmora
