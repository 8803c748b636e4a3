#pragma once

#include "onboarding/onboarding_step_definition.h"
#include "screens/onboarding/spotlight_painter.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class OnboardingAnchors;
class StepCard;

// The guided tour's overlay: dims the window except a spotlight around the current step's
// target, places the step card beside it and follows the target as it moves, appears or goes.
// A click anywhere outside the card advances like Next; Skip, Done on the last card and Escape
// close it.
class TourView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TourView)

public:
    TourView(OnboardingAnchors *anchors, QList<OnboardingStepDefinition> steps, bool isNew,
             QWidget *parent = nullptr);
    ~TourView() override;

    int index() const { return m_index; }
    const QList<OnboardingStepDefinition> &steps() const { return m_steps; }
    // The current target's rectangle in global coordinates, as the registry last gave it.
    const std::optional<QRect> &targetRect() const { return m_rect; }
    // The spotlight in this widget's coordinates; none while the target is not on screen.
    std::optional<QRect> hole() const;
    StepCard *card() const { return m_card; }

    void next();
    void back();
    // Leaves the tour: removes the overlay page from its navigator.
    void leave();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showStep();
    void scheduleSync();
    void sync();
    void placeCard();
    void retranslate();

    QPointer<OnboardingAnchors> m_anchors;
    QList<OnboardingStepDefinition> m_steps;
    bool m_isNew;
    int m_index = 0;
    std::optional<QRect> m_rect;
    SpotlightPainter m_painter;
    StepCard *m_card;
    bool m_syncQueued = false;
};
