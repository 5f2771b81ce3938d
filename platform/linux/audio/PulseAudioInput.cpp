// The sound server's sources and recording streams, mirrored from its own thread.
#include "platform/linux/PulseAudioInput.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>

#include <algorithm>
#include <mutex>

namespace platform {

namespace pulse {

AudioDevice deviceFor(std::uint32_t sourceIndex) { return static_cast<AudioDevice>(sourceIndex) + 1; }

AudioDevice defaultDevice(const ServerState& state) {
    if (state.defaultSourceName.empty()) return 0;
    const auto it = std::find_if(state.sources.begin(), state.sources.end(),
                                 [&](const auto& s) { return s.name == state.defaultSourceName; });
    return it == state.sources.end() ? 0 : deviceFor(it->index);
}

bool isRecorder(const SourceOutputDescription& output) {
    auto flag = [&](const char* key) {
        const auto it = output.properties.find(key);
        return it != output.properties.end() && (it->second == "true" || it->second == "1");
    };
    const bool meter = output.resampleMethod == "peaks" || flag("stream.monitor") || flag("resample.peaks");
    return !output.corked && !meter;
}

std::optional<bool> isInUse(const ServerState& state, AudioDevice device) {
    if (device == 0) return std::nullopt;
    const auto source = std::find_if(state.sources.begin(), state.sources.end(),
                                     [&](const auto& s) { return deviceFor(s.index) == device; });
    if (source == state.sources.end()) return std::nullopt;
    if (source->isMonitor) return false;
    return std::any_of(state.outputs.begin(), state.outputs.end(),
                       [&](const auto& o) { return o.source == source->index && isRecorder(o); });
}

} // namespace pulse

namespace {

constexpr std::string_view outageText =
    "Serveur de son injoignable (%{public}s) : le micro compte comme libre jusqu'à son retour";
constexpr std::string_view backText = "Serveur de son de nouveau joignable";

} // namespace

// Everything the library's thread touches. `state`, `connected` and `error` are read by the GUI
// thread under `mutex`; the rest belongs to the library's thread (or to whoever holds the
// mainloop's lock).
struct PulseAudioInput::Connection {
    PulseAudioInput* owner;
    std::optional<std::string> server;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    bool lossReported = false;  // for the current context

    // A refresh asks for all three lists; events that arrive meanwhile ask for one more.
    bool refreshing = false;
    bool refreshAgain = false;
    pulse::ServerState pending;

    mutable std::mutex mutex;
    pulse::ServerState state;
    bool connected = false;
    int error = 0;  // the outage's first error; 0 while connected or still connecting

    Connection(PulseAudioInput* owner, std::optional<std::string> server) : owner(owner), server(std::move(server)) {
        mainloop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(mainloop);
        pa_threaded_mainloop_lock(mainloop);
        open();
        pa_threaded_mainloop_unlock(mainloop);
    }

    ~Connection() {
        pa_threaded_mainloop_lock(mainloop);
        close();
        pa_threaded_mainloop_unlock(mainloop);
        pa_threaded_mainloop_stop(mainloop);  // joins the thread: nothing is posted after this
        pa_threaded_mainloop_free(mainloop);
    }

    template <class F>
    void post(F&& f) {
        QMetaObject::invokeMethod(owner, std::forward<F>(f), Qt::QueuedConnection);
    }

    // With the mainloop locked.
    void open() {
        lossReported = false;
        refreshing = refreshAgain = false;
        context = pa_context_new(pa_threaded_mainloop_get_api(mainloop), "Quenlot");
        pa_context_set_state_callback(context, &Connection::onState, this);
        pa_context_set_subscribe_callback(context, &Connection::onEvent, this);
        // Never start a server of our own: no server means no microphone information.
        if (pa_context_connect(context, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            lost();
    }

    // With the mainloop locked.
    void close() {
        if (context == nullptr) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    void lost() {
        if (lossReported) return;
        lossReported = true;
        int code = pa_context_errno(context);
        if (code == PA_OK) code = PA_ERR_CONNECTIONTERMINATED;
        {
            std::lock_guard lock(mutex);
            connected = false;
            state = {};
            if (error == 0) error = code;
        }
        post([owner = owner, code] { owner->connectionLost(code); });
    }

    static void onState(pa_context* context, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            pa_operation_unref(pa_context_subscribe(
                context,
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE |
                                                    PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
                nullptr, nullptr));
            {
                std::lock_guard lock(self->mutex);
                self->connected = true;
                self->error = 0;
            }
            self->post([owner = self->owner] { owner->connectionReady(); });
            self->refresh();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: self->lost(); break;
        default: break;
        }
    }

    static void onEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* userdata) {
        static_cast<Connection*>(userdata)->refresh();
    }

    void refresh() {
        if (refreshing) {
            refreshAgain = true;
            return;
        }
        refreshing = true;
        pending = {};
        // Answers come in the order asked: the source-outputs' end closes the round.
        pa_operation_unref(pa_context_get_server_info(context, &Connection::onServer, this));
        pa_operation_unref(pa_context_get_source_info_list(context, &Connection::onSource, this));
        pa_operation_unref(pa_context_get_source_output_info_list(context, &Connection::onOutput, this));
    }

    static void onServer(pa_context*, const pa_server_info* info, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        if (info != nullptr && info->default_source_name != nullptr)
            self->pending.defaultSourceName = info->default_source_name;
    }

    static void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
        if (eol != 0 || info == nullptr) return;
        static_cast<Connection*>(userdata)->pending.sources.push_back(
            {info->index, info->name != nullptr ? info->name : "", info->monitor_of_sink != PA_INVALID_INDEX});
    }

    static void onOutput(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        if (eol == 0 && info != nullptr) {
            pulse::SourceOutputDescription output;
            output.index = info->index;
            output.source = info->source;
            output.corked = info->corked != 0;
            output.resampleMethod = info->resample_method != nullptr ? info->resample_method : "";
            for (const char* key : {"stream.monitor", "resample.peaks"}) {
                if (const char* value = pa_proplist_gets(info->proplist, key)) output.properties[key] = value;
            }
            self->pending.outputs.push_back(std::move(output));
            return;
        }
        // The round is over; a failed one (eol < 0) leaves the last good state standing.
        if (eol > 0) {
            {
                std::lock_guard lock(self->mutex);
                self->state = std::move(self->pending);
            }
            self->post([owner = self->owner] { owner->stateArrived(); });
        }
        self->pending = {};
        self->refreshing = false;
        if (std::exchange(self->refreshAgain, false)) self->refresh();
    }
};

PulseAudioInput::PulseAudioInput(Scheduler& scheduler, Logger logger, std::optional<std::string> server,
                                 QObject* parent)
    : AudioInput(parent), scheduler_(scheduler), logger_(std::move(logger)) {
    connection_ = std::make_unique<Connection>(this, std::move(server));
}

PulseAudioInput::~PulseAudioInput() {
    reconnectTimer_.cancel();
    connection_.reset();
}

bool PulseAudioInput::isConnected() const {
    std::lock_guard lock(connection_->mutex);
    return connection_->connected;
}

DefaultInput PulseAudioInput::defaultInput() const {
    std::lock_guard lock(connection_->mutex);
    if (!connection_->connected) return {connection_->error, 0};
    return {0, pulse::defaultDevice(connection_->state)};
}

std::optional<bool> PulseAudioInput::isRunningSomewhere(AudioDevice device) const {
    std::lock_guard lock(connection_->mutex);
    if (!connection_->connected) return std::nullopt;
    return pulse::isInUse(connection_->state, device);
}

void PulseAudioInput::watchRunning(AudioDevice device) {
    watched_.insert(device);
    lastRunning_[device] = isRunningSomewhere(device);
}

void PulseAudioInput::unwatchRunning(AudioDevice device) {
    watched_.erase(device);
    lastRunning_.erase(device);
}

void PulseAudioInput::stateArrived() {
    if (const auto now = defaultInput(); now != lastDefault_) {
        lastDefault_ = now;
        emit defaultInputChanged();
    }
    // A listener may watch or unwatch while we tell it: walk a copy.
    const auto watched = watched_;
    for (const auto device : watched) {
        if (!watched_.contains(device)) continue;
        const auto running = isRunningSomewhere(device);
        if (auto it = lastRunning_.find(device); it != lastRunning_.end() && it->second == running) continue;
        lastRunning_[device] = running;
        emit runningChanged(device);
    }
}

void PulseAudioInput::connectionReady() {
    backoff_ = firstReconnectDelay;
    if (std::exchange(outageLogged_, false)) logger_.info(backText);
}

void PulseAudioInput::connectionLost(int error) {
    if (!std::exchange(outageLogged_, true)) logger_.notice(outageText, std::string(pa_strerror(error)));
    // Each attempt reads the client configuration and knocks on the server's socket: on a desktop
    // without a sound server they come ever more rarely.
    reconnectTimer_ = scheduler_.after(backoff_, [this] { reconnect(); });
    backoff_ = std::min(backoff_ * 2, longestReconnectDelay);
    stateArrived();
}

void PulseAudioInput::reconnect() {
    auto& c = *connection_;
    pa_threaded_mainloop_lock(c.mainloop);
    c.close();
    c.open();
    pa_threaded_mainloop_unlock(c.mainloop);
}

} // namespace platform

#include "platform/linux/moc_PulseAudioInput.cpp"
