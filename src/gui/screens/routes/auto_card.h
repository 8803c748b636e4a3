#pragma once

#include <QAbstractButton>

class IconMark;
class Label;

// The card of the automatic choice: a green globe, "Auto · recommended", what it does, and a
// check mark while it is the selection.
class AutoCard final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit AutoCard(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AutoCard)

    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    IconMark *checkMark() const { return m_check; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void retranslate();

    Label *m_title;
    Label *m_recommended;
    Label *m_subtitle;
    IconMark *m_check;
    bool m_selected = false;
    bool m_hover = false;
};
