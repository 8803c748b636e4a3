/*
 * Paints a country's flag at a fixed size, clipped to rounded corners, and keeps the code
 * upper-cased so that codes compare without regard to case.
 */
#include "screens/routes/country_flag.h"

#include "widgets/flag_painter.h"

#include <QPainter>
#include <QPainterPath>

CountryFlag::CountryFlag(const QString &code, QWidget *parent)
    : QWidget(parent)
    , m_code(code.toUpper())
{
    setObjectName(QStringLiteral("country_flag"));
    setFixedSize(26, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CountryFlag::setCode(const QString &code)
{
    const QString upper = code.toUpper();
    // Setting "de" while "DE" is held stops here and costs no repaint.
    if (upper == m_code)
        return;
    m_code = upper;
    update();
}

void CountryFlag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 3, 3);
    p.setClipPath(clip);
    FlagPainter(m_code).paint(p, QRectF(rect()));
}
