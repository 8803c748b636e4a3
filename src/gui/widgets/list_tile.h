#pragma once

#include <QWidget>

class Label;
class QHBoxLayout;
class QLabel;

// One row of a list: an optional leading icon, a title with an optional subtitle, and an optional
// trailing widget (a switch, a chevron, a value). Clickable tiles highlight on hover and emit
// clicked(); a tile with a switch toggles it when clicked anywhere. The keyboard stops at the
// switch of a tile that has one (named by the title), else at the clickable tile itself.
class ListTile final : public QWidget
{
    Q_OBJECT

public:
    explicit ListTile(const QString &title, const QString &subtitle = {},
                      const QString &leadingIcon = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ListTile)

    // Takes ownership; replaces an earlier trailing widget.
    void setTrailing(QWidget *widget);
    QWidget *trailing() const { return m_trailing; }
    // A chevron pointing along the reading direction, for tiles that open a page.
    void setChevron();
    void setClickable(bool clickable);
    // Replaces the title with another widget (a HelpfulTitle, for instance); its "title"
    // property, when it has one, stays the tile's accessible title.
    void setTitleWidget(QWidget *widget);
    // The title anew; a trailing switch named by the title takes it too.
    void setTitle(const QString &text);
    void setSubtitle(const QString &text);
    Label *titleLabel() const { return m_title; }
    Label *subtitleLabel() const { return m_subtitle; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void activate();
    void refreshLeading();
    void refreshFocus();

    QHBoxLayout *m_row;
    QLabel *m_leading = nullptr;
    QString m_leadingIcon;
    QWidget *m_titleBox;
    Label *m_title;
    Label *m_subtitle;
    QWidget *m_trailing = nullptr;
    bool m_trailingNamedByTitle = false;
    bool m_clickable = false;
    bool m_hover = false;
    bool m_pressed = false;
};
