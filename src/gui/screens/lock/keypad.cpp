/*
 * Builds a fixed-size grid of self-painted round buttons and turns their clicks into signals. The
 * constructor makes the keys, places them, sets the Tab order and then fills in the accessible
 * names and tooltips of the icon keys, which are filled in again when the language changes. The
 * keys read the current theme whenever they paint, so they store no colour of their own. No typed
 * digit is kept here; that is left to whoever connects to the signals.
 */
#include "screens/lock/keypad.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>

namespace {
constexpr int kKey = 72;
// Half the distance between two keys: the grid's spacing is twice this, 12 px.
constexpr int kGap = 6;
constexpr int kIcon = 28;

// One round key: an outlined digit, or an icon without outline.
class KeypadKey final : public QAbstractButton
{
public:
    KeypadKey(const QString &text, const QString &icon)
        : m_icon(icon)
    {
        setText(text);
        setFixedSize(kKey, kKey);
        setCursor(Qt::PointingHandCursor);
        // Focus comes by Tab and not by a click. The fill shows focus with the hover tint, so a
        // clicked key would otherwise stay tinted after the pointer has left.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A keypad that waits (after too many wrong PINs) is drawn at half strength.
        if (!isEnabled())
            p.setOpacity(0.5);
        // Inset by half of the 1.5 px pen: a stroke is centred on its path, so at the full rect
        // its outer half would be cut off at the widget's edge.
        const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QColor fill = Qt::transparent;
        if (isEnabled() && isDown())
            fill = theme.pressedTint;
        else if (isEnabled() && (underMouse() || hasFocus()))
            fill = theme.hoverTint;
        p.setBrush(fill);
        p.setPen(m_icon.isEmpty() ? QPen(theme.colors.outlineVariant, 1.5) : QPen(Qt::NoPen));
        p.drawEllipse(circle);
        if (!m_icon.isEmpty()) {
            const QPixmap icon = Icons::pixmap(m_icon, theme.colors.onSurfaceVariant, kIcon,
                                               devicePixelRatioF(), layoutDirection());
            p.drawPixmap((width() - kIcon) / 2, (height() - kIcon) / 2, icon);
            return;
        }
        QFont font = Label::fontFor(Label::Style::headlineSmall);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(theme.colors.onSurface);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // The fill depends on underMouse(), so a change of hover needs a new paint.
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QString m_icon;
};
} // namespace

Keypad::Keypad(bool withBiometric, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("keypad"));
    // Digits read left to right in every language, as on a phone's keypad.
    setLayoutDirection(Qt::LeftToRight);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2 * kGap);
    for (int value = 0; value <= 9; ++value) {
        auto *key = new KeypadKey(QString::number(value), QString());
        key->setObjectName(QStringLiteral("keypad_%1").arg(value));
        connect(key, &QAbstractButton::clicked, this, [this, value] { emit digit(value); });
        // Appended from 0 to 9, so that the index in the list is the digit itself; digitKey()
        // relies on this.
        m_digits.append(key);
        // 0 stands alone in the middle of the last row. The others fill rows of three: 6 gives row
        // 5 / 3 = 1 and column 5 % 3 = 2.
        if (value == 0)
            grid->addWidget(key, 3, 1);
        else
            grid->addWidget(key, (value - 1) / 3, (value - 1) % 3);
    }
    if (withBiometric) {
        auto *key = new KeypadKey(QString(), QStringLiteral("fingerprint"));
        key->setObjectName(QStringLiteral("keypad_biometric"));
        connect(key, &QAbstractButton::clicked, this, &Keypad::biometric);
        m_biometric = key;
        grid->addWidget(key, 3, 0);
    } else {
        grid->addItem(new QSpacerItem(kKey, kKey, QSizePolicy::Fixed, QSizePolicy::Fixed), 3, 0);
    }
    auto *erase = new KeypadKey(QString(), QStringLiteral("backspace"));
    erase->setObjectName(QStringLiteral("keypad_backspace"));
    connect(erase, &QAbstractButton::clicked, this, &Keypad::backspace);
    m_backspace = erase;
    grid->addWidget(erase, 3, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab goes row by row, as the keys read.
    QList<QWidget *> rows(m_digits.begin() + 1, m_digits.end());
    // 0 is taken out of its first place and put between its neighbours in the last row. Without
    // the fingerprint key m_biometric is null, and orderFocus() gets that null in the list.
    rows << m_biometric << m_digits.first() << m_backspace;
    orderFocus(rows);
    // Must come after the keys are made, because it uses m_backspace without a check.
    retranslate();
}

void Keypad::retranslate()
{
    const auto texts = AppLocalizations::current();
    if (!texts)
        return;
    m_backspace->setAccessibleName(texts->delete_());
    m_backspace->setToolTip(texts->delete_());
    if (m_biometric) {
        m_biometric->setAccessibleName(texts->lockBiometric());
        m_biometric->setToolTip(texts->lockBiometric());
    }
}

void Keypad::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QAbstractButton *Keypad::digitKey(int digit) const
{
    // A digit outside 0 to 9 gives null, so callers with an unchecked value have to test the
    // result.
    return digit >= 0 && digit < m_digits.size() ? m_digits.at(digit) : nullptr;
}
