#pragma once

// The what's-new window's state: the release of the running version, the page on show, the
// time played on it and the pause. Pages advance by themselves: every 0.05 s of playing adds
// exactly 0.05 s to the page's time, whatever the real time between wake-ups; at the end of the
// page's script the next page shows (a lone page plays again from its start). Each page gets a
// new screen with a new miniature notch.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/whatsnew/WhatsNewScripts.h"

#include "notch/NotchModel.h"

#include "platform/Scheduler.h"
#endif

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace quenlot {

// One page's miniature screen: its notch shows the moment of the script that the page's time
// falls in, applied whenever that moment changes.
class WhatsNewScreen final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* notch READ notchObject CONSTANT)
    Q_PROPERTY(int moment READ moment NOTIFY momentChanged)

public:
    // Shows the first moment at once. For the focus-session scene the notch's field holds
    // `suggestion` as a suggestion, so that the question at its end shows it.
    WhatsNewScreen(WhatsNewScene scene, WhatsNewScript script, std::unique_ptr<NotchModel> notch,
                   const QString& suggestion, QObject* parent = nullptr);
    ~WhatsNewScreen() override;

    void setElapsed(double elapsed);
    int moment() const { return static_cast<int>(moment_); }
    const WhatsNewScript& script() const { return script_; }
    NotchModel& notch() const { return *notch_; }
    QObject* notchObject() const { return notch_.get(); }

signals:
    void momentChanged();

private:
    void apply(std::size_t index);

    WhatsNewScript script_;
    std::unique_ptr<NotchModel> notch_;
    std::size_t moment_ = 0;
};

class WhatsNewView final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasRelease READ hasRelease CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    // [{title, detail}] in order.
    Q_PROPERTY(QVariantList highlights READ highlights CONSTANT)
    // [{text, isFix}] in order.
    Q_PROPERTY(QVariantList notes READ notes CONSTANT)
    Q_PROPERTY(int highlightCount READ highlightCount CONSTANT)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(double pageDuration READ pageDuration NOTIFY pageChanged)
    Q_PROPERTY(double progress READ progress NOTIFY elapsedChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    // The current page's screen; null without highlights.
    Q_PROPERTY(QObject* screen READ screenObject NOTIFY pageChanged)
    Q_PROPERTY(QString appDisplayName READ appDisplayName CONSTANT)
    Q_PROPERTY(QString shortVersion READ shortVersion CONSTANT)

public:
    static constexpr platform::Duration step = 0.05;

    struct Services {
        // A new screen for a page of that scene.
        std::function<std::unique_ptr<WhatsNewScreen>(WhatsNewScene)> makeScreen;
        // Closes the window "whatsNew".
        std::function<void()> closeWindow;
        QString appDisplayName = QStringLiteral("Quenlot");
        QString shortVersion = QStringLiteral("1.0");
    };

    // `release` (none without notes for the running version) and the scheduler must outlive
    // the view.
    WhatsNewView(const Changelog::Release* release, platform::Scheduler& scheduler, Services services,
                 QObject* parent = nullptr);
    ~WhatsNewView() override;

    // The window's content came on screen: the first page plays.
    Q_INVOKABLE void start();
    // Goes to page `index` (from its start when it is another page) and plays.
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void togglePause();
    // "Get Back to Work".
    Q_INVOKABLE void close();

    bool hasRelease() const { return release_ != nullptr; }
    QString summary() const;
    QVariantList highlights() const;
    QVariantList notes() const;
    int highlightCount() const;
    int page() const { return page_; }
    double elapsed() const { return static_cast<double>(ticks_) / 20.0; }
    double pageDuration() const { return pageDuration_; }
    double progress() const { return pageDuration_ > 0 ? elapsed() / pageDuration_ : 0; }
    bool isPaused() const { return isPaused_; }
    WhatsNewScreen* screen() const { return screen_.get(); }
    QObject* screenObject() const { return screen_.get(); }
    QString appDisplayName() const { return services_.appDisplayName; }
    QString shortVersion() const { return services_.shortVersion; }
    // The page loop is running.
    bool isLooping() const { return timer_.isActive(); }

signals:
    void pageChanged();
    void elapsedChanged();
    void isPausedChanged();

private:
    void startPage();
    void tick();
    void setPaused(bool paused);

    const Changelog::Release* release_;
    platform::Scheduler& scheduler_;
    Services services_;
    int page_ = 0;
    // Steps of 0.05 s played on the page: counted whole, so the page's time never drifts.
    long ticks_ = 0;
    double pageDuration_ = 1;
    bool isPaused_ = false;
    std::unique_ptr<WhatsNewScreen> screen_;
    platform::Timer timer_;
};

} // namespace quenlot
