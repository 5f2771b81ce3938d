#pragma once

// What every Quenlot view shares, as the QML singleton `Kit` of the Quenlot.Notch module:
// symbol images and application icons (as image URLs), application names, relative times, the
// reduce-motion preference and the spring curves. The program installs the clock and the
// workspace once at start; until then the icons fall back and times count from the system clock.
#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace platform {
class Clock;
class Workspace;
}

namespace quenlot {

class MotionPreference;

// Registers the C++ types of the Quenlot.Notch module (Kit, NotchViewModel) with QML; any
// program or test that loads the module's views calls it once first. Idempotent.
void registerNotchQmlTypes();

class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The desktop asks for less motion (GNOME's enable-animations off, KDE's animation speed 0).
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // Counts the workspace's changes of the installed applications: an icon or a name asked for
    // before may show otherwise since (the desktop entries are read after start, off the GUI
    // thread, and again when an application is installed).
    Q_PROPERTY(int applications READ applications NOTIFY applicationsChanged)

public:
    // What the program gives the views; both must outlive every engine.
    static void install(const platform::Clock* clock, const platform::Workspace* workspace,
                        MotionPreference* motion = nullptr);
    // Makes an engine ready for the module's views: the module's resource folder among its
    // import paths (Qt 6.4 does not look there by itself) and the image providers the URLs below
    // need. Call it before loading any QML that imports Quenlot.Notch; idempotent.
    static void prepareEngine(QQmlEngine& engine);
    // Every request the engine would make over the network is refused: the views load from
    // the program's resources, local files and image providers only, so nothing shown (an
    // update feed's text, a desktop entry's name) can make them fetch an address. Part of
    // prepareEngine; engines that never import the module call it themselves.
    static void refuseNetwork(QQmlEngine& engine);

    static Kit* create(QQmlEngine* qml, QJSEngine* js);

    bool reduceMotion() const;
    int applications() const { return applications_; }

    // The symbol's image in a colour: "image://quenlot-symbol/<name>/<aarrggbb>".
    Q_INVOKABLE QUrl symbol(const QString& name, const QColor& color) const;
    // The application's icon: "image://quenlot-appicon/<bundle id>", and "?<applications>"
    // once they have changed, so that a view binding `applications` asks for it again.
    Q_INVOKABLE QUrl appIcon(const QString& bundleID, int applications = 0) const;
    Q_INVOKABLE QString appName(const QString& bundleID) const;
    Q_INVOKABLE QString installedBundleID(const QString& preferred, const QString& fallback) const;
    // "5 min ago" for a date in seconds since 2001-01-01.
    Q_INVOKABLE QString timeAgoText(double date) const;
    // Seconds since 2001-01-01 on the installed clock.
    Q_INVOKABLE double now() const;
    // A spring (response in seconds, damping fraction) as a curve and its duration in ms.
    Q_INVOKABLE QEasingCurve spring(double response, double damping) const;
    Q_INVOKABLE int springDuration(double response, double damping) const;

    // The compact activity's measures for a layout ("wings" or "bubbles"), the notch's height,
    // the wings' padding (negative for none) and the bubbles' gap: {elementSize, wingWidth,
    // spacing}.
    Q_INVOKABLE QVariantMap compactLayout(const QString& layout, double notchHeight, double padding, double gap) const;
    Q_INVOKABLE double ringLineWidth(double size) const;
    Q_INVOKABLE double drawnRingProgress(double progress, double size) const;
    // The longest form of `text` that wraps into `maxLines` lines of `width` in `font`, its
    // middle cut out for an ellipsis when the whole does not fit.
    Q_INVOKABLE QString middleElided(const QString& text, const QFont& font, double width, int maxLines) const;

signals:
    void reduceMotionChanged();
    void applicationsChanged();

private:
    explicit Kit(QObject* parent = nullptr);

    int applications_ = 0;
};

} // namespace quenlot
