#pragma once

// Whether this process may read other applications' windows and documents and move them.
#include <QObject>

namespace platform {

class AccessibilityTrust : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The check without asking the user.
    virtual bool isTrusted() const = 0;
    // The check that leads the user to grant access when it is missing (never grants it
    // behind the user's back); the state after it.
    virtual bool promptForTrust() = 0;
    // Opens the desktop's page where access is granted, or our own guidance.
    virtual void openSettings() = 0;

signals:
    // The system says accessibility settings changed; emitted on the GUI thread.
    void accessibilityChanged();
};

} // namespace platform
