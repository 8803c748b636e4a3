#pragma once

#include "screens/support/support_screen_state.h"

#include <QCoroTask>
#include <QWidget>

class AppBar;
class AppScope;
class ButtonBusyMark;
class CheckTile;
class DropDownField;
class FilledButton;
class IconButton;
class Label;
class MultiLineField;

// The form that files a support ticket: the kind of problem, a description, whether recent logs
// go with it and whether it is anonymous. Submitting gathers the diagnostic context, files the
// ticket and either confirms it in a dialog and closes, or says it failed and keeps the form. The
// title bar leads to the user's tickets.
class SupportScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit SupportScreen(AppScope &scope, QWidget *parent = nullptr);
    ~SupportScreen() override;
    Q_DISABLE_COPY_MOVE(SupportScreen)

    const SupportScreenState &state() const { return m_state; }
    IconButton *ticketsButton() const { return m_tickets; }
    DropDownField *typeField() const { return m_type; }
    MultiLineField *descriptionField() const { return m_description; }
    Label *descriptionError() const { return m_error; }
    Label *counter() const { return m_counter; }
    CheckTile *attachLogsTile() const { return m_attachLogs; }
    CheckTile *anonymousTile() const { return m_anonymous; }
    FilledButton *submitButton() const { return m_submit; }

    // Checks the description, files the ticket and shows the outcome; ignored while submitting.
    QCoro::Task<void> _onSubmit();
    // Opens the ticket list over the form.
    QCoro::Task<void> openTickets();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();
    void updateCounter();
    void closeSelf();

    AppScope &m_scope;
    SupportScreenState m_state;
    bool m_tooShort = false;
    AppBar *m_appBar;
    IconButton *m_tickets;
    Label *m_intro = nullptr;
    Label *m_typeLabel = nullptr;
    DropDownField *m_type = nullptr;
    Label *m_descriptionLabel = nullptr;
    MultiLineField *m_description = nullptr;
    Label *m_error = nullptr;
    Label *m_counter = nullptr;
    CheckTile *m_attachLogs = nullptr;
    CheckTile *m_anonymous = nullptr;
    FilledButton *m_submit = nullptr;
    ButtonBusyMark *m_busy = nullptr;
};
