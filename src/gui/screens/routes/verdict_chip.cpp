/*
 * Shows a verdict as a tinted pill. refresh turns m_verdict into an icon, a colour and a label,
 * and runs at construction, on a new verdict and on a language or style change. paintEvent fills
 * the background with a thin wash of the same colour.
 */
#include "screens/routes/verdict_chip.h"

#include "l10n/app_localizations.h"
#include "routing/policy_view_rules.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/route_colors.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

VerdictChip::VerdictChip(const QString &verdict, QWidget *parent)
    : QWidget(parent)
    , m_verdict(verdict)
    , m_icon(new IconMark(QStringLiteral("globe"), 14))
    , m_text(new Label({}, Label::Style::labelSmall))
{
    setObjectName(QStringLiteral("verdict_chip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_text->setObjectName(QStringLiteral("verdict_chip_text"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 10, 2);
    row->setSpacing(4);
    row->addWidget(m_icon);
    row->addWidget(m_text);
    refresh();
}

void VerdictChip::setVerdict(const QString &verdict)
{
    if (verdict == m_verdict)
        return;
    m_verdict = verdict;
    refresh();
}

QString VerdictChip::text() const
{
    return m_text->text();
}

// Only "tunnel" and "block" are tested. Another string, "bypass" included, gets the normal text
// colour, and refresh chooses its icon by the same rule.
QColor VerdictChip::color() const
{
    if (m_verdict == u"tunnel")
        return RouteColors::selected();
    if (m_verdict == u"block")
        return Theme::current().colors.error;
    return Theme::current().colors.onSurface;
}

void VerdictChip::refresh()
{
    const QString icon = m_verdict == u"tunnel"  ? QStringLiteral("globe")
                         : m_verdict == u"block" ? QStringLiteral("visibility_off")
                                                 : QStringLiteral("open_in_new");
    m_icon->setName(icon);
    m_icon->setColor(color());
    // Without texts the label keeps what it had, while the icon and colour are already those of
    // the new verdict.
    if (const auto texts = AppLocalizations::of(this))
        m_text->setText(PolicyViewRules::verdictLabel(m_verdict, *texts));
    update();
}

void VerdictChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes the ends round: a chip 20 high has a box of 19 and a
    // radius of 9.5.
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor wash = color();
    wash.setAlphaF(0.12);
    p.fillPath(pill, wash);
}

void VerdictChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icon was handed its colour, so a style change has to set it again; the wash asks color()
    // at each paint.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange)
        refresh();
}
