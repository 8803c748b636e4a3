#pragma once

#include <QWidget>

class CenteredState;
class OutlinedButton;

// What the referral pages show when the referral data could not be had (a failure, signed out,
// or no code): a cloud-off icon, "Failed to load referral data" and Retry. The reason is never
// shown.
class ReferralLoadError final : public QWidget
{
    Q_OBJECT

public:
    explicit ReferralLoadError(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReferralLoadError)

    OutlinedButton *retryButton() const { return m_retry; }
    CenteredState *state() const { return m_state; }

signals:
    void retried();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    CenteredState *m_state;
    OutlinedButton *m_retry;
};
