#include "notch/AppIcons.h"

#include "notch/Symbols.h"

#include "platform/BoundedFile.h"
#include "platform/Workspace.h"

#include <QBuffer>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

namespace quenlot {

namespace {

// An icon drawn from a file's bytes, at the size asked for: a scalable one rendered at that size,
// another scaled to fit it.
class FileBytesIconEngine final : public QIconEngine {
public:
    explicit FileBytesIconEngine(QByteArray bytes) : bytes_(std::move(bytes)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (auto it = drawn_.constFind(size); it != drawn_.constEnd()) return *it;
        // A view asks for a few sizes; one that keeps asking for new ones does not grow this.
        if (drawn_.size() >= 8) drawn_.clear();
        const QPixmap pixmap = QPixmap::fromImage(image(size));
        drawn_.insert(size, pixmap);
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap drawn = pixmap(rect.size(), mode, state);
        const QSize at = drawn.size();
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - at.width()) / 2, (rect.height() - at.height()) / 2), at),
                            drawn);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return fitted(size); }
    QIconEngine* clone() const override { return new FileBytesIconEngine(bytes_); }
    QString key() const override { return QStringLiteral("quenlot-file-bytes"); }

private:
    QSize fitted(const QSize& size) {
        QBuffer buffer(&bytes_);
        buffer.open(QIODevice::ReadOnly);
        const QSize natural = QImageReader(&buffer).size();
        return natural.isEmpty() ? size : natural.scaled(size, Qt::KeepAspectRatio);
    }
    QImage image(const QSize& size) {
        const QSize wanted = fitted(size);
        QBuffer buffer(&bytes_);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(wanted);
        QImage image = reader.read();
        if (!image.isNull() && image.size() != wanted) {
            image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    }

    QByteArray bytes_;
    QHash<QSize, QPixmap> drawn_;
};

} // namespace

QIcon AppIcons::fileIcon(const QString& path) {
    const auto read = platform::readBoundedFile(path.toStdString(), largestIconFile);
    if (!read) return {};
    QByteArray bytes(read.bytes.data(), qsizetype(read.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!QImageReader(&buffer).canRead()) return {};
    return QIcon(new FileBytesIconEngine(std::move(bytes)));
}

QIcon AppIcons::themeOrFileIcon(const QString& nameOrPath) {
    if (QFileInfo(nameOrPath).isAbsolute()) return fileIcon(nameOrPath);
    return QIcon::hasThemeIcon(nameOrPath) ? QIcon::fromTheme(nameOrPath) : QIcon();
}

AppIcons& AppIcons::shared() {
    static AppIcons icons;
    return icons;
}

QIcon AppIcons::fallbackIcon() {
    const QString path = symbols::filePath(QStringLiteral("app.dashed"));
    return path.isEmpty() ? QIcon() : fileIcon(path);
}

QIcon AppIcons::icon(const QString& bundleID) {
    if (auto it = cache_.constFind(bundleID); it != cache_.constEnd()) return *it;
    const std::string id = bundleID.toStdString();
    if (!workspace_ || !workspace_->hasApplication(id)) return fallbackIcon();
    // Icon= is a theme name or an absolute path; an entry without one, or whose file is none
    // we read, shows the fallback, kept like any installed application's icon.
    QIcon icon;
    if (const auto name = workspace_->applicationIcon(id)) icon = themeOrFileIcon(QString::fromStdString(*name));
    if (icon.isNull()) icon = fallbackIcon();
    cache_.insert(bundleID, icon);
    return icon;
}

QString AppIcons::installedBundleID(const QString& preferred, const QString& fallback) const {
    return workspace_ && workspace_->hasApplication(preferred.toStdString()) ? preferred : fallback;
}

QString AppIcons::appName(const QString& bundleID) const {
    const auto name = workspace_ ? workspace_->applicationName(bundleID.toStdString()) : std::nullopt;
    if (!name) return bundleID;
    static const QRegularExpression appSuffix(QStringLiteral("\\.app$"));
    return QString::fromStdString(*name).remove(appSuffix);
}

} // namespace quenlot
