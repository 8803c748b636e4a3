#pragma once

#include <QWidget>

class Label;

// The countdown under a QR code: a timer icon and "Expires in {n}s".
class QrCountdownRow final : public QWidget
{
    Q_OBJECT

public:
    explicit QrCountdownRow(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrCountdownRow)

    void setSeconds(int seconds);
    Label *label() const { return m_label; }

protected:
    void changeEvent(QEvent *event) override;

private:
    Label *m_label;
    int m_seconds = -1;
};
