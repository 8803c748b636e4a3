#pragma once

#include <QPushButton>

// What the three button kinds share: the label style, an optional leading icon in the text
// colour, a pointing cursor, and a tone the style sheet colours by.
class KitButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString tone READ toneName)
    Q_PROPERTY(bool compact READ isCompact)

public:
    enum class Tone
    {
        primary,
        error,
        onSurface,
        muted
    };

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    QString toneName() const;
    // Smaller padding and height, for buttons inside banners and bars.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // A leading icon from the kit's set, drawn in the button's text colour.
    void setIconName(const QString &name);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    KitButton(const QString &text, QWidget *parent);
    void changeEvent(QEvent *event) override;

    // The colour the label is drawn in, for the icon.
    virtual QColor contentColor() const = 0;

private:
    void repolish();
    void refreshIcon();

    Tone m_tone = Tone::primary;
    bool m_compact = false;
    QString m_iconName;
};
