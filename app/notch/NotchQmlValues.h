#pragma once

// The notch's values as the QML views read them, and the actions as they send them. Payloads
// become plain JavaScript objects: field names as in C++, dates as seconds since 2001-01-01 (the
// form Kit.timeAgoText takes), absent optionals as null, arrays in order, enumerations by their
// case names. Actions are named by their case ("goBack", "switchTo", ...) with at most one
// argument, a string.
#ifndef Q_MOC_RUN
#include "notch/Countdown.h"
#include "notch/NotchAction.h"
#include "notch/NotchContent.h"
#endif

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace quenlot::qml {

QString caseName(const NotchContent& content);
QVariantMap payload(const NotchContent& content);
QVariantMap compactActivity(const CompactActivity& activity);
QVariantMap context(const ContextInfo& info);

// The action a view names, or none when the name is unknown or its argument is missing or not
// what the action carries (a thought's identifier must be a UUID).
std::optional<NotchAction> action(const QString& name, const QVariant& argument);

} // namespace quenlot::qml
