#pragma once

#include "widgets/ink.h"

#include <QColor>
#include <QLabel>

// One kit icon in a fixed colour or a theme role, redrawn on theme and direction changes.
class IconMark final : public QLabel
{
    Q_OBJECT

public:
    IconMark(const QString &name, int size, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(IconMark)

    void setName(const QString &name);
    void setColor(const QColor &color);
    void setInk(Ink ink);
    // Turned by `degrees` clockwise (an arrow pointing down or up).
    void setRotation(int degrees);
    const QString &name() const { return m_name; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_name;
    int m_size;
    QColor m_color;
    Ink m_ink = nullptr;
    int m_rotation = 0;
};
