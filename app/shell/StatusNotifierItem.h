#pragma once

// The tray item on the session bus as desktop panels of the StatusNotifierItem kind read it,
// with the label some of them show beside the icon (the XAyatanaLabel of AppIndicator hosts).
// Registered with the panel's watcher, and again whenever a new watcher takes over (a panel
// restart). A watcher may take its name a moment before its object answers: a registration it
// refused then is made again once a host registers with it, which shows that it answers.
// Registrations are paced: one at a time, each given up after a deadline, however often the
// watcher's name changes hands or a host registers.
// moc cannot parse the C++20 concepts this header reaches; it needs only the names.
#ifndef Q_MOC_RUN
#include "shell/PacedLook.h"
#endif

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

namespace quenlot {

// (iiay): one size of the icon, ARGB32 in network byte order.
struct StatusNotifierIcon {
    int width = 0;
    int height = 0;
    QByteArray pixels;

    static StatusNotifierIcon fromImage(const QImage& image);
};
// (sa(iiay)ss): the icon name, pictures, title and text of the tooltip.
struct StatusNotifierToolTip {
    QString iconName;
    QList<StatusNotifierIcon> icons;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierIcon& icon);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierIcon& icon);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* path = "/StatusNotifierItem";
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    // How long the watcher has to answer a registration.
    static constexpr int registrationDeadlineMilliseconds = 5000;
    // The least time between two registrations.
    static constexpr platform::Duration registrationGap = 1.0;

    StatusNotifierItem(platform::Scheduler& scheduler, QString id, QString title, QString menuPath,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Puts the item on `bus` and registers it with the watcher there (now, and each time a
    // watcher takes the name); false when the bus refuses the object or the name. Once per item:
    // a new connection gets a new item.
    bool exportOn(const QDBusConnection& bus);

    void setIcon(const QList<QImage>& sizes);
    void setToolTip(const QString& title);
    // The text beside the icon, and the longest text it is expected to hold (the host sizes
    // the label by it); both empty for none.
    void setLabel(const QString& label, const QString& guide);

    QString serviceName() const { return serviceName_; }
    QString label() const { return label_; }

signals:
    // The host asks for the item's menu at a point of the screen (a click on the icon).
    void menuRequested(QPoint globalPosition);
    // The watcher took the item.
    void registered();

private slots:
    void hostRegistered();

private:
    class Adaptor;
    void registerWithWatcher();
    void emitSignal(const char* name, const QVariantList& arguments = {});

    QString id_;
    QString title_;
    QString menuPath_;
    QList<StatusNotifierIcon> icons_;
    QString toolTip_;
    QString label_;
    QString labelGuide_;
    QString serviceName_;
    QDBusConnection bus_{QString()};
    std::unique_ptr<Adaptor> adaptor_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    // The watcher now holding the name took the item; and the number of the latest attempt, so
    // that the answer of an earlier one (or of a watcher since replaced) changes nothing.
    bool registered_ = false;
    int attempt_ = 0;
    PacedLook registration_;
};

} // namespace quenlot

Q_DECLARE_METATYPE(quenlot::StatusNotifierIcon)
Q_DECLARE_METATYPE(quenlot::StatusNotifierToolTip)
