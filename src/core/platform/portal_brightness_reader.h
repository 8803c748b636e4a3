#pragma once

#include "platform/host_brightness_reader.h"

#include <QString>

// The Linux reader: asks the desktop portal (org.freedesktop.portal.Settings.Read) on the session
// bus for org.freedesktop.appearance color-scheme. 1 ("prefer dark") is dark; 0 ("no
// preference") and 2 ("prefer light") are light, as the desktop then shows its light default.
// Without a session bus or a portal, or on a slow answer, nothing.
class PortalBrightnessReader final : public HostBrightnessReader
{
public:
    static constexpr char portalService[] = "org.freedesktop.portal.Desktop";

    explicit PortalBrightnessReader(QString service = QString::fromLatin1(portalService),
                                    int timeoutMs = 1000);

    QCoro::Task<std::optional<HostBrightness>> read() override;

    // The brightness a color-scheme value stands for; nothing for a value that is not a number.
    static std::optional<HostBrightness> fromColorScheme(const QVariant &value);

private:
    QString m_service;
    int m_timeoutMs;
};
