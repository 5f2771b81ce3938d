#pragma once

// Counts signals: whatever it is connected to bumps its count, on the thread it lives on.
#include <QObject>

#include <atomic>
#include <cstdint>

namespace platform::atspi {

class ChangeCounter : public QObject {
    Q_OBJECT
public:
    explicit ChangeCounter(std::atomic<std::uint64_t>& changes) : changes_(changes) {}

public slots:
    void changed() { changes_.fetch_add(1, std::memory_order_acq_rel); }

private:
    std::atomic<std::uint64_t>& changes_;
};

} // namespace platform::atspi
