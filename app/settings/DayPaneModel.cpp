#include "settings/DayPaneModel.h"

#include <algorithm>

namespace quenlot {

DayPaneModel::DayPaneModel(AppSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    connect(&settings_, &AppSettings::eveningMinutesChanged, this, &DayPaneModel::eveningChanged);
}

void DayPaneModel::setEveningTime(int hour, int minute) {
    settings_.setEveningMinutes(std::clamp(hour, 0, 23) * 60 + std::clamp(minute, 0, 59));
}

} // namespace quenlot

#include "moc_DayPaneModel.cpp"
