#pragma once

#include "screens/logs/log_screen_state.h"

#include <QCoroTask>
#include <QWidget>

class AppBar;
class IconButton;
class Label;
class ProgressIndicator;
class QPlainTextEdit;
class QStackedWidget;

// The log viewer: the end of the native core's log as selectable monospaced text, newest lines in
// view, with copy, clear and refresh actions. It loads when first shown and on refresh only.
class LogScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit LogScreen(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LogScreen)

    const LogScreenState &state() const { return m_state; }

    // Reads the file again (the refresh button).
    QCoro::Task<void> _loadLogs();
    // Empties the file and confirms (the clear button).
    QCoro::Task<void> _clearLogs();
    // Puts the text on the clipboard and confirms (the copy button).
    void copyLogs();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void refresh();
    void confirm(const QString &message);

    LogScreenState m_state;
    AppBar *m_appBar;
    IconButton *m_copy;
    IconButton *m_clear;
    IconButton *m_refresh;
    QStackedWidget *m_body;
    ProgressIndicator *m_progress;
    QPlainTextEdit *m_text;
    Label *m_empty;
    bool m_shownOnce = false;
};
