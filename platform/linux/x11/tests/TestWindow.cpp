// A plain Qt window for the desktop tests. It obeys lines on its standard input: "title <text>"
// renames it, "quit" ends it.
//
//   quenlot-test-window [--title TEXT] [--gtk-app-id ID] [--no-pid]
//
// --no-pid takes _NET_WM_PID off the window before it is shown, as older toolkits never set it.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QStringList>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class TestWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(40, 90, 160)); }
};

// Sets a UTF-8 text property on the window, as GTK does for its application id.
void setTextProperty(QGuiApplication& app, WId window, const char* name, const QByteArray& value) {
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    auto intern = [c](const char* atomName) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(atomName)), atomName), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), intern(name), intern("UTF8_STRING"), 8,
                        std::uint32_t(value.size()), value.constData());
    xcb_flush(c);
}

void deleteProperty(QGuiApplication& app, WId window, const char* name) {
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!reply) return;
    xcb_delete_property(c, xcb_window_t(window), reply->atom);
    std::free(reply);
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QString title = QStringLiteral("Quenlot test window");
    QByteArray gtkApplicationId;
    const QStringList args = app.arguments();
    bool withoutPid = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-pid")) {
            withoutPid = true;
            continue;
        }
        if (i + 1 >= args.size()) break;
        if (args[i] == QLatin1String("--title")) title = args[++i];
        else if (args[i] == QLatin1String("--gtk-app-id")) gtkApplicationId = args[++i].toUtf8();
    }

    TestWindow window;
    window.setTitle(title);
    window.resize(320, 200);
    window.create();
    if (!gtkApplicationId.isEmpty()) setTextProperty(app, window.winId(), "_GTK_APPLICATION_ID", gtkApplicationId);
    if (withoutPid) deleteProperty(app, window.winId(), "_NET_WM_PID");
    window.show();

    // Windows opened later by "window TITLE", in the same process.
    std::vector<std::unique_ptr<TestWindow>> more;
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const auto count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, std::size_t(count));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const auto line = QString::fromUtf8(pending.data(), qsizetype(end));
            pending.erase(0, end + 1);
            if (line.startsWith(QLatin1String("title "))) window.setTitle(line.mid(6));
            if (line.startsWith(QLatin1String("window "))) {
                more.push_back(std::make_unique<TestWindow>());
                more.back()->setTitle(line.mid(7));
                more.back()->resize(320, 200);
                more.back()->show();
            }
            if (line == QLatin1String("quit")) app.quit();
        }
    });
    return app.exec();
}
