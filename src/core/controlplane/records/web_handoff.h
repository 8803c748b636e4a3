#pragma once

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>

// A one-time link that opens the website signed in.
struct WebHandoff
{
    QUrl handoffUrl;
    QString nonce;
    std::chrono::seconds ttl{0};

    static WebHandoff fromJson(const nlohmann::ordered_json &object);
};
