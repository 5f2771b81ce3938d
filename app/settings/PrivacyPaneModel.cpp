#include "settings/PrivacyPaneModel.h"

#include "settings/FolderReveal.h"

#include "sensing/Permissions.h"
#include "storage/Store.h"

#include <QCoreApplication>

namespace quenlot {

PrivacyPaneModel::PrivacyPaneModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    connect(&services_.permissions, &Permissions::isAccessibilityTrustedChanged, this,
            &PrivacyPaneModel::accessibilityChanged);
    if (services_.store) {
        readStorage();
        storeObserver_ = services_.store->addChangeObserver([this] {
            if (readStorage()) emit storageFailingChanged();
        });
    }
}

bool PrivacyPaneModel::readStorage() {
    const bool failing = services_.store->isFailing();
    QString problem;
    if (failing) {
        const auto cause = services_.store->problem();
        // The store's own cause, as the park and the command line tell it: a folder is blamed
        // only when it is the folder.
        problem = cause == StoreProblem::cannotWrite || cause == StoreProblem::none
                      ? tr("Quenlot can’t write to its data folder: new notes and thoughts aren’t being saved.")
                      : tr("%1 New notes and thoughts aren’t being saved.")
                            .arg(QCoreApplication::translate("Intents", problemText(cause)));
    }
    if (failing == storageFailing_ && problem == storageProblem_) return false;
    storageFailing_ = failing;
    storageProblem_ = problem;
    return true;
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
    if (erased) {
        setEraseError({});
        return;
    }
    // The store's own cause, as the storage line tells it: the folder is blamed only when it is
    // the folder, and a lock is waited out rather than quit.
    const auto cause = services_.store ? services_.store->eraseProblem() : StoreProblem::cannotWrite;
    const auto because = QCoreApplication::translate("Intents", problemText(cause));
    switch (cause) {
    case StoreProblem::locked:
        setEraseError(tr("Some data couldn’t be erased. %1 Try again once it has finished.").arg(because));
        break;
    case StoreProblem::damaged:
    case StoreProblem::newerVersion:
    case StoreProblem::pathTooLong:
        setEraseError(tr("Some data couldn’t be erased. %1").arg(because));
        break;
    case StoreProblem::none:
    case StoreProblem::cannotWrite:
        setEraseError(tr("Some data couldn’t be erased. Quit Quenlot and try again, or remove its data folder."));
        break;
    }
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
