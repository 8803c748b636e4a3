/*
 * Lays out an icon, title, body and buttons on a card and colours them all from one palette.
 * setLook() stores the palette and applyColors() spreads its ink, again after changes of focus,
 * style or layout direction. Two things depend on width: placeButtons() moves the buttons beside
 * or under the text, and elideBody() cuts a single-line body to fit. A left click on the card, or
 * Enter or Space while the strip is focusable, emits tapped().
 */
#include "banners/banner_strip.h"

#include "banners/banner_card.h"
#include "banners/banner_surface.h"
#include "banners/strip_button.h"
#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// A raised strip: black at 30 %, a little below the card.
QList<BoxShadow> stripShadow()
{
    return {BoxShadow{QColor::fromRgbF(0, 0, 0, 0.30f), QPointF(0, 2), 6}};
}

// The room the text needs beside the buttons before they move under it.
constexpr int minTextWidth = 200;
} // namespace

BannerStrip::BannerStrip(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_card(new BannerCard)
    , m_icon(new QLabel)
    , m_title(new Label(QString(), Label::Style::titleSmall))
    , m_body(new Label(QString(), Label::Style::bodySmall))
    , m_actions(new QWidget)
    , m_row(new QHBoxLayout)
    , m_text(new QVBoxLayout)
{
    setObjectName(name);
    m_icon->setObjectName(name + QStringLiteral("_icon"));
    m_icon->setFixedSize(iconSize, iconSize);
    m_title->setObjectName(name + QStringLiteral("_title"));
    m_title->setWordWrap(true);
    QFont titleFont = Label::fontFor(Label::Style::titleSmall);
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_body->setObjectName(name + QStringLiteral("_body"));
    m_body->setWordWrap(true);
    QFont bodyFont = Label::fontFor(Label::Style::bodySmall);
    bodyFont.setPixelSize(12);
    m_body->setFont(bodyFont);
    m_body->hide();
    // The body's own resize is what tells elideBody() how much room a single line has.
    m_body->installEventFilter(this);
    m_actions->setObjectName(name + QStringLiteral("_actions"));
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(2);

    const Spacing &s = Theme::current().spacing;
    m_text->setSpacing(2);
    m_text->addWidget(m_title);
    m_text->addWidget(m_body);
    m_row->setSpacing(s.md);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_row->addLayout(m_text, 1);
    m_row->addWidget(m_actions, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout(m_card);
    column->setSpacing(s.xs);
    column->addLayout(m_row);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    m_card->setShadows(stripShadow());
    // Comes last because applyColors() touches the card, the icon and both labels; it gives the
    // strip a look until the caller sets one.
    setLook(BannerPalette::amber(QStringLiteral("hourglass"), Theme::current()));
}

void BannerStrip::setLook(const BannerPalette &palette)
{
    m_palette = palette;
    applyColors();
}

void BannerStrip::setTitle(const QString &title)
{
    m_title->setText(title);
}

void BannerStrip::setBody(const QString &body)
{
    // The full text is kept apart because the label may hold only a cut version, from which a
    // wider strip could not restore the rest.
    m_bodyText = body;
    m_body->setVisible(!body.isEmpty());
    elideBody();
}

void BannerStrip::setBodySingleLine(bool singleLine)
{
    m_bodySingleLine = singleLine;
    m_body->setWordWrap(!singleLine);
    m_body->setProperty("elide", singleLine);
    // A single line may be cut anywhere: it does not widen the strip.
    m_body->setMinimumWidth(singleLine ? 1 : 0);
    m_body->setSizePolicy(singleLine ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                          QSizePolicy::Preferred);
    elideBody();
}

void BannerStrip::elideBody()
{
    if (!m_bodySingleLine) {
        m_body->setText(m_bodyText);
        return;
    }
    // A width of 1 or less means the label has no useful room yet, so the text stays whole until a
    // resize brings a real width.
    const int room = m_body->width() > 1 ? m_body->width() : QWIDGETSIZE_MAX;
    m_body->setText(m_body->fontMetrics().elidedText(m_bodyText, Qt::ElideRight, room));
    // The tooltip offers the full text only when something was cut.
    m_body->setToolTip(m_body->text() == m_bodyText ? QString() : m_bodyText);
}

StripButton *BannerStrip::addButton(const QString &objectName)
{
    auto *button = new StripButton;
    button->setObjectName(objectName);
    // applyColors() has reached only the buttons added before, so a new one takes the current ink
    // here.
    button->setColor(m_palette.foreground(Theme::current()));
    m_actions->layout()->addWidget(button);
    m_buttons.append(button);
    placeButtons();
    return button;
}

void BannerStrip::setTapFocusable(bool focusable)
{
    // keyPressEvent() reads this policy too, so it also decides whether keys can tap the strip.
    setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void BannerStrip::applyColors()
{
    const Theme &theme = Theme::current();
    const QColor ink = m_palette.foreground(theme);
    // The border doubles as the focus mark: nearly opaque ink with focus, faint without, which is
    // why both focus events colour the strip again.
    m_card->setColors(bannerSurface(theme, m_palette.tint),
                      withOpacity(ink, hasFocus() ? 0.9 : 0.24));
    if (!m_palette.icon.isEmpty())
        m_icon->setPixmap(
            Icons::pixmap(m_palette.icon, ink, iconSize, devicePixelRatioF(), layoutDirection()));
    // The palette is copied and only its text colour replaced, so the label's other roles stay as
    // they were.
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, ink);
    m_title->setPalette(titlePalette);
    QPalette bodyPalette = m_body->palette();
    bodyPalette.setColor(QPalette::WindowText, withOpacity(ink, 0.9));
    m_body->setPalette(bodyPalette);
    for (StripButton *button : std::as_const(m_buttons))
        button->setColor(ink);
}

void BannerStrip::updateButtons()
{
    placeButtons();
}

// Chooses between the row and the text column by the width left for text. With 300 px of room,
// buttons of 90 leave 210 and stay beside it; buttons of 110 leave 190, under the minimum of 200,
// and go below.
void BannerStrip::placeButtons()
{
    int buttonsWidth = 0;
    for (const StripButton *button : std::as_const(m_buttons)) {
        // isHidden() and not isVisible(): before the strip is shown its buttons are not visible
        // either, yet they need their room.
        if (!button->isHidden())
            buttonsWidth += button->sizeHint().width() + 2;
    }
    const QMargins inner = m_card->contentsMargins();
    // The two spacings are the gaps between icon and text and between text and buttons.
    const int room = width() - inner.left() - inner.right() - iconSize - 2 * m_row->spacing();
    const bool below = buttonsWidth > 0 && room - buttonsWidth < minTextWidth;
    // Without a change of side the layouts are left alone, so an ordinary resize does not rebuild
    // them.
    if (below == m_buttonsBelow)
        return;
    m_buttonsBelow = below;
    // The buttons sit in one of the two layouts; removing them from the other does nothing.
    m_row->removeWidget(m_actions);
    m_text->removeWidget(m_actions);
    if (below)
        m_text->addWidget(m_actions, 0, Qt::AlignTrailing);
    else
        m_row->addWidget(m_actions, 0, Qt::AlignVCenter);
}

void BannerStrip::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void BannerStrip::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs press and release of the left button, with the release on the card and not on
    // its shadow margin. The card fills the strip from its top left corner, so the event's
    // position fits cardRect() unconverted.
    const bool tap = m_pressed && event->button() == Qt::LeftButton &&
                     m_card->cardRect().contains(event->position());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (tap)
        emit tapped();
}

void BannerStrip::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Auto-repeat is left out so that a held key taps once.
    if (focusPolicy() != Qt::NoFocus && !event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BannerStrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    applyColors();
}

void BannerStrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    applyColors();
}

void BannerStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

bool BannerStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        elideBody();
    return QWidget::eventFilter(watched, event);
}

// The icon is made for a layout direction, so a change of direction needs a new pixmap as well.
void BannerStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The kit's style sheet is applied again on a theme change and resets the palettes.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange)
        applyColors();
}
