/*
 * Turns a theme into the text of a Qt style sheet. build() has tokens() work out a table of names
 * and their text from the theme, then fill() copies the template and puts that text where a known
 * name stands in braces. Nothing is kept between calls, so they need no order, and a changed theme
 * shows only in a sheet built after the change. A name must be spelled alike in the table and in
 * the template: a mismatch raises no error and stays in the sheet as literal text.
 */
#include "theme/theme_style_sheet.h"

#include "theme/theme.h"

namespace {

// Alpha comes first, the order in which Qt style sheets read eight digits: half-transparent red is
// #80ff0000. The default form of name() leaves alpha out, which would turn the tints opaque.
QString hex(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Source-over composite of `top` on an opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom)
{
    // Each channel is weighted by the alpha of `top` alone. At alpha 0.10, a channel of 1.0 over
    // one of 0.2 gives about 1.0 * 0.10 + 0.2 * 0.90 = 0.28.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a), 1.0);
}

// Kit class names are the selectors; tones and sizes are dynamic properties set before the
// widget is first polished.
const char *const kTemplate = R"QSS(
QToolTip { background: {inverseSurface}; color: {onInverseSurface}; border: none;
    border-radius: 6px; padding: 6px 8px; }
QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: {scrollHandle}; border-radius: 3px; min-height: 32px; min-width: 32px; }
QScrollBar::handle:hover { background: {outline}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QDialog { background: {card}; }

Card { background: {card}; border: 1px solid {outlineVariant}; border-radius: {rCard}px; }
Card[tone="outlined"] { background: transparent; }

Label[tone="muted"] { color: {onSurfaceVariant}; }
Label[tone="primary"] { color: {primary}; }
Label[tone="error"] { color: {error}; }
Label[tone="good"] { color: {good}; }
Label[tone="warning"] { color: {warning}; }
Label[tone="warningStrong"] { color: {warningStrong}; }
SectionHeader { color: {onSurfaceVariant}; }

FilledButton { background: {primary}; color: {onPrimary}; border: 2px solid transparent;
    border-radius: {rButton}px; padding: 0px 18px; min-height: 36px; }
FilledButton:hover { background: {primaryHover}; }
FilledButton:pressed { background: {primaryPressed}; }
FilledButton[tone="error"] { background: {error}; color: {onError}; }
FilledButton[tone="error"]:hover { background: {errorHover}; }
FilledButton[keyboardFocus="true"] { border: 2px solid {focusRing}; }
FilledButton:disabled { background: {disabledFill}; color: {disabledText}; }

OutlinedButton { background: transparent; color: {primary}; border: 1px solid {outline};
    border-radius: {rButton}px; padding: 0px 20px; min-height: 38px; }
OutlinedButton:hover { background: {primaryHoverTint}; }
OutlinedButton:pressed { background: {primaryPressedTint}; }
OutlinedButton[keyboardFocus="true"] { border: 2px solid {primary}; padding: 0px 19px;
    min-height: 36px; }
OutlinedButton:disabled { color: {disabledText}; border-color: {disabledFill}; }

TextButton { background: transparent; color: {primary}; border: none;
    border-radius: {rButton}px; padding: 0px 12px; min-height: 36px; }
TextButton[compact="true"] { padding: 0px 8px; min-height: 28px; }
TextButton:hover { background: {primaryHoverTint}; }
TextButton:pressed { background: {primaryPressedTint}; }
TextButton[tone="error"] { color: {error}; }
TextButton[tone="error"]:hover { background: {errorHoverTint}; }
TextButton[tone="onSurface"] { color: {onSurface}; }
TextButton[tone="onSurface"]:hover { background: {hoverTint}; }
TextButton[tone="muted"] { color: {onSurfaceVariant}; }
TextButton[tone="muted"]:hover { background: {hoverTint}; }
TextButton[keyboardFocus="true"] { background: {primaryPressedTint}; }
TextButton:disabled { color: {disabledText}; }

IconButton { background: transparent; border: none; border-radius: 18px; padding: 0px; }
IconButton:hover { background: {hoverTint}; }
IconButton:pressed { background: {pressedTint}; }
IconButton[keyboardFocus="true"] { background: {pressedTint}; }
IconButton[small="true"] { border-radius: 14px; }

TextField { background: {field}; color: {onSurface}; border: 1px solid {outlineVariant};
    border-radius: {rField}px; padding: 0px 13px; min-height: 46px;
    selection-background-color: {selection}; selection-color: {onSurface}; }
TextField:hover { border-color: {outline}; }
TextField:focus { border: 2px solid {primary}; padding: 0px 12px; min-height: 44px; }
TextField:disabled { color: {disabledText}; border-color: {disabledFill}; }
TextField[error="true"] { border: 2px solid {error}; padding: 0px 12px; min-height: 44px; }

Chip { background: transparent; color: {onSurface}; border: 1px solid {outlineVariant};
    border-radius: {rChip}px; padding: 0px 12px; min-height: 32px; }
Chip:hover { background: {hoverTint}; }
Chip:checked { background: {selectedTint}; color: {primary}; border-color: {primaryBorder}; }
Chip[keyboardFocus="true"] { border-color: {primary}; }
Chip:disabled { color: {disabledText}; }

MultiLineField { background: {field}; color: {onSurface}; border: 1px solid {outlineVariant};
    border-radius: {rField}px; padding: 6px 6px;
    selection-background-color: {selection}; selection-color: {onSurface}; }
MultiLineField:hover { border-color: {outline}; }
MultiLineField:focus { border: 2px solid {primary}; padding: 5px 5px; }
MultiLineField:disabled { color: {disabledText}; border-color: {disabledFill}; }
MultiLineField[error="true"] { border: 2px solid {error}; padding: 5px 5px; }

DropDownField { background: {field}; color: {onSurface}; border: 1px solid {outlineVariant};
    border-radius: {rField}px; padding: 0px 40px 0px 13px; min-height: 46px; }
DropDownField:hover { border-color: {outline}; }
DropDownField:focus { border: 2px solid {primary}; padding: 0px 39px 0px 12px; }
DropDownField:disabled { color: {disabledText}; border-color: {disabledFill}; }
DropDownField::drop-down { border: none; width: 0px; }
DropDownField::down-arrow { image: none; width: 0px; height: 0px; }
DropDownField QAbstractItemView { background: {card}; color: {onSurface};
    border: 1px solid {outlineVariant}; outline: none; padding: 4px;
    selection-background-color: {selectedTint}; selection-color: {onSurface}; }

Label#snack_bar_text { color: {onSnackBar}; }
QPlainTextEdit#log_text { background: {card}; color: {onSurface};
    border: 1px solid {outlineVariant}; border-radius: {rCard}px; padding: 8px; }
QFrame#link_device_warning { background: {errorContainerTint}; border-radius: 12px; }
)QSS";

} // namespace

// Works out each value the template needs, so the template itself holds no colour arithmetic. Keys
// must consist of ASCII letters only, because fill() does not take a name with a digit, hyphen or
// underscore for a token.
QHash<QString, QString> ThemeStyleSheet::tokens(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    QHash<QString, QString> t;
    t.insert(QStringLiteral("primary"), hex(c.primary));
    t.insert(QStringLiteral("onPrimary"), hex(c.onPrimary));
    t.insert(QStringLiteral("error"), hex(c.error));
    t.insert(QStringLiteral("onError"), hex(c.onError));
    t.insert(QStringLiteral("surface"), hex(c.surface));
    t.insert(QStringLiteral("onSurface"), hex(c.onSurface));
    t.insert(QStringLiteral("onSurfaceVariant"), hex(c.onSurfaceVariant));
    t.insert(QStringLiteral("outline"), hex(c.outline));
    t.insert(QStringLiteral("outlineVariant"), hex(c.outlineVariant));
    t.insert(QStringLiteral("inverseSurface"), hex(c.inverseSurface));
    t.insert(QStringLiteral("onInverseSurface"), hex(c.onInverseSurface));
    t.insert(QStringLiteral("background"), hex(theme.background));
    t.insert(QStringLiteral("card"), hex(theme.card));
    t.insert(QStringLiteral("field"), hex(theme.field));
    // These three come from static functions of Theme, not from the `theme` passed in.
    t.insert(QStringLiteral("good"), hex(Theme::good()));
    t.insert(QStringLiteral("warning"), hex(Theme::warning()));
    t.insert(QStringLiteral("warningStrong"), hex(Theme::warningStrong()));
    t.insert(QStringLiteral("onSnackBar"), hex(theme.onSnackBar));
    t.insert(QStringLiteral("errorContainerTint"), hex(withOpacity(c.errorContainer(), 0.4)));
    t.insert(QStringLiteral("selectedTint"), hex(theme.selectedTint));
    t.insert(QStringLiteral("hoverTint"), hex(theme.hoverTint));
    t.insert(QStringLiteral("pressedTint"), hex(theme.pressedTint));
    // A :hover background replaces the button's own fill instead of lying on it, so a translucent
    // colour here would let the parent show through. The blend is therefore done beforehand and
    // gives an opaque colour.
    t.insert(QStringLiteral("primaryHover"), hex(over(withOpacity(c.onPrimary, 0.10), c.primary)));
    t.insert(QStringLiteral("primaryPressed"),
             hex(over(withOpacity(c.onPrimary, 0.18), c.primary)));
    t.insert(QStringLiteral("errorHover"), hex(over(withOpacity(c.onError, 0.10), c.error)));
    // Buttons with a transparent background take a translucent tint instead, which suits whatever
    // surface they stand on.
    t.insert(QStringLiteral("primaryHoverTint"), hex(withOpacity(c.primary, 0.08)));
    t.insert(QStringLiteral("primaryPressedTint"), hex(withOpacity(c.primary, 0.14)));
    t.insert(QStringLiteral("errorHoverTint"), hex(withOpacity(c.error, 0.08)));
    t.insert(QStringLiteral("primaryBorder"), hex(withOpacity(c.primary, 0.6)));
    t.insert(QStringLiteral("selection"), hex(withOpacity(c.primary, 0.3)));
    // In the FilledButton and TextButton rules, :disabled follows the plain tone rules of equal
    // specificity and so wins over them; moved above them, it would leave a disabled error button
    // in its error colour.
    t.insert(QStringLiteral("disabledFill"), hex(withOpacity(c.onSurface, 0.12)));
    t.insert(QStringLiteral("disabledText"), hex(withOpacity(c.onSurface, 0.38)));
    // The ring takes the place of a transparent 2px border that FilledButton has at rest, so
    // gaining focus does not change its size.
    t.insert(QStringLiteral("focusRing"), hex(withOpacity(c.onSurface, 0.6)));
    t.insert(QStringLiteral("scrollHandle"), hex(withOpacity(c.outline, 0.6)));
    // Radii are bare numbers because the template writes the unit after the token: a radius of 12
    // turns "{rCard}px" into "12px".
    t.insert(QStringLiteral("rCard"), QString::number(theme.radii.card));
    t.insert(QStringLiteral("rButton"), QString::number(theme.radii.button));
    t.insert(QStringLiteral("rField"), QString::number(theme.radii.field));
    t.insert(QStringLiteral("rChip"), QString::number(theme.radii.chip));
    return t;
}

// Copies the template in pieces: `pos` is the start of the text not yet copied, `open` the brace
// under test. In "Card { color: {card}; }" the first brace is followed by a space and stays, while
// "{card}" is replaced. Inserted text goes to `out` and is not scanned again, so a value holding
// braces is not expanded.
QString ThemeStyleSheet::fill(const QString &templ, const QHash<QString, QString> &tokens)
{
    // A plain scan rather than a regular expression: the sheet is filled before the first frame,
    // and compiling a pattern costs more there than the scan.
    const auto isLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    QString out;
    // Room for a quarter more than the template, since a colour is often longer than its token.
    // This is only an estimate: a longer result makes the string grow.
    out.reserve(templ.size() + templ.size() / 4);
    qsizetype pos = 0;
    for (qsizetype open = templ.indexOf(u'{'); open >= 0; open = templ.indexOf(u'{', open + 1)) {
        qsizetype end = open + 1;
        // The size is tested before the character is read, so a template ending inside a name,
        // such as "{car", stops at its end and is kept as text.
        while (end < templ.size() && isLetter(templ[end]))
            ++end;
        // A token is "{" one or more letters "}"; anything else (a rule's own braces) stays.
        if (end == open + 1 || end >= templ.size() || templ[end] != u'}')
            continue;
        // A lookup by iterator tells a missing name from one whose value is empty: the first stays
        // in the text, the second is replaced by nothing.
        const auto value = tokens.constFind(templ.sliced(open + 1, end - open - 1));
        if (value == tokens.cend())
            continue;
        // Copies what lies between the last replacement and this brace, including braces passed
        // over on the way, since skipping them leaves `pos` where it was.
        out += QStringView(templ).sliced(pos, open - pos);
        out += *value;
        pos = end + 1;
        // The search resumes after the closing brace of the token, as the loop adds one to `open`.
        open = end;
    }
    // The rest after the last token; with no replacement at all this is the whole template.
    out += QStringView(templ).sliced(pos);
    return out;
}

QString ThemeStyleSheet::build(const Theme &theme)
{
    // The template keeps an OutlinedButton the same size when focus thickens its border: 1 + 20 px
    // at each side become 2 + 19, and a height of 38 + 2 * 1 becomes 36 + 2 * 2. A change to one
    // of these numbers needs the others changed too.
    return fill(QString::fromUtf8(kTemplate), tokens(theme));
}
