#pragma once

#include "controlplane/records/me_response.h"
#include "controlplane/records/telegram_link_status.h"

#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;

// What the trial banner shows for the account's state: nothing, the trial strip with its one
// next step, or the lapsed strip. Pure, so that the choice is tested as a table.
class TrialStripRule final
{
public:
    struct Inputs
    {
        std::optional<MeResponse> me;
        bool hasSession = false;
        bool hasSubscription = false;
        std::optional<TelegramLinkStatus> telegram; // absent until loaded, or when loading failed
        bool busy = false;
        bool emailSent = false;
    };

    enum class Kind
    {
        none,
        trial,
        lapsed
    };
    enum class Action
    {
        attachTelegram,
        verifyEmail,
        pay,
        enterPromo
    };
    struct Button
    {
        Action action;
        QString label;
        bool enabled = true;

        bool operator==(const Button &) const = default;
    };
    struct Strip
    {
        Kind kind = Kind::none;
        QString title;
        QString body; // "" for none
        QList<Button> buttons;
    };

    static Kind kindFor(const Inputs &inputs);
    static Strip stripFor(const Inputs &inputs, const AppLocalizations &texts);
    // Telegram is offered when its state is loaded, available and not linked.
    static bool offersTelegram(const Inputs &inputs);
    // The e-mail step is offered when Telegram is not, and there is an unverified address.
    static bool offersEmail(const Inputs &inputs);
};
