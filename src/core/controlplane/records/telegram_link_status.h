#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

// Whether the account is linked to Telegram.
struct TelegramLinkStatus
{
    bool linked = false;
    bool available = false;

    static TelegramLinkStatus fromJson(const nlohmann::ordered_json &object);
};
