/*
 * Serves one method on a host channel by setting DWM's dark-mode attribute on the application's
 * top-level windows; any other method name gets an empty QVariant. The handler lives from
 * construction to destruction, so the channel must outlive this object.
 */
#include "app/title_bar_channel.h"

#include "platform/host_channel.h"

#if defined(Q_OS_WIN)
#include <QApplication>
#include <QWidget>

#include <dwmapi.h>
#include <windows.h>

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE; older Windows 10 builds knew it as 19.
constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore20H1 = 19;

void applyDark(bool dark)
{
    const BOOL value = dark ? TRUE : FALSE;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // winId() would force a native window into being, so widgets without one are passed over.
        if (!window->testAttribute(Qt::WA_WState_Created))
            continue;
        const HWND hwnd = reinterpret_cast<HWND>(window->winId());
        // The older attribute number is tried only after the current one is refused.
        if (FAILED(DwmSetWindowAttribute(hwnd, kDarkModeAttribute, &value, sizeof(value))))
            DwmSetWindowAttribute(hwnd, kDarkModeAttributeBefore20H1, &value, sizeof(value));
    }
}
} // namespace
#endif

TitleBarChannel::TitleBarChannel(HostChannel &channel)
    : m_channel(channel)
{
#if defined(Q_OS_WIN)
    m_channel.setMethodCallHandler([](const QString &method, const QVariant &arguments) {
        if (method != QLatin1String("setDarkTitleBar"))
            return QVariant();
        applyDark(arguments.toBool());
        return QVariant(true);
    });
#endif
}

TitleBarChannel::~TitleBarChannel()
{
#if defined(Q_OS_WIN)
    m_channel.setMethodCallHandler({});
#endif
}
