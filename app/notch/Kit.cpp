#include "notch/Kit.h"

#include "notch/AppIcons.h"
#include "notch/MotionPreference.h"
#include "notch/NotchMetrics.h"
#include "notch/SpringCurve.h"
#include "notch/Symbols.h"
#include "notch/TextFit.h"
#include "notch/TimeAgo.h"

#include "platform/Clock.h"
#include "platform/Workspace.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickImageProvider>
#include <QTimer>

#include <cmath>

// Generated with the module; naming it here keeps the registration linked into programs.
void qml_register_types_Quenlot_Notch();

namespace quenlot {

void registerNotchQmlTypes() {
    static const bool done = [] {
        qml_register_types_Quenlot_Notch();
        return true;
    }();
    (void)done;
}

namespace {

struct Services {
    const platform::Clock* clock = nullptr;
    const platform::Workspace* workspace = nullptr;
    QPointer<MotionPreference> motion;
};

Services& services() {
    static Services s;
    return s;
}

const platform::Clock& clock() {
    static const platform::SystemClock system;
    return services().clock ? *services().clock : system;
}

const QString symbolProvider = QStringLiteral("quenlot-symbol");
const QString appIconProvider = QStringLiteral("quenlot-appicon");

// "<name>/<aarrggbb>": the symbol tinted, at the size asked for (22 points by default).
class SymbolImages final : public QQuickImageProvider {
public:
    SymbolImages() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
        const QString name = slash < 0 ? id : id.left(slash);
        const QColor color = slash < 0 ? QColor(Qt::black) : QColor(QLatin1Char('#') + id.mid(slash + 1));
        const int side = std::max(requested.width(), requested.height()) > 0
                             ? std::max(requested.width(), requested.height())
                             : 22;
        QImage image = symbols::render(name, QSize(side, side), color);
        if (size) *size = image.size();
        return image;
    }
};

// "<bundle id>[?<change>]": the application's icon, or the fallback symbol.
class AppIconImages final : public QQuickImageProvider {
public:
    AppIconImages() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override {
        const int side = std::max(requested.width(), requested.height()) > 0
                             ? std::max(requested.width(), requested.height())
                             : 64;
        // A "?" of the bundle id itself comes encoded: the last plain one starts the count.
        const qsizetype query = id.lastIndexOf(QLatin1Char('?'));
        QPixmap pixmap = AppIcons::shared().icon(query < 0 ? id : id.left(query)).pixmap(QSize(side, side));
        if (size) *size = pixmap.size();
        return pixmap;
    }
};

} // namespace

void Kit::install(const platform::Clock* clock, const platform::Workspace* workspace, MotionPreference* motion) {
    services().clock = clock;
    services().workspace = workspace;
    services().motion = motion;
    AppIcons::shared().setWorkspace(workspace);
}

namespace {

// A reply that has failed before it starts.
class RefusedReply final : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent) {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        setError(ContentAccessDenied, QStringLiteral("The program's views load nothing from the network"));
        setFinished(true);
        open(ReadOnly | Unbuffered);
        // Signals once the caller has connected to them.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(ContentAccessDenied);
            emit finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class OfflineAccessManager final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice*) override {
        return new RefusedReply(operation, request, this);
    }
};

// Called on the engine's loader threads too; it keeps nothing.
class OfflineAccessManagerFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override { return new OfflineAccessManager(parent); }
};

} // namespace

void Kit::refuseNetwork(QQmlEngine& engine) {
    // One for the process: an engine does not own its factory, and it must outlive them all.
    static OfflineAccessManagerFactory factory;
    if (engine.networkAccessManagerFactory() != &factory) engine.setNetworkAccessManagerFactory(&factory);
}

void Kit::prepareEngine(QQmlEngine& engine) {
    refuseNetwork(engine);
    registerNotchQmlTypes();
    const QString modules = QStringLiteral("qrc:/qt/qml");
    if (!engine.importPathList().contains(modules)) engine.addImportPath(modules);
    if (!engine.imageProvider(symbolProvider)) engine.addImageProvider(symbolProvider, new SymbolImages);
    if (!engine.imageProvider(appIconProvider)) engine.addImageProvider(appIconProvider, new AppIconImages);
}

Kit* Kit::create(QQmlEngine* qml, QJSEngine*) {
    if (qml) prepareEngine(*qml);
    return new Kit;
}

Kit::Kit(QObject* parent) : QObject(parent) {
    if (MotionPreference* motion = services().motion)
        connect(motion, &MotionPreference::reduceMotionChanged, this, &Kit::reduceMotionChanged);
    if (const platform::Workspace* workspace = services().workspace) {
        connect(workspace, &platform::Workspace::applicationsChanged, this, [this] {
            ++applications_;
            emit applicationsChanged();
        });
    }
}

bool Kit::reduceMotion() const { return services().motion && services().motion->reduceMotion(); }

QUrl Kit::symbol(const QString& name, const QColor& color) const {
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(symbolProvider);
    url.setPath(QLatin1Char('/') + name + QLatin1Char('/') + color.name(QColor::HexArgb).mid(1));
    return url;
}

QUrl Kit::appIcon(const QString& bundleID, int applications) const {
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(appIconProvider);
    url.setPath(QLatin1Char('/') + bundleID);
    if (applications > 0) url.setQuery(QString::number(applications));
    return url;
}

QString Kit::appName(const QString& bundleID) const { return AppIcons::shared().appName(bundleID); }

QString Kit::installedBundleID(const QString& preferred, const QString& fallback) const {
    return AppIcons::shared().installedBundleID(preferred, fallback);
}

QString Kit::timeAgoText(double date) const { return quenlot::timeAgoText(Date(date), clock().now()); }

double Kit::now() const { return clock().now().seconds; }

QEasingCurve Kit::spring(double response, double damping) const { return SpringCurve(response, damping).easingCurve(); }

int Kit::springDuration(double response, double damping) const {
    return static_cast<int>(std::lround(SpringCurve(response, damping).settlingTime() * 1000));
}

QVariantMap Kit::compactLayout(const QString& layout, double notchHeight, double padding, double gap) const {
    const auto kind = layout == QStringLiteral("bubbles") ? metrics::CompactLayout::bubbles : metrics::CompactLayout::wings;
    const std::optional<double> pad = padding >= 0 ? std::optional<double>(padding) : std::nullopt;
    return {{"elementSize", metrics::compactElementSize(kind, notchHeight, pad)},
            {"wingWidth", metrics::compactWingFrameWidth(notchHeight, pad)},
            {"spacing", metrics::compactBubbleSpacing(gap)}};
}

double Kit::ringLineWidth(double size) const { return metrics::ringLineWidth(size); }

double Kit::drawnRingProgress(double progress, double size) const { return metrics::drawnRingProgress(progress, size); }

QString Kit::middleElided(const QString& text, const QFont& font, double width, int maxLines) const {
    return quenlot::middleElided(text, font, width, maxLines);
}

} // namespace quenlot

#include "moc_Kit.cpp"
