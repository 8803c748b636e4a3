#pragma once

#include "tunnel/tunnel_state.h"
#include "widgets/label.h"

#include <QColor>
#include <QString>

class AppLocalizations;
struct Theme;

// The words and the colour of each tunnel state, as the connect screen shows them.
struct ConnectStateText
{
    QString text;
    Label::Tone tone = Label::Tone::muted;

    static ConnectStateText of(TunnelState state, const AppLocalizations &texts);
    // The colour of a state: muted, amber, green or the theme's error colour.
    static QColor colour(TunnelState state, const Theme &theme);
};
