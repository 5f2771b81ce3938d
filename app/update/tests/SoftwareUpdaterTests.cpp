#include "update/SoftwareUpdater.h"

#include "platform/VirtualScheduler.h"
#include "platform/testing/Wait.h"

#include "TestArchives.h"
#include "TestHttpsServer.h"

#include <QTemporaryDir>
#include <QUrlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace quenlot::update {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Contains;
using ::testing::Not;
using testing::Offer;

constexpr const char* dailyId = "0f8c2d4e-daily-id";

// Records what the updater shows and answers as a plain user would, unless told otherwise.
struct Driver final : UserDriver {
    std::vector<std::string> events;
    std::optional<Permission> permissionAnswer = Permission{true, false};
    std::optional<UserChoice> foundAnswer = UserChoice::install;  // none: keep the question
    ChoiceReply heldReply;
    CancelAction cancel;
    std::optional<UpdateItem> found;
    UpdateFoundState foundState;
    std::optional<UpdateError> error;
    std::uint64_t announced = 0;
    std::uint64_t received = 0;
    std::vector<double> extraction;
    std::function<void()> onDataReceived;
    std::function<void()> onExtractionStarted;

    bool has(const std::string& event) const { return std::ranges::find(events, event) != events.end(); }

    void permissionRequested(PermissionReply reply) override {
        events.push_back("permission");
        if (permissionAnswer) reply(*permissionAnswer);
    }
    void userCheckStarted(CancelAction action) override {
        events.push_back("userCheckStarted");
        cancel = std::move(action);
    }
    void updateFound(const UpdateItem& item, UpdateFoundState state, ChoiceReply reply) override {
        events.push_back("updateFound " + item.displayVersion);
        found = item;
        foundState = state;
        if (foundAnswer) {
            reply(*foundAnswer);
        } else {
            heldReply = std::move(reply);
        }
    }
    void noUpdateFound(const UpdateError& e, Acknowledgement acknowledgement) override {
        events.push_back("noUpdateFound");
        error = e;
        acknowledgement();
    }
    void updaterError(const UpdateError& e, Acknowledgement acknowledgement) override {
        events.push_back("error");
        error = e;
        acknowledgement();
    }
    void downloadStarted(CancelAction action) override {
        events.push_back("downloadStarted");
        cancel = std::move(action);
    }
    void downloadLengthAnnounced(std::uint64_t bytes) override {
        events.push_back("length");
        announced = bytes;
    }
    void downloadDataReceived(std::uint64_t bytes) override {
        received += bytes;
        if (onDataReceived) onDataReceived();
    }
    void extractionStarted() override {
        events.push_back("extractionStarted");
        if (onExtractionStarted) onExtractionStarted();
    }
    void extractionProgress(double progress) override { extraction.push_back(progress); }
    void readyToInstallAndRelaunch(ChoiceReply reply) override {
        events.push_back("readyToInstall");
        reply(UserChoice::install);
    }
    void installing(bool, RetryAction) override { events.push_back("installing"); }
    void updateInstalledAndRelaunched(bool relaunched, Acknowledgement acknowledgement) override {
        events.push_back(relaunched ? "installedAndRelaunched" : "installed");
        acknowledgement();
    }
    void showUpdateInFocus() override { events.push_back("focus"); }
    void dismissUpdateInstallation() override { events.push_back("dismiss"); }
};

struct Delegate final : UpdaterDelegate {
    std::vector<FeedParameter> parameters{{"mac", dailyId, "Mac", "Identifiant anonyme du jour"}};
    std::vector<std::pair<CheckKind, std::optional<UpdateError>>> cycles;

    std::vector<FeedParameter> feedParameters(const SoftwareUpdater&, bool) override { return parameters; }
    void updateCycleFinished(const SoftwareUpdater&, CheckKind kind, const std::optional<UpdateError>& error) override {
        cycles.emplace_back(kind, error);
    }
};

std::optional<testing::ServerCredentials>& credentials() {
    static std::optional<testing::ServerCredentials> value = testing::ServerCredentials::generate();
    return value;
}

void writeFile(const fs::path& path, const std::string& contents, fs::perms mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    fs::permissions(path, mode);
}

// An installed copy in a folder of its own, a release key, an HTTPS server and virtual time.
// Members are public so that the table-driven tests below can arrange them.
class UpdaterTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(credentials()) << "openssl could not make the test certificate";
        server = std::make_unique<testing::TestHttpsServer>(*credentials());
        ASSERT_TRUE(server->listen());
        writeFile(copy() / "bin/quenlot", "old program", fs::perms(0755));
        writeFile(copy() / "share/notes", "old notes", fs::perms(0644));
        writeFile(copy() / Installation::selfUpdateMarker, "", fs::perms(0644));
        before = testing::snapshot(copy());
    }

    fs::path root() const { return fs::path(dir.path().toStdString()); }
    fs::path copy() const { return root() / "opt/quenlot"; }
    fs::path cache() const { return root() / "cache/com.quenlot.app/updates"; }

    std::unique_ptr<SoftwareUpdater> makeUpdater(std::string version = "1.0") {
        auto settings = UpdaterSettings::forLoopbackTests(server->url("/feed"), key.publicKey, credentials()->certificate);
        UpdaterHost host{scheduler, defaults, cache(),
                         [this](const fs::path& executable) {
                             relaunched.push_back(executable);
                             return true;
                         },
                         platform::Logger("test", "Updates", platform::LogConfiguration{platform::LogLevel::debug, false, log})};
        return std::make_unique<SoftwareUpdater>(*settings, Installation{copy(), "bin/quenlot", std::move(version)}, host,
                                                 driver, delegate);
    }
    void startUpdater() {
        updater = makeUpdater();
        ASSERT_FALSE(updater->start());
    }

    static QByteArray newRelease() {
        return testing::makeArchive({testing::file("bin/quenlot", "new program", 0755),
                                     testing::file("share/notes", "new notes")});
    }
    Offer offer(std::string version, QByteArray archive = newRelease()) {
        const auto path = QString::fromStdString("/quenlot-" + version + ".tar.gz");
        return Offer{version, version, server->url(path), std::move(archive), {}, {}};
    }
    // Lists the offers in the feed and serves their archives as they are.
    void publish(const std::vector<Offer>& offers, const testing::KeyPair& signer) {
        server->route("/feed", {200, testing::feedJson(offers, signer), {}, false, {}});
        for (const auto& o : offers) server->route(o.url.path(), {200, o.archive, {}, false, {}});
    }
    void publish(const std::vector<Offer>& offers) { publish(offers, key); }

    bool pumpUntil(const std::function<bool()>& condition) {
        return platform::testing::waitUntil([&] {
            scheduler.runUntilIdle();
            return condition();
        });
    }
    std::vector<std::string> beside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(copy().parent_path())) names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    void expectNothingChanged() {
        EXPECT_EQ(testing::snapshot(copy()), before);
        EXPECT_EQ(beside(), std::vector<std::string>{"quenlot"});
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(cache(), error)) ADD_FAILURE() << "left behind: " << entry.path();
        EXPECT_TRUE(relaunched.empty());
    }

    QTemporaryDir dir;
    platform::VirtualClock clock{Date(750'000'000)};
    platform::VirtualScheduler scheduler{clock};
    platform::MemoryUserDefaults defaults;
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
    testing::KeyPair key = testing::KeyPair::generate();
    std::unique_ptr<testing::TestHttpsServer> server;
    Driver driver;
    Delegate delegate;
    std::vector<fs::path> relaunched;
    std::map<std::string, std::string> before;
    std::unique_ptr<SoftwareUpdater> updater;
};

TEST_F(UpdaterTest, AGoodUpdateIsVerifiedInstalledBesideTheCopyAndRelaunched) {
    auto release = offer("1.2");
    // The archive's address redirects, over HTTPS, to where it lies.
    server->route("/feed", {200, testing::feedJson({Offer{release.version, "1.2 (42)", server->url("/download/1.2"),
                                                            release.archive, {}, {}}},
                                                     key),
                            {}, false, {}});
    server->route("/download/1.2", {302, {}, {{"Location", release.url.toEncoded()}}, false, {}});
    server->route(release.url.path(), {200, release.archive, {}, false, {}});
    startUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(pumpUntil([&] { return !relaunched.empty() || driver.has("dismiss"); }));

    EXPECT_THAT(driver.events, ElementsAre("permission", "userCheckStarted", "updateFound 1.2 (42)", "downloadStarted",
                                           "length", "extractionStarted", "readyToInstall", "installing"));
    EXPECT_TRUE(driver.foundState.userInitiated);
    EXPECT_EQ(driver.announced, static_cast<std::uint64_t>(release.archive.size()));
    EXPECT_EQ(driver.received, driver.announced);
    ASSERT_FALSE(driver.extraction.empty());
    EXPECT_TRUE(std::ranges::is_sorted(driver.extraction));
    EXPECT_EQ(driver.extraction.back(), 1.0);
    EXPECT_THAT(relaunched, ElementsAre(copy() / "bin/quenlot"));

    const auto installed = testing::snapshot(copy());
    EXPECT_EQ(installed.at("bin/quenlot"), "755 new program");
    EXPECT_EQ(installed.at("share/notes"), "644 new notes");
    // The old copy waits beside the new one until the new one has started; nothing else is left.
    EXPECT_EQ(beside(), (std::vector<std::string>{".quenlot.previous", "quenlot"}));
    EXPECT_EQ(testing::snapshot(copy().parent_path() / ".quenlot.previous"), before);
    EXPECT_TRUE(fs::is_empty(cache()));
    EXPECT_EQ(fs::status(cache()).permissions() & fs::perms::all, fs::perms::owner_all);

    // This process runs the old version until it ends: it never checks again.
    updater->checkForUpdates();
    scheduler.advance(2 * SoftwareUpdater::checkInterval);
    EXPECT_EQ(server->requestsFor("/feed"), 1u);

    // The relaunched copy learns that it was updated, and the old copy goes.
    updater.reset();
    driver.events.clear();
    updater = makeUpdater("1.2");
    ASSERT_FALSE(updater->start());
    scheduler.runUntilIdle();
    EXPECT_THAT(driver.events, ElementsAre("installedAndRelaunched"));
    EXPECT_EQ(beside(), std::vector<std::string>{"quenlot"});
    EXPECT_FALSE(testing::snapshot(copy()).contains(".quenlot-updated"));
    // Only once.
    updater = makeUpdater("1.2");
    ASSERT_FALSE(updater->start());
    scheduler.runUntilIdle();
    EXPECT_THAT(driver.events, ElementsAre("installedAndRelaunched"));
}

TEST_F(UpdaterTest, AFeedRequestCarriesTheParametersAndTheUserAgentOnly) {
    publish({});
    delegate.parameters.push_back({"odd key", "a+b&c=d%", "Odd", "Odd"});
    startUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(pumpUntil([&] { return driver.has("dismiss"); }));
    ASSERT_EQ(server->requests().size(), 1u);
    const auto& request = server->requests().front();
    EXPECT_EQ(request.method, "GET");
    const QUrl sent(QString::fromLatin1(request.target));
    EXPECT_EQ(sent.path(), "/feed");
    const QUrlQuery query(sent);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
              (QList<std::pair<QString, QString>>{{"mac", dailyId}, {"odd key", "a+b&c=d%"}}));
    EXPECT_EQ(request.headers.at("user-agent"), "Quenlot/1.0");
    // The same for everyone: the user's language is not told.
    EXPECT_EQ(request.headers.at("accept-language"), "en,*");
    for (const char* header : {"cookie", "authorization", "referer"}) EXPECT_FALSE(request.headers.contains(header));
}

struct Failure {
    const char* name;
    std::function<void(UpdaterTest&)> arrange;
    UpdateError::Kind outcome;
    // What the message tells, when it matters.
    const char* says = "";
};
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class UpdateFailure : public UpdaterTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(UpdateFailure, LeavesTheInstalledCopyUntouched) {
    GetParam().arrange(*this);
    startUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(pumpUntil([&] { return driver.has("dismiss") || !relaunched.empty(); }));
    ASSERT_TRUE(driver.error);
    EXPECT_EQ(driver.error->kind, GetParam().outcome) << driver.error->message;
    EXPECT_THAT(driver.error->message, ::testing::HasSubstr(GetParam().says));
    EXPECT_FALSE(driver.has("installing"));
    // A body without end was given up as soon as it was known to be of no use: it was never
    // taken to its end, so what the updater held of it is less than the server sent.
    EXPECT_LT(server->endlessSent(), testing::TestHttpsServer::endlessLimit);
    // What is shown and logged never carries the query with the daily identifier.
    EXPECT_THAT(driver.error->message, Not(::testing::HasSubstr(dailyId)));
    EXPECT_THAT(driver.error->message, Not(::testing::HasSubstr("mac=")));
    expectNothingChanged();
    EXPECT_FALSE(fs::exists(root() / "opt/escape"));
}

const auto otherKey = testing::KeyPair::generate();

// The archive's address answers `status`, without a Location, then sends zeros without end
// (after the archive, for a 200).
Failure answerWithoutEnd(const char* name, int status, UpdateError::Kind outcome, const char* says = "") {
    return Failure{name,
                   [status](UpdaterTest& t) {
                       const auto o = t.offer("1.2");
                       t.publish({o});
                       const auto body = status == 200 ? o.archive : QByteArray();
                       t.server->route(o.url.path(), {status, body, {}, true, {}, true});
                   },
                   outcome, says};
}

INSTANTIATE_TEST_SUITE_P(
    Updater, UpdateFailure,
    ::testing::Values(
        // Never offered, so never downloaded.
        Failure{"SignedByAnotherKey", [](UpdaterTest& t) { t.publish({t.offer("1.2")}, otherKey); },
                UpdateError::Kind::noUpdate},
        // An error page that trickles in is not waited for.
        Failure{"ErrorPageThatStalls",
                [](UpdaterTest& t) {
                    const auto o = t.offer("1.2");
                    t.publish({o});
                    t.server->route(o.url.path(), {404, QByteArray(1 << 20, 'e'), {}, false, 1000});
                },
                UpdateError::Kind::server},
        Failure{"HashMismatch",
                [](UpdaterTest& t) {
                    auto o = t.offer("1.2");
                    o.claimedSha256 = testing::sha256("another archive");
                    t.publish({o});
                },
                UpdateError::Kind::checksum},
        Failure{"DowngradeOrSameVersion", [](UpdaterTest& t) { t.publish({t.offer("0.9"), t.offer("1.0.0")}); },
                UpdateError::Kind::noUpdate},
        Failure{"NoUpdate", [](UpdaterTest& t) { t.publish({}); }, UpdateError::Kind::noUpdate},
        Failure{"LongerThanAnnounced",
                [](UpdaterTest& t) {
                    const auto o = t.offer("1.2");
                    t.publish({o});
                    t.server->route(o.url.path(), {200, o.archive + QByteArray(5000, 'x'), {}, true, {}});
                },
                UpdateError::Kind::oversize},
        Failure{"AnnouncedLongerByTheServer",
                [](UpdaterTest& t) {
                    const auto o = t.offer("1.2");
                    t.publish({o});
                    t.server->route(o.url.path(), {200, o.archive + "x", {}, false, {}});
                },
                UpdateError::Kind::oversize},
        // A 200 body is counted as it comes; once redirects are followed, any other answer ends
        // the transfer, its body unread.
        answerWithoutEnd("LongerThanAnnouncedWithoutEnd", 200, UpdateError::Kind::oversize),
        answerWithoutEnd("MultipleChoicesWithoutEnd", 300, UpdateError::Kind::server,
                         "did not answer as expected (HTTP 300)"),
        answerWithoutEnd("UnknownRedirectionWithoutEnd", 399, UpdateError::Kind::server, "(HTTP 399)"),
        answerWithoutEnd("RedirectWithoutLocationWithoutEnd", 301, UpdateError::Kind::server, "(HTTP 301)"),
        Failure{"Truncated",
                [](UpdaterTest& t) {
                    const auto o = t.offer("1.2");
                    t.publish({o});
                    t.server->route(o.url.path(), {200, o.archive.left(o.archive.size() - 100), {}, true, {}});
                },
                UpdateError::Kind::truncated},
        Failure{"PathLeavingItsFolder",
                [](UpdaterTest& t) {
                    t.publish({t.offer("1.2", testing::makeArchive({testing::file("bin/quenlot", "new", 0755),
                                                                    testing::file("../escape", "outside")}))});
                },
                UpdateError::Kind::archive},
        Failure{"ArchiveWithoutTheProgram",
                [](UpdaterTest& t) { t.publish({t.offer("1.2", testing::makeArchive({testing::file("README", "x")}))}); },
                UpdateError::Kind::archive},
        Failure{"NetworkError", [](UpdaterTest& t) { t.server->close(); }, UpdateError::Kind::network},
        Failure{"ServerError", [](UpdaterTest& t) { t.server->route("/feed", {500, "oops", {}, false, {}}); },
                UpdateError::Kind::server},
        Failure{"FeedNotReadable", [](UpdaterTest& t) { t.server->route("/feed", {200, "<html>", {}, false, {}}); },
                UpdateError::Kind::feed},
        Failure{"RedirectToPlainHttp",
                [](UpdaterTest& t) {
                    auto o = t.offer("1.2");
                    t.publish({o});
                    auto insecure = o.url;
                    insecure.setScheme("http");
                    t.server->route(o.url.path(), {301, {}, {{"Location", insecure.toEncoded()}}, false, {}});
                },
                UpdateError::Kind::insecure}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

struct Cancellation {
    const char* name;
    std::function<void(UpdaterTest&)> arrange;
    // Polled while the update runs: the moment to cancel.
    std::function<bool(const UpdaterTest&)> when;
};
void PrintTo(const Cancellation& cancellation, std::ostream* out) { *out << cancellation.name; }

class UpdateCancellation : public UpdaterTest, public ::testing::WithParamInterface<Cancellation> {};

TEST_P(UpdateCancellation, StopsAndCleansUp) {
    GetParam().arrange(*this);
    startUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(pumpUntil([&] {
        if (GetParam().when && GetParam().when(*this) && driver.cancel) std::exchange(driver.cancel, nullptr)();
        return driver.has("dismiss") || driver.has("error") || !relaunched.empty();
    }));
    EXPECT_FALSE(driver.has("error"));
    EXPECT_FALSE(driver.has("installing"));
    expectNothingChanged();
}

INSTANTIATE_TEST_SUITE_P(
    Updater, UpdateCancellation,
    ::testing::Values(
        Cancellation{"DuringTheCheck",
                     [](UpdaterTest& t) { t.server->route("/feed", {200, QByteArray(100, ' '), {}, false, 10}); },
                     [](const UpdaterTest& t) { return t.server->requestsFor("/feed") == 1; }},
        Cancellation{"DuringTheDownload",
                     [](UpdaterTest& t) {
                         const auto o = t.offer("1.2");
                         t.publish({o});
                         t.server->route(o.url.path(), {200, o.archive, {}, false, o.archive.size() / 2});
                     },
                     [](const UpdaterTest& t) { return t.driver.received > 0; }},
        Cancellation{"AtExtraction",
                     [](UpdaterTest& t) {
                         t.publish({t.offer("1.2")});
                         t.driver.onExtractionStarted = [&t] { t.driver.cancel(); };
                     },
                     nullptr}),
    [](const ::testing::TestParamInfo<Cancellation>& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, ADownloadThatStopsMidwayTimesOut) {
    const auto o = offer("1.2");
    publish({o});
    server->route(o.url.path(), {200, o.archive, {}, false, o.archive.size() / 2});
    startUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(pumpUntil([&] { return driver.received > 0; }));
    scheduler.advance(SoftwareUpdater::stallTimeout);
    ASSERT_TRUE(pumpUntil([&] { return driver.has("dismiss"); }));
    EXPECT_EQ(driver.error->kind, UpdateError::Kind::timeout);
    expectNothingChanged();
}

TEST_F(UpdaterTest, BackgroundChecksShowOnlyAnUpdateAndLogTheirFailuresWithoutTheQuery) {
    startUpdater();
    driver.events.clear();

    publish({});
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(pumpUntil([&] { return delegate.cycles.size() == 1; }));
    EXPECT_EQ(delegate.cycles.back().first, CheckKind::background);
    EXPECT_FALSE(delegate.cycles.back().second);

    server->route("/feed", {404, "gone", {}, false, {}});
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(pumpUntil([&] { return delegate.cycles.size() == 2; }));
    ASSERT_TRUE(delegate.cycles.back().second);
    EXPECT_EQ(delegate.cycles.back().second->kind, UpdateError::Kind::server);
    EXPECT_TRUE(driver.events.empty());
    const auto entries = log->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, platform::LogLevel::error);
    EXPECT_EQ(entries[0].message, "Mise à jour : The update server answered with an error (HTTP 404).");

    publish({offer("1.2")});
    driver.foundAnswer = std::nullopt;
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(pumpUntil([&] { return driver.found.has_value(); }));
    EXPECT_THAT(driver.events, ElementsAre("updateFound 1.2"));
    EXPECT_FALSE(driver.foundState.userInitiated);
    expectNothingChanged();
}

TEST_F(UpdaterTest, WhileAnUpdateIsOfferedChecksBringItIntoFocusAndADroppedQuestionDismisses) {
    publish({offer("1.2")});
    driver.foundAnswer = std::nullopt;
    startUpdater();
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(pumpUntil([&] { return driver.heldReply.isPending(); }));

    updater->checkForUpdates();
    updater->checkForUpdatesInBackground();
    scheduler.runUntilIdle();
    EXPECT_EQ(server->requestsFor("/feed"), 1u);

    driver.heldReply = ChoiceReply();  // dropped unanswered: decide later
    scheduler.runUntilIdle();
    EXPECT_THAT(driver.events, ElementsAre("permission", "updateFound 1.2", "focus", "dismiss"));

    // A user check during a background one turns it into the user's.
    server->route("/feed", {200, QByteArray(100, ' '), {}, false, 0});
    updater->checkForUpdatesInBackground();
    updater->checkForUpdates();
    EXPECT_EQ(driver.events.back(), "userCheckStarted");
    expectNothingChanged();
}

TEST_F(UpdaterTest, ChecksEverySixHoursOnTheMonotonicClockAndAfterASleepOnTheWallClock) {
    publish({});
    startUpdater();
    // A check that starts moves the last check date at once; its answer comes later.
    const auto checkRan = [&](std::size_t count) {
        return pumpUntil([&] { return delegate.cycles.size() == count; }) && server->requestsFor("/feed") == count &&
               updater->lastUpdateCheckDate() == clock.now();
    };
    const auto noCheck = [&](std::size_t count) {
        scheduler.runUntilIdle();
        return delegate.cycles.size() == count && updater->lastUpdateCheckDate() != clock.now();
    };

    updater->checkForUpdatesInBackground();  // what the program asks at launch
    ASSERT_TRUE(checkRan(1));

    scheduler.advance(SoftwareUpdater::checkInterval - SoftwareUpdater::reevaluationInterval);
    EXPECT_TRUE(noCheck(1));
    scheduler.advance(SoftwareUpdater::reevaluationInterval);
    EXPECT_TRUE(checkRan(2));

    // Seven hours asleep: the monotonic clock did not move, the wall clock did.
    clock.setWallTime(clock.now() + 7 * 3600.0);
    scheduler.advance(SoftwareUpdater::reevaluationInterval);
    EXPECT_TRUE(checkRan(3));

    // A clock set back a day stalls nothing.
    clock.setWallTime(clock.now() - 24 * 3600.0);
    scheduler.advance(SoftwareUpdater::checkInterval - SoftwareUpdater::reevaluationInterval);
    EXPECT_TRUE(noCheck(3));
    scheduler.advance(SoftwareUpdater::reevaluationInterval);
    EXPECT_TRUE(checkRan(4));

    // The last check date survives a restart, and so does the permission answer.
    updater = makeUpdater();
    driver.events.clear();
    ASSERT_FALSE(updater->start());
    EXPECT_EQ(updater->lastUpdateCheckDate(), clock.now());
    EXPECT_TRUE(driver.events.empty());
}

TEST_F(UpdaterTest, WithoutPermissionThereAreNoAutomaticChecks) {
    publish({});
    driver.permissionAnswer = Permission{false, false};
    startUpdater();
    scheduler.advance(3 * SoftwareUpdater::checkInterval);
    scheduler.runUntilIdle();
    EXPECT_EQ(defaults.value(SoftwareUpdater::automaticChecksKey), platform::DefaultsValue(false));

    // A question dropped unanswered stores nothing: it is asked again at the next start.
    defaults.remove(SoftwareUpdater::automaticChecksKey);
    driver.permissionAnswer = std::nullopt;
    driver.events.clear();
    updater = makeUpdater();
    ASSERT_FALSE(updater->start());
    scheduler.advance(3 * SoftwareUpdater::checkInterval);
    EXPECT_EQ(server->requests().size(), 0u);
    EXPECT_FALSE(defaults.value(SoftwareUpdater::automaticChecksKey));
    EXPECT_THAT(driver.events, ElementsAre("permission"));
}

TEST_F(UpdaterTest, NothingIsSentBeforeStartOrByACopyThatCannotUpdateItself) {
    publish({offer("1.2")});
    updater = makeUpdater();
    updater->checkForUpdates();
    updater->checkForUpdatesInBackground();
    scheduler.advance(SoftwareUpdater::checkInterval);

    fs::remove(copy() / "bin/quenlot");
    const auto error = updater->start();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, UpdateError::Kind::configuration);
    updater->checkForUpdates();
    scheduler.advance(SoftwareUpdater::checkInterval);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(driver.events.empty());

    // Only a copy marked as one that updates itself is found from its program's path.
    writeFile(copy() / "bin/quenlot", "old program", fs::perms(0755));
    EXPECT_EQ(Installation::ofExecutable(copy() / "bin/quenlot", "1.0")->folder, fs::canonical(copy()));
    fs::remove(copy() / Installation::selfUpdateMarker);
    EXPECT_FALSE(Installation::ofExecutable(copy() / "bin/quenlot", "1.0"));
}

TEST(UpdaterSettings, TheTestOverrideAcceptsOnlyAnHttpsFeedOn127001) {
    ASSERT_TRUE(credentials());
    const auto key = testing::KeyPair::generate().publicKey;
    const auto& certificate = credentials()->certificate;
    EXPECT_TRUE(UpdaterSettings::forLoopbackTests(QUrl("https://127.0.0.1:8443/feed"), key, certificate));
    for (const char* url : {"https://localhost:8443/feed", "https://10.0.0.1/feed", "https://updates.example.org/feed",
                            "http://127.0.0.1:8443/feed", "https://127.0.0.1.example.org/feed"}) {
        EXPECT_FALSE(UpdaterSettings::forLoopbackTests(QUrl(url), key, certificate)) << url;
    }
}

} // namespace
} // namespace quenlot::update
