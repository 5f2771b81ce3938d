// The sensor and the model are Gui objects, and the views draw offscreen: no display needed.
#include <QGuiApplication>

#include <gtest/gtest.h>

// Images drawn for the views by Qt's raster engine (the SVG symbols) stay in Qt's own caches
// at exit, in cycles the leak checker reports; they are Qt's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Gui.so.6\nleak:libQt6Svg.so.6\nleak:libqsvg.so\n";
}

// Whole stacks, so that the suppressions above see which library an allocation came from.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
