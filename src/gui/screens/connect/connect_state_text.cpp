/*
 * Maps a tunnel state to its localised words, its label tone and its colour. Both functions are
 * pure switches over the same states, so a new state needs a case in each for the words and the
 * colour to agree.
 */
#include "screens/connect/connect_state_text.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"

ConnectStateText ConnectStateText::of(TunnelState state, const AppLocalizations &texts)
{
    switch (state) {
    case TunnelState::disconnected:
        return {texts.notConnected(), Label::Tone::muted};
    case TunnelState::connecting:
        return {texts.connecting(), Label::Tone::warning};
    case TunnelState::connected:
        return {texts.connected(), Label::Tone::good};
    case TunnelState::disconnecting:
        return {texts.disconnecting(), Label::Tone::warning};
    case TunnelState::error:
        return {texts.statusError(), Label::Tone::error};
    }
    // Reached just for a value outside the cases above, which then reads as not connected; having
    // no default lets compilers warn about an unhandled enumerator.
    return {texts.notConnected(), Label::Tone::muted};
}

QColor ConnectStateText::colour(TunnelState state, const Theme &theme)
{
    switch (state) {
    case TunnelState::connecting:
    case TunnelState::disconnecting:
        return Theme::warning();
    case TunnelState::connected:
        return Theme::good();
    case TunnelState::error:
        return theme.colors.error;
    case TunnelState::disconnected:
        break;
    }
    return theme.muted();
}
