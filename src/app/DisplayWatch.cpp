#include "DisplayWatch.h"

#include <QString>
#include <utility>

namespace
{

// The message handler is a plain function: the watch's callback lives here while it watches.
std::function<void()>& OnLostNow()
{
    static std::function<void()> onLost;
    return onLost;
}
QtMessageHandler previousNow = nullptr;

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& strMessage)
{
    // Said first, so the reason is on standard error even if switching off takes its time.
    if (previousNow)
        previousNow(type, context, strMessage);
    if (OnLostNow() && DisplayWatch::IsDisplayLost(type, strMessage)) {
        const std::function<void()> onLost = std::exchange(OnLostNow(), nullptr); // once
        onLost();
    }
}

} // namespace

DisplayWatch::DisplayWatch(std::function<void()> onLost)
{
    OnLostNow() = std::move(onLost);
    previous = qInstallMessageHandler(Handler);
    previousNow = previous;
}

DisplayWatch::~DisplayWatch()
{
    qInstallMessageHandler(previous);
    OnLostNow() = nullptr;
    previousNow = nullptr;
}

bool DisplayWatch::IsDisplayLost(QtMsgType type, const QString& strMessage)
{
    return (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
           (strMessage.startsWith(QLatin1String("The X11 connection broke")) ||
            strMessage.startsWith(QLatin1String("The Wayland connection broke")));
}
