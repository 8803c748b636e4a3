#pragma once

#include "platform/link_opener.h"

// Opens addresses through the desktop's handlers (QDesktopServices).
class DesktopLinkOpener final : public LinkOpener
{
public:
    bool openExternal(const QUrl &url) override;
};
