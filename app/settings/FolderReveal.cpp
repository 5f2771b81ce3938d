#include "settings/FolderReveal.h"

#include "ContextCore/Url.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace quenlot {

void revealInFileManager(const std::filesystem::path& item, platform::Workspace& workspace, const QDBusConnection& bus,
                         std::function<void(bool)> done) {
    const std::string uri = Url::fileUrl(item.string()).absoluteString();
    auto fallback = [&workspace, uri, done] {
        platform::detach([](platform::Workspace& workspace, std::string uri) -> platform::Task<> {
            auto opening = workspace.openURL(uri);
            co_await std::move(opening);
        }(workspace, uri));
        if (done) done(false);
    };
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                  QStringLiteral("/org/freedesktop/FileManager1"),
                                                  QStringLiteral("org.freedesktop.FileManager1"),
                                                  QStringLiteral("ShowItems"));
    message << QStringList{QString::fromStdString(uri)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback, done](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         if (call->isError()) {
                             fallback();
                         } else if (done) {
                             done(true);
                         }
                     });
}

} // namespace quenlot
