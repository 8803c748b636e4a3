#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class Label;
class TextButton;

// The one showing of a passphrase the control plane generated: the passphrase in a box, a copy
// button, and "I've saved it" as the only way out (Escape does not close it, so it is not lost
// by accident). The passphrase lives only as long as the dialog.
class PassphraseDisclosure final : public QWidget
{
    Q_OBJECT

public:
    // Completes when the user closed the dialog.
    static QCoro::Task<void> show(QWidget *parent, QString passphrase);

    explicit PassphraseDisclosure(const QString &passphrase, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PassphraseDisclosure)

    Label *passphraseLabel() const { return m_passphrase; }
    TextButton *copyButton() const { return m_copy; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void copy();

    Label *m_body = nullptr;
    Label *m_passphrase;
    TextButton *m_copy;
};
