#pragma once

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QTextLayout>

#include <memory>
#include <vector>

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
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintAsQLabel(QPaintEvent *event);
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
        QSize minimumSize;
        int maximumWidth = 0;
        bool operator==(const Measure &) const = default;
    };
    Measure measure() const;
    // Forgets what was measured and shaped when the label changed since.
    void remeasure() const;

    // A text shaped and broken into lines the way QPainter::drawText does it, so that measuring
    // and painting share one shaping instead of each doing its own.
    struct Shaped
    {
        QString text;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qreal lineWidth = 0;
        std::unique_ptr<QTextLayout> layout; // none for an empty text
        qreal leading = 0;
        qreal height = 0;
        qreal width = 0;
        bool trailingSpaces = false; // a right-to-left line ends in spaces
    };
    const Shaped &shaped(const QString &text, Qt::LayoutDirection direction, qreal lineWidth) const;
    // Whether the text is plain and drawn as QLabel draws it without a text document.
    bool drawsPlainText() const;
    // The text's bounding size in `box` with `flags`, as QFontMetrics::boundingRect answers it.
    QSize boundingSize(int width, int flags) const;
    QSize sizeForWidth(int width) const;
    // Draws as QPainter::drawText(box, flags, text) would; false, having drawn nothing, where it
    // cannot tell how.
    bool drawText(QPainter &painter, const QRect &box, int flags, const QString &text) const;
    bool paintsLike(const QPainter &painter) const;

    mutable Measure m_measured;
    mutable QList<std::pair<int, int>> m_heights; // width, height; the latest first
    mutable std::vector<Shaped> m_shaped;         // the latest first
    mutable QSize m_hint;
    mutable QSize m_minimumHint;
    // The elided line for one width, kept because eliding shapes the whole text.
    mutable int m_elidedWidth = -1;
    mutable bool m_elides = false;
    mutable QString m_elidedText;

    Style m_style;
    Tone m_tone;
    bool m_elided = false;
};
