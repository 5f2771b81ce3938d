#pragma once

// One method call to an object the shell serves by hand on the bus (a QDBusVirtualObject): its
// reply or error, and the read-only properties of the object's interface. Any process of the
// user may call with any types and sizes, so each method names the types it takes and nothing
// is read from a call whose types differ; every call is answered.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLatin1StringView>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace quenlot {

class DBusCall {
public:
    static constexpr QLatin1StringView invalidArgs{"org.freedesktop.DBus.Error.InvalidArgs"};
    static constexpr QLatin1StringView unknownMethod{"org.freedesktop.DBus.Error.UnknownMethod"};
    // The strings a caller gives are names, identifiers and addresses of a few dozen characters:
    // a call with a string argument far longer is refused before any work is done on it.
    static constexpr qsizetype textLimit = 4096;
    // How much of a caller's text an error quotes back, at most.
    static constexpr qsizetype quotedLimit = 64;
    // Whether `expect` bounds the call's strings, or the method cuts its text to a bound of its own.
    enum class Texts { bounded, cutByTheMethod };

    // A caller's text as an error quotes it: whole when short, else its start and an ellipsis.
    static QString quoted(const QString& text) {
        if (text.size() <= quotedLimit) return text;
        QStringView start = QStringView(text).left(quotedLimit);
        if (start.back().isHighSurrogate()) start.chop(1);
        return start.toString() + QChar(0x2026);
    }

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
    bool refuseArguments(const QString& text) const { return refuse(invalidArgs, text); }

    // Runs `handle` (which answers) when the call's arguments have exactly the types of
    // `signature`, else answers InvalidArgs. The message's signature spells out every nested
    // type too, so a structure or array read after this check is read as what it is. A string
    // argument longer than textLimit is refused too, unless the method cuts it itself.
    template <class Handle>
    bool expect(QLatin1StringView signature, Handle handle, Texts texts = Texts::bounded) const {
        if (message_.signature() != signature) {
            return refuseArguments(QStringLiteral("%1 takes (%2), not (%3)").arg(member_, signature, message_.signature()));
        }
        if (texts == Texts::bounded) {
            for (const QVariant& argument : arguments_) {
                if (argument.metaType() == QMetaType::fromType<QString>() && argument.toString().size() > textLimit) {
                    return refuseArguments(
                        QStringLiteral("%1 takes strings of at most %2 characters").arg(member_).arg(textLimit));
                }
            }
        }
        return handle();
    }

    bool isToProperties() const { return message_.interface() == QLatin1String("org.freedesktop.DBus.Properties"); }
    // Answers Get, GetAll and Set from the properties of `interface` (`all()` gives them); they
    // can be read, not set. An object with none still answers here: Qt's own answer would
    // quote the caller's interface name whole, whatever its length. Another interface is
    // unknown; an empty one names the object's own, as Qt reads it.
    template <class All>
    bool answerProperties(const QString& interface, All all) const {
        const auto isOurs = [&] { return arguments_[0].toString().isEmpty() || arguments_[0].toString() == interface; };
        const auto unknownInterface = [&] {
            return refuse(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), quoted(arguments_[0].toString()));
        };
        if (member_ == QLatin1String("Get") || member_ == QLatin1String("Set")) {
            const bool get = member_ == QLatin1String("Get");
            return expect(QLatin1StringView(get ? "ss" : "ssv"), [&] {
                if (!isOurs()) return unknownInterface();
                const auto properties = all();
                const QString name = arguments_[1].toString();
                const auto found = properties.find(name);
                if (found == properties.end()) {
                    return refuse(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), quoted(name));
                }
                if (!get) return refuse(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), quoted(name));
                return reply({QVariant::fromValue(QDBusVariant(*found))});
            });
        }
        if (member_ == QLatin1String("GetAll")) {
            return expect(QLatin1StringView("s"), [&] { return isOurs() ? reply({QVariantMap(all())}) : unknownInterface(); });
        }
        return refuse(unknownMethod, member_);
    }

private:
    const QDBusMessage& message_;
    mutable QDBusConnection bus_;
    QString member_ = message_.member();
    QVariantList arguments_ = message_.arguments();
};

} // namespace quenlot
