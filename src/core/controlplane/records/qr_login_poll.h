#pragma once

#include "controlplane/records/qr_poll_status.h"
#include "controlplane/records/session.h"

#include <optional>

// One poll of a QR sign-in; the session is there only once it was approved.
struct QrLoginPoll
{
    QrPollStatus status = QrPollStatus::Pending;
    std::optional<Session> session;

    static QrLoginPoll pending() { return {QrPollStatus::Pending, std::nullopt}; }
    static QrLoginPoll approved(Session session) { return {QrPollStatus::Approved, session}; }
    static QrLoginPoll rejected() { return {QrPollStatus::Rejected, std::nullopt}; }
    static QrLoginPoll expired() { return {QrPollStatus::Expired, std::nullopt}; }
};
