#pragma once

#include <QPushButton>

// A compact chip: an action (a tap does something) or, when checkable, a filter that shows its
// selection in primary. An optional leading icon from the kit.
class Chip final : public QPushButton
{
    Q_OBJECT

public:
    explicit Chip(const QString &text, const QString &iconName = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Chip)

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void refreshIcon();

    QString m_iconName;
};
