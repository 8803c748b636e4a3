#pragma once

#include <QHash>
#include <QString>

struct Theme;

// The one style sheet of the application, generated from a theme: the look of every kit widget
// that Qt can style (buttons, fields, chips, labels, cards, scroll bars, tool tips). Painted
// widgets read the theme directly.
class ThemeStyleSheet final
{
public:
    static QString build(const Theme &theme);

    // The colour tokens the template uses ("primary", "onSurface", ...), as #AARRGGBB.
    static QHash<QString, QString> tokens(const Theme &theme);
    // Replaces every "{token}" of the template; an unknown token is left as it stands.
    static QString fill(const QString &templ, const QHash<QString, QString> &tokens);
};
