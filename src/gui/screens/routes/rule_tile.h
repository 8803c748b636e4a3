#pragma once

#include "screens/routes/row_button.h"

class ConflictBadge;
class IconButton;
class IconMark;
class Label;
class VerdictChip;

// One rule as a card: its type's icon, the value (with the conflict mark), a subtitle, the
// verdict and, when it can be removed, a cross. Tappable only when it has a tap action.
class RuleTile final : public RowButton
{
    Q_OBJECT

public:
    struct Rule
    {
        QString value;
        QString verdict;
        bool cidr = false;
        QString subtitle;
        bool conflict = false;
        bool tappable = false;
        bool removable = false;
        bool operator==(const Rule &) const = default;
    };

    explicit RuleTile(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(RuleTile)

    void setRule(const Rule &rule);
    const Rule &rule() const { return m_rule; }
    Label *valueLabel() const { return m_value; }
    Label *subtitleLabel() const { return m_subtitle; }
    ConflictBadge *badge() const { return m_badge; }
    IconButton *removeButton() const { return m_remove; }
    VerdictChip *chip() const { return m_chip; }

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Rule m_rule;
    IconMark *m_icon;
    Label *m_value;
    ConflictBadge *m_badge;
    Label *m_subtitle;
    VerdictChip *m_chip;
    IconButton *m_remove;
};
