#pragma once

// What the update window shows and does, read from the update bridge: the status line and the
// action area of the current phase, the buttons' answers, and the window's closing rules. The
// QML view only lays these out.
#include "update/Updater.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace quenlot::update {

class UpdateView final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString actionArea READ actionAreaName NOTIFY changed)
    // "v<version>" while a version is pending, else empty.
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    // 0 to 1; -1 while a download's size is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY changed)

public:
    // The content of the action area.
    enum class ActionArea { answer, download, extraction, spinner, close };

    UpdateView(Updater& updater, QString runningVersion, QObject* parent = nullptr);

    static QString statusText(const UpdatePhase& phase, const QString& runningVersion);
    static ActionArea actionArea(UpdatePhase::Kind kind);
    // The button the Return key presses: "Update Now" while offered, "Close" when done; none
    // while something runs.
    static bool returnPressesDefault(UpdatePhase::Kind kind);

    QString statusText() const;
    QString actionAreaName() const;
    QString versionText() const;
    double progress() const;

    // The buttons.
    Q_INVOKABLE void later();
    Q_INVOKABLE void updateNow();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void close();
    // Return: the default button of the phase, if any.
    Q_INVOKABLE void pressDefault();
    // The window went away by any means: an offered update is answered "later".
    Q_INVOKABLE void windowClosed();

signals:
    void changed();
    // The window should close itself.
    void closeRequested();

private:
    void phaseChanged();

    QPointer<Updater> updater_;
    QString runningVersion_;
    UpdatePhase::Kind shownKind_;
};

} // namespace quenlot::update
