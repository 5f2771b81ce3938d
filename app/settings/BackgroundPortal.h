#pragma once

// The desktop's background portal (org.freedesktop.portal.Background), which decides whether a
// sandboxed application may run in the background and start at login. The answer comes as a
// Response signal on a request object whose path the caller predicts from its handle token, so
// the answer cannot arrive before it is listened for.
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quenlot {

class BackgroundPortal final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        // Whether the desktop allows starting at login; none when it did not say.
        std::optional<bool> autostart;
        // Why the request failed (refused, cancelled, no portal), for the user; empty on success.
        QString error;
    };

    explicit BackgroundPortal(QDBusConnection bus, QObject* parent = nullptr);

    // Whether a portal answers on the bus.
    bool isAvailable() const;
    // Asks to start at login (or not); `done` gets the desktop's answer once, on this thread.
    void requestAutostart(bool enable, const QString& reason, std::function<void(Answer)> done);
    // The session bus came back on `bus`: later requests go there. A request still waiting on
    // the lost bus would never be answered: it ends now with an error.
    void moveToBus(const QDBusConnection& bus);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    void finish(Answer answer);

    QDBusConnection bus_;
    QString requestPath_;
    std::function<void(Answer)> done_;
    int tokens_ = 0;
};

// The desktop's startup-applications settings, where the user allows or removes login items:
// the first known program found on PATH, with its arguments; none where no desktop's is known.
std::optional<std::vector<QString>> startupSettingsCommand(const std::function<QString(const QString&)>& findProgram);

} // namespace quenlot
