#pragma once

// What the General pane shows besides plain settings: the login item's row, and whether some
// screen has a hardware notch (the "Notch" tile's caption and preview).
#include "settings/LoginItem.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quenlot {

class BackgroundPortal;

class GeneralPaneModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY loginChanged)
    Q_PROPERTY(bool needsApproval READ needsApproval NOTIFY loginChanged)
    Q_PROPERTY(QString loginError READ loginError NOTIFY loginChanged)
    Q_PROPERTY(bool anyScreenHasNotch READ anyScreenHasNotch NOTIFY anyScreenHasNotchChanged)
    // Whether "Open Login Items" can open the desktop's startup-applications settings.
    Q_PROPERTY(bool canOpenLoginItems READ canOpenLoginItems CONSTANT)

public:
    GeneralPaneModel(LoginItem loginItem, std::function<bool()> anyScreenHasNotch, QObject* parent = nullptr);

    LoginItem::Status loginStatus() const { return status_; }
    bool launchAtLogin() const { return status_ == LoginItem::Status::enabled; }
    bool needsApproval() const { return status_ == LoginItem::Status::requiresApproval; }
    QString loginError() const { return error_; }
    bool anyScreenHasNotch() const { return anyScreenHasNotch_; }
    bool canOpenLoginItems() const { return startupSettings_.has_value(); }

    // Where the login item needs the desktop's approval (a sandbox): the portal that asks for
    // it, and the desktop's startup-applications settings with the way to start them.
    void setApproval(BackgroundPortal* portal, std::optional<std::vector<QString>> startupSettings,
                     std::function<void(const std::vector<QString>&)> launch);
    Q_INVOKABLE void openLoginItems();

    // The pane came on screen: the row starts afresh from the system's state.
    Q_INVOKABLE void refresh();
    // Registers or unregisters, keeps the failure's text until the next success, and reads
    // the state again either way.
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);

signals:
    void loginChanged();
    void anyScreenHasNotchChanged();

private:
    void readStatus();

    LoginItem loginItem_;
    std::function<bool()> hasNotch_;
    QPointer<BackgroundPortal> portal_;
    std::optional<std::vector<QString>> startupSettings_;
    std::function<void(const std::vector<QString>&)> launch_;
    // What the portal last answered about starting at login, this session.
    std::optional<bool> portalAutostart_;
    LoginItem::Status status_ = LoginItem::Status::notRegistered;
    QString error_;
    bool anyScreenHasNotch_ = false;
};

} // namespace quenlot
