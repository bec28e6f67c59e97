#!/usr/bin/python3
"""The controls driven from Python by names only, through the xlsauto
package and the registry; xlrd reads back what they wrote.

Environment: XLSAUTO_LIBRARY, XLSQRB2_LIBRARY, XLSTMO2_LIBRARY (the built
library files) and PYTHONPATH holding the package."""
import os
import sys
import tempfile
import unittest

import xlrd

import xlsauto


class ControlsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        # The registry of this test only.
        os.environ["XDG_CONFIG_HOME"] = os.path.join(cls.scratch.name, "config")
        xlsauto.register(os.environ["XLSQRB2_LIBRARY"])
        xlsauto.register(os.environ["XLSTMO2_LIBRARY"])

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.scratch.name, name)

    def test_registry_entries(self):
        with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "xlsauto", "registry"), encoding="utf-8") as f:
            progids = [line.split("\t")[0] for line in f if not line.startswith("#")]
        for name in ("ExcelQrbOcx.ExcelQrbOcx.1", "ExcelQrbOcx.ExcelQrbOcx",
                     "ExcelTmoOcx.ExcelTmoOcx.1", "ExcelTmoOcx.ExcelTmoOcx"):
            self.assertIn(name, progids)
        # By class id as well; unknown names are refused.
        by_id = xlsauto.Dispatch("{6A1C9E20-3B7D-4F1A-9C55-0D2E7B1A5101}")
        self.assertEqual(by_id.ErrorNo, by_id.errorno)
        with self.assertRaises(xlsauto.XlsAutoError) as caught:
            xlsauto.Dispatch("No.Such.Control")
        self.assertEqual(caught.exception.status, 0x80040154)

    def test_book_written_by_names_reads_back_in_xlrd(self):
        book = self.path("売上.xls")
        ctl = xlsauto.Dispatch("ExcelQrbOcx.ExcelQrbOcx")
        book_id = xlsauto.ByRef()
        ctl.CreateBook(book, 97, 3, book_id)
        self.assertNotEqual(book_id.value, 0)
        ctl.SheetName = "集計"
        ctl.Cell("A1").Str = "品名"
        ctl.Cell("B2").FontStyle = 1  # bold
        ctl.Cell("B2").Str = "売上"
        ctl.Cell("B3").LineBottom = 0x1000000  # thin
        ctl.Cell("B3").Long = 1234
        ctl.Cell("B4").Double = 2.5
        ctl.Cell("B5").Func2("B3*2", "2468")
        ctl.Pos(2, 0).Str = "Tokyo"
        ctl.Cell("B1", 1, 1).Str = "offset"  # the address CELL builds from B1 and the offsets
        ctl.CloseBook()
        # Read back through the control as well.
        ctl.ReadBook(book)
        self.assertEqual(ctl.Cell("B2").Str, "売上")
        self.assertEqual(ctl.Cell("B3").Long, 1234)
        self.assertEqual(ctl.Pos(1, 3).Double, 2.5)
        ctl.CloseBook(0)

        # Names cross the library in code page 932, so that is the file's name on disk.
        with open(os.path.join(os.fsencode(self.scratch.name), "売上.xls".encode("cp932")), "rb") as f:
            wb = xlrd.open_workbook(file_contents=f.read(), formatting_info=True)
        self.assertEqual(wb.biff_version, 80)
        self.assertEqual(wb.nsheets, 3)
        sh = wb.sheet_by_index(0)
        self.assertEqual(sh.name, "集計")
        self.assertEqual(sh.cell_value(0, 0), "品名")
        self.assertEqual(sh.cell_value(1, 1), "売上")
        self.assertEqual(sh.cell_value(2, 1), 1234)
        self.assertEqual(sh.cell_value(3, 1), 2.5)
        self.assertEqual(sh.cell_value(4, 1), 2468)
        self.assertEqual(sh.cell_value(0, 2), "Tokyo")
        bold = wb.font_list[wb.xf_list[sh.cell_xf_index(1, 1)].font_index]
        self.assertEqual(bold.weight, 700)
        self.assertEqual(wb.xf_list[sh.cell_xf_index(2, 1)].border.bottom_line_style, 1)
        texts = [sh.cell_value(r, c) for r in range(sh.nrows) for c in range(sh.ncols)]
        self.assertIn("offset", texts)

    def test_wrong_argument_type_raises_the_error_number_and_message(self):
        ctl = xlsauto.Dispatch("ExcelQrbOcx.ExcelQrbOcx")
        with self.assertRaises(xlsauto.XlsAutoError) as caught:
            ctl.CreateBook(self.path("wrong.xls"), "97")
        error = caught.exception
        self.assertEqual(error.number, 34)
        self.assertEqual(error.status, 0x80000022)
        self.assertEqual(error.description, ctl.ErrorMessage)
        self.assertTrue(error.description)
        self.assertEqual(error.help_file, "XlsQuorb.HLP")
        self.assertEqual(error.help_context, 3003)
        # Unknown members are attribute errors; a typed argument that does not convert is a type mismatch.
        with self.assertRaises(AttributeError):
            ctl.NoSuchThing
        with self.assertRaises(xlsauto.XlsAutoError) as mismatch:
            ctl.FontPoint = "big"
        self.assertEqual(mismatch.exception.status, 0x80020005)

    def test_error_event_reaches_a_python_callable(self):
        ctl = xlsauto.Dispatch("ExcelQrbOcx.ExcelQrbOcx")
        seen = []
        cookie = ctl.connect(lambda number: seen.append(number) or 0)
        ctl.SelectBook(123456)  # no such book: the sink clears the error
        self.assertEqual(len(seen), 1)
        ctl.disconnect(cookie)
        with self.assertRaises(xlsauto.XlsAutoError) as caught:
            ctl.SelectBook(123456)
        self.assertEqual(caught.exception.number, seen[0])

    def test_converter_control_converts_a_csv_file(self):
        with open(self.path("in.csv"), "w", encoding="ascii") as f:
            f.write("x,1\ny,2\nz,3\n")
        with open(self.path("f.fld"), "w", encoding="ascii") as f:
            f.write("S\nName,ANK\nCount,NUMJ\n")
        ctl = xlsauto.Dispatch("ExcelTmoOcx.ExcelTmoOcx")
        ctl.XlsName = self.path("out.xls")
        ctl.OldName = self.path("in.csv")
        self.assertFalse(ctl.ConvStart)  # no field file yet
        self.assertEqual(ctl.ErrorNo, 113)
        self.assertEqual(ctl.ErrorMessage, "フィールドファイルの指定に誤りがあります")
        ctl.FieldName = self.path("f.fld")
        ctl.Data = 0
        self.assertTrue(ctl.ConvStart, ctl.ErrorMessage)
        self.assertEqual(ctl.ErrorNo, 0)
        self.assertEqual(ctl.ConvCount, 3)
        sh = xlrd.open_workbook(self.path("out.xls")).sheet_by_index(0)
        self.assertEqual(sh.row_values(0), ["Name", "Count"])
        self.assertEqual([sh.row_values(r) for r in (1, 2, 3)], [["x", 1], ["y", 2], ["z", 3]])
        # The saved state comes back into another control.
        state = ctl.save()
        other = xlsauto.Dispatch("ExcelTmoOcx.ExcelTmoOcx")
        other.load(state)
        self.assertEqual(other.FieldName, self.path("f.fld"))
        self.assertEqual(other.save(), state)


if __name__ == "__main__":
    unittest.main()
