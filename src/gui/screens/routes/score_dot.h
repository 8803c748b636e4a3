#pragma once

#include <QWidget>

// A filled dot 8 units across in the colour of a score: red, amber or green.
class ScoreDot final : public QWidget
{
    Q_OBJECT

public:
    explicit ScoreDot(qint64 score = 0, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ScoreDot)

    void setScore(qint64 score);
    qint64 score() const { return m_score; }
    QColor color() const;
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_score;
};
