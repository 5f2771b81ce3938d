#pragma once

// One method call to an object the shell serves by hand on the bus (a QDBusVirtualObject): its
// reply or error, and the read-only properties of the object's interface.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace quenlot {

class DBusCall {
public:
    DBusCall(const QDBusMessage& message, const QDBusConnection& connection) : message_(message), bus_(connection) {}

    const QString& member() const { return member_; }
    const QVariantList& arguments() const { return arguments_; }

    // Each answers the call and returns true: the call was handled.
    bool reply(const QVariantList& values = {}) const {
        bus_.send(message_.createReply(values));
        return true;
    }
    bool refuse(const QString& name, const QString& text) const {
        bus_.send(message_.createErrorReply(name, text));
        return true;
    }

    bool isToProperties() const { return message_.interface() == QLatin1String("org.freedesktop.DBus.Properties"); }
    // Answers Get and GetAll from the properties of `interface` (`all()` gives them); they can
    // be read, not set.
    template <class All>
    bool answerProperties(const QString& interface, All all) const {
        if (member_ == QLatin1String("Get") && arguments_.size() == 2) {
            const auto properties = all();
            const QString name = arguments_[1].toString();
            const auto found = properties.find(name);
            if (arguments_[0].toString() != interface || found == properties.end()) {
                return refuse(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name);
            }
            return reply({QVariant::fromValue(QDBusVariant(*found))});
        }
        if (member_ == QLatin1String("GetAll") && arguments_.size() == 1) {
            return reply({arguments_[0].toString() == interface ? QVariantMap(all()) : QVariantMap()});
        }
        return refuse(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), member_);
    }

private:
    const QDBusMessage& message_;
    mutable QDBusConnection bus_;
    QString member_ = message_.member();
    QVariantList arguments_ = message_.arguments();
};

} // namespace quenlot
