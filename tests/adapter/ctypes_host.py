#!/usr/bin/env python3
"""A host in another language: python3 loads libvelmora.so with ctypes,
registers a CFUNCTYPE callback, passes dates by value, supplies a value the
template asks for (event 8), and writes a PDF that pdftotext reads back.

Usage: ctypes_host.py LIBRARY"""
import ctypes
import os
import subprocess
import sys
import tempfile

lib = ctypes.CDLL(sys.argv[1])


class SystemTime(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint16) for name in
                ("wYear", "wMonth", "wDayOfWeek", "wDay", "wHour", "wMinute", "wSecond", "wMilliseconds")]


CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32)
P = ctypes.c_void_p
I = ctypes.c_int32
S = ctypes.c_char_p
for name, res, args in [
        ("Init", P, [CALLBACK, I, I]), ("Destroy", I, [P]),
        ("GetCargoC", I, [P, ctypes.c_char_p]), ("GetCargoBasicType", I, [P]), ("SetCargoC", I, [P, S]),
        ("SetCargoD", I, [P, SystemTime]), ("GetCargoD", I, [P, ctypes.POINTER(SystemTime)]),
        ("AddVlDataSet", I, [P, S]), ("AddVlField", I, [P, I, S, I, I]), ("AddVlRecord", I, [P, I]),
        ("AddDataC", I, [P, I, S, S]), ("AddDataD", I, [P, I, S, ctypes.c_double]),
        ("AddDataFecha", I, [P, I, S, SystemTime]), ("SetDBComplete", I, [P, I]),
        ("LoadFromString", I, [P, S]), ("PrepareReport", I, [P, I]), ("SetProperty", I, [P, S, S, S]),
        ("DoExport", I, [P, S]), ("GetErrors", I, [P, ctypes.c_char_p])]:
    f = getattr(lib, name)
    f.restype, f.argtypes = res, args

TEMPLATE = b"""<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxMasterData Name="MasterData1" Top="20" Width="718" Height="20" DataSetName="ORDERS">
      <TvlxMemoView Name="Item" Width="200" Height="18" Text="[ORDERS.&#34;ITEM&#34;] [HOSTGREETING]"/>
      <TvlxMemoView Name="Due" Left="300" Width="120" Height="18" DisplayFormat.Kind="fkDateTime"
        DisplayFormat.FormatStr="dd.mm.yyyy" Text="[ORDERS.&#34;DUE&#34;]"/>
    </TvlxMasterData>
  </TvlxReportPage>
</TvlxReport>
"""

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("check failed:", what, file=sys.stderr)


def cargo_text(vl):
    n = lib.GetCargoC(vl, None)
    buf = ctypes.create_string_buffer(n + 1)
    lib.GetCargoC(vl, buf)
    return buf.value.decode()


events = []
vl = None


@CALLBACK
def callback(user, event, param):
    events.append((user, event, param))
    if event == 8 and cargo_text(vl) == "HOSTGREETING":
        lib.SetCargoC(vl, b"from python")
        return 1
    return 0


vl = lib.Init(callback, 42, 0)
check(vl, "Init")

# A date crosses by value both ways.
lib.SetCargoD(vl, SystemTime(2024, 2, 0, 29, 13, 45, 10, 0))
check(lib.GetCargoBasicType(vl) == 3, "a date in the cargo")
back = SystemTime()
lib.GetCargoD(vl, ctypes.byref(back))
check((back.wYear, back.wMonth, back.wDay, back.wHour, back.wMinute, back.wSecond) == (2024, 2, 29, 13, 45, 10),
      "date round trip")
check(back.wDayOfWeek == 4, "29 February 2024 is a Thursday")

ds = lib.AddVlDataSet(vl, b"orders")
lib.AddVlField(vl, ds, b"ITEM", 5, 30)
lib.AddVlField(vl, ds, b"DUE", 3, 0)
for item, due in ((b"Lamp", (2025, 1, 31)), (b"Desk", (2025, 12, 24))):
    lib.AddVlRecord(vl, ds)
    lib.AddDataC(vl, ds, b"ITEM", item)
    lib.AddDataFecha(vl, ds, b"DUE", SystemTime(due[0], due[1], 0, due[2], 0, 0, 0, 0))
lib.SetDBComplete(vl, ds)

check(lib.LoadFromString(vl, TEMPLATE) == 1, "LoadFromString")
check(lib.PrepareReport(vl, 0) == 1, "PrepareReport")
with tempfile.TemporaryDirectory() as tmp:
    target = os.path.join(tmp, "orders.pdf")
    lib.SetProperty(vl, b"PDFExport", b"FileName", ("'%s'" % target).encode())
    lib.SetProperty(vl, b"PDFExport", b"ShowDialog", b"False")
    lib.SetProperty(vl, b"PDFExport", b"ShowProgress", b"False")
    check(lib.DoExport(vl, b"pdfexport") == 1, "DoExport")
    size = lib.GetErrors(vl, None)
    errors = ctypes.create_string_buffer(max(size, 1))
    lib.GetErrors(vl, errors)
    check(size == 1, "no errors: " + errors.raw[:size - 1].decode(errors="replace"))
    text = subprocess.run(["pdftotext", "-layout", target, "-"], capture_output=True, text=True).stdout \
        if os.path.exists(target) else ""
    for want in ("Lamp from python", "Desk from python", "31.01.2025", "24.12.2025"):
        check(want in text, "PDF text holds " + want)

# Every event carries the handle; the dataset events number the dataset from 1.
check(all(user == 42 for user, _, _ in events), "user data is the handle")
codes = [(event, param) for _, event, param in events]
check((104, 1) in codes and (102, 1) in codes and (103, 1) in codes, "dataset events 104, 102, 103")
check(codes.index((5, 0)) < codes.index((7, 0)), "begin before end of the document")

# The library throws and catches its own exceptions (here: an expression
# naming nothing stops the preparation); the host process lives on and the
# error list names the expression.
BROKEN = TEMPLATE.replace(b'Text="[ORDERS.&#34;ITEM&#34;] [HOSTGREETING]"', b'Text="[NOSUCHNAME]"')
check(BROKEN != TEMPLATE, "the broken template differs")
check(lib.LoadFromString(vl, BROKEN) == 1, "LoadFromString of the broken template")
check(lib.PrepareReport(vl, 0) == 0, "PrepareReport of the broken template fails")
size = lib.GetErrors(vl, None)
errors = ctypes.create_string_buffer(max(size, 1))
lib.GetErrors(vl, errors)
check("NOSUCHNAME" in errors.raw[:max(size - 1, 0)].decode(errors="replace"), "the error list names the expression")
check(lib.Destroy(vl) == 1, "Destroy")
print("ctypes host: " + ("all checks passed" if not failures else "%d checks failed" % len(failures)))
sys.exit(1 if failures else 0)
