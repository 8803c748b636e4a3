#pragma once

#include <QCoroTask>
#include <QString>

// Looks a host name up through the system's name resolution.
class NameResolver
{
public:
    virtual ~NameResolver() = default;

    // True when the name resolved to at least one address; false when the lookup failed (no
    // network, no resolver, unknown name).
    virtual QCoro::Task<bool> resolves(QString hostName) = 0;
};
