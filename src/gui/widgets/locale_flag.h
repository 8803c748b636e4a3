#pragma once

#include "widgets/flag_painter.h"

#include <QWidget>

// The small flag beside an interface language: `size` wide, 0.7 × `size` high, corners clipped
// to a radius of 3. It repaints only when its code changes.
class LocaleFlag final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocaleFlag)

public:
    static constexpr qreal cornerRadius = 3.0;

    LocaleFlag(const QString &code, qreal size, QWidget *parent = nullptr);

    const QString &code() const { return m_painter.code(); }
    qreal flagWidth() const { return m_size; }
    // The flag's own box inside the widget (whose size is rounded up to whole pixels).
    QRectF flagRect() const;
    void setCode(const QString &code);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FlagPainter m_painter;
    qreal m_size;
};
