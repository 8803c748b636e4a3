#pragma once

#include "routing/policy_category.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class AppRulesRow;
class AppScope;
class Label;
class PlatformListCard;
class QVBoxLayout;
class SegmentedButton;
class TextButton;
class UserListCard;

// The policies segment of the routes screen: what the rules are, the routing mode, the
// service's categories with their switches, the user's lists and a legend of the verdicts. It
// follows the policy and split-tunnel holders and updates what it shows in place.
class PoliciesView final : public QWidget
{
    Q_OBJECT

public:
    explicit PoliciesView(AppScope &scope, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PoliciesView)

    SegmentedButton *modes() const { return m_modes; }
    QWidget *directAllNote() const { return m_directNote; }
    Label *platformHeader() const { return m_platformHeader; }
    QList<PlatformListCard *> platformCards() const { return m_platform; }
    QList<UserListCard *> userCards() const { return m_user; }
    TextButton *createButton() const { return m_create; }
    Label *noRules() const { return m_noRules; }

    QCoro::Task<void> _changeMode(bool directAll);
    QCoro::Task<void> _reconnectForMode();
    QCoro::Task<void> _createList();
    QCoro::Task<void> openCategory(PolicyCategory category);
    QCoro::Task<void> openList(QString list);

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void refresh();
    void retranslate();

    AppScope &m_scope;
    Label *m_intro;
    SegmentedButton *m_modes;
    QWidget *m_directNote;
    Label *m_directText;
    Label *m_platformHeader;
    QVBoxLayout *m_platformColumn;
    QList<PlatformListCard *> m_platform;
    Label *m_mineHeader;
    TextButton *m_create;
    QVBoxLayout *m_userColumn;
    QList<UserListCard *> m_user;
    Label *m_noRules;
    AppRulesRow *m_appRules;
    QList<Label *> m_legend;
};
