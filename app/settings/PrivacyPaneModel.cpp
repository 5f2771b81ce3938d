#include "settings/PrivacyPaneModel.h"

#include "settings/FolderReveal.h"

#include "sensing/Permissions.h"
#include "storage/Store.h"

namespace quenlot {

PrivacyPaneModel::PrivacyPaneModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    connect(&services_.permissions, &Permissions::isAccessibilityTrustedChanged, this,
            &PrivacyPaneModel::accessibilityChanged);
    if (services_.store) {
        storageFailing_ = services_.store->isFailing();
        storeObserver_ = services_.store->addChangeObserver([this] {
            const bool failing = services_.store->isFailing();
            if (failing == storageFailing_) return;
            storageFailing_ = failing;
            emit storageFailingChanged();
        });
    }
}

PrivacyPaneModel::~PrivacyPaneModel() {
    if (services_.store) services_.store->removeChangeObserver(storeObserver_);
}

bool PrivacyPaneModel::isAccessibilityTrusted() const { return services_.permissions.isAccessibilityTrusted(); }

void PrivacyPaneModel::openAccessibilitySettings() { Permissions::openSettings(services_.trust); }

void PrivacyPaneModel::showDataFolder() {
    if (services_.dataFolder) revealInFileManager(*services_.dataFolder, services_.workspace);
}

void PrivacyPaneModel::askToErase() {
    setEraseError({});
    setConfirming(true);
}

void PrivacyPaneModel::cancelErase() { setConfirming(false); }

void PrivacyPaneModel::confirmErase() {
    const bool erased = services_.eraseAllData && services_.eraseAllData();
    setConfirming(false);
    setEraseError(erased ? QString()
                         : tr("Some data couldn’t be erased. Quit Quenlot and try again, or remove its data folder."));
}

void PrivacyPaneModel::setConfirming(bool value) {
    if (value == confirming_) return;
    confirming_ = value;
    emit confirmingEraseChanged();
}

void PrivacyPaneModel::setEraseError(QString value) {
    if (value == eraseError_) return;
    eraseError_ = std::move(value);
    emit eraseErrorChanged();
}

} // namespace quenlot

#include "moc_PrivacyPaneModel.cpp"
