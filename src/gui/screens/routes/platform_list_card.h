#pragma once

#include "routing/policy_category.h"
#include "screens/routes/row_button.h"

class IconMark;
class Label;
class Switch;
class VerdictChip;

// One platform category on one line: its icon, name and rule count, its verdict, its switch and
// a chevron. The switch follows the status only; a tap elsewhere opens the category's rules.
class PlatformListCard final : public RowButton
{
    Q_OBJECT

public:
    explicit PlatformListCard(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PlatformListCard)

    void setCategory(const PolicyCategory &category);
    const PolicyCategory &category() const { return m_category; }
    Switch *toggle() const { return m_switch; }
    Label *nameLabel() const { return m_name; }
    Label *subtitleLabel() const { return m_subtitle; }
    VerdictChip *chip() const { return m_chip; }
    IconMark *icon() const { return m_icon; }
    static QString iconName(const QString &code);

signals:
    // The user moved the switch; the card moves back until the status says otherwise.
    void switchRequested(const QString &code, bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    PolicyCategory m_category;
    bool m_set = false;
    IconMark *m_icon;
    Label *m_name;
    Label *m_subtitle;
    VerdictChip *m_chip;
    Switch *m_switch;
};
