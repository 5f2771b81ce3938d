// Another program holding the store's write lock, as a user who looks into their own data with
// sqlite3 or a database browser does while an edit is not yet written.
#include "journey/Journey.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// Every window title among the stored samples, whichever day's table keeps them.
QStringList sampledTitles(const std::filesystem::path& file) {
    StoreReader store(file);
    QStringList titles;
    for (const auto& table : store.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'ActivityDay[1-9]*'"))) {
        for (const auto& row : store.rows(QStringLiteral("SELECT windowTitle FROM \"%1\"").arg(table.value(0))))
            titles << row.value(0);
    }
    return titles;
}

// Whether a sample of the window whose title starts with `title` is stored (a test window's
// title ends with its number).
bool sampled(const std::filesystem::path& file, const char* title) {
    const auto titles = sampledTitles(file);
    return std::any_of(titles.begin(), titles.end(),
                       [&](const QString& t) { return t.startsWith(QString::fromUtf8(title)); });
}

QStringList parkedTexts(const std::filesystem::path& file) {
    StoreReader store(file);
    QStringList texts;
    for (const auto& row : store.rows(QStringLiteral("SELECT text FROM ParkedThought ORDER BY createdAt")))
        texts << row.value(0);
    return texts;
}

// sqlite3 holding the store's write lock from BEGIN EXCLUSIVE until it is told to let go.
class Sqlite3Lock {
public:
    explicit Sqlite3Lock(const std::filesystem::path& file) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("sqlite3"), {QString::fromStdString(file.string())});
    }
    // Whether it holds the lock: it says so once it does.
    bool take() {
        if (!process_.waitForStarted(20000)) {
            said_ = process_.errorString().toUtf8();
            return false;
        }
        process_.write("BEGIN EXCLUSIVE;\nSELECT 'lock' || 'ed';\n");
        return waitUntil([&] {
            said_ += process_.readAll();
            return said_.contains("locked");
        });
    }
    bool letGo() {
        process_.write("ROLLBACK;\n.quit\n");
        process_.closeWriteChannel();
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; });
    }
    std::string said() const { return said_.toStdString(); }

private:
    QProcess process_;
    QByteArray said_;
};

// Windows take
// turns in front and a thought is parked meanwhile: the park is refused at once with the true
// cause, Quenlot quits at once, and what it recorded during the lock is in the store after the
// next start, without the refused thought.
TEST(StoreLockJourney, AnotherProgramHoldingTheStoresLockHoldsNothingAndLosesNothing) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    TestWindow before(desktop, QStringLiteral("before the lock"));
    TestWindow during(desktop, QStringLiteral("during the lock"));
    ASSERT_TRUE(before.activate());
    ProgramOptions options;
    // The window titles in the log, to see when the program took the one in front.
    options.environment[QStringLiteral("QUENLOT_LOG_PRIVATE")] = QStringLiteral("1");
    Program program(options);
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto park = [&](const char* text) { return program.run({QStringLiteral("park"), QString::fromUtf8(text)}); };
    const auto first = park("before");
    ASSERT_EQ(first.output, "Parked for later.\n") << program.report(first);
    ASSERT_TRUE(waitUntil([&] { return sampled(program.storeFile(), "before the lock"); }, 60000))
        << program.log().toStdString();

    Sqlite3Lock browser(program.storeFile());
    ASSERT_TRUE(browser.take()) << browser.said();

    const auto since = program.log().size();
    ASSERT_TRUE(during.activate());
    ASSERT_TRUE(program.waitForLog(": during the lock", 20000, since)) << program.log().toStdString();
    const auto refused = park("while locked");
    ASSERT_TRUE(refused.finished) << program.report(refused);
    EXPECT_EQ(refused.exitCode, 1) << program.report(refused);
    EXPECT_EQ(refused.output, "") << program.report(refused);
    EXPECT_EQ(refused.error, "quenlot: Not saved: Another program is writing to Quenlot\u2019s store.\n")
        << program.report(refused);
    EXPECT_TRUE(program.waitForLog("Sauvegarde impossible : database is locked", 20000, since))
        << program.log().toStdString();
    // The program still answers at once: the commands before and after the refusal went through.
    const auto plain = program.run({});
    EXPECT_EQ(plain.exitCode, 0) << program.report(plain);

    QElapsedTimer quitting;
    quitting.start();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_LT(quitting.elapsed(), 5000) << program.log().toStdString();
    EXPECT_TRUE(program.log().contains(" gardée(s) pour le prochain démarrage : database is locked"))
        << program.log().toStdString();
    EXPECT_TRUE(std::filesystem::exists(program.storeFile().string() + "-pending"));

    // The window in front at the next start is the one before: a sample of the other can only
    // be one kept from the lock.
    ASSERT_TRUE(before.activate());
    ASSERT_TRUE(browser.letGo()) << browser.said();

    // The next start writes what waited.
    const auto restarted = program.log().size();
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog(" gardée(s) à la fermeture écrite(s)", 20000, restarted))
        << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return sampled(program.storeFile(), "during the lock"); }))
        << sampledTitles(program.storeFile()).join(QLatin1Char('|')).toStdString() << program.log().toStdString();
    EXPECT_FALSE(std::filesystem::exists(program.storeFile().string() + "-pending"));
    ASSERT_EQ(park("after").output, "Parked for later.\n") << program.log().toStdString();
    EXPECT_EQ(parkedTexts(program.storeFile()), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A kill while quitting once left an empty file of kept changes beside the store. The next start
// sets it aside and says why; the session runs under another program's lock, windows take turns
// in front, and its quit keeps what it recorded beside the store, which the start after writes.
TEST(StoreLockJourney, AnUnusableKeptFileIsSetAsideAndBlocksNothing) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    TestWindow first(desktop, QStringLiteral("first window"));
    TestWindow second(desktop, QStringLiteral("second window"));
    ASSERT_TRUE(first.activate());
    ProgramOptions options;
    options.environment[QStringLiteral("QUENLOT_LOG_PRIVATE")] = QStringLiteral("1");
    Program program(options);
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return sampled(program.storeFile(), "first window"); }, 60000))
        << program.log().toStdString();
    ASSERT_TRUE(program.stop()) << program.log().toStdString();
    const std::filesystem::path kept = program.storeFile().string() + "-pending";
    const std::filesystem::path aside = program.storeFile().string() + "-pending.refused";
    { std::ofstream empty(kept); }

    Sqlite3Lock browser(program.storeFile());
    ASSERT_TRUE(browser.take()) << browser.said();
    auto since = program.log().size();
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog(
        "Démarrage : Quenlot.store-pending mis de côté sous Quenlot.store-pending.refused : empty", 20000, since))
        << program.log().toStdString();
    ASSERT_TRUE(second.activate());
    ASSERT_TRUE(program.waitForLog(": second window", 20000, since)) << program.log().toStdString();
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_TRUE(program.log().mid(since).contains(" gardée(s) pour le prochain démarrage : database is locked"))
        << program.log().toStdString();
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(kept, error), 0u) << error.message();

    ASSERT_TRUE(first.activate());
    ASSERT_TRUE(browser.letGo()) << browser.said();
    since = program.log().size();
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog(" gardée(s) à la fermeture écrite(s)", 20000, since)) << program.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return sampled(program.storeFile(), "second window"); }))
        << sampledTitles(program.storeFile()).join(QLatin1Char('|')).toStdString() << program.log().toStdString();
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

} // namespace
