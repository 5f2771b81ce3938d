#pragma once

// Journeys: a tray as a desktop panel gives it, without drawing anything: a StatusNotifierWatcher
// with a host registered, and a DBusMenu client that reads the item's menu and clicks in it as a
// panel does. Made when the test wants the tray to appear (before or after the program), on the
// session bus or on a bus of the test's own.
#include <QDBusConnection>
#include <QJsonValue>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace quenlot::journey {

class Program;

// busctl's JSON answer to a call on the session bus, or on the bus at `address` (`data`); none
// when the call failed, an undefined value for a call that answers nothing.
std::optional<QJsonValue> busctlCall(const QStringList& arguments, const QString& address = {});

// The labels an item announces beside its icon (XAyatanaNewLabel), as a host hears them.
class LabelListener final : public QObject {
    Q_OBJECT
public:
    explicit LabelListener(QDBusConnection bus);
    ~LabelListener() override;
    const QStringList& heard() const { return heard_; }

private slots:
    void announced(const QString& label, const QString& guide);

private:
    QDBusConnection bus_;
    QStringList heard_;
};

class TrayHost {
public:
    // On the session bus, or on the bus at `busAddress`.
    explicit TrayHost(const QString& busAddress = {});
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;
    ~TrayHost();

    // The watcher answers and our host is registered with it.
    bool isReady() const { return ready_; }

    // Waits for the first registered item; its bus name, empty on timeout.
    QString waitForItem(int timeoutMs = 20000);
    // A property of the item (org.kde.StatusNotifierItem); an undefined value when unknown.
    QJsonValue itemProperty(const QString& name) const;
    // The text the item shows beside its icon, as the property reads now; and the labels the
    // item announced since the host started, in order.
    QString label() const { return itemProperty(QStringLiteral("XAyatanaLabel")).toString(); }
    const QStringList& announcedLabels() const { return labels_.heard(); }

    // The menu's items, depth first: label to id. Empty when it cannot be read.
    std::map<QString, int> menu() const;
    // As a panel does when the user opens the menu, then clicks an item.
    bool aboutToShow() const;
    bool click(int id) const;
    // As a user does: opens the menu once it offers `label`, clicks it, and waits until the menu
    // offers `then`. False when any of it did not happen.
    bool choose(const QString& label, const QString& then) const;

private:
    std::optional<QJsonValue> menuCall(const QStringList& arguments) const;

    QString address_;         // empty for the session bus
    QString connectionName_;  // of our own connection to the bus at `address_`
    QDBusConnection bus_;
    QProcess watcher_;
    LabelListener labels_;
    QString item_;     // as the watcher lists it: bus name, or bus name and object path
    QString service_;
    QString path_ = QStringLiteral("/StatusNotifierItem");
    bool ready_ = false;
};

// Starts the program beside a ready tray and waits until the tray holds its item and the item's
// menu lists `label`: the menu's items (label to id), empty when any of it did not happen (the
// program's log says why).
std::map<QString, int> startBesideTray(Program& program, TrayHost& tray, const QString& label);

} // namespace quenlot::journey
