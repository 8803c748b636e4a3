/*
 * Turns a snapshot of the account into the strip to show. stripFor() settles the kind first, then
 * fills in title, body and buttons for it; the two offers decide which single button a trial strip
 * gets. The result depends on the arguments alone.
 */
#include "banners/trial_strip_rule.h"

#include "l10n/app_localizations.h"

#include <algorithm>

TrialStripRule::Kind TrialStripRule::kindFor(const Inputs &inputs)
{
    if (!inputs.me || !inputs.hasSession)
        return Kind::none;
    if (inputs.me->isTrial)
        return Kind::trial;
    // A lapsed account that still has a subscription gets no strip.
    if (inputs.me->accessLapsed() && !inputs.hasSubscription)
        return Kind::lapsed;
    return Kind::none;
}

bool TrialStripRule::offersTelegram(const Inputs &inputs)
{
    return inputs.telegram && inputs.telegram->available && !inputs.telegram->linked;
}

bool TrialStripRule::offersEmail(const Inputs &inputs)
{
    return !offersTelegram(inputs) && inputs.me && !inputs.me->emailVerified &&
           !inputs.me->email.isEmpty();
}

TrialStripRule::Strip TrialStripRule::stripFor(const Inputs &inputs, const AppLocalizations &texts)
{
    Strip strip;
    strip.kind = kindFor(inputs);
    if (strip.kind == Kind::none)
        return strip;
    if (strip.kind == Kind::lapsed) {
        strip.title = texts.trialEndedTitle();
        strip.body = texts.trialEndedBody();
        strip.buttons = {{Action::enterPromo, texts.trialPromoButton(), true},
                         {Action::pay, texts.trialBannerPay(), true}};
        return strip;
    }
    // kindFor() gives no kind but none without `me`, so it is set here.
    const MeResponse &me = *inputs.me;
    // Hours are named from 1 to 23 only. With 24 hours and 1 day left the title counts 1 day; the
    // clamp keeps the number between 0 and 999 before it is narrowed to int, so 1200 days read as
    // 999.
    if (me.trialHoursLeft >= 1 && me.trialHoursLeft <= 23)
        strip.title = texts.trialBannerHoursLeft(int(me.trialHoursLeft));
    else
        strip.title = texts.trialBannerDaysLeft(int(std::clamp<qint64>(me.trialDaysLeft, 0, 999)));
    const bool telegram = offersTelegram(inputs);
    const bool email = offersEmail(inputs);
    if (telegram || email)
        strip.body =
            inputs.emailSent ? texts.trialVerifyEmailSent() : texts.trialAttachTelegramBody();
    if (telegram)
        strip.buttons = {{Action::attachTelegram, texts.trialBannerAttachTelegram(), !inputs.busy}};
    else if (email)
        strip.buttons = {
            {Action::verifyEmail, texts.trialVerifyEmailCta(), !inputs.busy && !inputs.emailSent}};
    else
        strip.buttons = {{Action::pay, texts.trialBannerPay(), true}};
    return strip;
}
