// The views over a model, in an offscreen window with Qt Quick's software renderer: the size of
// each surface in each state, the card area's fold, the placeholder cards and what they send,
// plain text everywhere, and the countdown bar while typing.
#include "notch/AppIcons.h"
#include "notch/Kit.h"
#include "notch/MotionPreference.h"
#include "notch/NotchMetrics.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchModel.h"
#include "notch/NotchViewModel.h"
#include "notch/SceneGraph.h"
#include "notch/Symbols.h"

#include "platform/Clock.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/testing/Wait.h"

#include "ViewTesting.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace quenlot;
using notchtest::itemsUnder;
using platform::testing::waitUntil;

namespace {

ContextInfo editor(std::string title = "report.txt") {
    ContextInfo c;
    c.key = ContextKey("org.example.editor|" + title);
    c.bundleID = "org.example.editor";
    c.appName = "Editor";
    c.title = std::move(title);
    return c;
}

// One of each card, with texts that would be bold if taken as rich text.
std::vector<NotchContent> everyCard() {
    const std::string bold = "<b>x</b>";
    TaskSwitcher switcher;
    switcher.current = SwitcherTask{editor(bold), bold, std::nullopt, 0, false};
    switcher.recent = {SwitcherTask{editor(bold), bold, Date(1), 60, true}};
    switcher.projects = {SwitcherProject{bold, "p", editor(bold), bold, 0, true}};
    WeekSummary week;
    week.sessions = 3;
    return {
        Breadcrumb{editor(bold), Date(0), std::nullopt, true},
        ResumeQuestion{editor(bold), questionReason::Meeting{bold, Date(0)}},
        ResumeOffer{editor(bold), bold, Date(0), WorkspaceSnapshot{}, true, OfferReason::afterCall},
        NotchToast{"checkmark.circle", bold, bold},
        switcher,
        MorningRecap{Date(0), editor(bold), bold, bold, false, WorkspaceSnapshot{}, false},
        ParkPrompt{editor(bold)},
        ParkedDigest{ParkedDigest::Moment::afterFocus, {{Uuid::random(), bold, false}}},
        DayPlan{{{"t1", bold, bold, "org.example.editor", true}}},
        week,
        GentleSuggestion{},
    };
}

struct Views : notchtest::RootViewTest {
    Views() : RootViewTest(Date(100'000)) {}

    void SetUp() override {
        RootViewTest::SetUp();
        model.setNotchSize(QSizeF(185, 32));
        load(QSize(640, 420));
    }

    // In the surface now shown (a replaced one may linger until deferred deletions run).
    QQuickItem* find(const char* name) const {
        for (QQuickItem* item : itemsUnder(shownSurface()))
            if (item->objectName() == name) return item;
        return nullptr;
    }
    QQuickItem* surface() const {
        auto* s = shownSurface();
        return s ? s->findChild<QQuickItem*>("surface") : nullptr;
    }
    // The surface once its animations have ended.
    bool settlesAt(QSizeF size) const {
        return waitUntil([&] {
            QQuickItem* s = surface();
            return s && s->isVisible() && std::abs(s->width() - size.width()) < 0.01 &&
                   std::abs(s->height() - size.height()) < 0.01;
        });
    }
    QString surfaceSize() const {
        QQuickItem* s = surface();
        return s ? QString("%1 x %2").arg(s->width()).arg(s->height()) : "none";
    }
};

TEST_F(Views, NotchSurfaceInEachState) {
    EXPECT_TRUE(settlesAt(QSizeF(185, 32))) << surfaceSize().toStdString();
    EXPECT_TRUE(waitUntil([&] { return model.surfaceFrame() == QRectF(std::round((640 - 185) / 2.0), 0, 185, 32); }))
        << model.surfaceFrame().x() << " " << model.surfaceFrame().width();

    model.setCompact(CompactActivity(compactActivity::Focus{Date(99'000), Date(102'000), "org.example.editor"}));
    EXPECT_TRUE(settlesAt(QSizeF(249 + 12, 32))) << surfaceSize().toStdString();

    // Expanded: the activity is not drawn, the card is.
    model.setContent(NotchContent(NotchToast{"checkmark.circle", "Saved", std::nullopt}));
    QQuickItem* content = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        content = find("notchContent");
        return content && content->implicitHeight() > 0;
    }));
    const double cardHeight = content->implicitHeight() + 10 + 22;
    EXPECT_TRUE(settlesAt(QSizeF(468 + 28, 32 + cardHeight))) << surfaceSize().toStdString();
    EXPECT_TRUE(waitUntil([&] { return find("compact")->opacity() == 0; }));

    // Closing folds the card away and the wings come back.
    model.setContent(std::nullopt);
    EXPECT_TRUE(settlesAt(QSizeF(261, 32))) << surfaceSize().toStdString();
    model.setCompact(std::nullopt);
    EXPECT_TRUE(settlesAt(QSizeF(185, 32))) << surfaceSize().toStdString();
}

TEST_F(Views, IslandAndPillSurfaces) {
    model.setStyle(NotchStyle::island);
    model.setNotchSize(QSizeF(68, 20));
    model.setIslandTop(4);
    model.setShowsIsland(false);
    EXPECT_TRUE(settlesAt(QSizeF(68, 20))) << surfaceSize().toStdString();
    EXPECT_EQ(surface()->opacity(), 0);
    EXPECT_EQ(surface()->y(), 4);

    model.setCompact(CompactActivity(compactActivity::Drift{"org.example.editor"}));
    EXPECT_TRUE(settlesAt(QSizeF(128, 30))) << surfaceSize().toStdString();
    EXPECT_TRUE(waitUntil([&] { return surface()->opacity() == 1 && surface()->y() == 6; }));

    model.setStyle(NotchStyle::pill);
    model.setMenuBarHeight(24);
    model.setHardwareNotchWidth(185);
    QQuickItem* bubbles = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        bubbles = find("compact");
        return bubbles && bubbles->opacity() == 1;
    }));
    EXPECT_EQ(bubbles->height(), 30);
    EXPECT_EQ(bubbles->y(), 30);
    // Two bubbles of 22 + 8 with the notch and 12 between them.
    EXPECT_TRUE(waitUntil([&] { return bubbles->implicitWidth() == 30 + 185 + 12 + 30; }, 5000))
        << bubbles->implicitWidth() << " gap " << bubbles->property("gap").toDouble() << " spacing "
        << bubbles->property("measures").toMap().value("spacing").toDouble();

    model.setContent(NotchContent(GentleSuggestion{}));
    ASSERT_TRUE(waitUntil([&] { return surface()->opacity() == 1 && surface()->y() == 32; }));
    EXPECT_EQ(surface()->width(), 448);
    EXPECT_TRUE(waitUntil([&] { return bubbles->opacity() == 0; }));
}

TEST_F(Views, DayPlanFillsItsPanelExactly) {
    DayPlan plan;
    for (const char* id : {"a", "b", "c"}) plan.items.push_back({id, id, "", std::nullopt, false});
    model.setContent(NotchContent(plan));
    model.setCountdown(Countdown::starting(40, clock.now()));
    // The notch hangs from the panel's top: card, bar and padding end at the panel's bottom.
    EXPECT_TRUE(settlesAt(QSizeF(468 + 28, metrics::panelHeight(NotchContent(plan))))) << surfaceSize().toStdString();
    auto* card = find("notchContent")->property("card").value<QQuickItem*>();
    EXPECT_EQ(card->height(), metrics::dayPlanCardHeight(3, {NotchStyle::notch, 185, 32}));

    // The island: 6 below the top, the panel's bottom likewise.
    model.setStyle(NotchStyle::island);
    model.setIslandTop(4);
    EXPECT_TRUE(waitUntil([&] { return surface()->y() + surface()->height() == 341; }))
        << surface()->y() << " + " << surfaceSize().toStdString();
}

TEST_F(Views, AnotherCaseReplacesTheCardTheSameCaseKeepsIt) {
    const auto toast = [](const char* title) { return NotchContent(NotchToast{"checkmark.circle", title, std::nullopt}); };
    model.setContent(NotchContent(Breadcrumb{editor(), Date(0), std::nullopt, true}));
    QQuickItem* content = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (content = find("notchContent")) && content->property("card").value<QQuickItem*>(); }));
    QQuickItem* area = content->parentItem();
    const auto card = [&] { return content->property("card").value<QQuickItem*>(); };
    QPointer<QQuickItem> breadcrumb = card();
    ASSERT_TRUE(waitUntil([&] { return area->opacity() == 1 && breadcrumb->opacity() == 1; }));

    // Closing folds the same card away.
    model.setContent(std::nullopt);
    EXPECT_EQ(card(), breadcrumb.data());
    EXPECT_TRUE(waitUntil([&] { return area->height() == 0 && area->opacity() == 0; }));

    // A card of another case while the old one is folded: the old one goes at once, the new one
    // enters expanded with its own blur-fade only, from transparent and 0.96 at the top centre.
    model.setContent(toast("Saved"));
    QPointer<QQuickItem> saved = card();
    ASSERT_TRUE(saved && saved != breadcrumb.data());
    EXPECT_FALSE(breadcrumb && breadcrumb->parentItem() == content);
    EXPECT_EQ(area->opacity(), 1);
    EXPECT_EQ(saved->opacity(), 0);
    EXPECT_DOUBLE_EQ(saved->scale(), 0.96);
    EXPECT_EQ(saved->transformOrigin(), QQuickItem::Top);
    EXPECT_TRUE(waitUntil([&] { return saved->opacity() == 1 && saved->scale() == 1; }));

    // The same case: the card stays and only updates, without entering again.
    model.setContent(toast("Saved again"));
    EXPECT_EQ(card(), saved.data());
    EXPECT_EQ(saved->opacity(), 1);

    // Closed and then shown again before the card is forgotten: it unfolds with the fold's fade.
    model.setContent(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return area->opacity() == 0; }));
    model.setContent(toast("Back"));
    EXPECT_EQ(card(), saved.data());
    EXPECT_LT(area->opacity(), 1);
    EXPECT_TRUE(waitUntil([&] { return area->opacity() == 1; }));

    // Forgotten after a close: the folded card simply goes.
    model.setContent(std::nullopt);
    model.setLastContent(std::nullopt);
    EXPECT_EQ(card(), nullptr);
}

TEST_F(Views, ALongTitleLosesItsMiddleDigitsKeepTheirWidthAndOnlyTheBlackIslandHasARim) {
    const std::string title = "Quarterly planning notes for the platform team, draft seven, with the comments "
                              "from Thursday and the numbers - final-final.docx";
    model.setContent(NotchContent(Breadcrumb{editor(title), Date(0), std::nullopt, true}));
    QQuickItem* heading = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (heading = find("headlineTitle")) && heading->width() > 0; }));
    const QString shown = heading->property("text").toString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Quarterly planning")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("final-final.docx")) << shown.toStdString();
    EXPECT_LE(heading->property("lineCount").toInt(), 2);

    // Every digit takes the widest digit's width, whatever the font's own figures.
    QQmlComponent digits(&engine);
    digits.setData("import QtQuick\nimport Quenlot.Notch\nDigitsText { font.pixelSize: 15 }", QUrl());
    const auto widthOf = [&](const char* text) {
        std::unique_ptr<QObject> item(digits.create());
        EXPECT_TRUE(item) << digits.errorString().toStdString();
        if (!item) return 0.0;
        item->setProperty("text", text);
        return item->property("implicitWidth").toDouble();
    };
    EXPECT_EQ(widthOf("11 min"), widthOf("88 min"));
    EXPECT_GT(widthOf("100 min"), widthOf("10 min"));

    model.setStyle(NotchStyle::island);
    EXPECT_TRUE(waitUntil([&] { return find("rim") && find("rim")->isVisible(); }));
    model.setStyle(NotchStyle::glassIsland);
    EXPECT_TRUE(waitUntil([&] { return find("rim") && !find("rim")->isVisible(); }));
}

// The program installs the desktop's preference before any view; the root view reads it.
// Mesa's rasterizers on the processor are told from graphics cards by the renderer's name; a
// card whose driver is built with LLVM is a card.
TEST(ViewsRenderer, SoftwareRasterizersAreToldFromGraphicsCards) {
    const std::vector<std::pair<std::string, bool>> renderers{
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"virgl (Intel)", false},
        {"", false},
    };
    for (const auto& [renderer, processor] : renderers) {
        EXPECT_EQ(isSoftwareRasterizer(renderer), processor) << renderer;
    }
}

TEST(ViewsMotion, TheDesktopsReduceMotionReachesTheRootView) {
    platform::VirtualClock clock{Date(100'000)};
    NotchModel model{clock};
    MotionPreference motion;
    Kit::install(nullptr, nullptr, &motion);
    QQmlEngine engine;
    Kit::prepareEngine(engine);
    QQmlComponent component(&engine, NotchHostingView::rootView());
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"notch", QVariant::fromValue(&model)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* view = root->property("view").value<NotchViewModel*>();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->reduceMotion());

    motion.setReduceMotion(true);
    EXPECT_TRUE(view->reduceMotion());
    model.setContent(NotchContent(NotchToast{"checkmark.circle", "Saved", std::nullopt}));
    EXPECT_EQ(view->motion(), (metrics::Motion{false, 0.2, 1}));
    EXPECT_EQ(view->duration(), 200);

    motion.setReduceMotion(false);
    model.setContent(std::nullopt);
    EXPECT_TRUE(view->motion().isSpring);
    root.reset();
    Kit::install(nullptr, nullptr, nullptr);
}

// The workspace learns of the installed applications after the views have asked (the desktop
// entries are read off the GUI thread): an icon asked for before is asked for again, and found.
TEST(ViewsIcons, AnIconAskedForBeforeItsApplicationWasKnownIsAskedForAgain) {
    const QString id = QStringLiteral("org.example.views-later");
    platform::fake::FakeWorkspace workspace;
    Kit::install(nullptr, &workspace);
    QQmlEngine engine;
    Kit::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quenlot.Notch\nAppIconView { bundleID: \"" + id.toUtf8() + "\" }", QUrl());
    std::unique_ptr<QObject> icon(component.create());
    ASSERT_TRUE(icon) << component.errorString().toStdString();
    const QUrl before = icon->property("source").toUrl();
    ASSERT_TRUE(waitUntil([&] { return icon->property("status").toInt() == 1; }));  // Image.Ready: the fallback
    EXPECT_FALSE(AppIcons::shared().isCached(id));

    workspace.install(id.toStdString(), "Later", symbols::filePath(QStringLiteral("calendar")).toStdString());
    Q_EMIT workspace.applicationsChanged();
    EXPECT_NE(icon->property("source").toUrl(), before);
    EXPECT_TRUE(waitUntil([&] { return AppIcons::shared().isCached(id); }));
    icon.reset();
    Kit::install(nullptr, nullptr, nullptr);
}

TEST_F(Views, EveryCardLoadsShowsPlainTextAndSendsItsActions) {
    for (const NotchContent& card : everyCard()) {
        const std::string name(caseName(card));
        model.setContent(card);
        QQuickItem* content = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            content = find("notchContent");
            return content && content->property("card").value<QQuickItem*>() != nullptr;
        })) << name;
        auto* item = content->property("card").value<QQuickItem*>();

        // Every text is plain, so "<b>x</b>" shows as written.
        const auto texts = itemsUnder(item);
        int plain = 0;
        for (QQuickItem* t : texts) {
            if (!t->inherits("QQuickText")) continue;
            EXPECT_EQ(t->property("textFormat").toInt(), 0) << name << " " << t->property("text").toString().toStdString();
            if (t->property("text").toString().contains("<b>x</b>")) ++plain;
        }
        if (name != "week" && name != "gentleSuggestion") {
            EXPECT_GT(plain, 0) << name;
        }

        // Each button sends an action.
        int buttons = 0;
        for (QQuickItem* button : itemsUnder(item)) {
            if (!button->objectName().startsWith("action:")) continue;
            ++buttons;
            sent.clear();
            QMetaObject::invokeMethod(button, "clicked");
            ASSERT_EQ(sent.size(), 1u) << name << " " << button->objectName().toStdString();
            EXPECT_EQ("action:" + QString::fromUtf8(caseName(sent[0]).data()), button->objectName());
        }
        if (name != "toast" && name != "question" && name != "park") {
            EXPECT_GT(buttons, 0) << name;
        }
    }
}

TEST_F(Views, DraftFieldTypesIntoTheModelAndSubmits) {
    model.setContent(NotchContent(ResumeQuestion{editor(), questionReason::Leaving{}}));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = find("draftField")) != nullptr; }));
    EXPECT_TRUE(field->property("readOnly").toBool());
    model.setIsInputActive(true);
    EXPECT_FALSE(field->property("readOnly").toBool());
    field->setProperty("text", "half a thought");
    QMetaObject::invokeMethod(field, "textEdited");
    EXPECT_EQ(model.draft(), "half a thought");
    model.setDraft("a suggestion");
    EXPECT_EQ(field->property("text").toString(), "a suggestion");
}

TEST_F(Views, CountdownBarBelowTheCardUnlessTyping) {
    model.setContent(NotchContent(NotchToast{"checkmark.circle", "Saved", std::nullopt}));
    QQuickItem* bar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* content = find("notchContent");
        if (!content) return false;
        for (QQuickItem* i : itemsUnder(content))
            if (i->inherits("QQuickControl") && i->property("fraction").isValid()) bar = i;
        return bar != nullptr;
    }));
    EXPECT_FALSE(bar->isVisible());  // no countdown, no bar

    model.setCountdown(Countdown::starting(10, clock.now()));
    clock.advance(2.5);
    model.pauseCountdown(clock.now());
    EXPECT_TRUE(waitUntil([&] { return bar->isVisible() && bar->opacity() == 1; }));
    EXPECT_DOUBLE_EQ(bar->property("fraction").toDouble(), 0.75);
    auto* card = find("notchContent")->property("card").value<QQuickItem*>();
    QQuickItem* cardSlot = card->parentItem();
    EXPECT_NEAR(bar->y() - (cardSlot->y() + cardSlot->height()), 14, 0.01);

    model.setIsInputActive(true);
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    model.setIsInputActive(false);
    EXPECT_TRUE(waitUntil([&] { return bar->isVisible() && bar->opacity() == 1; }));
}

} // namespace

namespace quenlot {
namespace {

// Outside text can never make a view fetch an address: an engine the kit prepared refuses the
// network, while local files still load.
TEST(ViewsNetwork, AnEngineOfTheKitLoadsLocalFilesButNothingFromTheNetwork) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString icon = folder.filePath(QStringLiteral("icon.png"));
    QImage pixel(4, 4, QImage::Format_ARGB32);
    pixel.fill(Qt::red);
    ASSERT_TRUE(pixel.save(icon));

    QQmlEngine engine;
    Kit::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nItem {\n"
                                     "  property alias remote: remote.status\n  property alias local: local.status\n"
                                     "  Image { id: remote; source: \"http://127.0.0.1:%1/x.png\" }\n"
                                     "  Image { id: local; source: \"%2\" }\n"
                                     // Qt's default format takes markup as HTML: the case outside text would meet.
                                     "  Text { textFormat: Text.AutoText; text: \"<img src='http://127.0.0.1:%1/y.png'>\" }\n}\n")
                          .arg(server.serverPort())
                          .arg(QUrl::fromLocalFile(icon).toString())
                          .toUtf8(),
                      QUrl(QStringLiteral("memory:/NetworkProbe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    EXPECT_TRUE(platform::testing::waitUntil([&] {
        // Image.Error and Image.Ready: the remote one fails at once, as nothing waits on a server.
        return probe->property("remote").toInt() == 3 && probe->property("local").toInt() == 1;
    })) << probe->property("remote").toInt() << " " << probe->property("local").toInt();
    QCoreApplication::processEvents();
    EXPECT_FALSE(server.hasPendingConnections());
}

} // namespace
} // namespace quenlot
