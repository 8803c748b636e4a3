#pragma once

#include <QFrame>

class QVBoxLayout;

// A flat card: the card surface, a thin outline-variant border, corners of 14. Holds a vertical
// layout with the standard padding.
class Card final : public QFrame
{
    Q_OBJECT

public:
    explicit Card(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Card)

    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_body;
};
