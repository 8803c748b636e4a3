#pragma once

#include "platform/local_authenticator.h"

#include <stdexcept>

// Local user verification with scripted answers and a record of the prompts shown.
class FakeLocalAuthenticator final : public LocalAuthenticator
{
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return supported; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return canCheck; }
    // Returns a copy: g++ 12 moves a plain member named in co_return.
    QCoro::Task<QStringList> enrolledBiometrics() override { co_return QStringList(enrolled); }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        prompts.append(reason);
        if (failPrompt)
            throw std::runtime_error("verification service failed");
        co_return answer;
    }
    void setOwnerWindow(quintptr nativeWindow) override { ownerWindow = nativeWindow; }

    bool supported = true;
    bool canCheck = true;
    QStringList enrolled{QStringLiteral("strong")};
    bool answer = true;
    bool failPrompt = false;
    QStringList prompts;
    quintptr ownerWindow = 0;
};
