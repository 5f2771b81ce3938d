#pragma once

// The Privacy pane: the accessibility row, showing the data folder in the file manager, and
// erasing all data after a confirmation. Unlike a silent erase, a failed one is told to the
// user: the confirmation closes and the pane says that some data may remain.
#include "platform/AccessibilityTrust.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QString>

#include <cstdint>

#include <filesystem>
#include <functional>
#include <optional>

namespace quenlot {

class Permissions;
class Store;

class PrivacyPaneModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAccessibilityTrusted READ isAccessibilityTrusted NOTIFY accessibilityChanged)
    Q_PROPERTY(bool isConfirmingErase READ isConfirmingErase NOTIFY confirmingEraseChanged)
    Q_PROPERTY(QString eraseError READ eraseError NOTIFY eraseErrorChanged)
    Q_PROPERTY(bool storageFailing READ storageFailing NOTIFY storageFailingChanged)
    // What the pane says while storage is failing: why, and that nothing new is saved.
    Q_PROPERTY(QString storageProblem READ storageProblem NOTIFY storageFailingChanged)

public:
    struct Services {
        Permissions& permissions;
        platform::AccessibilityTrust& trust;
        platform::Workspace& workspace;
        // The store's folder; none when no home folder is known.
        std::optional<std::filesystem::path> dataFolder;
        // Erases every record and what was learned; false when some of it failed.
        std::function<bool()> eraseAllData;
        // Watched for whether what the user saves reaches the disk; none: never failing.
        Store* store = nullptr;
    };

    explicit PrivacyPaneModel(Services services, QObject* parent = nullptr);
    ~PrivacyPaneModel() override;

    bool isAccessibilityTrusted() const;
    bool isConfirmingErase() const { return confirming_; }
    QString eraseError() const { return eraseError_; }
    bool storageFailing() const { return storageFailing_; }
    QString storageProblem() const { return storageProblem_; }

    Q_INVOKABLE void openAccessibilitySettings();
    Q_INVOKABLE void showDataFolder();
    Q_INVOKABLE void askToErase();
    Q_INVOKABLE void cancelErase();
    // Erases, closes the confirmation, and keeps the failure's text when it failed.
    Q_INVOKABLE void confirmErase();

signals:
    void accessibilityChanged();
    void confirmingEraseChanged();
    void eraseErrorChanged();
    void storageFailingChanged();

private:
    void setConfirming(bool value);
    void setEraseError(QString value);
    // Reads the store's state again; true when it changed.
    bool readStorage();

    Services services_;
    bool confirming_ = false;
    QString eraseError_;
    bool storageFailing_ = false;
    QString storageProblem_;
    std::uint64_t storeObserver_ = 0;
};

} // namespace quenlot
