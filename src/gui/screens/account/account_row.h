#pragma once

#include "widgets/ink.h"
#include "widgets/label.h"

#include <QWidget>

class IconLabel;
class ProgressIndicator;
class QHBoxLayout;

// One row of the account cards and lists: a leading icon (or a progress ring while busy), a
// title in a tone, an optional subtitle and detail line, and an optional trailing widget. A
// clickable row takes the keyboard itself (Enter or Space), highlights on hover and is named by
// its title; a row with a trailing button leaves the keyboard to the button. A disabled row
// ignores taps.
class AccountRow final : public QWidget
{
    Q_OBJECT

public:
    AccountRow(const QString &icon, Ink iconInk, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AccountRow)

    void setTitle(const QString &text);
    void setTitleTone(Label::Tone tone);
    // Hidden while empty.
    void setSubtitle(const QString &text);
    void setDetail(const QString &text);
    // Takes ownership; replaces an earlier trailing widget.
    void setTrailing(QWidget *widget);
    // A chevron pointing along the reading direction, for rows that open a page.
    void setChevron();
    void setClickable(bool clickable);
    // The progress ring in place of the icon.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setIcon(const QString &icon, Ink ink);

    Label *titleLabel() const { return m_title; }
    Label *subtitleLabel() const { return m_subtitle; }
    Label *detailLabel() const { return m_detail; }
    IconLabel *iconLabel() const { return m_icon; }
    ProgressIndicator *progress() const { return m_progress; }
    QWidget *trailing() const { return m_trailing; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshFocus();
    void alignTexts();

    QHBoxLayout *m_row;
    IconLabel *m_icon;
    ProgressIndicator *m_progress;
    Label *m_title;
    Label *m_subtitle;
    Label *m_detail;
    QWidget *m_trailing = nullptr;
    bool m_clickable = false;
    bool m_busy = false;
    bool m_hover = false;
    bool m_pressed = false;
};
