#pragma once

#include "platform/link_opener.h"

#include <QList>

// Records the addresses handed to the host instead of opening them.
class RecordingLinkOpener final : public LinkOpener
{
public:
    bool openExternal(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }

    QList<QUrl> opened;
    bool answer = true;
};
