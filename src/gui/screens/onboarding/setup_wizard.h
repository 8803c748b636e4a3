#pragma once

#include "onboarding/setup_wizard_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class AppLocalizations;
class ChoiceTile;
class FilledButton;
class IconButton;
class Label;
class PageView;
class PreferenceStore;
class QScrollArea;
class QVBoxLayout;
class StagedBuild;
class TextButton;
class TunnelProvider;
class WizardProgressBar;

// The setup assistant: five questions (region, public Wi-Fi, start with the computer, DNS,
// automatic connection) and a summary. Only answered questions are applied, through the tunnel
// holder's setters, when Done is pressed on the summary; the summary says the settings are saved
// only once they are. A step that fails is shown with its message and the assistant stays open.
// The cross leaves at once and applies nothing. The first question comes with the page; the others
// and the summary follow a turn each (asking for one of them builds the rest at once).
class SetupWizard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupWizard)

public:
    static constexpr int contentMaxWidth = 560;

    SetupWizard(TunnelProvider &tunnel, PreferenceStore &preferences, QWidget *parent = nullptr);
    ~SetupWizard() override;

    // Pushes the assistant as a full page on the navigator of `context`; completes when the page
    // is closed.
    static QCoro::Task<void> show(QWidget *context, TunnelProvider &tunnel,
                                  PreferenceStore &preferences);

    const SetupWizardState &state() const { return m_state; }
    // Whether Done has applied every answer (the summary then says so).
    bool applied() const { return m_applied; }
    bool applying() const { return m_applying; }

    // The choices of a question page, in their order.
    QList<ChoiceTile *> choices(int page) const;
    QWidget *page(int index) const;
    TextButton *backButton() const { return m_back; }
    TextButton *skipButton() const { return m_skip; }
    FilledButton *nextButton() const { return m_next; }
    FilledButton *doneButton() const
    {
        finishBuild();
        return m_done;
    }
    IconButton *closeButton() const { return m_close; }
    Label *errorLine() const
    {
        finishBuild();
        return m_error;
    }

    void _go(int page);
    // Done: applies the answers, then shows the applied summary; a second press closes.
    QCoro::Task<void> _finish();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Question
    {
        QWidget *page = nullptr;
        Label *title = nullptr;
        Label *body = nullptr;
        QList<ChoiceTile *> choices;
        QList<QVariant> values;
    };

    // The pages, built hidden inside the page view.
    QWidget *buildQuestion(int index, QWidget *view);
    QWidget *buildSummary(QWidget *view);
    // Builds now whatever the staged build has not built yet.
    void finishBuild() const;
    void translateQuestion(int page, const AppLocalizations &texts);
    void answer(int page, const QVariant &value);
    std::optional<QVariant> currentAnswer(int page) const;
    void orderTabs();
    void refresh();
    void refreshSummary();
    void retranslate();
    void closePage();

    TunnelProvider &m_tunnel;
    PreferenceStore &m_preferences;
    SetupWizardState m_state;
    bool m_applying = false;
    bool m_applied = false;
    QList<SetupSummaryRow> m_shownRows;
    bool m_rowsShown = false;

    IconButton *m_close;
    Label *m_title;
    WizardProgressBar *m_progress;
    Label *m_stepText;
    PageView *m_pages;
    QList<Question> m_questions;
    QPointer<StagedBuild> m_build;
    QWidget *m_buttonRow;
    TextButton *m_back;
    TextButton *m_skip;
    FilledButton *m_next;

    QWidget *m_summary = nullptr;
    QScrollArea *m_summaryScroll = nullptr;
    Label *m_check = nullptr;
    Label *m_doneTitle = nullptr;
    Label *m_doneBody = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rows = nullptr;
    Label *m_error = nullptr;
    FilledButton *m_done = nullptr;
};
