#include "update/SoftwareUpdater.h"

#include "update/ArchiveExtractor.h"
#include "update/Feed.h"
#include "update/Version.h"

#include "storage/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <sodium.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace quenlot::update {

namespace fs = std::filesystem;

namespace {

constexpr qint64 readChunk = 256 * 1024;
constexpr int maximumRedirects = 10;

std::string tr(const char* text) { return QCoreApplication::translate("SoftwareUpdater", text).toStdString(); }

UpdateError error(UpdateError::Kind kind, std::string message) { return UpdateError{kind, std::move(message)}; }

bool writeAll(int fd, const QByteArray& data) {
    const char* at = data.constData();
    auto left = static_cast<std::size_t>(data.size());
    while (left > 0) {
        const auto written = ::write(fd, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

int httpStatus(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Whether Qt goes on to where this answer points: a redirection status that it follows, with a
// place to go. Any other answer but 200 is final.
bool isRedirect(const QNetworkReply& reply) {
    static constexpr std::array followed{301, 302, 303, 305, 307, 308};
    return std::ranges::find(followed, httpStatus(reply)) != followed.end() && reply.hasRawHeader("Location") &&
           QUrl::fromEncoded(reply.rawHeader("Location")).isValid();
}

// Said without the address: the query carries the daily identifier, and these texts are shown
// and logged.
UpdateError transferError(const QNetworkReply& reply) {
    using E = QNetworkReply::NetworkError;
    const int status = httpStatus(reply);
    if (status >= 400) {
        return error(UpdateError::Kind::server,
                     QCoreApplication::translate("SoftwareUpdater", "The update server answered with an error (HTTP %1).")
                         .arg(status)
                         .toStdString());
    }
    if (status != 0 && status != 200) {
        return error(UpdateError::Kind::server,
                     QCoreApplication::translate("SoftwareUpdater", "The update server did not answer as expected (HTTP %1).")
                         .arg(status)
                         .toStdString());
    }
    switch (reply.error()) {
    case E::SslHandshakeFailedError:
    case E::InsecureRedirectError:
    case E::ProtocolUnknownError:
        return error(UpdateError::Kind::insecure, tr("A secure connection to the update server could not be made."));
    case E::TimeoutError:
        return error(UpdateError::Kind::timeout, tr("The update server stopped answering."));
    case E::TooManyRedirectsError:
        return error(UpdateError::Kind::server, tr("The update server redirected too many times."));
    default:
        return error(UpdateError::Kind::network, tr("The update server could not be reached."));
    }
}

} // namespace

// Held only by the updater: actions given out keep a weak reference, which tells them whether
// the updater still exists.
struct SoftwareUpdater::Link {};

struct SoftwareUpdater::Session {
    std::uint64_t id = 0;
    CheckKind kind = CheckKind::background;
    Stage stage = Stage::checking;
    std::optional<UpdateItem> item;
    QNetworkReply* reply = nullptr;
    platform::Timer stall;
    QByteArray feed;
    int file = -1;  // the download being written
    fs::path download;
    std::uint64_t received = 0;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    std::unique_ptr<ArchiveExtractor> extractor;
    fs::path staging;
};

namespace {

// Runs `action` on the updater after the work in hand, if the updater still exists then.
void postTo(const std::weak_ptr<void>& weakLink, platform::Scheduler* scheduler,
            std::function<void()> action) {
    if (weakLink.expired()) return;
    scheduler->post([weakLink, action = std::move(action)] {
        if (!weakLink.expired()) action();
    });
}

} // namespace

bool relaunchDetached(const fs::path& executable) {
    QProcess process;
    process.setProgram(QString::fromStdString(executable.string()));
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(handoverVariable), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    if (!process.startDetached()) return false;
    QCoreApplication::quit();
    return true;
}

SoftwareUpdater::SoftwareUpdater(UpdaterSettings settings, Installation installation, UpdaterHost host,
                                 UserDriver& driver, UpdaterDelegate& delegate)
    : settings_(std::move(settings)), installation_(std::move(installation)), host_(std::move(host)),
      driver_(driver), delegate_(delegate), link_(std::make_shared<Link>()) {}

SoftwareUpdater::~SoftwareUpdater() {
    // Actions still held by the driver do nothing from now on.
    link_.reset();
    cadence_.cancel();
    if (session_) {
        releaseTransfer();
        removeFiles();
        session_.reset();
    }
}

std::optional<UpdateError> SoftwareUpdater::start() {
    if (started_) return std::nullopt;
    const auto setupError = [](const char* text) { return error(UpdateError::Kind::configuration, tr(text)); };
    if (sodium_init() < 0) return setupError("The signature checker could not be initialised.");
    std::error_code fsError;
    if (!installation_.folder.is_absolute() || !fs::is_directory(installation_.folder, fsError) ||
        !fs::is_regular_file(installation_.folder / installation_.executable, fsError)) {
        return setupError("This copy of the program cannot update itself.");
    }
    if (!Version::parse(installation_.version)) return setupError("The program’s version cannot be compared.");
    if (!host_.relaunch || host_.cacheFolder.empty() || !host_.cacheFolder.is_absolute()) {
        return setupError("The updater has no folder for its downloads.");
    }
    started_ = true;
    network_ = std::make_unique<QNetworkAccessManager>();
    lastCheckMonotonic_ = host_.scheduler.clock().monotonic();

    // What an update that never finished left behind.
    removeStaleStagingFolders(installation_);
    for (const auto& entry : fs::directory_iterator(host_.cacheFolder, fsError)) {
        if (entry.path().extension() == ".download") fs::remove(entry.path(), fsError);
    }

    if (consumeUpdateMarker(installation_)) {
        postTo(link_, &host_.scheduler, [this] { driver_.updateInstalledAndRelaunched(true, Acknowledgement()); });
    }

    const auto automatic = host_.defaults.value(automaticChecksKey);
    if (automatic && automatic->boolean() != nullptr) {
        const auto profile = host_.defaults.value(sendsSystemProfileKey);
        permission_ = Permission{*automatic->boolean(), profile && profile->boolean() && *profile->boolean()};
        if (permission_.automaticChecks) startCadence();
    } else {
        const std::weak_ptr<void> weak = link_;
        auto* scheduler = &host_.scheduler;
        driver_.permissionRequested(PermissionReply([this, weak, scheduler](std::optional<Permission> answer) {
            postTo(weak, scheduler, [this, answer] { takePermission(answer); });
        }));
    }
    return std::nullopt;
}

std::optional<Date> SoftwareUpdater::lastUpdateCheckDate() const {
    const auto stored = host_.defaults.value(lastCheckDateKey);
    if (!stored || stored->date() == nullptr) return std::nullopt;
    return *stored->date();
}

void SoftwareUpdater::takePermission(std::optional<Permission> permission) {
    // Unanswered: asked again at the next start, and no automatic checks until then.
    if (!permission) return;
    permission_ = *permission;
    host_.defaults.set(automaticChecksKey, permission_.automaticChecks);
    host_.defaults.set(sendsSystemProfileKey, permission_.sendSystemProfile);
    if (permission_.automaticChecks) {
        if (!cadence_.isActive()) startCadence();
    } else {
        cadence_.cancel();
    }
}

void SoftwareUpdater::startCadence() {
    cadence_ = host_.scheduler.every(reevaluationInterval, [this] { evaluateSchedule(); });
}

void SoftwareUpdater::evaluateSchedule() {
    // An update on offer or under way is not interrupted; the next tick looks again.
    if (!started_ || replaced_ || !permission_.automaticChecks || session_) return;
    const auto& clock = host_.scheduler.clock();
    bool due = clock.monotonic() - lastCheckMonotonic_ >= checkInterval;
    // After a sleep the monotonic clock lags; the wall clock tells. A wall clock set back
    // stalls nothing, as the monotonic reading still moves.
    const auto last = lastUpdateCheckDate();
    due = due || !last || clock.now() - *last >= checkInterval;
    if (due) beginCheck(CheckKind::background);
}

void SoftwareUpdater::checkForUpdatesInBackground() {
    if (!started_ || replaced_) return;
    if (session_) {
        if (session_->stage != Stage::awaitingAcknowledgement) return;
        endSession(true);
    }
    beginCheck(CheckKind::background);
}

void SoftwareUpdater::checkForUpdates() {
    if (!started_ || replaced_) return;
    if (session_) {
        switch (session_->stage) {
        case Stage::checking:
            if (session_->kind == CheckKind::background) {
                // The running check becomes the user's: from now on it reports to them.
                session_->kind = CheckKind::user;
                driver_.userCheckStarted(cancelAction());
            }
            return;
        case Stage::awaitingAcknowledgement:
            endSession(true);
            break;
        default:
            driver_.showUpdateInFocus();
            return;
        }
    }
    beginCheck(CheckKind::user);
}

QNetworkRequest SoftwareUpdater::makeRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString("Quenlot/" + installation_.version));
    // Qt would otherwise send the user's language; this is what it sends for everyone without one.
    request.setRawHeader("Accept-Language", "en,*");
    // Every redirect is looked at: only HTTPS may follow.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    // Nothing stored goes out, and nothing received is kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The default checks of the certificate chain and the host name, never waived.
    auto tls = QSslConfiguration::defaultConfiguration();
    if (!settings_.extraAuthorities().isEmpty()) tls.addCaCertificates(settings_.extraAuthorities());
    request.setSslConfiguration(tls);
    return request;
}

QNetworkReply* SoftwareUpdater::get(const QNetworkRequest& request) {
    auto* reply = network_->get(request);
    const auto id = session_->id;
    QObject::connect(reply, &QNetworkReply::redirected, &context_, [this, reply, id](const QUrl& target) {
        if (!session_ || session_->id != id) return;
        if (target.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
            armStallTimer();
        } else {
            fail(error(UpdateError::Kind::insecure, tr("The update server redirected to an insecure address.")));
        }
    });
    return reply;
}

void SoftwareUpdater::beginCheck(CheckKind kind) {
    session_ = std::make_unique<Session>();
    session_->id = nextSessionId_++;
    session_->kind = kind;
    const auto id = session_->id;
    const auto alive = [this, id] { return session_ && session_->id == id; };

    const auto& clock = host_.scheduler.clock();
    lastCheckMonotonic_ = clock.monotonic();
    host_.defaults.set(lastCheckDateKey, clock.now());

    if (kind == CheckKind::user) driver_.userCheckStarted(cancelAction());
    if (!alive()) return;
    const auto parameters = delegate_.feedParameters(*this, permission_.sendSystemProfile);
    if (!alive()) return;

    auto url = settings_.feedUrl();
    QUrlQuery query(url);
    for (const auto& parameter : parameters) {
        if (parameter.key.empty()) continue;
        // Encoded here, so that "&", "=", "+" or "%" in a value reach the server as written.
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(parameter.key))),
                           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(parameter.value))));
    }
    url.setQuery(query);

    session_->reply = get(makeRequest(url));
    QObject::connect(session_->reply, &QNetworkReply::readyRead, &context_, [this, alive] {
        if (!alive() || session_->stage != Stage::checking) return;
        session_->feed += session_->reply->readAll();
        if (session_->feed.size() > maximumFeedLength) {
            fail(error(UpdateError::Kind::feed, tr("The update feed is too large.")));
            return;
        }
        armStallTimer();
    });
    QObject::connect(session_->reply, &QNetworkReply::finished, &context_, [this, id] { feedFinished(id); });
    armStallTimer();
}

void SoftwareUpdater::feedFinished(std::uint64_t id) {
    if (!session_ || session_->id != id || session_->stage != Stage::checking) return;
    auto& s = *session_;
    if (s.reply->error() != QNetworkReply::NoError || httpStatus(*s.reply) != 200) {
        fail(transferError(*s.reply));
        return;
    }
    s.feed += s.reply->readAll();
    releaseTransfer();
    const auto items = s.feed.size() <= maximumFeedLength ? parseFeed(s.feed) : std::nullopt;
    if (!items) {
        fail(error(UpdateError::Kind::feed, tr("The update feed could not be read.")));
        return;
    }
    const auto offer = newestOffer(*items, installation_.version, settings_.publicKey());
    const auto kind = s.kind;
    delegate_.updateCycleFinished(*this, kind, std::nullopt);
    if (!session_ || session_->id != id) return;
    if (!offer) {
        if (kind == CheckKind::background) {
            endSession(false);
            return;
        }
        session_->stage = Stage::awaitingAcknowledgement;
        driver_.noUpdateFound(error(UpdateError::Kind::noUpdate, tr("You’re up to date.")), acknowledgement());
        return;
    }
    session_->item = *offer;
    session_->stage = Stage::awaitingChoice;
    driver_.updateFound(*offer, UpdateFoundState{kind == CheckKind::user}, choiceReply(Stage::awaitingChoice));
}

void SoftwareUpdater::takeChoice(std::uint64_t id, Stage asked, std::optional<UserChoice> choice) {
    if (!session_ || session_->id != id || session_->stage != asked) return;
    // No answer (the question was dropped) means not now.
    const bool install = choice.value_or(UserChoice::dismiss) == UserChoice::install;
    if (!install) {
        endSession(true);
    } else if (asked == Stage::awaitingChoice) {
        startDownload();
    } else {
        this->install();
    }
}

void SoftwareUpdater::cancelSession(std::uint64_t id) {
    if (!session_ || session_->id != id) return;
    switch (session_->stage) {
    case Stage::checking:
        delegate_.updateCycleFinished(*this, session_->kind,
                                      error(UpdateError::Kind::cancelled, tr("The check was cancelled.")));
        if (!session_ || session_->id != id) return;
        endSession(true);
        return;
    case Stage::awaitingChoice:
    case Stage::downloading:
    case Stage::extracting:
    case Stage::awaitingInstallChoice:
        endSession(true);
        return;
    default:
        // Too late: the copy is being replaced, or the outcome is already shown.
        return;
    }
}

void SoftwareUpdater::acknowledge(std::uint64_t id) {
    if (session_ && session_->id == id && session_->stage == Stage::awaitingAcknowledgement) endSession(true);
}

void SoftwareUpdater::startDownload() {
    auto& s = *session_;
    const auto id = s.id;
    const auto alive = [this, id] { return session_ && session_->id == id; };
    if (!preparePrivateFolder(host_.cacheFolder)) {
        fail(error(UpdateError::Kind::install, tr("The folder for downloads could not be prepared.")));
        return;
    }
    auto pattern = (host_.cacheFolder / "update-XXXXXX.download").string();
    const int file = ::mkostemps(pattern.data(), static_cast<int>(std::string_view(".download").size()), O_CLOEXEC);
    if (file < 0) {
        fail(error(UpdateError::Kind::install, tr("The update could not be saved.")));
        return;
    }
    s.file = file;
    s.download = pattern;
    s.stage = Stage::downloading;
    s.received = 0;
    s.hash.reset();

    driver_.downloadStarted(cancelAction());
    if (!alive()) return;
    driver_.downloadLengthAnnounced(s.item->length);
    if (!alive()) return;

    auto request = makeRequest(s.item->url);
    // The bytes counted and hashed are the archive's own, never a decompressed form.
    request.setRawHeader("Accept-Encoding", "identity");
    s.reply = get(request);
    QObject::connect(s.reply, &QNetworkReply::metaDataChanged, &context_, [this, alive] {
        if (!alive() || session_->stage != Stage::downloading) return;
        // Only the archive is read: any other answer ends the transfer now, its body unread, as
        // its status says all. A redirect is followed, and a status not known yet waits (Qt
        // may report 100, with no headers, before a redirect's next answer).
        const int status = httpStatus(*session_->reply);
        if (status < 200 || isRedirect(*session_->reply)) return;
        if (status != 200) {
            fail(transferError(*session_->reply));
            return;
        }
        armStallTimer();
        const auto announced = session_->reply->header(QNetworkRequest::ContentLengthHeader);
        if (!announced.isValid()) return;
        const auto length = announced.toULongLong();
        if (length > session_->item->length) {
            fail(error(UpdateError::Kind::oversize, tr("The update is larger than announced.")));
        } else if (length < session_->item->length) {
            fail(error(UpdateError::Kind::truncated, tr("The update is smaller than announced.")));
        }
    });
    QObject::connect(s.reply, &QNetworkReply::readyRead, &context_, [this, alive] {
        if (alive() && session_->stage == Stage::downloading) downloadData();
    });
    QObject::connect(s.reply, &QNetworkReply::finished, &context_, [this, alive] {
        if (alive() && session_->stage == Stage::downloading) downloadFinished();
    });
    armStallTimer();
}

void SoftwareUpdater::downloadData() {
    const auto id = session_->id;
    // A body that is not the archive is never read, nor left to pile up in the reply.
    if (httpStatus(*session_->reply) != 200) {
        if (!isRedirect(*session_->reply)) fail(transferError(*session_->reply));
        return;
    }
    while (session_ && session_->id == id && session_->reply != nullptr && session_->reply->bytesAvailable() > 0) {
        auto& s = *session_;
        const auto chunk = s.reply->read(readChunk);
        if (chunk.isEmpty()) break;
        const auto size = static_cast<std::uint64_t>(chunk.size());
        if (size > s.item->length - s.received) {
            fail(error(UpdateError::Kind::oversize, tr("The update is larger than announced.")));
            return;
        }
        if (!writeAll(s.file, chunk)) {
            fail(error(UpdateError::Kind::install, tr("The update could not be saved.")));
            return;
        }
        s.hash.addData(chunk);
        s.received += size;
        driver_.downloadDataReceived(size);
    }
    if (session_ && session_->id == id) armStallTimer();
}

void SoftwareUpdater::downloadFinished() {
    const auto id = session_->id;
    downloadData();
    if (!session_ || session_->id != id || session_->stage != Stage::downloading) return;
    auto& s = *session_;
    const auto& item = *s.item;
    if (s.reply->error() == QNetworkReply::RemoteHostClosedError && httpStatus(*s.reply) == 200 &&
        s.received < item.length) {
        fail(error(UpdateError::Kind::truncated, tr("The download ended before the whole update arrived.")));
        return;
    }
    if (s.reply->error() != QNetworkReply::NoError || httpStatus(*s.reply) != 200) {
        fail(transferError(*s.reply));
        return;
    }
    if (s.received < item.length) {
        fail(error(UpdateError::Kind::truncated, tr("The download ended before the whole update arrived.")));
        return;
    }
    releaseTransfer();
    // Kept open: the bytes hashed are the ones unpacked, never a file reopened by its name.
    const bool saved = ::fsync(s.file) == 0;
    if (!saved) {
        fail(error(UpdateError::Kind::install, tr("The update could not be saved.")));
        return;
    }

    // Nothing is unpacked before both checks pass.
    const auto digest = s.hash.result();
    if (!std::ranges::equal(digest, item.sha256, [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        fail(error(UpdateError::Kind::checksum, tr("The downloaded update is damaged.")));
        return;
    }
    if (!hasValidSignature(item, settings_.publicKey())) {
        fail(error(UpdateError::Kind::signature, tr("The downloaded update is not signed by Quenlot’s developers.")));
        return;
    }

    const auto staging = makeStagingFolder(installation_);
    if (!staging) {
        fail(error(UpdateError::Kind::install, tr("The update could not be unpacked beside the installed copy.")));
        return;
    }
    s.staging = *staging;
    s.extractor = std::make_unique<ArchiveExtractor>(std::exchange(s.file, -1), s.staging);
    s.stage = Stage::extracting;
    driver_.extractionStarted();
    if (!session_ || session_->id != id) return;
    postTo(link_, &host_.scheduler, [this, id] { extractStep(id); });
}

void SoftwareUpdater::extractStep(std::uint64_t id) {
    if (!session_ || session_->id != id || session_->stage != Stage::extracting) return;
    auto& s = *session_;
    const auto status = s.extractor->step();
    if (status == ArchiveExtractor::Status::failed) {
        const bool unsafe = s.extractor->failure() != ArchiveExtractor::Failure::io;
        const auto detail = QString::fromStdString(s.extractor->failureDetail());
        fail(unsafe ? error(UpdateError::Kind::archive,
                            QCoreApplication::translate("SoftwareUpdater", "The update archive is not safe to unpack (%1).")
                                .arg(detail)
                                .toStdString())
                    : error(UpdateError::Kind::install,
                            QCoreApplication::translate("SoftwareUpdater", "The update could not be unpacked (%1).")
                                .arg(detail)
                                .toStdString()));
        return;
    }
    driver_.extractionProgress(s.extractor->progress());
    if (!session_ || session_->id != id) return;
    if (status == ArchiveExtractor::Status::more) {
        postTo(link_, &host_.scheduler, [this, id] { extractStep(id); });
        return;
    }

    s.extractor.reset();
    const auto program = s.staging / installation_.executable;
    std::error_code fsError;
    if (!fs::is_regular_file(fs::symlink_status(program, fsError)) || ::access(program.c_str(), X_OK) != 0) {
        fail(error(UpdateError::Kind::archive, tr("The update does not contain the program.")));
        return;
    }
    if (!writeUpdateMarker(s.staging, installation_.version)) {
        fail(error(UpdateError::Kind::install, tr("The update could not be unpacked beside the installed copy.")));
        return;
    }
    fs::remove(s.download, fsError);
    s.download.clear();
    s.stage = Stage::awaitingInstallChoice;
    driver_.readyToInstallAndRelaunch(choiceReply(Stage::awaitingInstallChoice));
}

void SoftwareUpdater::install() {
    auto& s = *session_;
    const auto id = s.id;
    s.stage = Stage::installing;
    driver_.installing(false, RetryAction());
    if (!session_ || session_->id != id) return;
    if (const auto failure = installStagedCopy(s.staging, installation_)) {
        fail(error(UpdateError::Kind::install,
                   QCoreApplication::translate("SoftwareUpdater", "The update could not be installed (%1).")
                       .arg(QString::fromStdString(*failure))
                       .toStdString()));
        return;
    }
    s.staging.clear();
    s.stage = Stage::installed;
    replaced_ = true;
    if (!host_.relaunch(installation_.folder / installation_.executable)) {
        fail(error(UpdateError::Kind::relaunch,
                   tr("The new version is installed but could not be started. It will run the next time you open Quenlot.")));
    }
}

void SoftwareUpdater::fail(UpdateError failure) {
    if (!session_) return;
    releaseTransfer();
    removeFiles();
    const auto id = session_->id;
    if (session_->stage == Stage::checking) {
        const auto kind = session_->kind;
        delegate_.updateCycleFinished(*this, kind, failure);
        if (!session_ || session_->id != id) return;
        if (kind == CheckKind::background) {
            // Nobody asked: the log is the only witness.
            host_.logger.error(LogText::updateFailed, failure.message);
            endSession(false);
            return;
        }
    }
    session_->stage = Stage::awaitingAcknowledgement;
    driver_.updaterError(failure, acknowledgement());
}

void SoftwareUpdater::endSession(bool tellDriver) {
    releaseTransfer();
    removeFiles();
    session_.reset();
    if (tellDriver) driver_.dismissUpdateInstallation();
}

void SoftwareUpdater::releaseTransfer() {
    if (!session_) return;
    session_->stall.cancel();
    if (auto* reply = std::exchange(session_->reply, nullptr)) {
        QObject::disconnect(reply, nullptr, &context_, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void SoftwareUpdater::removeFiles() {
    if (!session_) return;
    auto& s = *session_;
    std::error_code fsError;
    if (s.file >= 0) ::close(std::exchange(s.file, -1));
    if (!s.download.empty()) fs::remove(std::exchange(s.download, {}), fsError);
    s.extractor.reset();
    if (!s.staging.empty()) fs::remove_all(std::exchange(s.staging, {}), fsError);
}

void SoftwareUpdater::armStallTimer() {
    const auto id = session_->id;
    session_->stall = host_.scheduler.after(stallTimeout, [this, id] {
        if (session_ && session_->id == id) {
            fail(error(UpdateError::Kind::timeout, tr("The update server stopped answering.")));
        }
    });
}

CancelAction SoftwareUpdater::cancelAction() {
    const std::weak_ptr<void> weak = link_;
    auto* scheduler = &host_.scheduler;
    const auto id = session_->id;
    return [this, weak, scheduler, id] { postTo(weak, scheduler, [this, id] { cancelSession(id); }); };
}

Acknowledgement SoftwareUpdater::acknowledgement() {
    const std::weak_ptr<void> weak = link_;
    auto* scheduler = &host_.scheduler;
    const auto id = session_->id;
    return Acknowledgement([this, weak, scheduler, id] { postTo(weak, scheduler, [this, id] { acknowledge(id); }); });
}

ChoiceReply SoftwareUpdater::choiceReply(Stage asked) {
    const std::weak_ptr<void> weak = link_;
    auto* scheduler = &host_.scheduler;
    const auto id = session_->id;
    return ChoiceReply([this, weak, scheduler, id, asked](std::optional<UserChoice> choice) {
        postTo(weak, scheduler, [this, id, asked, choice] { takeChoice(id, asked, choice); });
    });
}

} // namespace quenlot::update
