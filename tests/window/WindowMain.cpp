// The window tests need an X server: CTest runs them under xvfb-run.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GTK_THEME", "Adwaita", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("window_tests: no X display (run under xvfb-run)\n", stderr);
        return 1;
    }
    // The same look on every machine: the theme built into GTK, the IPA
    // font that setup installs, no animations.
    g_object_set(gtk_settings_get_default(), "gtk-font-name", "IPAPGothic 10", "gtk-enable-animations", FALSE,
                 "gtk-double-click-time", 400, nullptr);
    return RUN_ALL_TESTS();
}
