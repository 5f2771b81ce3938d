#pragma once

// The history window ("history"): a sidebar of its three sections (Today, Notes, Parked) and
// the page of the selected one. The selected section lives in the application model, so the
// window reopens on the page last shown. The window is made on the first show() and kept;
// show() on an open window raises it. Its lists follow the store while the window is shown.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/history/NotesModel.h"
#include "windows/history/ParkedModel.h"
#include "windows/history/TodayModel.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QString>

#include <functional>
#include <memory>
#endif

class QQmlEngine;
class QQuickWindow;

namespace quenlot {

class AppModel;

class HistoryWindow final : public QObject {
    Q_OBJECT
    // The selected section's raw value ("today", "notes", "parked"); "today" while none.
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(quenlot::history::TodayModel* today READ today CONSTANT)
    Q_PROPERTY(quenlot::history::NotesModel* notes READ notes CONSTANT)
    Q_PROPERTY(quenlot::history::ParkedModel* parked READ parked CONSTANT)

public:
    struct Options {
        // The display text of the "parkThought" shortcut; the Parked page shows it when there is one.
        history::ParkedModel::ShortcutText parkShortcut;
        // Puts a note's workspace back; without it the Notes page offers no restore.
        std::function<void(const ResumeRecord&)> restoreWorkspace;
    };

    // `engine` loads the window (it is prepared for the window kit here); every argument must
    // outlive the window object.
    HistoryWindow(AppModel& model, platform::Scheduler& scheduler, QQmlEngine& engine, Options options = {},
                  QObject* parent = nullptr);
    ~HistoryWindow() override;

    // Opens the window, or raises and activates it when it is open.
    void show();
    void close();
    // None until the first show(), or when it could not be loaded.
    QQuickWindow* window() const;

    QString section() const;
    // Accepts exactly the three raw values; anything else is ignored.
    void setSection(const QString& raw);

    history::TodayModel* today() const { return today_.get(); }
    history::NotesModel* notes() const { return notes_.get(); }
    history::ParkedModel* parked() const { return parked_.get(); }

signals:
    void sectionChanged();

private:
    void setListsActive(bool active);

    AppModel& model_;
    QQmlEngine& engine_;
    std::unique_ptr<history::TodayModel> today_;
    std::unique_ptr<history::NotesModel> notes_;
    std::unique_ptr<history::ParkedModel> parked_;
    // Held as a plain window: while it is destroyed it is no longer a Quick window.
    QPointer<QWindow> window_;
};

} // namespace quenlot
