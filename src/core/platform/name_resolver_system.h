#pragma once

#include "platform/name_resolver.h"

// Name resolution through QHostInfo (the host's resolver).
class SystemNameResolver final : public NameResolver
{
public:
    QCoro::Task<bool> resolves(QString hostName) override;
};
