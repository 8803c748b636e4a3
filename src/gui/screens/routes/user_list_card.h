#pragma once

#include "routing/personal_rule.h"
#include "screens/routes/row_button.h"

#include <QSet>

class ConflictBadge;
class Label;

// One of the user's lists on one line: a folder, its title, the conflict mark when one of its
// values has another verdict elsewhere, the rule count and a chevron. A tap opens the list.
class UserListCard final : public RowButton
{
    Q_OBJECT

public:
    explicit UserListCard(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(UserListCard)

    void setList(const QString &name, const QList<PersonalRule> &rules,
                 const QSet<QString> &conflicting);
    const QString &listName() const { return m_name; }
    bool inConflict() const { return m_conflict; }
    Label *titleLabel() const { return m_title; }
    Label *subtitleLabel() const { return m_subtitle; }
    ConflictBadge *badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_name;
    int m_count = -1;
    bool m_conflict = false;
    Label *m_title;
    Label *m_subtitle;
    ConflictBadge *m_badge;
};
