#include "settings/GeneralPaneModel.h"

namespace quenlot {

GeneralPaneModel::GeneralPaneModel(LoginItem loginItem, std::function<bool()> anyScreenHasNotch, QObject* parent)
    : QObject(parent), loginItem_(std::move(loginItem)), hasNotch_(std::move(anyScreenHasNotch)) {
    refresh();
}

void GeneralPaneModel::refresh() {
    status_ = loginItem_.status();
    error_.clear();
    emit loginChanged();
    const bool notch = hasNotch_ && hasNotch_();
    if (notch != anyScreenHasNotch_) {
        anyScreenHasNotch_ = notch;
        emit anyScreenHasNotchChanged();
    }
}

void GeneralPaneModel::setLaunchAtLogin(bool enabled) {
    const auto failure = enabled ? loginItem_.registerItem() : loginItem_.unregisterItem();
    error_ = failure ? QString::fromStdString(*failure) : QString();
    status_ = loginItem_.status();
    emit loginChanged();
}

} // namespace quenlot
