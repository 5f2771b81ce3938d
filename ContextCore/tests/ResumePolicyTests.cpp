#include "ContextCore/ResumePolicy.h"

#include "Contexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlot {
namespace {

using test::window;

using PolicyOutputs = std::vector<ResumePolicy::Output>;

class ResumePolicyTest : public ::testing::Test {
protected:
    // deepFocusDuration 900, leavePromptDelay 30, returnMinAway 1200.
    Thresholds thresholds = Thresholds::standard();
    ActivityTimeline timeline;
    ResumePolicy policy;
    Date t0{50'000};

    ContextInfo report = window("org.example.editor", "report.md");
    ContextInfo mail = window("org.example.mail", "Inbox");
    FocusSession session{.context = report, .start = t0 - 2000, .titlesSeen = {"report.md", "notes"}, .isAnchor = true};

    Date at(double seconds) const { return t0 + seconds; }
    PolicyOutputs changed(const ContextInfo& from, const ContextInfo& to, double seconds) {
        return policy.contextChanged(from.key, to.key, at(seconds), thresholds);
    }
    PolicyOutputs tick(double seconds, bool paused = false) {
        return policy.tick(at(seconds), timeline, thresholds, paused);
    }
};

TEST_F(ResumePolicyTest, OnlyADeepFocusSessionTakesASnapshotAndPreparesTheQuestion) {
    EXPECT_TRUE(policy.left(session, t0, thresholds, 899.9).empty());
    EXPECT_EQ(policy, ResumePolicy{});

    EXPECT_EQ(policy.left(session, t0, thresholds, 900), (PolicyOutputs{ResumePolicy::TakeSnapshot{report, t0}}));
    EXPECT_EQ(policy.pendingQuestion, (ResumePolicy::PendingQuestion{report, t0, {"report.md", "notes"}}));

    // A later deep-focus session replaces the question silently.
    FocusSession later{.context = mail, .start = t0, .titlesSeen = {"Inbox"}, .isAnchor = false};
    EXPECT_EQ(policy.left(later, at(1000), thresholds, 950),
              (PolicyOutputs{ResumePolicy::TakeSnapshot{mail, at(1000)}}));
    EXPECT_EQ(tick(1030), (PolicyOutputs{ResumePolicy::AskNote{mail, {"Inbox"}}}));
}

TEST_F(ResumePolicyTest, QuestionIsAskedOnceAfterTheLeaveDelayOfActiveTime) {
    policy.left(session, t0, thresholds, 1000);
    timeline.idleBegan(at(5));
    timeline.idleEnded(at(100));
    EXPECT_TRUE(tick(100).empty());  // 5 s active
    EXPECT_TRUE(tick(124).empty());
    EXPECT_EQ(tick(125), (PolicyOutputs{ResumePolicy::AskNote{report, {"report.md", "notes"}}}));
    EXPECT_EQ(policy.pendingQuestion, std::nullopt);
    EXPECT_TRUE(tick(200).empty());
}

TEST_F(ResumePolicyTest, QuestionDueWhilePausedIsDropped) {
    policy.left(session, t0, thresholds, 1000);
    EXPECT_TRUE(tick(29, /*paused=*/true).empty());
    EXPECT_TRUE(policy.pendingQuestion);
    EXPECT_TRUE(tick(30, /*paused=*/true).empty());
    EXPECT_EQ(policy.pendingQuestion, std::nullopt);
    EXPECT_TRUE(tick(31).empty());
}

TEST_F(ResumePolicyTest, ComingBackBeforeTheQuestionCancelsIt) {
    policy.left(session, t0, thresholds, 1000);
    ContextInfo chat = window("org.example.chat", "Team");
    EXPECT_TRUE(changed(mail, chat, 10).empty());  // another context does not cancel
    EXPECT_EQ(changed(chat, report, 20), (PolicyOutputs{ResumePolicy::CancelQuestion{report.key}}));
    EXPECT_TRUE(tick(100).empty());
}

TEST_F(ResumePolicyTest, SameKeyAgainChangesNothing) {
    policy.left(session, t0, thresholds, 1000);
    policy.unreturnedNotes = {{report.key, at(-5000)}};
    ResumePolicy before = policy;
    EXPECT_TRUE(changed(report, report, 10).empty());
    EXPECT_EQ(policy, before);
}

TEST_F(ResumePolicyTest, ResumeIsOfferedAfterReturnMinAwayFromTheLaterOfNoteAndDeparture) {
    struct Case {
        const char* name;
        std::optional<double> leftAt;  // when the context was last left, relative to the note
        double returnAt;
        std::optional<double> awayFor;
    };
    const Case cases[] = {
        {"never left in this run", std::nullopt, 1199, std::nullopt},
        {"never left in this run, due", std::nullopt, 1200, 1200},
        {"left before the note", -500, 1199, std::nullopt},
        {"left before the note, due", -500, 1200, 1200},
        {"left after the note", 100, 1299, std::nullopt},
        {"left after the note, due", 100, 1300, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResumePolicy p;
        p.unreturnedNotes = {{report.key, t0}};
        if (c.leftAt) p.contextChanged(report.key, mail.key, at(*c.leftAt), thresholds);
        // The first context of a run has no previous key; the check still runs.
        std::optional<ContextKey> previous;
        if (c.leftAt) previous = mail.key;
        auto outputs = p.contextChanged(previous, report.key, at(c.returnAt), thresholds);
        if (c.awayFor) {
            EXPECT_EQ(outputs, (PolicyOutputs{ResumePolicy::OfferResume{report.key, *c.awayFor}}));
            EXPECT_TRUE(p.unreturnedNotes.empty());
        } else {
            EXPECT_TRUE(outputs.empty());
            EXPECT_TRUE(p.unreturnedNotes.contains(report.key));
        }
    }
}

TEST_F(ResumePolicyTest, OfferIsMadeOnceAndAfterTheCancel) {
    policy.unreturnedNotes = {{report.key, at(-3000)}};
    policy.left(session, t0, thresholds, 1000);
    EXPECT_EQ(changed(mail, report, 10), (PolicyOutputs{ResumePolicy::CancelQuestion{report.key},
                                                  ResumePolicy::OfferResume{report.key, 3010}}));
    EXPECT_EQ(policy.lastLeft.at(mail.key), at(10));

    EXPECT_TRUE(changed(report, mail, 20).empty());
    EXPECT_TRUE(changed(mail, report, 5000).empty());
}

} // namespace
} // namespace quenlot
