/*
 * Lays out an icon and a short text on a self-painted pill that lets mouse events through to what
 * lies beneath. The icon is a rendered pixmap and the text a translated string, so each is made
 * once in the constructor and again when a change event makes it stale.
 */
#include "screens/routes/entry_only_badge.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIcon = 12;
} // namespace

EntryOnlyBadge::EntryOnlyBadge(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel)
    , m_text(new Label({}, Label::Style::labelSmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("entry_only_badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text->setObjectName(QStringLiteral("entry_only_text"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 8, 1);
    row->setSpacing(3);
    row->addWidget(m_icon);
    row->addWidget(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshIcon();
    retranslate();
}

void EntryOnlyBadge::refreshIcon()
{
    // The pixmap has the theme's muted colour, the pixel ratio and the layout direction baked in,
    // so it has to be rendered anew when they change.
    m_icon->setPixmap(Icons::pixmap(QStringLiteral("route"), Theme::current().muted(), kIcon,
                                    devicePixelRatioF(), layoutDirection()));
}

void EntryOnlyBadge::retranslate()
{
    if (const auto texts = AppLocalizations::of(this))
        m_text->setText(texts->rtEntryOnly());
}

void EntryOnlyBadge::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // The half-unit inset keeps the 1-wide outline inside the widget. A height of 18 gives a box
    // of 17 and a radius of 8.5, which makes the ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, theme.selectedTint);
    p.setPen(QPen(theme.colors.outlineVariant, 1));
    p.drawPath(pill);
}

void EntryOnlyBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
             event->type() == QEvent::LayoutDirectionChange)
        refreshIcon();
}
