#pragma once

#include "tunnel/tunnel_state.h"

#include <QString>

#include <optional>

class AppLocalizations;

// What the connection status bar shows: nothing while disconnected or connected, otherwise a
// tone, one line of text and at most one action.
struct ConnectionStatusBarContent
{
    enum class Tone
    {
        progress, // amber: connecting or disconnecting
        error
    };
    enum class Action
    {
        none,
        cancel, // disconnects the attempt
        retry   // connects again
    };

    Tone tone = Tone::progress;
    QString text;
    Action action = Action::none;
    QString actionLabel;

    // `label` is the selected configuration's label, "" without a selection.
    static std::optional<ConnectionStatusBarContent>
    forState(TunnelState state, const std::optional<QString> &lastError, const QString &label,
             const AppLocalizations &texts);
};
