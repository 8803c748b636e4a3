#pragma once

#include <QImage>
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
    // Takes the picture the same way and holds it over the window, fully shown, until
    // fadeOut(): the window can change under it over several turns without being drawn.
    static CrossFade *cover(QWidget *window);
    // The fade running over `window`, or null.
    static CrossFade *of(const QWidget *window);

    // Starts fading a held picture out over `duration`; nothing when it fades already.
    void fadeOut(std::chrono::milliseconds duration);
    qreal opacity() const { return m_opacity; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CrossFade(QWidget *window, QImage snapshot);
    static CrossFade *take(QWidget *window);
    void end();

    QImage m_snapshot;
    QVariantAnimation m_fade;
    qreal m_opacity = 1.0;
};
