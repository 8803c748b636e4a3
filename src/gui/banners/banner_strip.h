#pragma once

#include "banners/banner_palette.h"

#include <QList>
#include <QWidget>

class BannerCard;
class Label;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class StripButton;

// The strip the account and announcement banners are drawn as: a raised card in the palette's
// tint over the surface, with the palette's icon, a semi-bold title, an optional body and a row
// of text buttons, all in the palette's foreground. The buttons sit at the end of the row, or
// under the text when the row is too narrow for both. A press anywhere else on the strip is a
// tap; a strip whose tap is its only action takes the keyboard focus itself.
class BannerStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerStrip)

public:
    static constexpr int iconSize = 22;

    // `name` prefixes the objectNames: <name>_title, <name>_body, <name>_icon.
    explicit BannerStrip(const QString &name, QWidget *parent = nullptr);

    void setLook(const BannerPalette &palette);
    const BannerPalette &look() const { return m_palette; }
    void setTitle(const QString &title);
    // Hidden when empty.
    void setBody(const QString &body);
    // The body on one line, cut with an ellipsis where it does not fit.
    void setBodySingleLine(bool singleLine);
    StripButton *addButton(const QString &objectName);
    const QList<StripButton *> &buttons() const { return m_buttons; }
    // Lays the buttons out again after their texts or visibility changed.
    void updateButtons();
    // Whether the strip itself is a focus stop that Enter and Space tap.
    void setTapFocusable(bool focusable);

    Label *titleLabel() const { return m_title; }
    Label *bodyLabel() const { return m_body; }
    BannerCard *card() const { return m_card; }
    // Whether the buttons are laid out under the text (a narrow strip).
    bool buttonsBelow() const { return m_buttonsBelow; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void placeButtons();
    void elideBody();

    BannerPalette m_palette;
    BannerCard *m_card;
    QLabel *m_icon;
    Label *m_title;
    Label *m_body;
    QWidget *m_actions;
    QHBoxLayout *m_row;
    QVBoxLayout *m_text;
    QList<StripButton *> m_buttons;
    bool m_buttonsBelow = false;
    bool m_pressed = false;
    bool m_bodySingleLine = false;
    QString m_bodyText;
};
