/*
 * Plain values of one payment; the amount is an integer, so cents carry no rounding error.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

// One payment of the account.
struct PaymentRecord
{
    QString provider;
    qint64 amountCents = 0;
    QString currency;
    QString status;
    QDateTime createdAt;

    static PaymentRecord fromJson(const nlohmann::ordered_json &object);
};
