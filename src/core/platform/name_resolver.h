#pragma once

#include <QCoroTask>
#include <QString>

// How a name lookup ended.
enum class NameLookup
{
    resolved,    // at least one address
    unknownName, // the resolver answered: there is no such name (or it has no address)
    noNetwork,   // no answer at all: no network, no route, no reachable resolver, a time-out
};

// Looks a host name up through the system's name resolution.
class NameResolver
{
public:
    virtual ~NameResolver() = default;

    virtual QCoro::Task<NameLookup> lookup(QString hostName) = 0;
};
