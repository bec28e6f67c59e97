// For LeakSanitizer: fontconfig keeps a block for every configuration it
// reads (the process default that Pango loads, and the viewer's own) in
// process-wide state that only FcFini gives back, and FcFini cannot run
// while Cairo and Pango still cache fonts. So allocations made inside
// fontconfig are not counted; our own fontconfig objects all sit in owning
// handles. Visible, so that the sanitizer runtime finds it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
