#include "WindowManagers.h"

#include "Xcb.h"

#include "platform/testing/Wait.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace quenlot::journey {

using platform::testing::waitUntil;

namespace {

// How long a manager has to start, and the one it replaces to make way for it.
constexpr int startLimitMs = 20000;
constexpr int makeWayLimitMs = 5000;

const QStringList openboxArguments{QStringLiteral("--replace"), QStringLiteral("--sm-disable")};

// The window manager as another client of the X server sees it, over a connection of its own.
class ManagerView {
public:
    ManagerView() : x_(xcb::connect()) {}
    ManagerView(const ManagerView&) = delete;
    ManagerView& operator=(const ManagerView&) = delete;
    ~ManagerView() {
        if (x_.connection) xcb_disconnect(x_.connection);
    }

    bool isConnected() const { return x_.connection != nullptr; }

    // The name on the manager's check window.
    QString name() const {
        if (!isConnected()) return {};
        const auto check = xcb::cardinals(x_.connection, x_.screen->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
        return check.empty() ? QString() : xcb::text(x_.connection, check.front(), "_NET_WM_NAME");
    }

    // The process of the client that owns WM_Sn, as the X server knows it.
    qint64 pid() const {
        if (!isConnected()) return 0;
        const std::string selection = "WM_S" + std::to_string(x_.number);
        const xcb::Reply owner(xcb_get_selection_owner_reply(
            x_.connection, xcb_get_selection_owner(x_.connection, atom(selection.c_str())), nullptr));
        if (!owner || owner->owner == XCB_NONE) return 0;
        xcb_res_client_id_spec_t spec{owner->owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const xcb::Reply ids(
            xcb_res_query_client_ids_reply(x_.connection, xcb_res_query_client_ids(x_.connection, 1, &spec), nullptr));
        if (!ids) return 0;
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.value); it.rem > 0; xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                xcb_res_client_id_value_value_length(it.data) >= 1) {
                return *xcb_res_client_id_value_value(it.data);
            }
        }
        return 0;
    }

    // Whether the manager answers a request for the frame extents of a window of ours, which only
    // a manager that handles requests does, within `timeoutMs`.
    bool answers(int timeoutMs) const {
        if (!isConnected()) return false;
        xcb_connection_t* c = x_.connection;
        const xcb_window_t window = xcb_generate_id(c);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x_.screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, x_.screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        const std::uint32_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
        const std::uint32_t extents = atom("_NET_FRAME_EXTENTS");
        QElapsedTimer sinceAsked;
        const bool answered = waitUntil(
            [&] {
                // Asked again now and then: a request sent before the manager listened on the root
                // window went to nobody.
                if (!sinceAsked.isValid() || sinceAsked.elapsed() >= 250) {
                    xcb::sendClientMessage(c, x_.screen->root,
                                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                           window, request, {0, 0, 0, 0, 0});
                    sinceAsked.start();
                }
                while (const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{xcb_poll_for_event(c),
                                                                                              &std::free}) {
                    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
                    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                    if (property->window == window && property->atom == extents) return true;
                }
                return false;
            },
            timeoutMs);
        xcb_destroy_window(c, window);
        xcb_flush(c);
        return answered;
    }

private:
    std::uint32_t atom(const char* name) const { return xcb::atom(x_.connection, name); }

    xcb::Screen x_;
};

QString seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s"); }

// Starts the manager called `name` with `start`, in place of the running one, and waits until it
// runs and answers. The one it replaces is ended by its process id when it has not made way
// within a few seconds, so that no start waits on another's manager. Returns why it did not
// start; empty when it did.
QString replace(const QString& name, const std::function<bool()>& start) {
    ManagerView view;
    if (!view.isConnected()) return QStringLiteral("the X display did not answer");
    const QString previous = view.name();
    const qint64 previousPid = view.pid();
    QElapsedTimer clock;
    clock.start();
    if (!start()) return name + QStringLiteral(" could not be started");
    const auto named = [&] { return view.name() == name; };
    QString ended;
    if (!waitUntil(named, makeWayLimitMs) && previousPid > 0 && ::kill(static_cast<pid_t>(previousPid), 0) == 0) {
        ::kill(static_cast<pid_t>(previousPid), SIGKILL);
        ended = QStringLiteral(" (%1, process %2, had not made way after %3 and was ended)")
                    .arg(previous, QString::number(previousPid), seconds(clock.elapsed()));
    }
    if (!waitUntil(named, static_cast<int>(qMax<qint64>(0, startLimitMs - clock.elapsed())))) {
        return QStringLiteral("%1 did not start%2: its check window named \"%3\" after %4")
            .arg(name, ended, view.name(), seconds(clock.elapsed()));
    }
    if (!view.answers(static_cast<int>(qMax<qint64>(0, startLimitMs - clock.elapsed())))) {
        return QStringLiteral("%1 named its check window but did not answer a request after %2%3")
            .arg(name, seconds(clock.elapsed()), ended);
    }
    return {};
}

} // namespace

std::vector<WindowManager> windowManagers() {
    return {WindowManager{"Openbox", "openbox", openboxArguments},
            WindowManager{"Xfwm4", "xfwm4", {QStringLiteral("--replace"), QStringLiteral("--compositor=off")}},
            WindowManager{"Metacity", "metacity", {QStringLiteral("--replace")}}};
}

std::string testName(const WindowManager& manager) { return manager.binary; }

QString shell(const QString& command, int timeoutMs) {
    QProcess process;
    // A process group of its own, to end as one: `sh` killed alone would leave what it started
    // running on, and acting, after the step that gave up on it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!process.waitForStarted()) return {};
    if (!process.waitForFinished(timeoutMs)) {
        const auto group = static_cast<pid_t>(process.processId());
        ::kill(-group, SIGKILL);
        process.waitForFinished(-1);
        waitUntil([&] { return !processGroupRuns(group); });
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool processGroupRuns(qint64 group) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat)) continue;
        // pid (command) state parent group ...: the command may hold spaces and parentheses.
        const auto end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream rest(stat.substr(end + 1));
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        if (rest >> state >> parent >> processGroup && processGroup == group && state != 'Z') return true;
    }
    return false;
}

bool startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

QString windowManagerName() { return ManagerView().name(); }

qint64 windowManagerPid() { return ManagerView().pid(); }

bool windowManagerAnswers(int timeoutMs) { return ManagerView().answers(timeoutMs); }

ReplacedWindowManager::ReplacedWindowManager(const WindowManager& manager) {
    const QString name = QString::fromLatin1(manager.name);
    ManagerView view;
    if (view.name() == name) {
        if (!view.answers(startLimitMs)) failure_ = name + QStringLiteral(" runs but did not answer a request");
        return;
    }
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    failure_ = replace(name, [&] {
        process_.start(QString::fromLatin1(manager.binary), manager.arguments);
        started_ = process_.waitForStarted();
        return started_;
    });
}

ReplacedWindowManager::~ReplacedWindowManager() {
    if (!started_) return;  // the manager asked for was the desktop's own
    const QString failure = replace(QStringLiteral("Openbox"), [] {
        return startDetached(QStringLiteral("openbox"), openboxArguments);
    });
    if (!failure.isEmpty()) qWarning("The desktop's own window manager did not come back: %s", qPrintable(failure));
    if (!process_.waitForFinished(makeWayLimitMs)) {
        process_.kill();
        process_.waitForFinished();
    }
}

} // namespace quenlot::journey
