#pragma once

#include <QWidget>

// A rank in a small filled circle: amber for the first, the muted tint for the others.
class RankBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankBadge)

public:
    static constexpr int diameter = 28;

    explicit RankBadge(QWidget *parent = nullptr);

    void setRank(int rank);
    int rank() const { return m_rank; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank = 0;
};
