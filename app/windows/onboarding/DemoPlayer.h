#pragma once

// The onboarding's miniature notch: a script of scenes played on a notch model of its own, one
// scene every 3.2 s, wrapping after the last. The first scene shows as soon as it starts, so the
// stage is never empty. Nothing the miniature shows can act: its model has no action callback.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/onboarding/DemoSamples.h"

#include "notch/NotchContent.h"
#include "notch/NotchModel.h"

#include "platform/Scheduler.h"
#endif

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenlot {

struct DemoScene {
    std::optional<NotchContent> content;
    std::optional<CompactActivity> compact;
    // The text put into the notch's field.
    std::string draft;
    // Shown under the step's title while the scene plays.
    QString caption;
};

// The "demo" step's script: the reminder, the question, the resume offer.
std::vector<DemoScene> introScenes(const DemoSamples& samples, Date now);
// The "workday" step's script: the switcher, a focus timer, the park card, the morning recap.
std::vector<DemoScene> workdayScenes(const DemoSamples& samples, Date now);

class DemoPlayer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* notch READ notchObject CONSTANT)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY indexChanged)
    // How the miniature is scaled: larger when only the compact activity shows.
    Q_PROPERTY(double scale READ scale NOTIFY indexChanged)
    // The miniature is the island (no screen has a hardware notch).
    Q_PROPERTY(bool isIsland READ isIsland CONSTANT)

public:
    static constexpr platform::Duration sceneInterval = 3.2;
    static constexpr double compactOnlyScale = 1.6;
    static constexpr double cardScale = 0.86;

    // `scenes` must not be empty; the scheduler must outlive the player.
    DemoPlayer(std::vector<DemoScene> scenes, std::unique_ptr<NotchModel> notch, platform::Scheduler& scheduler,
               QObject* parent = nullptr);
    ~DemoPlayer() override;

    // Applies the current scene and steps on every 3.2 s; stop() ends the loop.
    void start();
    void stop();
    bool isPlaying() const { return timer_.isActive(); }

    NotchModel& notch() const { return *notch_; }
    QObject* notchObject() const { return notch_.get(); }
    int index() const { return index_; }
    const std::vector<DemoScene>& scenes() const { return scenes_; }
    QString caption() const;
    double scale() const;
    bool isIsland() const;

    // Puts a scene on a notch model: the draft, the suggestion mark (only for a question), the
    // compact activity, then the content.
    static void apply(NotchModel& notch, const DemoScene& scene);

signals:
    void indexChanged();

private:
    void step();

    std::vector<DemoScene> scenes_;
    std::unique_ptr<NotchModel> notch_;
    platform::Scheduler& scheduler_;
    int index_ = 0;
    platform::Timer timer_;
};

} // namespace quenlot
