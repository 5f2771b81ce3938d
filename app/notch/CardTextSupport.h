#pragma once

// Helpers that the cards' text files share: QML's null, and ICU's strings as Qt's.
#include <unicode/unistr.h>

#include <QString>
#include <QVariant>

namespace quenlot::cards::support {

// A value QML reads as null or undefined.
inline bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// QML's null.
inline QVariant nullValue() { return QVariant::fromValue(nullptr); }

inline QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

} // namespace quenlot::cards::support
