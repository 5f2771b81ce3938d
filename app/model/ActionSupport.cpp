#include "model/ActionSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace quenlot::actions {

namespace {
QString translated(const char* text) { return QCoreApplication::translate("AppModel", text); }
QString qt(const std::string& text) { return QString::fromStdString(text); }
} // namespace

std::string localized(const char* text) { return translated(text).toStdString(); }

std::string localized(const char* text, const std::string& first) {
    return translated(text).arg(qt(first)).toStdString();
}

std::string localized(const char* text, const std::string& first, const std::string& second) {
    return translated(text).arg(qt(first), qt(second)).toStdString();
}

std::string shortTime(Date date, const Calendar& calendar) {
    const auto instant = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround(date.unixSeconds() * 1000)),
        QTimeZone(QByteArray::fromStdString(calendar.timeZoneID())));
    return QLocale().toString(instant.time(), QLocale::ShortFormat).toStdString();
}

platform::Task<> ignoringResult(platform::Task<bool> presentation) { co_await std::move(presentation); }

} // namespace quenlot::actions
