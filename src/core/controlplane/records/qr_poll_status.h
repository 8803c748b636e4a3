#pragma once

// Where a QR sign-in stands, as one poll saw it.
enum class QrPollStatus
{
    Pending,
    Approved,
    Expired,
    Rejected
};
