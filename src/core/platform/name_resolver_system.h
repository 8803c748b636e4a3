#pragma once

#include "platform/name_resolver.h"

#include <QHostInfo>

// Name resolution through QHostInfo (the host's resolver).
class SystemNameResolver final : public NameResolver
{
public:
    QCoro::Task<NameLookup> lookup(QString hostName) override;

    // QHostInfo reports a name the resolver does not know as HostNotFound; every other error
    // means the resolver could not be asked or did not answer.
    static NameLookup classify(QHostInfo::HostInfoError error, bool hasAddresses);
};
