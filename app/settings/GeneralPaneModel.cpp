#include "settings/GeneralPaneModel.h"

#include "settings/BackgroundPortal.h"

namespace quenlot {

GeneralPaneModel::GeneralPaneModel(LoginItem loginItem, std::function<bool()> anyScreenHasNotch, QObject* parent)
    : QObject(parent), loginItem_(std::move(loginItem)), hasNotch_(std::move(anyScreenHasNotch)) {
    refresh();
}

void GeneralPaneModel::readStatus() {
    status_ = loginItem_.status();
    // The portal's answer stands in for the entry a sandbox cannot write.
    if (status_ == LoginItem::Status::requiresApproval && portalAutostart_) {
        status_ = *portalAutostart_ ? LoginItem::Status::enabled : LoginItem::Status::notRegistered;
    }
}

void GeneralPaneModel::setApproval(BackgroundPortal* portal, std::optional<std::vector<QString>> startupSettings,
                                   std::function<void(const std::vector<QString>&)> launch) {
    portal_ = portal;
    startupSettings_ = std::move(startupSettings);
    launch_ = std::move(launch);
}

void GeneralPaneModel::openLoginItems() {
    if (startupSettings_ && launch_) launch_(*startupSettings_);
}

void GeneralPaneModel::refresh() {
    readStatus();
    error_.clear();
    emit loginChanged();
    const bool notch = hasNotch_ && hasNotch_();
    if (notch != anyScreenHasNotch_) {
        anyScreenHasNotch_ = notch;
        emit anyScreenHasNotchChanged();
    }
}

void GeneralPaneModel::setLaunchAtLogin(bool enabled) {
    if (loginItem_.status() == LoginItem::Status::requiresApproval && portal_ && portal_->isAvailable()) {
        QPointer<GeneralPaneModel> self(this);
        portal_->requestAutostart(enabled, tr("Start Quenlot when you log in, to keep track of your tasks."),
                                  [self, enabled](BackgroundPortal::Answer answer) {
                                      if (!self) return;
                                      if (answer.error.isEmpty()) {
                                          self->portalAutostart_ = answer.autostart.value_or(enabled);
                                          self->error_.clear();
                                      } else {
                                          self->error_ = answer.error;
                                      }
                                      self->readStatus();
                                      emit self->loginChanged();
                                  });
        return;
    }
    const auto failure = enabled ? loginItem_.registerItem() : loginItem_.unregisterItem();
    error_ = failure ? QString::fromStdString(*failure) : QString();
    readStatus();
    emit loginChanged();
}

} // namespace quenlot

#include "moc_GeneralPaneModel.cpp"
