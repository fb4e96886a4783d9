/*
 * Implements the session's timers over single-shot QTimers, each owned by the object NewTimer
 * returns.
 */
#include "SessionTimer.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

class QtSessionTimer final : public SessionTimer
{
public:
    explicit QtSessionTimer(std::function<void()> onTimeout)
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, std::move(onTimeout));
    }
    void Start(double dblSeconds) override
    {
        // Rounds up, so 0.0015 s becomes 2 ms; zero, negative and NaN give 0. The cap keeps the
        // cast within int.
        const double dblMs = dblSeconds > 0 ? std::ceil(dblSeconds * 1000.0) : 0.0;
        timer.start(static_cast<int>(std::min(dblMs, 1.0e9)));
    }
    void Stop() override { timer.stop(); }

private:
    QTimer timer;
};

} // namespace

std::unique_ptr<SessionTimer> QtTimerFacility::NewTimer(std::function<void()> onTimeout)
{
    return std::make_unique<QtSessionTimer>(std::move(onTimeout));
}
