#pragma once

// The window "whatsNew": the release of the running version with its pages and notes. Made on
// show() with fresh state (page 0, playing), raised when shown again, destroyed when closed.
// The demo samples are made once, the first time a page shows, and kept with this object.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/whatsnew/WhatsNewView.h"

#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace quenlot {

class WhatsNewWindow final : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Workspace& workspace;
        platform::Screens& screens;
        platform::Scheduler& scheduler;
        QString appDisplayName = QStringLiteral("Quenlot");
        // The running version; its release is looked up in the table.
        QString shortVersion = QStringLiteral("1.0");
        // Brings the application forward.
        std::function<void()> activate = {};
    };

    WhatsNewWindow(Services services, QQmlEngine& engine, QObject* parent = nullptr);
    ~WhatsNewWindow() override;

    void show();
    void close();
    QQuickWindow* window() const;
    // The open window's state; null while closed.
    WhatsNewView* view() const { return view_.get(); }

private:
    std::unique_ptr<WhatsNewScreen> makeScreen(WhatsNewScene scene);

    Services services_;
    QQmlEngine& engine_;
    std::optional<DemoSamples> samples_;
    std::unique_ptr<WhatsNewView> view_;
    QPointer<QWindow> window_;
};

} // namespace quenlot
