#pragma once

#include <QAbstractButton>

class Label;

// A check box with a title and a muted subtitle beside it, the box before the texts. The whole
// row toggles it (click, Space); the title is its accessible name, the subtitle its description.
class CheckTile final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CheckTile(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CheckTile)

    void setTexts(const QString &title, const QString &subtitle);
    Label *titleLabel() const { return m_title; }
    Label *subtitleLabel() const { return m_subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect boxRect() const;

    Label *m_title;
    Label *m_subtitle;
    bool m_hover = false;
};
