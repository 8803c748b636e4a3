#pragma once

#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class Label;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class TextButton;

// The one transient-message host of a window: floating bars at the bottom (snack-bar colours,
// corners of 12), one at a time, in the order they were asked for. Each stays for its duration
// (the kit's default when none is given), then fades and the next one follows.
class SnackBarHost final : public QWidget
{
    Q_OBJECT

public:
    // Lays itself over the bottom of `window`, following its size.
    explicit SnackBarHost(QWidget *window);
    Q_DISABLE_COPY_MOVE(SnackBarHost)

    // The host of the window that holds `widget`, or null.
    static SnackBarHost *of(const QWidget *widget);

    void showMessage(const QString &text,
                     std::optional<std::chrono::milliseconds> duration = std::nullopt,
                     const QString &actionLabel = {}, std::function<void()> action = {});
    // Removes the message on screen at once; the next queued one follows.
    void hideCurrent();
    // Drops every message, shown and queued.
    void clearAll();

    // The text on screen, "" when none.
    QString currentText() const;
    int queuedCount() const { return int(m_queue.size()); }
    // Space kept free below the bar (a bottom navigation bar).
    void setBottomInset(int inset);

signals:
    void messageShown(const QString &text);
    void messageHidden(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Message
    {
        QString text;
        std::chrono::milliseconds duration;
        QString actionLabel;
        std::function<void()> action;
    };

    void showNext();
    void finishCurrent();
    void place();

    QPointer<QWidget> m_window;
    Label *m_text;
    TextButton *m_action;
    QGraphicsOpacityEffect *m_opacity;
    QVariantAnimation *m_fade;
    QTimer m_timer;
    QQueue<Message> m_queue;
    std::optional<Message> m_current;
    int m_bottomInset = 0;
};
