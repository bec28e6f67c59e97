#!/usr/bin/python3
"""The viewer control driven from Python by names: UrlName, Zoom, SheetNo
and ModeGrid set on one control, its saved form loaded into a second one,
and the Error event with a handler that cancels the report.

Environment: XLSAUTO_LIBRARY, XLSQRB2_LIBRARY, NPVISTREL_LIBRARY and
PYTHONPATH holding the package."""
import os
import struct
import tempfile
import unittest

import xlsauto


class VistControlTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        os.environ["XDG_CONFIG_HOME"] = os.path.join(cls.scratch.name, "config")
        xlsauto.register(os.environ["NPVISTREL_LIBRARY"])
        xlsauto.register(os.environ["XLSQRB2_LIBRARY"])
        # A book of three sheets, written through the core's control.
        cls.book = os.path.join(cls.scratch.name, "三枚.xls")
        writer = xlsauto.Dispatch("ExcelQrbOcx.ExcelQrbOcx")
        writer.CreateBook(cls.book, 97, 3, xlsauto.ByRef())
        writer.Cell("A1").Str = "一"
        writer.CloseBook(1)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_saved_control_loads_into_a_second_one(self):
        first = xlsauto.Dispatch("ExcelVist.ExcelVist.1")
        first.UrlName = self.book
        first.Zoom = 150
        first.SheetNo = 2
        first.ModeGrid = False
        first.Zoom = 10  # ignored
        self.assertEqual((first.UrlName, first.Zoom, first.SheetNo), (self.book, 150, 2))
        saved = first.save()
        name_bytes = struct.unpack_from("<I", saved)[0]
        self.assertEqual(name_bytes, (len(self.book) + 1) * 2)
        self.assertEqual(saved[4:4 + name_bytes].decode("utf-16-le"), self.book + "\0")
        self.assertEqual(struct.unpack_from("<6i", saved, 4 + name_bytes), (0, 150, 2, 514, 5080, 5080))

        second = xlsauto.Dispatch("ExcelVist.ExcelVist")
        second.load(saved)
        self.assertEqual(second.UrlName, self.book)
        self.assertEqual(second.Zoom, 150)
        self.assertEqual(second.SheetNo, 2)
        self.assertFalse(second.ModeGrid)
        self.assertEqual(second.save(), saved)

    def test_missing_book_fires_error_and_a_handler_can_cancel(self):
        ctl = xlsauto.Dispatch("ExcelVist.ExcelVist.1")
        seen = []
        ctl.connect(lambda number: seen.append(number))
        ctl.UrlName = os.path.join(self.scratch.name, "none.xls")
        self.assertEqual(seen, [1])
        self.assertEqual(ctl.ErrorNo, 1)
        self.assertNotEqual(ctl.ErrorMessage, "")
        # A bad DoPrint argument fails with error 34 ...
        with self.assertRaises(xlsauto.XlsAutoError) as caught:
            ctl.DoPrint(ctl)
        self.assertEqual(caught.exception.status, 0x80000000 | 34)
        self.assertEqual(caught.exception.help_file, "XlsVist.HLP")
        # ... which a handler answering 0 turns into success.
        ctl.connect(lambda number: 0)
        ctl.DoPrint(ctl)


if __name__ == "__main__":
    unittest.main()
