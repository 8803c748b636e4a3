#pragma once

#include <QWidget>

class AccountRow;
class FilledButton;
class IconLabel;
class TextButton;

// One sign-in method of the account: its icon, name and an optional line under it, and at its
// end Delete while the method is linked or Link while it is not. A method the client cannot
// change (Google) shows only a check mark while linked. Both buttons are disabled while busy.
class MethodTile final : public QWidget
{
    Q_OBJECT

public:
    MethodTile(const QString &icon, const QString &name, bool changeable,
               QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MethodTile)

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setLinked(bool linked);
    void setBusy(bool busy);
    // The two button labels, in the interface language.
    void setButtonTexts(const QString &link, const QString &remove);
    bool linked() const { return m_linked; }

    AccountRow *row() const { return m_row; }
    FilledButton *linkButton() const { return m_link; }
    TextButton *deleteButton() const { return m_delete; }
    IconLabel *checkMark() const { return m_check; }

signals:
    void attachRequested();
    void detachRequested();

private:
    void refresh();

    AccountRow *m_row;
    FilledButton *m_link = nullptr;
    TextButton *m_delete = nullptr;
    IconLabel *m_check = nullptr;
    bool m_changeable;
    bool m_linked = false;
    bool m_busy = false;
};
