#pragma once

// The session bus may go away while the program runs (a crashed or restarted bus, a session
// that ends badly), any number of times. GIO's shared connections, which the desktop settings
// watches and the launching of desktop entries use, raise SIGTERM when their bus closes; here
// none does: the loss is logged once, the program carries on without the bus, and when a bus
// answers again at the session's address the program's name and objects are put back on it.
#include "storage/Log.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <functional>

namespace quenlot {

// Milliseconds between two looks at the connection, and between two looks for a bus while it
// is gone.
struct SessionBusIntervals {
    int watchMilliseconds = 5000;
    int retryMilliseconds = 2000;
};

class SessionBusGuard final : public QObject {
public:

    // `rebind` gets a fresh connection to the returned bus, on which it claims the name and
    // registers the objects again; true when it did.
    SessionBusGuard(QDBusConnection bus, std::function<bool(QDBusConnection)> rebind,
                    platform::Logger logger = Log::make("Shell"), QObject* parent = nullptr,
                    SessionBusIntervals intervals = {});
    ~SessionBusGuard() override;

    // From now on no GIO bus connection of the process ends it when its bus closes: those made
    // already, and those GIO makes later (after a return, on any thread). Makes no connection;
    // safe to call more than once.
    static void keepRunningWhenTheBusCloses();
    // Watches Qt's connection and GIO's shared one. Safe to call when there is no bus at all.
    void start();

private:
    void check();
    void takeGioConnection();
    void setGioConnection(void* connection);

    QDBusConnection bus_;
    std::function<bool(QDBusConnection)> rebind_;
    platform::Logger logger_;
    SessionBusIntervals intervals_;
    QTimer timer_;
    bool lost_ = false;
    void* gio_ = nullptr;  // GIO's shared session connection, held while watched
    int generation_ = 0;
};

} // namespace quenlot
