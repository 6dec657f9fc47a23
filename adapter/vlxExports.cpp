// The exported flat API of libvelmora.so. Only what is declared in
// include/velmora.h is visible; everything else keeps hidden visibility.
//
// Every export catches whatever the library raises: the message goes to the
// instance's error list and the host gets the function's failure value.
#include <QByteArray>
#include <cstdio>
#include <cstring>

#include "adapter/Clasevelmora.h"
#include "adapter/vlxApiSupport.h"
#include "adapter/vlxHostDataSets.h"
#include "adapter/vlxLibrary.h"
#include "core/vlxDBDataset.h"
#include "core/vlxReport.h"
#include "platform/base/CodePages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/TextCase.h"
#include "platform/data/DBClient.h"
#include "platform/widgets/Forms.h"
#include "velmora.h"

namespace velmora {

// Table of the live instances by host handle. Init enters each new instance together with its GUI
// flag, and Destroy takes it out again before freeing it, so a slot does not keep a pointer to a
// freed object.
void vlxSetInstanceSlot(int Handle, THarbourVL* Instance, bool GUI);
void vlxClearInstanceSlot(THarbourVL* Instance);

namespace {

// A date when year, month and day are all set and valid.
bool SystemTimeToDateTime(const VlSystemTime& st, TDateTime& result)
{
  // A zero year, month or day means "no date" to the callers, so it is turned away before any
  // encoding. AddDataFecha repeats this test to tell an empty date from an impossible one, since
  // both come back as false here.
  if (st.wYear == 0 || st.wMonth == 0 || st.wDay == 0) return false;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, date)) return false;
  // The time must be valid as well: a good date with a time that cannot be encoded gives false,
  // and result is left as the caller set it.
  if (!TryEncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, time)) return false;
  result = ComposeDateTime(date, time);
  return true;
}

// Splits a date value into the structure the host reads. A value that decodes to year 0 gives a
// structure of zeros, which SystemTimeToDateTime in turn reads as "no date".
VlSystemTime DateTimeToSystemTime(TDateTime value)
{
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  VlSystemTime st{};
  if (y == 0) return st;
  st.wYear = uint16_t(y);
  st.wMonth = uint16_t(mo);
  // The structure counts weekdays from 0 while DayOfWeek counts from 1, so a 1 is handed over as 0
  // and a 7 as 6.
  st.wDayOfWeek = uint16_t(DayOfWeek(value) - 1);
  st.wDay = uint16_t(d);
  st.wHour = uint16_t(h);
  st.wMinute = uint16_t(mi);
  st.wSecond = uint16_t(s);
  st.wMilliseconds = uint16_t(ms);
  return st;
}

// Builds a 64-bit integer from the two 32-bit halves the host passes. The low half is unsigned and
// adds no sign bits; the sign comes from the high half alone. So low 5 with high 1 gives
// 4294967301, and low 0xFFFFFFFF with high -1 gives -1.
qint64 JoinHalves(uint32_t low, int32_t high)
{
  return qint64((quint64(quint32(high)) << 32) | quint64(low));
}

// The field of the record being inserted; nullptr when there is no such
// record or field (the value is then not stored).
TField* InsertField(TMiDatasets* ds, const char* fieldName)
{
  // Values go only into a record that is open for input, so AddVlRecord has to come before the
  // AddData calls. Without one the value is dropped with no entry, and the field name is not even
  // converted.
  if (!ds->Editing()) return nullptr;
  return ds->ClientDataSet()->FindField(vlxHostText(fieldName, "field"));
}

// Sets one field of a host dataset's new record (Function is the exported
// function): 0 for an unknown dataset, 1 otherwise (a missing field or a
// value the field refuses stores nothing).
template <class F>
int32_t SetData(const char* Function, VlInstance* vl, int32_t index, const char* fieldName, F&& assign)
{
  const TvlxCall call{Function, TvlxErrorScope::Data};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TMiDatasets* ds = self->DataSetAt(index);
    if (!ds) return 0;
    if (TField* field = InsertField(ds, fieldName)) {
      // This inner catch keeps a refused value from failing the whole call: the entry names the
      // dataset and the field, and the host still gets 1. Anything raised that is not an Exception
      // passes on to vlxGuarded, which returns 0.
      try {
        // The value is converted inside assign, so this work and any note about invalid text
        // happen only once the field has been found.
        assign(field);
      } catch (const Exception& e) {
        self->AddError(QStringLiteral("%1.%2: %3").arg(ds->Name(), field->FieldName(), e.Message()));
      }
    }
    return 1;
  });
}

}  // namespace

}  // namespace velmora

using namespace velmora;

extern "C" {

// --- instances ---------------------------------------------------------------

VELMORA_API VlInstance* VELMORA_STDCALL Init(VlCallback callback, int32_t handle, int32_t gui)
{
  // The handle is the index of the instance's slot, so it must lie in 0 to vlxInstanceSlots - 1. A
  // handle out of range gives the host a null pointer and no error entry, as there is no instance
  // to hold one.
  if (handle < 0 || handle >= vlxInstanceSlots) return nullptr;
  if (!vlxOnLibraryThread()) return nullptr;
  try {
    // The order matters from here on: the thread is claimed before Qt starts on it, and Qt must be
    // running before vlxInstallHostUI can judge whether there is a real display.
    vlxClaimLibraryThread();
    TApplication::StartQt();
    vlxLibraryStartup();
    vlxInstallHostUI(gui != 0);
    // The code pages are applied before the instance exists, so the problems are kept in a list
    // and entered once there is an instance to hold them.
    const QStringList codePages = vlxApplyHostCodePages();
    auto* self = new THarbourVL();
    vlxSetInstanceSlot(handle, self, gui != 0);
    self->SetHandle(handle);
    self->SetCallback(callback);
    self->SetUserData(handle);
    {
      // Opens a call scope by hand, since Init has no live pointer to pass to vlxGuarded. The
      // inner block ends the scope, and so files its entries, before the pointer goes back to the
      // host.
      TvlxCallScope scope(self, TvlxCall{"Init"});
      for (const QString& problem : codePages)
        self->AddError(QStringLiteral("Init: ") + problem);
    }
    return reinterpret_cast<VlInstance*>(self);
  } catch (...) {
    // No instance is handed out on this path, so the message goes to stderr.
    vlxRecordCurrentError(nullptr, "Init");
  }
  return nullptr;
}

// Frees an instance. NULL counts as done and gives 1; a pointer that is not live, such as one
// already destroyed, gives 0. It does not use vlxGuarded, because the call scope there does its
// closing work on the instance when it ends, which would be after the delete.
VELMORA_API int32_t VELMORA_STDCALL Destroy(VlInstance* vl)
{
  if (!vl) return 1;
  THarbourVL* self = vlxLiveInstance(vl);
  if (!self) return 0;
  // Freed inside a callback, the report would return into freed memory.
  if (self->Refuses(TvlxReentry::Restart)) {
    TvlxCallScope scope(self, TvlxCall{"Destroy"});
    self->AddError(vlxRefusalText(TvlxCall{"Destroy", TvlxErrorScope::Keyed, TvlxReentry::Restart}));
    return 0;
  }
  // The slot is cleared before the delete, so that nothing can look the instance up while its
  // destructor runs.
  vlxClearInstanceSlot(self);
  try {
    delete self;
  } catch (...) {
    // The instance can no longer hold an entry at this point, so the message goes to stderr. The
    // result is still 1, because the pointer is out of use either way.
    vlxRecordError(nullptr, QStringLiteral("Destroy: an instance raised an error while it was freed"));
  }
  return 1;
}

// --- cargo -----------------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL GetCargoBasicType(VlInstance* vl)
{
  const TvlxCall call{"GetCargoBasicType", TvlxErrorScope::Query};
  // Tells the host which getter suits the cargo: 1 integer, 2 floating point or currency, 3 date,
  // 4 Boolean, 5 anything else, text included. A failed call gives 5 too.
  return vlxGuarded(vl, 5, call, [](THarbourVL* self) -> int32_t {
    switch (self->Cargo().VarType()) {
      case varSmallint:
      case varWord:
      case varInteger:
      case varLongWord:
        return 1;
      case varSingle:
      case varDouble:
      case varCurrency:
        return 2;
      case varDate:
        return 3;
      case varBoolean:
        return 4;
      default:
        return 5;
    }
  });
}

// Meant to be called twice: first with a null buffer to learn the length, then with a buffer to
// fill. For a text of 5 bytes the first call returns 5 and the host must supply 6, because a zero
// byte follows the text.
VELMORA_API int32_t VELMORA_STDCALL GetCargoC(VlInstance* vl, char* buffer)
{
  const TvlxCall call{"GetCargoC", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    int reported = self->ReportedCargoSize();
    const int32_t length = vlxHandBack(self->CargoText(), buffer, reported, true);
    // The remembered length is kept in the instance between the two calls. It limits the copy, so
    // text that grew in the meantime cannot overrun a buffer sized from the first answer.
    self->SetReportedCargoSize(reported);
    return length;
  });
}

VELMORA_API int32_t VELMORA_STDCALL GetCargoNI(VlInstance* vl)
{
  const TvlxCall call{"GetCargoNI", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [](THarbourVL* self) -> int32_t { return self->Cargo().AsInteger(); });
}

VELMORA_API double VELMORA_STDCALL GetCargoND(VlInstance* vl)
{
  const TvlxCall call{"GetCargoND", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0.0, call, [](THarbourVL* self) { return self->Cargo().AsDouble(); });
}

VELMORA_API int32_t VELMORA_STDCALL GetCargoL(VlInstance* vl)
{
  const TvlxCall call{"GetCargoL", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [](THarbourVL* self) -> int32_t {
    const Variant& cargo = self->Cargo();
    // A Boolean true goes out as -1, not 1. Any other cargo is handed over as its integer value.
    if (cargo.IsBoolean()) return cargo.AsBoolean() ? -1 : 0;
    return cargo.AsInteger();
  });
}

VELMORA_API int32_t VELMORA_STDCALL GetCargoD(VlInstance* vl, VlSystemTime* buffer)
{
  const TvlxCall call{"GetCargoD", TvlxErrorScope::Query};
  return vlxGuarded(vl, 1, call, [&](THarbourVL* self) -> int32_t {
    if (!buffer) return 1;
    VlSystemTime st{};
    try {
      // A cargo that cannot be read as a date is no error here: the exception ends in this
      // function without an entry, and the host receives a structure of zeros along with the usual
      // 1.
      st = DateTimeToSystemTime(self->Cargo().AsDate());
    } catch (const Exception&) {
      st = VlSystemTime{};
    }
    *buffer = st;
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetCargoC(VlInstance* vl, const char* text)
{
  const TvlxCall call{"SetCargoC", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->SetCargo(Variant(vlxHostText(text, "text")));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetCargoNI(VlInstance* vl, int32_t value)
{
  const TvlxCall call{"SetCargoNI", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->SetCargo(Variant(int(value)));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetCargoND(VlInstance* vl, double value)
{
  const TvlxCall call{"SetCargoND", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->SetCargo(Variant(value));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetCargoNL(VlInstance* vl, uint32_t low, int32_t high)
{
  const TvlxCall call{"SetCargoNL", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    self->SetCargo(Variant(static_cast<long long>(JoinHalves(low, high))));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetCargoL(VlInstance* vl, int32_t value)
{
  // The value is stored as an integer, not as a Boolean, so GetCargoL gives back the same number:
  // 1 stays 1 and does not become -1.
  return SetCargoNI(vl, value);
}

VELMORA_API int32_t VELMORA_STDCALL SetCargoD(VlInstance* vl, VlSystemTime value)
{
  const TvlxCall call{"SetCargoD", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TDateTime date = 0;
    // A date that is empty or impossible replaces the cargo with the integer 0 instead of keeping
    // the old value, and the call still returns 1.
    if (SystemTimeToDateTime(value, date))
      self->SetCargo(Variant::FromDate(date));
    else
      self->SetCargo(Variant(0));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetCargoB(VlInstance* vl, const void* bytes, int32_t count)
{
  const TvlxCall call{"SetCargoB", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // A null pointer is accepted only with a count of 0. A refused call returns 0 and leaves the
    // cargo unchanged.
    if (count < 0 || (count > 0 && !bytes)) return 0;
    // The bounds are inclusive: 3 bytes give 0 to 2, and a count of 0 gives 0 to -1, with no
    // element to fill.
    Variant array = VarArrayCreate({0, count - 1}, varByte);
    const auto* data = static_cast<const unsigned char*>(bytes);
    for (int32_t i = 0; i < count; ++i)
      array.SetElement({i}, Variant(data[i]));
    self->SetCargo(array);
    return 1;
  });
}

// --- errors ------------------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL GetErrors(VlInstance* vl, char* buffer)
{
  const TvlxCall call{"GetErrors", TvlxErrorScope::Query};
  return vlxGuarded(vl, 1, call, [&](THarbourVL* self) -> int32_t {
    int reported = self->ReportedErrorsSize();
    const int32_t length = vlxHandBack(self->ErrorsText(), buffer, reported, false);
    self->SetReportedErrorsSize(reported);
    // The result is one more than the length of the text, leaving the host room for a terminator,
    // but no zero byte is written here. A list of 40 bytes returns 41, and an empty list returns
    // 1, the same as a failed call.
    return length + 1;
  });
}

// --- host-fed datasets -------------------------------------------------------

VELMORA_API int32_t VELMORA_STDCALL AddVlDataSet(VlInstance* vl, const char* name)
{
  const TvlxCall call{"AddVlDataSet", TvlxErrorScope::Data};
  return vlxGuarded(vl, -1, call, [&](THarbourVL* self) -> int32_t {
    const QString upper = AnsiUpperCase(vlxHostText(name, "name"));
    // Asking again for a name that exists returns the index of that dataset and adds no second
    // one. Names are compared in upper case, so "orders" and "ORDERS" lead to the same index.
    if (TMiDatasets* ds = self->FindDataSet(upper)) return ds->Index();
    return self->AddDataSet(upper);
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetDBName(VlInstance* vl, int32_t index, const char* name)
{
  const TvlxCall call{"SetDBName", TvlxErrorScope::Data};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TMiDatasets* ds = self->DataSetAt(index);
    if (!ds) return 0;
    ds->SetName(vlxHostText(name, "name"));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL AddVlField(VlInstance* vl, int32_t index, const char* field, int32_t type,
                                               int32_t size)
{
  const TvlxCall call{"AddVlField", TvlxErrorScope::Data};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    // A negative index, such as the -1 of a failed AddVlDataSet, adds nothing but is answered with
    // 1. An index of 0 or more without a dataset gives 0.
    if (index < 0) return 1;
    TMiDatasets* ds = self->DataSetAt(index);
    if (!ds || size < 0) return 0;
    return ds->AddField(vlxHostText(field, "field"), type, size) ? 1 : 0;
  });
}

VELMORA_API int32_t VELMORA_STDCALL AddVlRecord(VlInstance* vl, int32_t index)
{
  const TvlxCall call{"AddVlRecord", TvlxErrorScope::Data};
  return vlxGuarded(vl, 1, call, [&](THarbourVL* self) -> int32_t {
    // An unknown index is passed over and still returns 1, so the result does not show whether a
    // record was begun.
    if (TMiDatasets* ds = self->DataSetAt(index)) ds->AddRecord();
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL AddDataC(VlInstance* vl, int32_t index, const char* field,
                                             const char* value)
{
  return SetData("AddDataC", vl, index, field,
                 [&](TField* f) { f->SetAsString(vlxHostText(value, "value")); });
}

VELMORA_API int32_t VELMORA_STDCALL AddDataI(VlInstance* vl, int32_t index, const char* field, int32_t value)
{
  return SetData("AddDataI", vl, index, field, [&](TField* f) { f->SetAsInteger(value); });
}

VELMORA_API int32_t VELMORA_STDCALL AddDataX(VlInstance* vl, int32_t index, const char* field, uint32_t low,
                                             int32_t high)
{
  return SetData("AddDataX", vl, index, field, [&](TField* f) { f->SetAsLargeInt(JoinHalves(low, high)); });
}

VELMORA_API int32_t VELMORA_STDCALL AddDataD(VlInstance* vl, int32_t index, const char* field, double value)
{
  return SetData("AddDataD", vl, index, field, [&](TField* f) { f->SetAsFloat(value); });
}

VELMORA_API int32_t VELMORA_STDCALL AddDataL(VlInstance* vl, int32_t index, const char* field, int32_t value)
{
  return SetData("AddDataL", vl, index, field, [&](TField* f) { f->SetAsBoolean(value != 0); });
}

VELMORA_API int32_t VELMORA_STDCALL AddDataFecha(VlInstance* vl, int32_t index, const char* field,
                                                 VlSystemTime value)
{
  SetData("AddDataFecha", vl, index, field, [&](TField* f) {
    TDateTime date = 0;
    // An empty date leaves the field without a value and makes no entry. Only a date with all its
    // parts set can reach the exception below, for example 30 February, which SetData turns into
    // an entry for this field.
    if (value.wYear == 0 || value.wMonth == 0 || value.wDay == 0) return;
    if (!SystemTimeToDateTime(value, date)) throw Exception(QStringLiteral("not a date of the calendar"));
    f->SetAsDateTime(date);
  });
  // The result of SetData is dropped, so the host gets 1 even for an unknown dataset.
  return 1;
}

VELMORA_API int32_t VELMORA_STDCALL AddDataB(VlInstance* vl, int32_t index, const char* field,
                                             const void* bytes, int32_t count)
{
  // Checked ahead of the guard, so bad arguments return 0 without an entry and without starting a
  // call on the instance.
  if (count < 0 || (count > 0 && !bytes)) return 0;
  return SetData("AddDataB", vl, index, field,
                 [&](TField* f) { f->SetAsBytes(QByteArray(static_cast<const char*>(bytes), count)); });
}

VELMORA_API int32_t VELMORA_STDCALL SetDBComplete(VlInstance* vl, int32_t index)
{
  const TvlxCall call{"SetDBComplete", TvlxErrorScope::Data};
  return vlxGuarded(vl, 1, call, [&](THarbourVL* self) -> int32_t {
    if (TMiDatasets* ds = self->DataSetAt(index)) ds->SetComplete();
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL ClearDB(VlInstance* vl, int32_t index, int32_t unused)
{
  (void)unused;
  // Refused while a report runs, since the report may be reading these records. The refusal
  // returns 1 like a success, so only the error list shows that nothing was cleared.
  const TvlxCall call{"ClearDB", TvlxErrorScope::Data, TvlxReentry::Restart};
  return vlxGuarded(vl, 1, call, [&](THarbourVL* self) -> int32_t {
    if (index == -1) {
      self->ClearDataSets();
      // The reasons why values were not stored go with the data.
      self->HostErrors().ClearData();
    } else if (TMiDatasets* ds = self->DataSetAt(index))
      ds->Empty();
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL GetDBBasicType(VlInstance* vl, int32_t index, const char* field)
{
  const TvlxCall call{"GetDBBasicType", TvlxErrorScope::Query};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TMiDatasets* ds = self->DataSetAt(index);
    return ds ? ds->BasicType(vlxHostText(field, "field")) : 0;
  });
}

VELMORA_API int32_t VELMORA_STDCALL SetMasterDetail(VlInstance* vl, const char* master, const char* detail,
                                                    const char* masterFields, const char* detailIndexFields)
{
  // The pair of names is the target of the call, so "ORDERS" with "LINES" is listed under
  // ORDERS>LINES and its entries stay apart from those of other pairs.
  const TvlxCall call{"SetMasterDetail", TvlxErrorScope::Keyed, TvlxReentry::Restart,
                      vlxKey(master) + u'>' + vlxKey(detail)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TMiDatasets* m = self->FindDataSet(vlxHostText(master, "master"));
    TMiDatasets* d = self->FindDataSet(vlxHostText(detail, "detail"));
    // A dataset cannot be its own master. This case and an unknown name return 0 before anything
    // is linked.
    if (!m || !d || m == d) return 0;
    TClientDataSet* client = d->ClientDataSet();
    client->SetMasterSource(m->DataSource());
    client->SetMasterFields(vlxHostText(masterFields, "masterFields"));
    client->SetIndexFieldNames(vlxHostText(detailIndexFields, "detailIndexFields"));
    return 1;
  });
}

VELMORA_API int32_t VELMORA_STDCALL ClearMasterDetail(VlInstance* vl, const char* master, const char* detail)
{
  const TvlxCall call{"ClearMasterDetail", TvlxErrorScope::Keyed, TvlxReentry::Restart,
                      vlxKey(master) + u'>' + vlxKey(detail)};
  return vlxGuarded(vl, 0, call, [&](THarbourVL* self) -> int32_t {
    TMiDatasets* m = self->FindDataSet(vlxHostText(master, "master"));
    TMiDatasets* d = self->FindDataSet(vlxHostText(detail, "detail"));
    if (!m || !d) return 0;
    TClientDataSet* client = d->ClientDataSet();
    // The link to the master goes first, so that the index and the field list are emptied on a
    // dataset that no longer follows it.
    client->SetMasterSource(nullptr);
    client->SetIndexFieldNames(QString());
    client->SetMasterFields(QString());
    return 1;
  });
}

}  // extern "C"
