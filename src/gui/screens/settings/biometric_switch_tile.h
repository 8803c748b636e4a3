#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class ListTile;
class LockProvider;
class Switch;

// What the two biometric rows share: a switch row that asks once whether the device can check
// biometrics, says so when it cannot, and can be flipped only when it can.
class BiometricSwitchTile : public QWidget
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(BiometricSwitchTile)

    Switch *toggle() const { return m_switch; }
    ListTile *tile() const { return m_tile; }
    // The answer of biometricAvailable, none until it came.
    std::optional<bool> available() const { return m_available; }

protected:
    // The row's texts are messages of the catalogue, read in the language shown.
    using Message = QString (AppLocalizations::*)() const;
    struct Texts
    {
        QString icon;
        Message title = nullptr;
        Message description = nullptr;
        QString objectName;
    };
    BiometricSwitchTile(LockProvider &lock, Texts texts, std::function<bool()> value,
                        std::function<QCoro::Task<void>(bool)> flip, QWidget *parent);

    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> askAvailability();
    void refresh();

    LockProvider &m_lock;
    Texts m_texts;
    std::function<bool()> m_value;
    std::function<QCoro::Task<void>(bool)> m_flip;
    ListTile *m_tile;
    Switch *m_switch;
    std::optional<bool> m_available;
};
