#pragma once

#include "controlplane/records/referred_user.h"

#include <QWidget>

class IconLabel;
class Label;
class TintedBox;

// One invited person of the invite statistics: the e-mail address (or "Anonymous user"), the
// day the account was made, and at the end the state of the reward: granted with its days,
// pending, or nothing.
class InvitedTile final : public QWidget
{
    Q_OBJECT

public:
    enum class Reward
    {
        none,
        granted,
        pending
    };

    explicit InvitedTile(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(InvitedTile)

    // `language`: the interface language's code, for the date.
    void setUser(const ReferredUser &user, const QString &language);
    const ReferredUser &user() const { return m_user; }
    static Reward rewardOf(const ReferredUser &user);
    Reward reward() const { return rewardOf(m_user); }

    Label *title() const { return m_title; }
    Label *subtitle() const { return m_subtitle; }
    TintedBox *rewardChip() const { return m_chip; }
    Label *rewardLabel() const { return m_chipText; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    ReferredUser m_user;
    QString m_language;
    Label *m_title;
    Label *m_subtitle;
    TintedBox *m_chip;
    IconLabel *m_chipIcon;
    Label *m_chipText;
};
