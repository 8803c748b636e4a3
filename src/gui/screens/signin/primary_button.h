#pragma once

#include <QString>
#include <QWidget>

class FilledButton;
class ProgressIndicator;

// The full-width submit button of the sign-in screens: while busy it shows a small spinner
// instead of its label and takes no presses.
class PrimaryButton final : public QWidget
{
    Q_OBJECT

public:
    PrimaryButton(const QString &objectName, const QString &label, int height = 54,
                  QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PrimaryButton)

    void setLabel(const QString &label);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Disabled also while busy.
    void setActionEnabled(bool enabled);
    FilledButton *button() const { return m_button; }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    FilledButton *m_button;
    ProgressIndicator *m_spinner;
    QString m_label;
    bool m_busy = false;
    bool m_enabled = true;
};
