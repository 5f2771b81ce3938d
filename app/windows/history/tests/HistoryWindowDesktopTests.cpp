// The history window on the headless desktop, over the application model and a seeded store:
// each page drawn from the store (screenshots kept in the build folder), the section kept by
// the model across a close, and a note edit that survives a cleared field until "Done".
#include "ModelHarness.h"

#include "windows/history/HistoryWindow.h"

#include "notch/Kit.h"

#include "platform/testing/QuickItems.h"
#include "platform/testing/Wait.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <unicode/locid.h>

#include <gtest/gtest.h>

using namespace quenlot;
using platform::testing::waitUntil;
using platform::testing::findItem;
using platform::testing::findShownItems;
using platform::testing::isNearWhite;
using platform::testing::shareOfItem;

namespace {

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

struct HistoryWindowDesktop : quenlot::testing::ModelHarness {
    QTemporaryDir iconFolder;
    QQmlEngine engine;
    std::unique_ptr<HistoryWindow> history;

    void SetUp() override {
        make();
        seed();
        // The applications' icons as the notch draws them: the test's writer has a red one.
        ASSERT_TRUE(iconFolder.isValid());
        const QString iconPath = iconFolder.filePath(QStringLiteral("writer.svg"));
        QFile icon(iconPath);
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#e01b24"/></svg>)");
        icon.close();
        desktop.workspace.install("org.example.writer", "Writer", iconPath.toStdString());
        Kit::install(&clock, &desktop.workspace);
        HistoryWindow::Options options;
        options.parkShortcut = [] { return std::optional<std::string>("Ctrl+Alt+K"); };
        options.restoreWorkspace = [](const ResumeRecord&) {};
        history = std::make_unique<HistoryWindow>(*model, scheduler, engine, std::move(options));
        history->show();
        ASSERT_TRUE(history->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(history->window()));
    }

    void TearDown() override {
        history.reset();
        Kit::install(nullptr, nullptr);
        ModelHarness::TearDown();
    }

    QQuickItem* find(const QString& name) { return findItem(history->window()->contentItem(), name); }

    // Lets posted store refreshes, bindings and the Loader settle.
    bool settle(const std::function<bool()>& condition) {
        return waitUntil([&] {
            scheduler.runUntilIdle();
            return condition();
        });
    }

    void seed() {
        const Calendar& cal = quenlot::testing::paris();
        auto journal = [&](const char* kind, int hour, int minute, Duration duration, const char* title,
                           const char* app) {
            JournalEntry e;
            e.kindRaw = kind;
            e.date = cal.date(2026, 3, 10, hour, minute);
            e.duration = duration;
            e.title = title;
            e.appName = app;
            e.bundleID = QStringLiteral("org.example.%1").arg(QString::fromUtf8(app).toLower()).toStdString();
            store->insert(e);
        };
        journal("anchor", 7, 5, 1860, "Quarterly report.odt", "Writer");
        journal("focus", 7, 40, 2712, "Quarterly report.odt", "Writer");
        journal("drift", 8, 22, 0, "News front page", "Firefox");
        journal("returned", 8, 25, 0, "Quarterly report.odt", "Writer");
        journal("focus", 8, 50, 42, "Too short to count", "Writer");

        auto resume = [&](const char* note, Date created, const char* title, bool withWindows) {
            ResumeRecord r;
            r.contextKey = std::string("org.example.writer|") + title;
            r.bundleID = "org.example.writer";
            r.appName = "Writer";
            r.title = title;
            r.note = std::string(note);
            r.createdAt = created;
            r.leftAt = created;
            if (withWindows) {
                WorkspaceSnapshot snapshot;
                snapshot.windows.push_back(WindowSnapshot{});
                r.snapshotData = snapshotData(snapshot);
            }
            store->insert(r);
        };
        resume("Halfway through the summary table, check the Q3 figures", cal.date(2026, 3, 10, 8, 20),
               "Quarterly report.odt", true);
        resume("Reply to Zoé about the café order", cal.date(2026, 3, 9, 17, 45), "Inbox", false);
        resume("Rename the export function", cal.date(2026, 3, 6, 11, 0), "export.cpp", true);

        auto park = [&](const char* text, Date created, std::optional<Date> done, std::optional<std::string> task) {
            ParkedThought t(text, created, std::nullopt);
            t.doneAt = done;
            t.taskTitle = std::move(task);
            store->insert(t);
        };
        park("Book the train for Thursday", cal.date(2026, 3, 10, 8, 40), std::nullopt, "Quarterly report.odt");
        park("Ask Sam about the logo", cal.date(2026, 3, 10, 6, 10), std::nullopt, std::nullopt);
        park("Water the plants", cal.date(2026, 3, 9, 15, 0), cal.date(2026, 3, 9, 18, 0), std::nullopt);
        store->save();
    }

    QImage shoot(const char* name) {
        QImage shot;
        EXPECT_TRUE(waitUntil([&] {
            shot = history->window()->grabWindow();
            return !shot.isNull();
        }));
        const QString path = QStringLiteral(QUENLOT_ARTIFACT_DIR "/history-%1.png").arg(QString::fromLatin1(name));
        EXPECT_TRUE(shot.save(path));
        return shot;
    }

    // Every tile of the page draws its white symbol, and every application its own icon (the
    // test's red square), as many of each as the page has.
    void expectSymbolsAndIcons(const QImage& shot, std::size_t tiles, std::size_t icons, std::size_t redIcons) {
        const qreal ratio = history->window()->devicePixelRatio();
        const auto symbols = findShownItems(history->window()->contentItem(), QStringLiteral("tileSymbol"));
        EXPECT_EQ(symbols.size(), tiles);
        for (QQuickItem* symbol : symbols) {
            EXPECT_GT(shareOfItem(shot, symbol->parentItem(), ratio, isNearWhite), 0.02)
                << "a tile without its symbol at " << symbol->mapToScene({}).x() << "," << symbol->mapToScene({}).y();
        }
        const auto appIcons = findShownItems(history->window()->contentItem(), QStringLiteral("appIcon"));
        EXPECT_EQ(appIcons.size(), icons);
        const auto red = std::count_if(appIcons.begin(), appIcons.end(), [&](QQuickItem* icon) {
            return shareOfItem(shot, icon, ratio, [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }) > 0.8;
        });
        EXPECT_EQ(static_cast<std::size_t>(red), redIcons) << "applications drawn without their icon";
    }
};

TEST_F(HistoryWindowDesktop, EachPageShowsTheStore) {
    // Today, the page a fresh model selects.
    ASSERT_TRUE(settle([&] { return find("timeOnTasks") != nullptr; }));
    EXPECT_EQ(history->today()->rowCount(), 4);  // the 42 s focus entry is left out
    EXPECT_EQ(findItem(find("focusSessions"), QStringLiteral("value"))->property("text").toString(),
              QStringLiteral("1 · 45m"));
    // Three in the sidebar, the header's and the four totals'; the writer's three entries and
    // the browser's (not installed: the fallback symbol, not the red icon).
    expectSymbolsAndIcons(shoot("today"), 8, 4, 3);

    history->setSection(QStringLiteral("notes"));
    ASSERT_TRUE(settle([&] { return find("search") != nullptr && history->notes()->rowCount() == 3; }));
    expectSymbolsAndIcons(shoot("notes"), 4, 3, 3);

    // No note matches: the placeholder draws its symbol.
    history->notes()->setSearch(QStringLiteral("zzz"));
    QQuickItem* placeholder = nullptr;
    ASSERT_TRUE(settle([&] {
        const auto shown = findShownItems(history->window()->contentItem(), QStringLiteral("placeholderSymbol"));
        placeholder = shown.empty() ? nullptr : shown.front();
        return placeholder != nullptr;
    }));
    EXPECT_GT(shareOfItem(shoot("notes-no-match"), placeholder, history->window()->devicePixelRatio(),
                          [](QColor c) { return c.lightness() < 190; }),
              0.03);
    history->notes()->setSearch(QString());

    history->setSection(QStringLiteral("parked"));
    ASSERT_TRUE(settle([&] { return history->parked()->rowCount() == 3 && find("toggle") != nullptr; }));
    expectSymbolsAndIcons(shoot("parked"), 4, 0, 0);
}

TEST_F(HistoryWindowDesktop, TheSectionLivesInTheModel) {
    QQuickItem* parkedRow = find(QStringLiteral("section-parked"));
    ASSERT_TRUE(parkedRow);
    QTest::mouseClick(history->window(), Qt::LeftButton, {}, centreOf(parkedRow));
    ASSERT_TRUE(settle([&] { return model->historySection() == HistorySection::parked; }));
    EXPECT_TRUE(parkedRow->property("isSelected").toBool());
    EXPECT_FALSE(find(QStringLiteral("section-today"))->property("isSelected").toBool());

    history->close();
    ASSERT_TRUE(settle([&] { return !history->window()->isVisible(); }));
    history->show();
    ASSERT_TRUE(settle([&] { return find("toggle") != nullptr; }));  // the Parked page again
    history->setSection(QStringLiteral("elsewhere"));                // not a section: ignored
    EXPECT_EQ(model->historySection(), HistorySection::parked);
}

TEST_F(HistoryWindowDesktop, AClearedEditLosesNothingUntilDone) {
    history->setSection(QStringLiteral("notes"));
    ASSERT_TRUE(settle([&] { return history->notes()->rowCount() == 3; }));
    QQuickItem* page = find(QStringLiteral("notesPage"));
    ASSERT_TRUE(page);
    const qint64 id = history->notes()->data(history->notes()->index(0), history::NotesModel::IdRole).toLongLong();
    const QString before = history->notes()->data(history->notes()->index(0), history::NotesModel::NoteRole).toString();
    QMetaObject::invokeMethod(page, "startEditing", Q_ARG(QVariant, QVariant::fromValue(id)),
                              Q_ARG(QVariant, QVariant(before)));
    QQuickItem* editor = nullptr;
    ASSERT_TRUE(settle([&] {
        editor = find(QStringLiteral("editor"));
        return editor && editor->isVisible() && editor->hasActiveFocus();
    }));

    // Clear the whole field: the record keeps its note and stays listed.
    QTest::keyClick(history->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(history->window(), Qt::Key_Backspace);
    ASSERT_TRUE(settle([&] { return editor->property("text").toString().isEmpty(); }));
    EXPECT_EQ(history->notes()->rowCount(), 3);
    EXPECT_EQ(store->notedResumes().front().note, std::optional<std::string>(before.toStdString()));

    // Type the new note and press Return: written at once, and the engine's notes follow.
    for (const char c : std::string("Check the Q4 figures")) QTest::keyClick(history->window(), c);
    QTest::keyClick(history->window(), Qt::Key_Return);
    ASSERT_TRUE(settle([&] {
        return history->notes()->data(history->notes()->index(0), history::NotesModel::NoteRole).toString() ==
               QStringLiteral("Check the Q4 figures");
    }));
    EXPECT_FALSE(store->hasChanges());
    EXPECT_EQ(model->engine().resume.unreturnedNotes.size(), 3u);
    shoot("notes-edited");
}

// What is typed in a note's editor is written when the user leaves the Notes page for another
// section, and when the window is closed, without "Done".
TEST_F(HistoryWindowDesktop, LeavingThePageOrClosingTheWindowKeepsTheTypedNote) {
    const auto typeInto = [&](int row, const std::string& text) {
        history->setSection(QStringLiteral("notes"));
        QQuickItem* page = nullptr;
        EXPECT_TRUE(settle([&] { return (page = find(QStringLiteral("notesPage"))) && history->notes()->rowCount() == 3; }));
        const auto index = history->notes()->index(row);
        const qint64 id = history->notes()->data(index, history::NotesModel::IdRole).toLongLong();
        QMetaObject::invokeMethod(page, "startEditing", Q_ARG(QVariant, QVariant::fromValue(id)),
                                  Q_ARG(QVariant, history->notes()->data(index, history::NotesModel::NoteRole)));
        QQuickItem* editor = nullptr;
        EXPECT_TRUE(settle([&] {
            editor = findItem(history->window()->contentItem(), QStringLiteral("editor"), platform::testing::Visibility::shownOnly);
            return editor && editor->hasActiveFocus();
        }));
        if (!editor) return id;
        QTest::keyClick(history->window(), Qt::Key_End);
        for (const char c : text) QTest::keyClick(history->window(), c);
        EXPECT_TRUE(settle([&] { return editor->property("text").toString().endsWith(QString::fromStdString(text)); }));
        return id;
    };
    const auto noteOf = [&](qint64 id) {
        for (const auto& record : store->notedResumes()) {
            if (record.id == id) return record.note.value_or("");
        }
        return std::string("(gone)");
    };

    const qint64 first = typeInto(0, " and the totals");
    history->setSection(QStringLiteral("today"));
    ASSERT_TRUE(settle([&] { return find(QStringLiteral("timeOnTasks")) != nullptr; }));
    EXPECT_EQ(noteOf(first), "Halfway through the summary table, check the Q3 figures and the totals");

    const qint64 second = typeInto(1, " today");
    history->close();
    ASSERT_TRUE(settle([&] { return !history->window()->isVisible(); }));
    EXPECT_EQ(noteOf(second), "Reply to Zoé about the café order today");
    EXPECT_FALSE(store->hasChanges());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the test runner lists them outside the desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
