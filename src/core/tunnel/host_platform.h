#pragma once

#include <QString>

// The host the client was built for.
class HostPlatform final
{
public:
    static const HostPlatform &instance();

    // "windows" on Windows, "linux" on Linux.
    QString tag() const;
    // The tunnel runs system-wide on desktop hosts.
    bool useDesktopVpn() const { return true; }
    // Entries that exist only on mobile hosts are left out here.
    static constexpr bool useMobileVpn = false;

private:
    HostPlatform() = default;
};
