/*
 * Turns the name of a fault into its `SimFault::Kind` by an exact, case-sensitive search through a
 * fixed table.
 */
#include "sim_fault.h"

#include <QList>
#include <QPair>

SimFault::Kind SimFault::kindFromName(const QString &name, bool *ok)
{
    static const QList<QPair<QString, Kind>> names = {
        {QStringLiteral("close"), Kind::Close},
        {QStringLiteral("reset"), Kind::Reset},
        {QStringLiteral("slow_head"), Kind::SlowHead},
        {QStringLiteral("late_answer"), Kind::LateAnswer},
        {QStringLiteral("status"), Kind::Status},
        {QStringLiteral("unauthorized"), Kind::Unauthorized},
        {QStringLiteral("malformed"), Kind::Malformed},
        {QStringLiteral("wrong_types"), Kind::WrongTypes},
        {QStringLiteral("stream_drop"), Kind::StreamDrop},
    };
    for (const auto &n : names) {
        if (n.first == name) {
            if (ok)
                *ok = true;
            return n.second;
        }
    }
    // An unknown name also returns `Kind::Status`, the same value as the valid name "status", so
    // only `ok` tells the two apart.
    if (ok)
        *ok = false;
    return Kind::Status;
}
