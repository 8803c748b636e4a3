#pragma once

#include <QWidget>

class ButtonBusyMark;
class FilledButton;
class MultiLineField;

// The reply bar under an open ticket's conversation: a field of one to five lines (Enter starts a
// new line) and the send button beside it. While sending both are disabled and the button turns
// into a small progress indicator. The button stays enabled over an empty field.
class Composer final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxLength = 5000;

    explicit Composer(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Composer)

    QString text() const;
    void clear();
    void setSending(bool sending);
    bool sending() const { return m_sending; }

    MultiLineField *field() const { return m_field; }
    FilledButton *sendButton() const { return m_send; }

signals:
    void sendRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    MultiLineField *m_field;
    FilledButton *m_send;
    ButtonBusyMark *m_busy;
    bool m_sending = false;
};
