/*
 * Lays out an icon and a wrapping message over a tinted, outlined box painted in paintEvent(). The
 * banner starts hidden, and setMessage() sets the text and the visibility together, so message()
 * can take a hidden banner to mean no message.
 */
#include "screens/signin/error_banner.h"

#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

ErrorBanner::ErrorBanner(const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_text(new Label(QString(), Label::Style::bodyMedium, Label::Tone::error))
{
    setObjectName(objectName);
    const Theme &theme = Theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme.spacing.md, theme.spacing.md, theme.spacing.md, theme.spacing.md);
    row->setSpacing(theme.spacing.sm + 2);
    row->addWidget(new IconLabel(QStringLiteral("error"), 20, Inks::error), 0, Qt::AlignTop);
    m_text->setObjectName(objectName + QStringLiteral("-text"));
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    hide();
}

void ErrorBanner::setMessage(const QString &message)
{
    m_text->setText(message);
    setVisible(!message.isEmpty());
}

QString ErrorBanner::message() const
{
    // isHidden() is true only for a banner hidden itself; isVisible() would also be false while a
    // parent is not shown yet, and the message would be lost.
    return isHidden() ? QString() : m_text->text();
}

void ErrorBanner::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1-wide border on pixels, so it stays sharp and is not cut
    // at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radii.field,
                        theme.radii.field);
    p.fillPath(path, withOpacity(theme.colors.error, theme.isDark() ? 0.14 : 0.08));
    p.setPen(QPen(withOpacity(theme.colors.error, 0.4), 1));
    p.drawPath(path);
}
