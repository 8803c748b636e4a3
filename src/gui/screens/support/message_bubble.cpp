#include "screens/support/message_bubble.h"

#include "l10n/app_localizations.h"
#include "l10n/human_delta.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kRadius = 12;

// Paints the bubble's box in its side's colour.
class BubbleBox final : public QWidget
{
public:
    explicit BubbleBox(MessageBubble *bubble)
        : QWidget(bubble)
        , m_bubble(bubble)
    {
        setObjectName(QStringLiteral("message_bubble_box"));
    }

    static QColor fill(MessageBubble::Side side, const Theme &theme)
    {
        switch (side) {
        case MessageBubble::Side::user:
            return theme.colors.primaryContainer;
        case MessageBubble::Side::system:
            return theme.field;
        case MessageBubble::Side::support:
            return theme.colors.secondaryContainer;
        }
        return theme.card;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.fillPath(path, fill(m_bubble->side(), theme));
        // The neutral surface lies close to the screen's own: an outline keeps the box visible.
        if (m_bubble->side() == MessageBubble::Side::system) {
            p.setPen(QPen(theme.colors.outlineVariant, 1));
            p.drawPath(path);
        }
    }

private:
    const MessageBubble *m_bubble;
};

QColor textOn(MessageBubble::Side side, const Theme &theme)
{
    switch (side) {
    case MessageBubble::Side::user:
        return theme.colors.onPrimaryContainer;
    case MessageBubble::Side::support:
        return theme.colors.onSecondaryContainer;
    case MessageBubble::Side::system:
        return theme.colors.onSurface;
    }
    return theme.colors.onSurface;
}

void setTextColor(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

MessageBubble::MessageBubble(QWidget *parent)
    : QWidget(parent)
    , m_box(new BubbleBox(this))
    , m_author(new Label({}, Label::Style::labelSmall))
    , m_body(new Label({}, Label::Style::bodyMedium))
    , m_time(new Label({}, Label::Style::labelSmall))
{
    setObjectName(QStringLiteral("message_bubble"));
    QFont bold = m_author->font();
    bold.setWeight(QFont::Bold);
    m_author->setFont(bold);
    m_author->setObjectName(QStringLiteral("message_bubble_author"));
    m_body->setObjectName(QStringLiteral("message_bubble_body"));
    // What support wrote is shown as text, never as markup or links.
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_time->setObjectName(QStringLiteral("message_bubble_time"));

    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(12, 8, 12, 8);
    inner->setSpacing(4);
    inner->addWidget(m_author);
    inner->addWidget(m_body);
    inner->addWidget(m_time);

    // The box is placed by hand (fitWidth): a wrapped text in an aligned layout item keeps the
    // height of its unwrapped hint and gets cut.
    restyle();
}

MessageBubble::Side MessageBubble::sideOf(const SupportTicketMessage &message)
{
    if (message.isUser())
        return Side::user;
    if (message.isSystem())
        return Side::system;
    return Side::support;
}

void MessageBubble::setMessage(const SupportTicketMessage &message, const QDateTime &now)
{
    m_message = message;
    m_now = now;
    const Side side = sideOf(message);
    const bool moved = side != m_side;
    m_side = side;
    m_body->setText(message.body);
    // The user's lines align to the end of the reading direction, as their bubble does.
    const Qt::Alignment along = side == Side::user ? Qt::AlignRight : Qt::AlignLeft;
    for (Label *label : {m_author, m_body, m_time})
        label->setAlignment(along | Qt::AlignVCenter);
    retranslate();
    if (moved)
        restyle();
    updateGeometry();
    fitWidth();
}

void MessageBubble::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    switch (m_side) {
    case Side::user:
        m_author->setText(texts->ticketAuthorYou());
        break;
    case Side::system:
        m_author->setText(texts->ticketAuthorSystem());
        break;
    case Side::support:
        m_author->setText(texts->ticketAuthorSupport());
        break;
    }
    m_time->setText(m_message.createdAt ? humanDelta(*texts, m_now, *m_message.createdAt)
                                        : QString());
    m_time->setVisible(m_message.createdAt.has_value());
}

void MessageBubble::restyle()
{
    const Theme &theme = Theme::current();
    const QColor text = textOn(m_side, theme);
    setTextColor(m_author, withOpacity(text, 0.7));
    setTextColor(m_body, text);
    setTextColor(m_time, withOpacity(text, 0.6));
    m_box->update();
}

int MessageBubble::boxWidth(int width) const
{
    const QWidget *frame = window();
    const int limit = qMin(width, qMax(120, int((frame ? frame->width() : width) * widthShare)));
    const QMargins margins = m_box->layout()->contentsMargins();
    int natural = 0;
    for (const Label *label : {m_author, m_body, m_time}) {
        if (label->isHidden() && label != m_body)
            continue;
        const QFontMetrics metrics(label->font());
        for (const QString &line : label->text().split(u'\n'))
            natural = qMax(natural, metrics.horizontalAdvance(line));
    }
    // A few pixels spare so that a line that just fits does not wrap.
    return qMin(limit, natural + margins.left() + margins.right() + 4);
}

QSize MessageBubble::sizeHint() const
{
    const int width = qMax(this->width(), 320);
    return {width, m_box->layout()->totalHeightForWidth(boxWidth(width))};
}

void MessageBubble::fitWidth()
{
    const int w = boxWidth(width());
    const int h = m_box->layout()->totalHeightForWidth(w);
    // The user's bubble at the end of the reading direction, the others at its start.
    const bool atEnd = m_side == Side::user;
    const bool right = atEnd != (layoutDirection() == Qt::RightToLeft);
    m_box->setGeometry(right ? width() - w : 0, 0, w, h);
    // The row takes the height of its box; the lists above it do not ask for height by width.
    if (height() != h)
        setFixedHeight(h);
}

void MessageBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}

void MessageBubble::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::StyleChange)
        restyle();
}
