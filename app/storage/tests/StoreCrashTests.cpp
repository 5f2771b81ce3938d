// A writer process is killed at random moments, mid-insert, mid-commit or mid-checkpoint; every
// reopening must find a sound file holding every row whose save had returned.
#include "storage/Sqlite.h"
#include "storage/Store.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

using namespace quenlot;
using namespace quenlot::testing_support;

namespace {

// The child: inserts and saves in a loop until it is killed, reporting through `report` the
// ids of the journal entries of each save that returned true. Each report is one write of at
// most PIPE_BUF bytes, so the parent reads whole reports only.
[[noreturn]] void writeUntilKilled(const std::filesystem::path& path, int report, unsigned seed) {
    RecordingLogger log;
    Store store(Store::Location::file(path), log.logger);
    if (store.isInMemory()) ::_exit(4);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> batchSize(1, 120);
    const auto context = testing_support::context("com.example.editor", "Editor", "Crash test 'quoted'; task");
    double clock = 0;
    for (int save = 0;; ++save) {
        std::vector<RowId> ids;
        const int batch = batchSize(random);
        for (int i = 0; i < batch; ++i) {
            clock += 1;
            JournalEntry entry(JournalEntry::Kind::anchor, context, Date(clock), 60);
            if (store.insert(entry)) ids.push_back(entry.id);
            ActivityEvent event;
            event.timestamp = Date(clock);
            event.bundleID = "com.example.editor";
            event.appName = "Editor";
            event.windowTitle = std::string(static_cast<std::size_t>(i % 7) * 40, 'w');
            ActivityRecord sample(event);
            store.insert(sample);
        }
        if (!store.save()) continue;
        if (::write(report, ids.data(), ids.size() * sizeof(RowId)) < 0) ::_exit(5);
        if (save % 10 == 9) store.purgeActivity(Date(clock - 200));
    }
}

std::vector<RowId> storedJournalIds(const std::filesystem::path& path, std::string* integrity) {
    sqlite::Status status;
    auto connection = sqlite::Connection::openFile(path.string(), status);
    std::vector<RowId> ids;
    if (!status.ok()) {
        *integrity = status.message;
        return ids;
    }
    *integrity = connection.scalarText("PRAGMA integrity_check").value_or("unreadable");
    auto select = connection.prepare("SELECT id FROM JournalEntry ORDER BY id", status);
    while (status.ok() && select.step() == sqlite::Statement::Step::row) ids.push_back(select.integer(0));
    return ids;
}

TEST(StoreCrash, KillsAtRandomMomentsLoseNothingThatWasSaved) {
    TempDir dir;
    const auto path = dir / "Quenlot.store";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Counted from the writer's first save, so that every round kills a writer with rows at
    // stake however slowly it starts: mid-insert, mid-commit or mid-checkpoint.
    std::uniform_int_distribution<int> lifetimeMs(0, 150);

    std::vector<RowId> saved;
    for (int round = 0; round < 20; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            writeUntilKilled(path, pipeEnds[1], seed + static_cast<unsigned>(round));
        }
        ::close(pipeEnds[1]);

        // Read while the child writes, so that it never blocks on a full pipe, then kill it.
        std::string received;
        bool ended = false;  // the child closed its end: it stopped on its own
        const auto drain = [&](int timeoutMs) {
            pollfd watched{pipeEnds[0], POLLIN, 0};
            if (::poll(&watched, 1, timeoutMs) <= 0) return false;
            char buffer[65536];
            const auto n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n <= 0) {
                ended = true;
                return false;
            }
            received.append(buffer, static_cast<std::size_t>(n));
            return true;
        };
        const auto readUntil = [&](std::chrono::steady_clock::time_point deadline, auto done) {
            while (!ended && !done() && std::chrono::steady_clock::now() < deadline) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                drain(static_cast<int>(std::clamp<long>(left.count(), 1, 100)));
            }
        };
        // The first save is the sign of progress; the deadline only stops a writer that hangs.
        readUntil(std::chrono::steady_clock::now() + std::chrono::minutes(2),
                  [&] { return received.size() >= sizeof(RowId); });
        readUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs(random)), [] { return false; });
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (drain(0)) {
        }
        ::close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped on its own, code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ASSERT_GE(received.size(), sizeof(RowId)) << "round " << round << ": the writer never saved";
        ASSERT_EQ(received.size() % sizeof(RowId), 0u);
        for (std::size_t at = 0; at < received.size(); at += sizeof(RowId)) {
            RowId id = 0;
            std::memcpy(&id, received.data() + at, sizeof id);
            saved.push_back(id);
        }

        std::string integrity;
        const auto stored = storedJournalIds(path, &integrity);
        ASSERT_EQ(integrity, "ok") << "round " << round;
        std::ranges::sort(saved);
        std::vector<RowId> lost;
        std::ranges::set_difference(saved, stored, std::back_inserter(lost));
        ASSERT_TRUE(lost.empty()) << "round " << round << ": " << lost.size() << " saved rows missing, first "
                                  << lost.front();

        Store reopened(Store::Location::file(path));
        ASSERT_FALSE(reopened.isInMemory()) << "round " << round;
    }
}

} // namespace
