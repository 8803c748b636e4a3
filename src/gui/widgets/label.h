#pragma once

#include <QLabel>

// Text in one of the theme's styles and tones. Screens use it for every piece of text, so that
// sizes and colours come from the theme alone.
class Label : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString tone READ toneName)
    Q_PROPERTY(bool elide READ elides)

public:
    enum class Style
    {
        headlineSmall,
        titleLarge,
        titleMedium,
        titleSmall,
        bodyLarge,
        bodyMedium,
        bodySmall,
        labelLarge,
        labelMedium,
        labelSmall,
        monospace
    };
    enum class Tone
    {
        normal, // on-surface
        muted,  // on-surface-variant
        primary,
        error,
        good,         // connected green
        warning,      // amber
        warningStrong // deep amber, for warnings that must read on a light ground
    };

    explicit Label(const QString &text = {}, Style style = Style::bodyMedium,
                   Tone tone = Tone::normal, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Label)

    // One line that ends in an ellipsis when it is wider than the label; text() stays whole.
    void setElided(bool elided);
    bool elides() const { return m_elided; }
    void setTextStyle(Style style);
    void setTone(Tone tone);
    Style textStyle() const { return m_style; }
    Tone tone() const { return m_tone; }
    QString toneName() const;

    static QFont fontFor(Style style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    Tone m_tone;
    bool m_elided = false;
};
