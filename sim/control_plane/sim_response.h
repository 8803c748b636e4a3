#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <nlohmann/json.hpp>

#include <string>

// A complete answer of the simulator (status, headers, body). `stream` marks the event-stream
// answer, whose body stays open after the head.
struct SimResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool stream = false;

    void addHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(name, value));
    }

    static SimResponse json(int status, const nlohmann::ordered_json &doc)
    {
        SimResponse r;
        r.status = status;
        r.addHeader("Content-Type", "application/json");
        const std::string text = doc.dump();
        r.body = QByteArray(text.data(), qsizetype(text.size()));
        return r;
    }

    static SimResponse empty(int status = 204)
    {
        SimResponse r;
        r.status = status;
        return r;
    }

    // The error body every endpoint uses: {"code": ..., "message": ...}.
    static SimResponse error(int status, const std::string &code, const std::string &message = {})
    {
        nlohmann::ordered_json doc;
        doc["code"] = code;
        doc["message"] = message.empty() ? code : message;
        return json(status, doc);
    }
};
