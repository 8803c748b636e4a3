#pragma once

#include <QWidget>

class BannerCard;
class IconLabel;
class Label;

// The red banner of a kill switch the user asked for but the core could not arm, so traffic is
// not protected; with the core's error text in monospace when there is one. No actions.
class KillSwitchUnarmedBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KillSwitchUnarmedBanner)

public:
    explicit KillSwitchUnarmedBanner(QWidget *parent = nullptr);

    void setError(const QString &coreError);
    QString error() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    BannerCard *m_card;
    IconLabel *m_icon;
    Label *m_title;
    Label *m_body;
    Label *m_error;
};
