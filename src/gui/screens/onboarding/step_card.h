#pragma once

#include "onboarding/onboarding_step_definition.h"

#include <QWidget>

class FilledButton;
class Label;
class TextButton;
class TourBadge;

// One card of the guided tour: the "New" badge and the progress, the step's title and text, and
// Skip, Back (after the first card) and Next (Done on the last card).
class StepCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepCard)

public:
    static constexpr int radius = 12;

    explicit StepCard(QWidget *parent = nullptr);

    void setStep(const OnboardingStepDefinition &step, int index, int total, bool isNew,
                 bool hasBack);
    const OnboardingStepDefinition &step() const { return m_step; }
    int index() const { return m_index; }
    int total() const { return m_total; }
    bool isNew() const { return m_isNew; }

    TextButton *skipButton() const { return m_skip; }
    TextButton *backButton() const { return m_back; }
    FilledButton *nextButton() const { return m_next; }

signals:
    void nextRequested();
    void skipRequested();
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    OnboardingStepDefinition m_step;
    int m_index = 0;
    int m_total = 1;
    bool m_isNew = false;
    TourBadge *m_badge;
    Label *m_progress;
    Label *m_title;
    Label *m_body;
    TextButton *m_skip;
    TextButton *m_back;
    FilledButton *m_next;
};
