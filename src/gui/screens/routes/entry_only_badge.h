#pragma once

#include <QWidget>

class Label;
class QLabel;

// A small pill marking the home country: an entry icon and "entry".
class EntryOnlyBadge final : public QWidget
{
    Q_OBJECT

public:
    explicit EntryOnlyBadge(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(EntryOnlyBadge)

    Label *label() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refreshIcon();

    QLabel *m_icon;
    Label *m_text;
};
