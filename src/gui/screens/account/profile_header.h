#pragma once

#include <QWidget>

class Label;
class TintedBox;

// The head of the account tab: a round avatar, who is signed in (the e-mail address, else the
// account number, else "—"), the plan as served and the number of devices.
class ProfileHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileHeader(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProfileHeader)

    void setProfile(const QString &email, const QString &accountNumber, const QString &plan,
                    qint64 deviceCount);

    Label *titleLabel() const { return m_title; }
    Label *planLabel() const { return m_plan; }
    Label *devicesLabel() const { return m_devices; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QWidget *m_avatar;
    Label *m_title;
    TintedBox *m_planChip;
    Label *m_plan;
    Label *m_devices;
    QString m_email;
    QString m_accountNumber;
    qint64 m_deviceCount = 0;
};
