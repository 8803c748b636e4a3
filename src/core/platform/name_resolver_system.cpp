#include "platform/name_resolver_system.h"

#include "util/shared_outcome.h"

#include <QHostInfo>

QCoro::Task<bool> SystemNameResolver::resolves(QString hostName)
{
    SharedOutcome<bool> outcome;
    QHostInfo::lookupHost(hostName, [outcome](const QHostInfo &info) mutable {
        outcome.setValue(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
    });
    co_return co_await outcome;
}
