#pragma once

#include <QWidget>

class Label;
class ProgressIndicator;
class QAbstractButton;

// The busy look of a button: a small turning indicator, optionally with a text, centred over the
// button while its own label is cleared. The button stays the focus stop and the accessible
// object; the mark only draws.
class ButtonBusyMark final : public QWidget
{
    Q_OBJECT

public:
    explicit ButtonBusyMark(QAbstractButton *button);
    Q_DISABLE_COPY_MOVE(ButtonBusyMark)

    void setText(const QString &text);
    ProgressIndicator *indicator() const { return m_indicator; }
    // The button's width that fits the indicator and the text.
    int neededWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ProgressIndicator *m_indicator;
    Label *m_text;
};
