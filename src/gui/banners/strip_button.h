#pragma once

#include <QAbstractButton>
#include <QColor>

// A compact text button of a banner strip: a bold label in the strip's own colour (which the
// style sheet's button tones cannot give), a soft tint of that colour on hover, press and
// keyboard focus, and the colour at 38 % while disabled. Enter and Space press it.
class StripButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StripButton)

public:
    static constexpr int minHeight = 36;
    static constexpr int padding = 12;

    explicit StripButton(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;

    QColor m_color;
    bool m_hovered = false;
};
