/*
 * Turns a tunnel state into the bar's tone, text and action, or into nothing when there is nothing
 * to report. The text of a failure comes from errorText, which translates two known codes.
 */
#include "banners/connection_status_bar_content.h"

#include "l10n/app_localizations.h"

namespace {
QString errorText(const std::optional<QString> &lastError, const AppLocalizations &texts)
{
    if (!lastError)
        return texts.statusError();
    if (*lastError == u"no_network_permission")
        return texts.noNetworkPermission();
    if (*lastError == u"biometric_required_canceled")
        return texts.biometricRequiredCanceled();
    // Any other error is shown as it arrived, untranslated.
    return *lastError;
}
} // namespace

std::optional<ConnectionStatusBarContent>
ConnectionStatusBarContent::forState(TunnelState state, const std::optional<QString> &lastError,
                                     const QString &label, const AppLocalizations &texts)
{
    ConnectionStatusBarContent c;
    switch (state) {
    case TunnelState::disconnected:
    case TunnelState::connected:
        return std::nullopt;
    case TunnelState::connecting:
        // The label "Office" gives the connecting text followed by " · Office"; an empty label
        // leaves no dangling separator.
        c.text = label.isEmpty() ? texts.connecting()
                                 : texts.connecting() + QStringLiteral(" · ") + label;
        c.action = Action::cancel;
        c.actionLabel = texts.cancel();
        return c;
    case TunnelState::disconnecting:
        // Tone and action keep their defaults, so the bar shows progress with no button.
        c.text = texts.disconnecting();
        return c;
    case TunnelState::error:
        c.tone = Tone::error;
        c.text = errorText(lastError, texts);
        c.action = Action::retry;
        c.actionLabel = texts.retry();
        return c;
    }
    // A state without a case above shows nothing.
    return std::nullopt;
}
