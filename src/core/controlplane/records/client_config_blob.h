#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

#include <QByteArray>

// The answer to a conditional configuration fetch. Without a document the server answered "not
// modified" and the tag is the one the request carried.
struct ClientConfigBlob
{
    std::optional<nlohmann::ordered_json> config;
    std::optional<QString> etag;
    // The document's text exactly as received; its signature covers this text.
    QByteArray body = {};
};
