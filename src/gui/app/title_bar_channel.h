#pragma once

class HostChannel;

// The host side of the window channel: on Windows "setDarkTitleBar" (one bool) switches the title
// bar of every top-level window that exists at the call to the dark or light look through DWM
// (the theme holder repeats the call every 4 s while the host setting is readable). Elsewhere
// nothing answers the channel.
class TitleBarChannel final
{
public:
    explicit TitleBarChannel(HostChannel &channel);
    ~TitleBarChannel();
    TitleBarChannel(const TitleBarChannel &) = delete;
    TitleBarChannel &operator=(const TitleBarChannel &) = delete;

private:
    HostChannel &m_channel;
};
