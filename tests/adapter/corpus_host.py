#!/usr/bin/env python3
"""A host program in python that drives a corpus of report cases through
the C API, as hosts do: it feeds host datasets, loads each template,
prepares it, writes a PDF and checks the pages, the texts on each page and
the aggregates with poppler (pdfinfo, pdftotext), and the error list.

Usage: corpus_host.py LIBRARY"""
import ctypes
import os
import subprocess
import sys
import tempfile

lib = ctypes.CDLL(sys.argv[1])
CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32)
P, I, S = ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p
for name, res, args in [
        ("Init", P, [CALLBACK, I, I]), ("Destroy", I, [P]), ("GetCargoC", I, [P, S]),
        ("SetCargoC", I, [P, S]), ("GetCargoBasicType", I, [P]),
        ("AddVlDataSet", I, [P, S]), ("AddVlField", I, [P, I, S, I, I]), ("AddVlRecord", I, [P, I]),
        ("AddDataC", I, [P, I, S, S]), ("AddDataD", I, [P, I, S, ctypes.c_double]),
        ("SetDBComplete", I, [P, I]), ("AddCategory", I, [P, S]), ("AddVariable", I, [P, S]),
        ("LoadFromString", I, [P, S]), ("PrepareReport", I, [P, I]), ("SetProperty", I, [P, S, S, S]),
        ("DoExport", I, [P, S]), ("GetErrors", I, [P, S])]:
    f = getattr(lib, name)
    f.restype, f.argtypes = res, args

HEAD = '<?xml version="1.0" encoding="utf-8" standalone="no"?>\n<TvlxReport>\n'
FOOT = '</TvlxReport>\n'


def page(body, extra=""):
    return HEAD + '<TvlxReportPage Name="Page1"%s>\n%s</TvlxReportPage>\n' % (extra, body) + FOOT


def memo(name, text, left=0, top=0, width=300):
    return ('<TvlxMemoView Name="%s" Left="%d" Top="%d" Width="%d" Height="18" Text="%s"/>\n'
            % (name, left, top, width, text))


def master(body, top=60, dataset="SALES", name="MasterData1"):
    return ('<TvlxMasterData Name="%s" Top="%d" Width="718" Height="20" DataSetName="%s">\n%s'
            '</TvlxMasterData>\n' % (name, top, dataset, body))


SALES = [("Ana", 10.5), ("Bea", 20.25), ("Cid", 30.0)]
SUMMARY = ('<TvlxReportSummary Name="Summary1" Top="200" Width="718" Height="20">\n'
           + memo("Total", "Total [SUM(&#60;SALES.&#34;AMOUNT&#34;&#62;,MasterData1)]")
           + '</TvlxReportSummary>\n')
ROW = master(memo("Who", "[SALES.&#34;NAME&#34;]") + memo("Amount", "[SALES.&#34;AMOUNT&#34;]", left=320))

# Each case: template, expected page count, texts per page (1-based), texts
# that must not appear, whether the error list stays empty, what it must
# name, what the host must have seen of event 16.
CASES = [
    dict(name="list with a total", template=page(ROW + SUMMARY), pages=1,
         texts={1: ["Ana", "Bea", "Cid", "Total 60.75"]}),
    dict(name="objects outside every band", pages=1,
         template=page(ROW + memo("PageNo", "Page [Page#]", top=900) + memo("Sum", "Sum [1+2]", top=920)
                       + memo("Greeting", "Hello [GREETING]", top=940)),
         texts={1: ["Page 1", "Sum 3", "Hello from the host", "Ana"]}),
    dict(name="two bands at the same top", pages=1,
         template=page(ROW + master(memo("Twin", "twin band"), top=60, name="MasterData2")),
         texts={1: ["Ana", "Cid"]}, absent=["twin band"], errors=["MasterData2"]),
    dict(name="a host dataset without fields", pages=1, template=page(ROW + SUMMARY), empty_dataset=True,
         texts={1: ["Ana", "Total 60.75"]}),
    dict(name="CallHBFunc with the name alone", pages=1,
         template=page(master(memo("Host", "[CallHBFunc('Stamp')]"), dataset="SALES")),
         texts={1: ["stamp(empty)"]}, host_calls=[("CALLHBFUNC", ["Stamp", None])]),
    dict(name="CallHBFunc with a value", pages=1,
         template=page(master(memo("Host", "[CallHBFunc('Stamp', 5)]"), dataset="SALES")),
         texts={1: ["stamp(5)"]}, host_calls=[("CALLHBFUNC", ["Stamp", "5"])]),
    dict(name="rows over several pages", pages=3,
         template=page(ROW + '<TvlxPageFooter Name="PageFooter1" Top="400" Width="718" Height="20">'
                       + memo("Foot", "Page [Page#] of [TotalPages#]") + '</TvlxPageFooter>\n',
                       ' PaperSize="256" PaperWidth="210" PaperHeight="40" TopMargin="5" BottomMargin="5"'),
         rows=[("R%02d" % i, float(i)) for i in range(1, 13)],
         texts={1: ["R01", "Page 1 of 3"], 3: ["R12", "Page 3 of 3"]},
         options=[("Report", "EngineOptions.DoublePass", "True")]),
]


def cargo_text(vl):
    n = lib.GetCargoC(vl, None)
    buf = ctypes.create_string_buffer(n + 1)
    lib.GetCargoC(vl, buf)
    return buf.value.decode()


def errors_of(vl):
    size = lib.GetErrors(vl, None)
    buf = ctypes.create_string_buffer(max(size, 1))
    lib.GetErrors(vl, buf)
    return buf.raw[:size - 1].decode(errors="replace")


def run(case, folder):
    failures = []
    state = {"vl": None, "calls": [], "current": None}

    @CALLBACK
    def callback(user, event, param):
        vl = state["vl"]
        if event == 8 and cargo_text(vl) == "GREETING":
            lib.SetCargoC(vl, b"from the host")
            return 1
        if event == 16:
            if param == 2:
                state["current"] = (cargo_text(vl), [])
                state["calls"].append(state["current"])
            elif param == 1:
                empty = lib.GetCargoBasicType(vl) == 5 and lib.GetCargoC(vl, None) == 0
                state["current"][1].append(None if empty else cargo_text(vl))
            elif param == 0:
                args = state["current"][1]
                arg = args[-1] if len(args) > 1 else None
                lib.SetCargoC(vl, ("stamp(%s)" % ("empty" if arg is None else arg)).encode())
        return 0

    vl = lib.Init(callback, 7, 0)
    state["vl"] = vl
    if case.get("empty_dataset"):
        lib.AddVlDataSet(vl, b"NOTHING")
    ds = lib.AddVlDataSet(vl, b"SALES")
    lib.AddVlField(vl, ds, b"NAME", 5, 20)
    lib.AddVlField(vl, ds, b"AMOUNT", 2, 0)
    for name, amount in case.get("rows", SALES):
        lib.AddVlRecord(vl, ds)
        lib.AddDataC(vl, ds, b"NAME", name.encode())
        lib.AddDataD(vl, ds, b"AMOUNT", amount)
    lib.SetDBComplete(vl, ds)
    if lib.LoadFromString(vl, case["template"].encode()) != 1:
        failures.append("LoadFromString")
    for obj, prop, value in case.get("options", []):
        lib.SetProperty(vl, obj.encode(), prop.encode(), value.encode())
    prepared = lib.PrepareReport(vl, 0)
    expected_errors = case.get("errors", [])
    if not expected_errors and prepared != 1:
        failures.append("PrepareReport gave %d: %s" % (prepared, errors_of(vl)))
    pdf = os.path.join(folder, "case.pdf")
    lib.SetProperty(vl, b"PDFExport", b"FileName", ("'%s'" % pdf).encode())
    lib.SetProperty(vl, b"PDFExport", b"ShowDialog", b"False")
    lib.DoExport(vl, b"PDFEXPORT")
    errors = errors_of(vl)
    for want in expected_errors:
        if want not in errors:
            failures.append("the errors do not name %s: %r" % (want, errors))
    if not expected_errors and errors:
        failures.append("errors: %r" % errors)
    if "host_calls" in case and state["calls"][:1] != case["host_calls"]:
        failures.append("event 16 saw %r, not %r" % (state["calls"][:1], case["host_calls"]))
    lib.Destroy(vl)

    if not os.path.exists(pdf):
        return failures + ["no PDF written"]
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    pages = next((int(line.split()[-1]) for line in info.splitlines() if line.startswith("Pages:")), -1)
    if pages != case["pages"]:
        failures.append("%d pages, not %d" % (pages, case["pages"]))
    everything = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    for number, wanted in case["texts"].items():
        text = subprocess.run(["pdftotext", "-layout", "-f", str(number), "-l", str(number), pdf, "-"],
                              capture_output=True, text=True).stdout
        for want in wanted:
            if want not in text:
                failures.append("page %d lacks %r: %r" % (number, want, text))
    for unwanted in case.get("absent", []):
        if unwanted in everything:
            failures.append("%r printed" % unwanted)
    return failures


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for case in CASES:
            failures = run(case, folder)
            for failure in failures:
                print("%s: %s" % (case["name"], failure), file=sys.stderr)
            failed += bool(failures)
            path = os.path.join(folder, "case.pdf")
            if os.path.exists(path):
                os.remove(path)
    print("corpus: %d of %d cases held" % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


sys.exit(main())
