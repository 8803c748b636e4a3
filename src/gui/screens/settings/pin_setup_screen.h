#pragma once

#include "screens/settings/pin_setup_flow.h"

#include <QWidget>

class AppBar;
class FilledButton;
class Label;
class TextField;

// The page that chooses a new PIN in two steps, enter and confirm. It leaves its navigator with
// the PIN as result, or without one when the user goes back.
class PinSetupScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit PinSetupScreen(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PinSetupScreen)

    PinSetupFlow::Step step() const { return m_flow.step(); }
    TextField *field() const;
    QString errorText() const;

    void next();
    void confirm();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts of the step shown, in the language shown.
    void retranslate();
    void refresh();

    PinSetupFlow m_flow;
    AppBar *m_appBar;
    Label *m_hint;
    TextField *m_first;
    TextField *m_second;
    Label *m_error;
    FilledButton *m_button;
};
