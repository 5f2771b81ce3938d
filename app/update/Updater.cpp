#include "update/Updater.h"

#include "storage/Log.h"

#include "ContextCore/DailyRules.h"
#include "ContextCore/Json.h"

#include <QCoreApplication>

#include <algorithm>

namespace quenlot::update {

namespace {

// Unasked, the same version's window comes back at most once in this many seconds.
constexpr double reshowInterval = 24 * 3600.0;

// The software updater as the bridge drives it.
class SoftwareUpdateFramework final : public UpdateFramework {
public:
    SoftwareUpdateFramework(UpdaterSettings settings, Installation installation, UpdaterHost host, UserDriver& driver,
                            UpdaterDelegate& delegate)
        : updater_(std::move(settings), std::move(installation), std::move(host), driver, delegate) {}

    std::optional<UpdateError> start() override { return updater_.start(); }
    std::optional<Date> lastUpdateCheckDate() const override { return updater_.lastUpdateCheckDate(); }
    void checkForUpdatesInBackground() override { updater_.checkForUpdatesInBackground(); }
    void checkForUpdates() override { updater_.checkForUpdates(); }

private:
    SoftwareUpdater updater_;
};

} // namespace

UpdateFrameworkFactory softwareUpdaterFactory(platform::Scheduler& scheduler, platform::UserDefaults& defaults,
                                              std::string_view bundleIdentifier, std::string version,
                                              const platform::Logger& logger) {
    auto settings = UpdaterSettings::fromBuild();
    if (!settings) {
        logger.notice("Mises à jour désactivées : cette version n'a ni adresse de flux HTTPS ni clé de publication valable");
        return {};
    }
    const QString program = QCoreApplication::applicationFilePath();
    auto installation = Installation::ofExecutable(program.toStdString(), std::move(version));
    if (!installation) {
        logger.notice("Mises à jour désactivées : %{public}s n'appartient pas à une copie qui se remplace elle-même "
                      "(fichier %{public}s absent du dossier qui contient bin/)",
                      program.toStdString(), std::string(Installation::selfUpdateMarker));
        return {};
    }
    auto cacheFolder = standardCacheFolder(bundleIdentifier);
    if (!cacheFolder) {
        logger.notice("Mises à jour désactivées : aucun dossier de cache (ni XDG_CACHE_HOME ni HOME)");
        return {};
    }
    return [=, &scheduler, &defaults](UserDriver& driver, UpdaterDelegate& delegate) {
        UpdaterHost host{scheduler, defaults, *cacheFolder, relaunchDetached, Log::updates()};
        return std::make_unique<SoftwareUpdateFramework>(*settings, *installation, std::move(host), driver, delegate);
    };
}

QString phaseName(UpdatePhase::Kind kind) {
    switch (kind) {
    case UpdatePhase::Kind::available: return QStringLiteral("available");
    case UpdatePhase::Kind::downloading: return QStringLiteral("downloading");
    case UpdatePhase::Kind::extracting: return QStringLiteral("extracting");
    case UpdatePhase::Kind::failed: return QStringLiteral("failed");
    case UpdatePhase::Kind::idle: return QStringLiteral("idle");
    case UpdatePhase::Kind::checking: return QStringLiteral("checking");
    case UpdatePhase::Kind::installing: return QStringLiteral("installing");
    case UpdatePhase::Kind::upToDate: return QStringLiteral("upToDate");
    }
    return {};
}

Updater::Updater(UpdateFrameworkFactory factory, platform::UserDefaults& defaults, const platform::Clock& clock,
                 platform::Logger logger, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), defaults_(defaults), clock_(clock), logger_(std::move(logger)) {}

// The framework goes first: its last calls may still reach the bridge's members.
Updater::~Updater() { framework_.reset(); }

void Updater::start() {
    if (!factory_ || framework_) return;
    auto framework = factory_(*this, *this);
    if (!framework) return;
    if (const auto error = framework->start()) {
        logger_.error(LogText::updaterStartFailed, error->message);
        return;
    }
    framework_ = std::move(framework);
    emit runningChanged();
    setLastCheckDate(framework_->lastUpdateCheckDate());
    framework_->checkForUpdatesInBackground();
}

void Updater::checkForUpdates() {
    if (phase_.kind == UpdatePhase::Kind::available) {
        if (onShowWindow) onShowWindow();
        return;
    }
    if (framework_) framework_->checkForUpdates();
}

void Updater::answer(bool install) { answer(install ? UserChoice::install : UserChoice::dismiss); }

void Updater::answer(UserChoice choice) {
    // Taken out first: the answer may lead straight into the next question.
    ChoiceReply reply = std::move(reply_);
    if (!reply.isPending()) return;
    emit actionsChanged();
    reply(choice);
}

void Updater::cancel() {
    CancelAction action = std::exchange(cancel_, nullptr);
    if (!action) return;
    emit actionsChanged();
    action();
}

std::string Updater::dailyIdentifier() {
    std::optional<DailyID> stored;
    if (const auto value = defaults_.value(dailyIDKey)) {
        if (const auto* data = value->data()) {
            stored = DailyID::fromStoredText(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        }
    }
    const DailyID today = DailyID::forDay(stored, clock_.now());
    if (today != stored) {
        const std::string text = toText(Json(today));
        defaults_.set(dailyIDKey, platform::DefaultsValue::Data(text.begin(), text.end()));
    }
    return today.value;
}

// ---- the framework's calls ----------------------------------------------------------------

void Updater::permissionRequested(PermissionReply reply) {
    // Automatic checks on, no system profile; the user is never asked.
    reply(Permission{.automaticChecks = true, .sendSystemProfile = false});
}

void Updater::userCheckStarted(CancelAction cancel) {
    setPhase(UpdatePhase::of(UpdatePhase::Kind::checking));
    setCancel(std::move(cancel));
}

void Updater::updateFound(const UpdateItem& item, UpdateFoundState state, ChoiceReply reply) {
    const Date now = clock_.now();
    const bool recentlyShown = lastShownVersion_ == item.displayVersion && now - lastShownAt_ >= 0 &&
                               now - lastShownAt_ < reshowInterval;
    if (!state.userInitiated && recentlyShown) {
        // The user said "Later" to this version today: keep offering it in the menu, quietly.
        setPendingVersion(item.displayVersion);
        reply(UserChoice::dismiss);
        return;
    }
    // A question still waiting is answered "later" by being replaced, never left unanswered.
    setReply(std::move(reply));
    setCancel(nullptr);
    setPendingVersion(item.displayVersion);
    setPhase(UpdatePhase::available(item.displayVersion));
    lastShownVersion_ = item.displayVersion;
    lastShownAt_ = now;
    showWindow();
}

void Updater::noUpdateFound(const UpdateError&, Acknowledgement acknowledgement) {
    setPhase(UpdatePhase::of(UpdatePhase::Kind::upToDate));
    setPendingVersion(std::nullopt);
    acknowledgement();
}

void Updater::updaterError(const UpdateError& error, Acknowledgement acknowledgement) {
    logger_.error(LogText::updateFailed, error.message);
    setPhase(UpdatePhase::failed(error.message));
    acknowledgement();
}

void Updater::downloadStarted(CancelAction cancel) {
    setCancel(std::move(cancel));
    expectedLength_ = 0;
    receivedLength_ = 0;
    setPhase(UpdatePhase::downloading(std::nullopt));
}

void Updater::downloadLengthAnnounced(std::uint64_t bytes) { expectedLength_ = bytes; }

void Updater::downloadDataReceived(std::uint64_t bytes) {
    receivedLength_ += bytes;
    if (expectedLength_ == 0) {
        setPhase(UpdatePhase::downloading(std::nullopt));
        return;
    }
    const double fraction = static_cast<double>(receivedLength_) / static_cast<double>(expectedLength_);
    setPhase(UpdatePhase::downloading(std::min(1.0, fraction)));
}

void Updater::extractionStarted() {
    setCancel(nullptr);
    setPhase(UpdatePhase::extracting(0));
}

void Updater::extractionProgress(double progress) { setPhase(UpdatePhase::extracting(progress)); }

void Updater::readyToInstallAndRelaunch(ChoiceReply reply) {
    setPhase(UpdatePhase::of(UpdatePhase::Kind::installing));
    reply(UserChoice::install);
}

void Updater::installing(bool, RetryAction) { setPhase(UpdatePhase::of(UpdatePhase::Kind::installing)); }

void Updater::updateInstalledAndRelaunched(bool, Acknowledgement acknowledgement) { acknowledgement(); }

void Updater::showUpdateInFocus() { showWindow(); }

void Updater::dismissUpdateInstallation() {
    // Dropped without being called: the framework ends the process itself.
    const bool hadActions = reply_.isPending() || cancel_;
    { [[maybe_unused]] ChoiceReply dropped = std::move(reply_); }
    cancel_ = nullptr;
    if (hadActions) emit actionsChanged();
    if (phase_.kind != UpdatePhase::Kind::failed && phase_.kind != UpdatePhase::Kind::upToDate) {
        setPhase(UpdatePhase::of(UpdatePhase::Kind::idle));
    }
}

std::vector<FeedParameter> Updater::feedParameters(const SoftwareUpdater&, bool) { return feedParameters(); }

std::vector<FeedParameter> Updater::feedParameters() {
    return {FeedParameter{.key = "mac",
                          .value = dailyIdentifier(),
                          .displayKey = "Mac",
                          .displayValue = "Identifiant anonyme du jour"}};
}

void Updater::updateCycleFinished(const SoftwareUpdater&, CheckKind, const std::optional<UpdateError>&) {
    updateCycleFinished();
}

void Updater::updateCycleFinished() {
    setLastCheckDate(framework_ ? framework_->lastUpdateCheckDate() : std::nullopt);
}

// ---- state ----------------------------------------------------------------------------------

void Updater::setPhase(UpdatePhase phase) {
    if (phase == phase_) return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

void Updater::setPendingVersion(std::optional<std::string> version) {
    if (version == pendingVersion_) return;
    pendingVersion_ = std::move(version);
    emit pendingVersionChanged();
}

void Updater::setLastCheckDate(std::optional<Date> date) {
    if (date == lastCheckDate_) return;
    lastCheckDate_ = date;
    emit lastCheckDateChanged();
}

void Updater::setReply(ChoiceReply reply) {
    reply_ = std::move(reply);
    emit actionsChanged();
}

void Updater::setCancel(CancelAction cancel) {
    const bool had = static_cast<bool>(cancel_);
    cancel_ = std::move(cancel);
    if (had || cancel_) emit actionsChanged();
}

void Updater::showWindow() {
    if (onShowWindow) onShowWindow();
}

QString Updater::phaseName() const { return update::phaseName(phase_.kind); }

QString Updater::phaseText() const { return QString::fromStdString(phase_.text); }

double Updater::progress() const { return phase_.progress.value_or(-1.0); }

QString Updater::pendingVersionText() const {
    return pendingVersion_ ? QString::fromStdString(*pendingVersion_) : QString();
}

QDateTime Updater::lastCheckDateTime() const {
    if (!lastCheckDate_) return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(lastCheckDate_->unixSeconds() * 1000.0), Qt::UTC);
}

} // namespace quenlot::update

#include "moc_Updater.cpp"
