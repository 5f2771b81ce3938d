#pragma once

// The Notes pane's status row of the on-device model: its colour and message, read from the
// resume-note suggester each time the pane asks.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "intelligence/ResumeSuggester.h"
#endif

#include <QObject>
#include <QString>

namespace quenlot {

struct AIStatusRow {
    QString color;    // a colour name the views know
    QString message;  // English, the key of the string table
    friend bool operator==(const AIStatusRow&, const AIStatusRow&) = default;
};
AIStatusRow aiStatusRow(ResumeSuggester::Status status);

class NotesPaneModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)

public:
    explicit NotesPaneModel(const ResumeSuggester& suggester, QObject* parent = nullptr);

    QString statusColor() const { return row_.color; }
    QString statusMessage() const { return row_.message; }
    // Asks the model's state again (when the section is drawn).
    Q_INVOKABLE void refresh();

signals:
    void statusChanged();

private:
    const ResumeSuggester& suggester_;
    AIStatusRow row_;
};

} // namespace quenlot
