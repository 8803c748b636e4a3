#pragma once

#include "lock/lock_policy.h"

#include <QCoroTask>
#include <QWidget>

class IconLabel;
class Label;
class ListTile;
class LockProvider;

// The row of the re-lock policy: the current choice at its end; a tap opens a sheet of the five.
class PolicyTile final : public QWidget
{
    Q_OBJECT

public:
    explicit PolicyTile(LockProvider &lock, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PolicyTile)

    static QString labelFor(LockPolicy policy);
    // Opens the sheet; completes when it is closed.
    QCoro::Task<void> choose();
    ListTile *tile() const { return m_tile; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    LockProvider &m_lock;
    ListTile *m_tile;
    Label *m_value;
    IconLabel *m_chevron;
};
