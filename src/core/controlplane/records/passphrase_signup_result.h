#pragma once

#include "controlplane/records/session.h"
#include "controlplane/records/trial_verdict.h"

#include <optional>

// The answer to an anonymous sign-up: a session plus the credentials the server issued.
struct PassphraseSignupResult
{
    Session session;
    QString accountNumber;
    QString passphrase;
    std::optional<TrialVerdict> trial;

    static PassphraseSignupResult fromJson(const nlohmann::ordered_json &object,
                                           const QDateTime &now);
};
