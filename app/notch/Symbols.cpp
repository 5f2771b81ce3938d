#include "notch/Symbols.h"

#include "platform/BoundedFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QStandardPaths>

namespace quenlot::symbols {

namespace {

// A symbolic icon is a few kilobytes.
constexpr std::size_t largestSymbolFile = std::size_t(1) << 20;

// Symbol name → Adwaita icon. Filled and outlined variants share an icon: the set has one.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> t{
        // the notch, its toasts and cards
        {"checkmark.circle", "emblem-ok-symbolic"},
        {"checkmark.circle.fill", "emblem-ok-symbolic"},
        {"checkmark", "object-select-symbolic"},
        {"exclamationmark.circle", "emblem-important-symbolic"},
        {"exclamationmark.triangle", "dialog-warning-symbolic"},
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
        {"sun.max", "weather-clear-symbolic"},
        {"sun.max.fill", "weather-clear-symbolic"},
        {"sun.horizon", "daytime-sunrise-symbolic"},
        {"sun.horizon.fill", "daytime-sunrise-symbolic"},
        {"moon", "weather-clear-night-symbolic"},
        {"moon.fill", "weather-clear-night-symbolic"},
        {"calendar", "x-office-calendar-symbolic"},
        {"link", "insert-link-symbolic"},
        {"pin", "view-pin-symbolic"},
        {"pin.fill", "view-pin-symbolic"},
        {"pin.slash", "view-pin-symbolic"},
        {"nosign", "action-unavailable-symbolic"},
        {"scope", "find-location-symbolic"},
        {"tray.and.arrow.down", "document-save-symbolic"},
        {"tray.and.arrow.down.fill", "document-save-symbolic"},
        {"tray.full", "emblem-documents-symbolic"},
        {"tray.full.fill", "emblem-documents-symbolic"},
        {"arrow.uturn.backward", "edit-undo-symbolic"},
        {"app.dashed", "application-x-executable-symbolic"},
        {"magnifyingglass", "system-search-symbolic"},
        {"xmark", "window-close-symbolic"},
        {"xmark.circle.fill", "window-close-symbolic"},
        {"macwindow.on.rectangle", "focus-windows-symbolic"},
        {"note.text", "accessories-text-editor-symbolic"},
        {"square.and.pencil", "document-edit-symbolic"},
        {"text.bubble.fill", "chat-message-new-symbolic"},
        {"folder.fill", "folder-symbolic"},
        {"apple.intelligence", "starred-symbolic"},
        {"wand.and.stars", "starred-symbolic"},
        {"sparkles", "starred-symbolic"},
        {"play.fill", "media-playback-start-symbolic"},
        {"pause.fill", "media-playback-pause-symbolic"},
        {"stop.fill", "media-playback-stop-symbolic"},
        {"stop.circle", "media-playback-stop-symbolic"},
        {"hand.raised.fill", "security-high-symbolic"},
        {"minus.circle.fill", "list-remove-symbolic"},
        {"plus", "list-add-symbolic"},
        {"mic.slash", "microphone-disabled-symbolic"},
        {"lock.fill", "changes-prevent-symbolic"},
        {"leaf.fill", "emoji-nature-symbolic"},
        {"leaf", "emoji-nature-symbolic"},
        {"circle", "radio-symbolic"},
        {"icloud.slash", "network-offline-symbolic"},
        {"eye.slash", "view-conceal-symbolic"},
        {"clock.arrow.circlepath", "document-open-recent-symbolic"},
        {"clock.arrow.trianglehead.counterclockwise.rotate.90", "document-open-recent-symbolic"},
        {"chart.bar.fill", "x-office-spreadsheet-symbolic"},
        {"arrow.down.circle.fill", "software-update-available-symbolic"},
        {"chevron.right", "go-next-symbolic"},
        {"chevron.left", "go-previous-symbolic"},
        {"chevron.down", "pan-down-symbolic"},
        {"chevron.up", "pan-up-symbolic"},
        {"arrow.right", "go-next-symbolic"},
        {"arrow.left", "go-previous-symbolic"},
        {"timer", "alarm-symbolic"},
        {"hourglass", "alarm-symbolic"},
        {"bell", "preferences-system-notifications-symbolic"},
        {"bell.slash", "notifications-disabled-symbolic"},
        {"list.bullet", "view-list-bullet-symbolic"},
        {"trash", "user-trash-symbolic"},
        {"info.circle", "dialog-information-symbolic"},
        {"questionmark.circle", "help-about-symbolic"},
        {"person.crop.circle", "avatar-default-symbolic"},
        {"globe", "web-browser-symbolic"},
        {"bolt.fill", "thunderbolt-symbolic"},
        {"power", "system-shutdown-symbolic"},
        // the windows' sidebars and headers
        {"gearshape.fill", "emblem-system-symbolic"},
        {"wrench.and.screwdriver", "applications-engineering-symbolic"},
        {"keyboard", "input-keyboard-symbolic"},
        {"cursorarrow.motionlines", "input-mouse-symbolic"},
        {"hand.point.up.left.fill", "input-mouse-symbolic"},
        {"camera.metering.none", "camera-disabled-symbolic"},
        {"paintbrush.fill", "preferences-desktop-appearance-symbolic"},
        {"display", "video-display-symbolic"},
        // the history window's note menu and totals
        {"pencil", "document-edit-symbolic"},
        {"checklist", "view-list-bullet-symbolic"},
        {"wind", "weather-windy-symbolic"},
        // the settings panes
        {"info", "help-about-symbolic"},
        {"bolt", "thunderbolt-symbolic"},
    };
    return t;
}

const QString missing = QStringLiteral("image-missing-symbolic");

} // namespace

bool isKnown(const QString& symbol) { return table().contains(symbol); }

QString iconName(const QString& symbol) { return table().value(symbol, missing); }

QStringList names() {
    QStringList n = table().keys();
    n.sort();
    return n;
}

QString filePath(const QString& symbol) {
    // Image providers may ask from Qt Quick's loader thread.
    static QMutex lock;
    const QMutexLocker locker(&lock);
    static QHash<QString, QString> found;  // icon → path, or empty when not installed
    const QString icon = iconName(symbol);
    if (auto it = found.constFind(icon); it != found.constEnd()) return *it;
    QString path;
    const QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& root : roots) {
        const QDir scalable(root + QStringLiteral("/icons/Adwaita/scalable"));
        if (!scalable.exists()) continue;
        for (const QString& category : scalable.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString candidate = scalable.filePath(category + QLatin1Char('/') + icon + QStringLiteral(".svg"));
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
        }
        if (!path.isEmpty()) break;
    }
    found.insert(icon, path);
    return path;
}

QImage render(const QString& symbol, QSize size, const QColor& color) {
    const QString path = filePath(symbol);
    if (path.isEmpty() || size.isEmpty()) return {};
    // The icon theme's folders take files of other programs (the user's own data folder comes
    // first): only a regular file of a bounded size is read, without blocking on a named pipe.
    const auto read = platform::readBoundedFile(path.toStdString(), largestSymbolFile);
    if (!read) return {};
    QByteArray bytes(read.bytes.data(), qsizetype(read.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(size);
    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // The outline keeps its shape and coverage and takes the colour.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace quenlot::symbols
