#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

// The theme change as the eye sees it: a picture of the window as it was, laid over the window
// and faded out while the new look shows through. It takes no input and removes itself at the
// end.
class CrossFade final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CrossFade)

public:
    // Takes the picture of `window` now (an earlier fade still running is part of it) and
    // starts fading it out over `duration`.
    static CrossFade *start(QWidget *window, std::chrono::milliseconds duration);
    // The fade running over `window`, or null.
    static CrossFade *of(const QWidget *window);

    qreal opacity() const { return m_opacity; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CrossFade(QWidget *window, QPixmap snapshot, std::chrono::milliseconds duration);

    QPixmap m_snapshot;
    QVariantAnimation m_fade;
    qreal m_opacity = 1.0;
};
