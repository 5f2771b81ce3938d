#pragma once

// The window "update": made on first show, raised when shown again, destroyed when closed.
// Closing it by any means answers an offered update "later".
#include "update/Updater.h"
#include "update/window/UpdateView.h"

#include <QPointer>
#include <QString>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace quenlot::update {

class UpdateWindow {
public:
    // `engine` is the windows' engine, prepared with registerWindowKit.
    UpdateWindow(Updater& updater, QQmlEngine& engine, QString runningVersion);
    ~UpdateWindow();
    UpdateWindow(const UpdateWindow&) = delete;
    UpdateWindow& operator=(const UpdateWindow&) = delete;

    // Shows the window, or raises the one already open.
    void show();
    // The open window, for tests; null while closed.
    QQuickWindow* window() const { return window_; }

private:
    Updater& updater_;
    QQmlEngine& engine_;
    QString runningVersion_;
    std::unique_ptr<UpdateView> view_;
    QPointer<QQuickWindow> window_;
};

} // namespace quenlot::update
