#pragma once

// The recorder control's behaviour, behind ShortcutRecorder.qml: it shows the combination in
// force for its name, records a new one after a click (the grabs are given back meanwhile, so
// that every key reaches it), writes it for the name, and removes it on request. It never
// takes the keyboard focus by itself when its window is activated: only a click (or Tab)
// gives it the keyboard, and only a click starts recording.
#include "shortcuts/ShortcutCenter.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

#include <optional>
#include <string>

namespace quenlot {

class ShortcutRecorderField : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The shortcut's name: "askResumeNote", "parkThought" or "toggleFocus".
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The combination for people ("Alt+Super+J"); empty when there is none.
    Q_PROPERTY(QString displayText READ displayText NOTIFY displayChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // Why the combination is not in force, for people; empty when it is (or there is none).
    Q_PROPERTY(QString problem READ problem NOTIFY displayChanged)
    // The center it records into; the program's shared one unless set.
    Q_PROPERTY(quenlot::ShortcutCenter* center READ center WRITE setCenter NOTIFY centerChanged)

public:
    explicit ShortcutRecorderField(QQuickItem* parent = nullptr);
    ~ShortcutRecorderField() override;

    QString name() const { return name_; }
    void setName(const QString& name);
    QString displayText() const;
    bool recording() const { return recording_; }
    QString problem() const;
    ShortcutCenter* center() const;
    void setCenter(ShortcutCenter* center);

    // Takes the keyboard and listens for a combination.
    Q_INVOKABLE void startRecording();
    // Stops listening and keeps the combination in force.
    Q_INVOKABLE void cancelRecording();
    // Removes the name's combination.
    Q_INVOKABLE void clear();
    // One key press while recording: Escape cancels; a combination that may be taken
    // system-wide is written for the name and ends the recording; anything else (a modifier
    // alone, a plain letter) waits for more. True when the press was used.
    Q_INVOKABLE bool recordKey(int key, int modifiers);

    // The canonical key name of a Qt key, none for keys a shortcut cannot use.
    static std::optional<std::string> keyName(int qtKey);

signals:
    void nameChanged();
    void displayChanged();
    void recordingChanged();
    void centerChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setRecording(bool recording);
    void follow(ShortcutCenter* center);

    QString name_;
    bool recording_ = false;
    QPointer<ShortcutCenter> center_;
    QMetaObject::Connection changes_;
};

// Prepares `engine` to import the "Quenlot.Shortcuts" module (its types are registered once).
void registerShortcutsQmlModule(QQmlEngine& engine);

} // namespace quenlot
