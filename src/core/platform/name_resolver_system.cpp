/*
 * Bridges a callback-based lookup to a coroutine: the callback classifies the reply into a shared
 * outcome, which the coroutine awaits.
 */
#include "platform/name_resolver_system.h"

#include "util/shared_outcome.h"

QCoro::Task<NameLookup> SystemNameResolver::lookup(QString hostName)
{
    SharedOutcome<NameLookup> outcome;
    QHostInfo::lookupHost(hostName, [outcome](const QHostInfo &info) mutable {
        outcome.setValue(classify(info.error(), !info.addresses().isEmpty()));
    });
    co_return co_await outcome;
}

NameLookup SystemNameResolver::classify(QHostInfo::HostInfoError error, bool hasAddresses)
{
    switch (error) {
    case QHostInfo::NoError:
        // A lookup can succeed with an empty address list; that counts as an unknown name, not as
        // a missing network.
        return hasAddresses ? NameLookup::resolved : NameLookup::unknownName;
    case QHostInfo::HostNotFound:
        return NameLookup::unknownName;
    case QHostInfo::UnknownError:
        break;
    }
    return NameLookup::noNetwork;
}
