#pragma once

#include "util/record_format_error.h"

// Runs one record reader over fuzzed input: the record error is the expected way to refuse a
// wrong shape, anything else escaping is a finding.
template<typename F>
void decodeRecord(F read)
{
    try {
        read();
    } catch (const RecordFormatError &) {
    }
}
