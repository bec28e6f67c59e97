#!/usr/bin/env python3
"""The command-line programs' options and failures, one table for all three:
each case runs a program and checks its exit status, what it printed and,
where it matters, the file it wrote.

usage: program_cases.py BINDIR
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

import xlwt

bindir = sys.argv[1]
tmp = tempfile.mkdtemp(prefix="program-cases-")
T = lambda name: os.path.join(tmp, name)


def run(argv, stdin=b"", stdout=None):
    program = os.path.join(bindir, argv[0])
    return subprocess.run([program] + argv[1:], input=stdin if stdout is None else None,
                          stdin=None if stdout is None else subprocess.DEVNULL,
                          stdout=stdout or subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


# ---- Fixtures ----
with open(T("plain.csv"), "w", encoding="utf-8") as f:
    f.write('name,amount\nApfel,3\n"梨, 緑",4.5\nbool,TRUE\n')
assert run(["xlstmo", "--csv", T("plain.csv"), T("book.xls")]).returncode == 0, "the fixture workbook"
book = open(T("book.xls"), "rb").read()
with open(T("text.xls"), "w") as f:
    f.write("just some text that is not a workbook\n")
open(T("empty.xls"), "wb").close()
os.mkdir(T("folder.xls"))
shutil.copy(T("book.xls"), T("locked.xls"))
os.chmod(T("locked.xls"), 0)
# A compound file whose only stream is not a workbook: the directory entry renamed.
with open(T("nostream.xls"), "wb") as f:
    f.write(book.replace("Workbook".encode("utf-16-le"), "Workbonk".encode("utf-16-le")))
# An encrypted book: the record after the globals' BOF becomes FILEPASS.
bof = book.find(b"\x09\x08\x10\x00\x00\x06\x05\x00")
assert bof >= 0, "no BIFF8 globals BOF in the fixture"
enc = bytearray(book)
enc[bof + 20:bof + 22] = b"\x2f\x00"
open(T("encrypted.xls"), "wb").write(bytes(enc))
open(T("truncated.xls"), "wb").write(book[:1024 + 100])
# A workbook stream cut inside its records: a record length pointing past the end.
cut = bytearray(book)
cut[bof + 22:bof + 24] = b"\xff\x7f"
open(T("cutstream.xls"), "wb").write(bytes(cut))

# Booleans beside a text of the same letters, written by xlwt.
wb = xlwt.Workbook()
ws = wb.add_sheet("b")
ws.write(0, 0, True)
ws.write(0, 1, False)
ws.write(0, 2, "TRUE ")
wb.save(T("booleans.xls"))

is_root = os.geteuid() == 0

PNG = b"\x89PNG\r\n\x1a\n"
PDF = b"%PDF"

# (name, argv, stdin, status, text in stderr, text in stdout, check)
cases = [
    # -- xlsdump --
    ("dump prints", ["xlsdump", T("book.xls")], b"", 0, None, "Apfel,3\n", None),
    ("dump booleans without blank", ["xlsdump", T("booleans.xls")], b"", 0, None, "# b\nTRUE,FALSE,TRUE \n", None),
    ("dump --sheet=N", ["xlsdump", "--sheet=0", T("book.xls")], b"", 0, None, "# plain", None),
    ("dump --sheet N", ["xlsdump", "--sheet", "0", T("book.xls")], b"", 0, None, "# plain", None),
    ("dump -s N", ["xlsdump", "-s", "0", T("book.xls")], b"", 0, None, "# plain", None),
    ("dump -- FILE", ["xlsdump", "--", T("book.xls")], b"", 0, None, "Apfel", None),
    ("dump - reads stdin", ["xlsdump", "-"], book, 0, None, '"梨, 緑",4.5', None),
    ("dump --version", ["xlsdump", "--version"], b"", 0, None, "xlsdump (XlsQrb2) ", None),
    ("dump -V", ["xlsdump", "-V"], b"", 0, None, "XlsQrb2", None),
    ("dump --help", ["xlsdump", "--help"], b"", 0, None, "Usage: xlsdump", None),
    ("dump unknown option named", ["xlsdump", "--bogus", T("book.xls")], b"", 2, "--bogus", "", None),
    ("dump unknown short option named", ["xlsdump", "-q", T("book.xls")], b"", 2, "-- 'q'", "", None),
    ("dump --sheet without value", ["xlsdump", T("book.xls"), "--sheet"], b"", 2, "--sheet", "", None),
    ("dump --sheet=x", ["xlsdump", "--sheet=x", T("book.xls")], b"", 2, "--sheet needs a sheet number", "", None),
    ("dump no file", ["xlsdump"], b"", 2, "no workbook named", "", None),
    ("dump two files", ["xlsdump", T("book.xls"), T("book.xls")], b"", 2, "extra argument", "", None),
    ("dump no such sheet", ["xlsdump", "-s", "3", T("book.xls")], b"", 1, "no sheet 3", None, None),
    ("dump missing file", ["xlsdump", T("missing.xls")], b"", 1, "missing.xls: No such file or directory", "", None),
    ("dump directory", ["xlsdump", T("folder.xls")], b"", 1, "Is a directory", "", None),
    ("dump text file", ["xlsdump", T("text.xls")], b"", 1, "not a compound file", "", None),
    ("dump empty file", ["xlsdump", T("empty.xls")], b"", 1, "empty", "", None),
    ("dump no workbook stream", ["xlsdump", T("nostream.xls")], b"", 1, "no workbook stream", "", None),
    ("dump encrypted", ["xlsdump", T("encrypted.xls")], b"", 1, "encrypted", "", None),
    ("dump truncated file", ["xlsdump", T("truncated.xls")], b"", 1, "truncated", "", None),
    ("dump truncated stream", ["xlsdump", T("cutstream.xls")], b"", 1, "truncated", "", None),
    ("dump stdin not a workbook", ["xlsdump", "-"], b"hello\n", 1, "standard input: not a compound file", "", None),
    # -- xlsrender --
    ("render png", ["xlsrender", T("book.xls"), "-o", T("a.png"), "--size", "200x100"], b"", 0, None, "",
     lambda: open(T("a.png"), "rb").read(8) == PNG),
    ("render pdf, --opt=value", ["xlsrender", T("book.xls"), "--output=" + T("a.pdf"), "--size=200x100"], b"", 0, None,
     "", lambda: open(T("a.pdf"), "rb").read(4) == PDF),
    ("render --format beats the name", ["xlsrender", T("book.xls"), "-o", T("a.img"), "--format", "pdf", "--size=200x100"],
     b"", 0, None, "", lambda: open(T("a.img"), "rb").read(4) == PDF),
    ("render -o - --format png", ["xlsrender", T("book.xls"), "-o", "-", "--format=png", "--size=200x100"], b"", 0, None,
     None, lambda: not os.path.exists("-")),
    ("render - reads stdin", ["xlsrender", "-", "-o", T("b.png"), "--size=200x100"], book, 0, None, "",
     lambda: open(T("b.png"), "rb").read(8) == PNG),
    ("render svg name refused", ["xlsrender", T("book.xls"), "-o", T("x.svg")], b"", 2, "x.svg", "",
     lambda: not os.path.exists(T("x.svg"))),
    ("render -o - needs --format", ["xlsrender", T("book.xls"), "-o", "-"], b"", 2, "--format", "", None),
    ("render bad --format", ["xlsrender", T("book.xls"), "-o", T("c.png"), "--format=svg"], b"", 2, "--format", "", None),
    ("render bad --zoom", ["xlsrender", T("book.xls"), "-o", T("c.png"), "--zoom=5"], b"", 2, "--zoom", "", None),
    ("render unknown option", ["xlsrender", T("book.xls"), "-o", T("c.png"), "--colour"], b"", 2, "--colour", "", None),
    ("render no output", ["xlsrender", T("book.xls")], b"", 2, "no picture named", "", None),
    ("render --version", ["xlsrender", "--version"], b"", 0, None, "xlsrender (XlsQrb2) ", None),
    ("render --help", ["xlsrender", "--help"], b"", 0, None, "Usage: xlsrender", None),
    ("render missing book", ["xlsrender", T("missing.xls"), "-o", T("c.png")], b"", 1, "No such file or directory", "",
     None),
    ("render text file", ["xlsrender", T("text.xls"), "-o", T("c.png")], b"", 1, "not a compound file", "", None),
    ("render no such sheet", ["xlsrender", T("book.xls"), "-o", T("c.png"), "--sheet=4"], b"", 1, "no sheet 4", "", None),
    ("render unwritable", ["xlsrender", T("book.xls"), "-o", T("no/such/dir.png"), "--size=200x100"], b"", 1,
     "cannot write", "", None),
    # -- xlstmo --
    ("tmo --csv", ["xlstmo", "--csv", T("plain.csv"), T("t1.xls")], b"", 0, None, "",
     lambda: open(T("t1.xls"), "rb").read(4) == b"\xd0\xcf\x11\xe0"),
    ("tmo --csv options", ["xlstmo", "--csv", "--sheet=Data", "--encoding", "utf-8", "--biff5", T("plain.csv"),
                           T("t2.xls")], b"", 0, None, "", lambda: b"Data" in open(T("t2.xls"), "rb").read()),
    ("tmo --csv - -", ["xlstmo", "--csv", "-", "-"], b"a,1\n", 0, None, None, None),
    ("tmo --csv one file", ["xlstmo", "--csv", T("plain.csv")], b"", 2, "--csv takes", "", None),
    ("tmo --csv bad encoding", ["xlstmo", "--csv", "--encoding=latin1", T("plain.csv"), T("t3.xls")], b"", 2,
     "latin1", "", lambda: not os.path.exists(T("t3.xls"))),
    ("tmo --csv bad sheet name", ["xlstmo", "--csv", "--sheet=a/b", T("plain.csv"), T("t3.xls")], b"", 2, "a/b", "",
     None),
    ("tmo --biff5 without --csv", ["xlstmo", "--biff5", "IFa", "OFb", "FFc", "CSV"], b"", 2, "go with --csv", "", None),
    ("tmo --csv missing input", ["xlstmo", "--csv", T("missing.csv"), T("t4.xls")], b"", 1, "No such file", "",
     lambda: not os.path.exists(T("t4.xls"))),
    ("tmo --csv not UTF-8", ["xlstmo", "--csv", "-", T("t5.xls")], "名前,1\n".encode("cp932"), 1, "not UTF-8", "",
     lambda: not os.path.exists(T("t5.xls"))),
    ("tmo --csv cp932", ["xlstmo", "--csv", "--encoding=cp932", "-", T("t6.xls")], "名前,1\n".encode("cp932"), 0, None,
     "", None),
    ("tmo --csv unwritable", ["xlstmo", "--csv", T("plain.csv"), T("no/such/dir.xls")], b"", 1, "cannot be created",
     "", None),
    ("tmo --version", ["xlstmo", "--version"], b"", 0, None, "xlstmo (XlsQrb2) ", None),
    ("tmo unknown option", ["xlstmo", "--bogus"], b"", 2, "--bogus", "", None),
]
if not is_root:  # root reads every file
    cases += [
        ("dump permission denied", ["xlsdump", T("locked.xls")], b"", 1, "Permission denied", "", None),
        ("render permission denied", ["xlsrender", T("locked.xls"), "-o", T("c.png")], b"", 1, "Permission denied", "",
         None),
    ]

failures = []
for name, argv, stdin, status, err_text, out_text, check in cases:
    r = run(argv, stdin)
    out, err = r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")
    problems = []
    if r.returncode != status:
        problems.append(f"exit status {r.returncode}, wanted {status}")
    if err_text is not None and err_text not in err:
        problems.append(f"stderr lacks {err_text!r}")
    if err_text is None and status == 0 and err:
        problems.append("stderr not empty")
    if out_text == "" and out:
        problems.append("stdout not empty")
    elif out_text and out_text not in out:
        problems.append(f"stdout lacks {out_text!r}")
    if check and not check():
        problems.append("the written file is not right")
    if problems:
        failures.append(f"{name}: {'; '.join(problems)}\n  argv: {argv}\n  stderr: {err.strip()[:400]}")

# Binary output on standard output.
r = run(["xlsrender", T("book.xls"), "-o", "-", "--format", "pdf", "--size=200x100"])
if r.returncode != 0 or not r.stdout.startswith(PDF):
    failures.append("render -o - --format pdf: no PDF on standard output")
r = run(["xlstmo", "--csv", "-", "-"], b"a,1\n")
if not r.stdout.startswith(b"\xd0\xcf\x11\xe0"):
    failures.append("xlstmo --csv - -: no workbook on standard output")

# Write errors: standard output on a full device.
if os.path.exists("/dev/full"):
    for argv in (["xlsdump", T("book.xls")], ["xlsdump", "--help"], ["xlsdump", "--version"],
                 ["xlsrender", T("book.xls"), "-o", "-", "--format=png", "--size=200x100"],
                 ["xlstmo", "--csv", T("plain.csv"), "-"]):
        with open("/dev/full", "wb") as full:
            r = run(argv, stdout=full)
        err = r.stderr.decode("utf-8", "replace")
        if r.returncode != 1 or "No space left on device" not in err:
            failures.append(f"{argv[0]} to /dev/full: status {r.returncode}, stderr {err.strip()!r}")

os.chmod(T("locked.xls"), stat.S_IRUSR | stat.S_IWUSR)
shutil.rmtree(tmp)
for f in failures:
    print("FAIL", f)
print(f"{len(cases)} cases, {len(failures)} failures")
sys.exit(1 if failures else 0)
