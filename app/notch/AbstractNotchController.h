#pragma once

// What the application model asks of the notch: the one object that puts cards into the notch
// and keeps the compact activity beside it. The model owns one for the life of the process; it
// shows and closes cards, lets a card take typing, sets the compact activity, switches haptics
// and hover monitoring, and reads the notch model (what is shown, the draft) and the hover
// sensor (the notch zones and the hover callback). Cards never call it: they send actions
// through the notch model's onAction callback.
#ifndef Q_MOC_RUN
#include "notch/NotchContent.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchHoverSensor.h"
#include "notch/NotchModel.h"

#include "ContextCore/Date.h"
#endif

#include <optional>

namespace quenlot {

class AbstractNotchController {
public:
    virtual ~AbstractNotchController() = default;

    virtual NotchModel& model() = 0;
    virtual NotchHoverSensor& hoverSensor() = 0;

    // Shows a card on `screen` (none: where the panel is): a card of the same kind is replaced
    // in place, one of another kind after the old one's closing animation. `forcePill` is the
    // user's pill look, `haptics` the haptics setting, `countdown` the seconds before the card
    // times out (none: it waits for the user).
    virtual void show(NotchContent content, std::optional<NotchScreen> screen, bool forcePill, bool haptics,
                      std::optional<Duration> countdown) = 0;
    // Dismisses whatever card is shown; safe when nothing is.
    virtual void close() = 0;
    // Lets the shown card take typing when it has a text field.
    virtual void activateInput() = 0;
    // Shows, updates or hides what sits beside the closed notch; `showIsland` allows the idle
    // island. An equal update changes nothing.
    virtual void setCompact(std::optional<CompactActivity> activity, std::optional<NotchScreen> screen,
                            bool forcePill, bool showIsland) = 0;
    // Starts or stops following the pointer after `hoverEnabled` or the content changed.
    virtual void updateHoverMonitoring() = 0;
    // Plays a feedback cue when haptics are enabled.
    virtual void performHaptic(NotchHaptic haptic) = 0;

    // Written by the model from the settings on every tick.
    bool hapticsEnabled = true;
    // Hover monitoring wanted while nothing is shown.
    bool hoverEnabled = false;
};

} // namespace quenlot
