#pragma once

#include "widgets/ink.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

// A circular progress indicator in primary: a turning arc while the value is unknown, else an arc
// of the value. It turns only while shown.
class ProgressIndicator final : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressIndicator(int diameter = 36, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProgressIndicator)

    // 0…1, or nothing for the turning arc.
    void setValue(std::optional<qreal> value);
    std::optional<qreal> value() const { return m_value; }
    // Another colour role instead of primary.
    void setInk(Ink ink);
    bool isTurning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTurning();

    int m_diameter;
    std::optional<qreal> m_value;
    Ink m_ink;
    qreal m_phase = 0;
    QVariantAnimation *m_turn;
};
