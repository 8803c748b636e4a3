#pragma once

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMargins>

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

    // Layouts ask a wrapped label for the same few widths again and again, and every answer
    // shapes the whole text: the answers are kept for as long as what they were measured from.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What a height for a width depends on, besides the width.
    struct Measure
    {
        QString text;
        QFont font;
        QMargins margins;
        qint64 pixmap = 0;
        int margin = 0;
        int indent = 0;
        int format = 0;
        int alignment = 0;
        bool wordWrap = false;
        bool operator==(const Measure &) const = default;
    };
    Measure measure() const;

    mutable Measure m_measured;
    mutable QList<std::pair<int, int>> m_heights; // width, height; the latest first

    Style m_style;
    Tone m_tone;
    bool m_elided = false;
};
