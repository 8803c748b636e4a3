#pragma once

#include <QString>

// Byte figures of the usage screen.
struct UsageFormat final
{
    // "0 B" below one byte; else the value in B, KB, MB, GB or TB (steps of 1024, TB at most)
    // with 2 decimals below 10, 1 below 100 and none from 100 on, chosen before rounding.
    static QString _formatBytes(qint64 n);
};
