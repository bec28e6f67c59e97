"""Late-bound driving of the XlsQrb2 family's controls from Python.

    import xlsauto
    ctl = xlsauto.Dispatch("ExcelQrbOcx.ExcelQrbOcx")
    ctl.CreateBook("/tmp/report.xls", 97, 3)
    ctl.Cell("B2").Str = "売上"
    ctl.CloseBook()

Members are found by name (without regard to case) when they are used. A
member that takes arguments or is a method comes back as a callable; a
property without arguments is read at once. A failing call raises
XlsAutoError with the control's error number and description.

The runtime library is "libxlsauto.so" (found by the dynamic loader, or named
by the environment variable XLSAUTO_LIBRARY). Controls are created from the
registry under $XDG_CONFIG_HOME/xlsauto; register(path) adds a control library.
"""

import ctypes
import os

__all__ = ["Dispatch", "XlsAutoError", "ByRef", "Missing", "register", "unregister"]

_VT_EMPTY, _VT_I2, _VT_I4, _VT_R8, _VT_BSTR, _VT_DISPATCH, _VT_ERROR, _VT_BOOL = 0, 2, 3, 5, 8, 9, 10, 11
_VT_BYREF = 0x4000
_METHOD, _GET, _PUT = 1, 2, 4
_PARAMNOTFOUND = -2147352572  # 0x80020004


class _Value(ctypes.Union):
    _fields_ = [("i2", ctypes.c_int16), ("i4", ctypes.c_int32), ("r8", ctypes.c_double),
                ("ptr", ctypes.c_void_p)]


class _Variant(ctypes.Structure):
    _fields_ = [("vt", ctypes.c_uint16), ("reserved", ctypes.c_uint16 * 3), ("u", _Value)]


class _ErrorInfo(ctypes.Structure):
    _fields_ = [("source", ctypes.c_void_p), ("description", ctypes.c_void_p),
                ("helpFile", ctypes.c_void_p), ("helpContext", ctypes.c_uint32)]


_SINK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(_Variant), ctypes.c_int)

_lib = None


def _runtime():
    global _lib
    if _lib is None:
        lib = ctypes.CDLL(os.environ.get("XLSAUTO_LIBRARY") or "libxlsauto.so")
        vp, i32, u32 = ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint32
        lib.XlsAutoAllocString.restype = vp
        lib.XlsAutoAllocString.argtypes = [vp, u32]
        lib.XlsAutoFreeString.argtypes = [vp]
        lib.XlsAutoStringLength.restype = u32
        lib.XlsAutoStringLength.argtypes = [vp]
        lib.XlsAutoVariantClear.argtypes = [ctypes.POINTER(_Variant)]
        lib.XlsAutoCreate.restype = i32
        lib.XlsAutoCreate.argtypes = [ctypes.c_char_p, ctypes.POINTER(vp)]
        lib.XlsAutoAddRef.restype = u32
        lib.XlsAutoAddRef.argtypes = [vp]
        lib.XlsAutoRelease.restype = u32
        lib.XlsAutoRelease.argtypes = [vp]
        lib.XlsAutoGetIdOfName.restype = i32
        lib.XlsAutoGetIdOfName.argtypes = [vp, ctypes.c_char_p, ctypes.POINTER(i32)]
        lib.XlsAutoGetMemberInfo.restype = i32
        lib.XlsAutoGetMemberInfo.argtypes = [vp, i32] + [ctypes.POINTER(ctypes.c_int)] * 3
        lib.XlsAutoInvoke.restype = i32
        lib.XlsAutoInvoke.argtypes = [vp, i32, ctypes.c_int, ctypes.POINTER(_Variant), ctypes.c_int,
                                      ctypes.POINTER(_Variant)]
        lib.XlsAutoDoVerb.restype = i32
        lib.XlsAutoDoVerb.argtypes = [vp, i32]
        lib.XlsAutoAdvise.restype = i32
        lib.XlsAutoAdvise.argtypes = [vp, _SINK, vp, ctypes.POINTER(u32)]
        lib.XlsAutoUnadvise.restype = i32
        lib.XlsAutoUnadvise.argtypes = [vp, u32]
        lib.XlsAutoSave.restype = i32
        lib.XlsAutoSave.argtypes = [vp, vp, ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
        lib.XlsAutoLoad.restype = i32
        lib.XlsAutoLoad.argtypes = [vp, ctypes.c_char_p, ctypes.c_size_t]
        lib.XlsAutoGetErrorInfo.restype = ctypes.c_int
        lib.XlsAutoGetErrorInfo.argtypes = [ctypes.POINTER(_ErrorInfo)]
        lib.XlsAutoErrorInfoClear.argtypes = [ctypes.POINTER(_ErrorInfo)]
        _lib = lib
    return _lib


class XlsAutoError(Exception):
    """A failed call: status is the full failing status, number its low part
    (the control's error number), description the control's message."""

    def __init__(self, status, description="", source="", help_file="", help_context=0):
        self.status = status & 0xFFFFFFFF
        self.number = self.status & 0x7FFFFFFF if self.status < 0x80010000 else self.status
        self.description = description
        self.source = source
        self.help_file = help_file
        self.help_context = help_context
        super().__init__("0x%08X (%d): %s" % (self.status, self.number, description))


class ByRef:
    """An integer out-argument: ctl.CreateBook(path, 97, 3, book) fills book.value."""

    def __init__(self, value=0):
        self.value = value


class _MissingType:
    def __repr__(self):
        return "Missing"


Missing = _MissingType()


def _string_from(ptr):
    if not ptr:
        return ""
    units = _runtime().XlsAutoStringLength(ptr)
    return ctypes.string_at(ptr, units * 2).decode("utf-16-le", errors="replace")


def _new_string(text):
    data = text.encode("utf-16-le")
    ptr = _runtime().XlsAutoAllocString(data, len(data) // 2)
    if not ptr:
        raise MemoryError("no memory for a string")
    return ptr


def _check(status):
    if status & 0x80000000:
        info = _ErrorInfo()
        lib = _runtime()
        if lib.XlsAutoGetErrorInfo(ctypes.byref(info)):
            error = XlsAutoError(status, _string_from(info.description), _string_from(info.source),
                                 _string_from(info.helpFile), info.helpContext)
            lib.XlsAutoErrorInfoClear(ctypes.byref(info))
            raise error
        raise XlsAutoError(status)
    return status


def _to_variant(value, v, keep):
    """Fills v from a Python value; keep collects what must live until the call ends."""
    if value is Missing or value is None:
        v.vt, v.u.i4 = _VT_ERROR, _PARAMNOTFOUND
    elif isinstance(value, bool):
        v.vt, v.u.i2 = _VT_BOOL, -1 if value else 0
    elif isinstance(value, int):
        if not -2**31 <= value < 2**31:
            raise OverflowError("integer out of the 32-bit range")
        v.vt, v.u.i4 = _VT_I4, value
    elif isinstance(value, float):
        v.vt, v.u.r8 = _VT_R8, value
    elif isinstance(value, str):
        v.vt, v.u.ptr = _VT_BSTR, _new_string(value)
    elif isinstance(value, ByRef):
        cell = ctypes.c_int32(int(value.value))
        keep.append((value, cell))
        v.vt, v.u.ptr = _VT_BYREF | _VT_I4, ctypes.addressof(cell)
    elif isinstance(value, Dispatch):
        _runtime().XlsAutoAddRef(value._object)
        v.vt, v.u.ptr = _VT_DISPATCH, value._object
    else:
        raise TypeError("no variant type for %r" % type(value).__name__)


def _from_variant(v):
    if v.vt == _VT_I2:
        return v.u.i2
    if v.vt == _VT_I4:
        return v.u.i4
    if v.vt == _VT_R8:
        return v.u.r8
    if v.vt == _VT_BOOL:
        return v.u.i2 != 0
    if v.vt == _VT_BSTR:
        return _string_from(v.u.ptr)
    if v.vt == _VT_DISPATCH and v.u.ptr:
        _runtime().XlsAutoAddRef(v.u.ptr)
        return Dispatch(_object=v.u.ptr)
    return None


class Dispatch:
    """A control reached by late binding."""

    def __init__(self, prog_id=None, _object=None):
        lib = _runtime()
        d = self.__dict__
        d["_ids"] = {}
        d["_sinks"] = {}
        if _object is not None:
            d["_object"] = _object
            return
        obj = ctypes.c_void_p()
        _check(lib.XlsAutoCreate(prog_id.encode("ascii"), ctypes.byref(obj)))
        d["_object"] = obj.value

    def __del__(self):
        obj = self.__dict__.get("_object")
        if obj and _lib is not None:
            for cookie in list(self.__dict__.get("_sinks", {})):
                _lib.XlsAutoUnadvise(obj, cookie)
            _lib.XlsAutoRelease(obj)
            self.__dict__["_object"] = None

    def _dispid(self, name):
        ids = self.__dict__["_ids"]
        if name not in ids:
            dispid = ctypes.c_int32()
            status = _runtime().XlsAutoGetIdOfName(self._object, name.encode("ascii", "replace"),
                                                   ctypes.byref(dispid))
            if status & 0x80000000:
                _runtime().XlsAutoGetErrorInfo(ctypes.byref(_ErrorInfo()))
                raise AttributeError("%s has no member %r" % (type(self).__name__, name))
            kinds, low, high = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
            _check(_runtime().XlsAutoGetMemberInfo(self._object, dispid, ctypes.byref(kinds), ctypes.byref(low),
                                                   ctypes.byref(high)))
            ids[name] = (dispid.value, kinds.value, low.value)
        return ids[name]

    def _invoke(self, dispid, kind, args):
        lib = _runtime()
        count = len(args)
        array = (_Variant * max(count, 1))()
        keep = []
        result = _Variant()
        try:
            # The platform's order: the last argument first.
            for i, value in enumerate(reversed(args)):
                _to_variant(value, array[i], keep)
            _check(lib.XlsAutoInvoke(self._object, dispid, kind, array, count, ctypes.byref(result)))
            for ref, cell in keep:
                ref.value = cell.value
            return _from_variant(result)
        finally:
            for i in range(count):
                if array[i].vt in (_VT_BSTR, _VT_DISPATCH):
                    lib.XlsAutoVariantClear(ctypes.byref(array[i]))
            lib.XlsAutoVariantClear(ctypes.byref(result))

    def invoke(self, name, *args):
        """Calls a member as a method (or a property get with arguments)."""
        dispid, kinds, _ = self._dispid(name)
        return self._invoke(dispid, _METHOD | _GET, list(args))

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        dispid, kinds, low = self._dispid(name)
        if kinds & _METHOD or low > 0 or not kinds & _GET:
            return lambda *args: self._invoke(dispid, _METHOD | _GET, list(args))
        return self._invoke(dispid, _GET, [])

    def __setattr__(self, name, value):
        dispid, _, _ = self._dispid(name)
        self._invoke(dispid, _PUT, [value])

    def connect(self, handler, event_id=1500):
        """Calls handler(number) for every Error event; a returned integer replaces the
        number (0 lets the failed call succeed). Returns a cookie for disconnect."""

        def sink(_context, dispid, args, count):
            try:
                if dispid == event_id and count >= 1 and args[0].vt == (_VT_BYREF | _VT_I4):
                    target = ctypes.cast(args[0].u.ptr, ctypes.POINTER(ctypes.c_int32))
                    answer = handler(target[0])
                    if isinstance(answer, int) and not isinstance(answer, bool):
                        target[0] = answer
            except Exception:  # a sink never lets an exception into the control
                pass
            return 0

        callback = _SINK(sink)
        cookie = ctypes.c_uint32()
        _check(_runtime().XlsAutoAdvise(self._object, callback, None, ctypes.byref(cookie)))
        self.__dict__["_sinks"][cookie.value] = callback
        return cookie.value

    def disconnect(self, cookie):
        _check(_runtime().XlsAutoUnadvise(self._object, cookie))
        self.__dict__["_sinks"].pop(cookie, None)

    def do_verb(self, verb=0):
        """Runs one of the control's verbs: 0 its About box, -7 its property page."""
        _check(_runtime().XlsAutoDoVerb(self._object, verb))

    def save(self):
        """The control's saved form as bytes."""
        lib = _runtime()
        size = ctypes.c_size_t()
        _check(lib.XlsAutoSave(self._object, None, 0, ctypes.byref(size)))
        buffer = ctypes.create_string_buffer(size.value or 1)
        _check(lib.XlsAutoSave(self._object, buffer, size.value, ctypes.byref(size)))
        return buffer.raw[:size.value]

    def load(self, data):
        _check(_runtime().XlsAutoLoad(self._object, bytes(data), len(data)))


def _server(library, function):
    lib = ctypes.CDLL(os.path.abspath(library))
    fn = getattr(lib, function)
    fn.restype = ctypes.c_int32
    _runtime()  # the library's registration goes through the runtime
    return _check(fn())


def register(library):
    """Registers the controls of a library file (its DllRegisterServer)."""
    return _server(library, "DllRegisterServer")


def unregister(library):
    return _server(library, "DllUnregisterServer")
