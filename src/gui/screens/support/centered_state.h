#pragma once

#include <QWidget>

class Label;
class QLabel;

// A state in the middle of a list (nothing there, a failed load): an icon and a text centred under
// it, a gap of 120 px above. The icon is drawn in the error or the muted colour.
class CenteredState final : public QWidget
{
    Q_OBJECT

public:
    enum class Tone
    {
        muted,
        error
    };

    explicit CenteredState(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CenteredState)

    void set(const QString &iconName, Tone tone, const QString &text);
    QString iconName() const { return m_iconName; }
    Tone tone() const { return m_tone; }
    Label *textLabel() const { return m_text; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_icon;
    Label *m_text;
    QString m_iconName;
    Tone m_tone = Tone::muted;
};
