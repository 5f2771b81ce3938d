// The question, offer, breadcrumb, park, parked-digest, day-plan and gentle-suggestion cards as
// the notch panel shows them on a real X server with a compositor: one screenshot of each card's
// surface, kept in the build folder, each checked to hold a drawn card.
#include "notch/Kit.h"
#include "notch/NotchController.h"
#include "notch/NotchHostingView.h"

#include "platform/testing/Wait.h"

#include "DesktopTesting.h"
#include "ViewTesting.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quenlot;
using platform::testing::waitUntil;

namespace {

ContextInfo context(std::string bundleID, std::string appName, std::string title) {
    ContextInfo c;
    c.key = ContextKey(bundleID + "|" + title);
    c.bundleID = std::move(bundleID);
    c.appName = std::move(appName);
    c.title = std::move(title);
    return c;
}

struct CardsOnDesktop : notchtest::NotchOnDesktop {
    QImage previous;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDisplay());
        workspace = platform::x11::makeWorkspace(connection);
        Kit::install(&clock, workspace.get());
        notch = std::make_unique<NotchController>(scheduler, *screens, *focus, haptics, NotchHostingView::rootView());
        ASSERT_TRUE(notch->panel().contentItem()->childItems().value(0))
            << notch->viewErrors().value(0).toString().toStdString();
        notch->model().onAction = [](const NotchAction&) {};
    }

    void TearDown() override {
        notch.reset();
        Kit::install(nullptr, nullptr);
    }

    // The card of that case, once it stands fully in.
    QQuickItem* shownCard(const QString& caseName) const {
        for (QQuickItem* i : notchtest::itemsUnder(notch->panel().contentItem()))
            if (i->objectName() == "notchContent" && i->property("caseName").toString() == caseName) {
                auto* card = i->property("card").value<QQuickItem*>();
                if (card && card->opacity() == 1 && card->scale() == 1) return card;
            }
        return nullptr;
    }

    // Shows the content, then keeps a picture of the card's surface once the compositor shows
    // it drawn: a black surface with light text on it.
    void capture(NotchContent content, const QString& name, bool typing = false) {
        const QString caseName = QString::fromUtf8(quenlot::caseName(content).data());
        notch->show(std::move(content), primary(), false, false, std::nullopt);
        if (typing) notch->activateInput();
        ASSERT_TRUE(waitUntil([&] { return shownCard(caseName) != nullptr; })) << name.toStdString();
        const QString whole = QStringLiteral(QUENLOT_ARTIFACT_DIR "/screen-") + name;
        const QString file = QStringLiteral(QUENLOT_ARTIFACT_DIR "/") + name;
        QImage shot;
        const bool drawn = waitUntil([&] {
            if (typing && !notch->model().isInputActive()) return false;
            const QRect card = surface();
            if (card.width() < 300) return false;
            shot = notchtest::grabScreen(whole).copy(card);
            if (shot.isNull()) return false;
            // Mostly the black surface, with a fair share of light (text) pixels.
            qint64 dark = 0, light = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const int v = qGray(shot.pixel(x, y));
                    if (v < 24) ++dark;
                    else if (v > 180) ++light;
                }
            const qint64 area = qint64(shot.width()) * shot.height();
            // A new picture: the compositor may still show the card before.
            return dark > area / 2 && light > area / 200 && shot != previous;
        });
        previous = shot;
        ASSERT_TRUE(drawn) << name.toStdString() << " never showed drawn";
        ASSERT_TRUE(shot.save(file)) << file.toStdString();
        QFile::remove(whole);
    }
};

} // namespace

TEST_F(CardsOnDesktop, EachCardShowsDrawn) {
    const Date now = clock.now();
    const ContextInfo editor = context("org.xfce.mousepad", "Mousepad", "quarterly-report.md");
    const ContextInfo browser = context("firefox-esr", "Firefox ESR", "Pricing page draft — Docs");

    notch->model().setDraft(QString::fromUtf8(
        "Was halfway through the revenue table: rows 12 to 30 still need the new exchange rates, then the chart"));
    notch->model().setDraftIsSuggestion(true);
    capture(ResumeQuestion{editor, questionReason::Meeting{"Standup", now + 300}}, "card-question.png", true);
    notch->close();
    ASSERT_TRUE(waitUntil([&] { return !notch->model().isInputActive(); }));

    capture(ResumeOffer{editor, "fix the totals in row 12", now - 1500, WorkspaceSnapshot{}, true, OfferReason::afterCall},
            "card-resume-offer.png");
    capture(ResumeOffer{browser, std::nullopt, now - 90, WorkspaceSnapshot{}, false, OfferReason::returned},
            "card-resume-offer-plain.png");
    capture(Breadcrumb{editor, now - 300, clock.now() + 25 * 60, true}, "card-breadcrumb.png");

    notch->model().setDraft("");
    capture(ParkPrompt{editor}, "card-park.png");

    ParkedDigest digest{ParkedDigest::Moment::afterFocus, {}};
    const char* thoughts[] = {"Reply to the design review", "Book the dentist", "Check the build logs",
                              "Ask about the invoice", "Rename the export folder", "Water the plants",
                              "Read the RFC"};
    for (int i = 0; i < 7; ++i) digest.items.push_back({Uuid::random(), thoughts[i], i == 1});
    capture(digest, "card-parked.png");

    capture(DayPlan{{{"project:report", "Quarterly report", "Mousepad · 1 hr 20 min yesterday", "org.xfce.mousepad", true},
                     {"site:docs.example.org", "Pricing page", "Firefox ESR", "firefox-esr", true},
                     {"project:billing", "Billing service", "3 tasks", std::nullopt, true},
                     {"site:mail.example.org", "Inbox zero", "Firefox ESR", "firefox-esr", false}}},
            "card-day-plan.png");
    capture(GentleSuggestion{}, "card-gentle-suggestion.png");
}

int main(int argc, char** argv) {
    return notchtest::runDesktopTests(argc, argv, notchtest::ownBundle, [] {
        // A 12-hour clock in the pictures, whatever the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    });
}
