#pragma once

#include "banners/connection_status_bar_content.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class TextButton;
class TunnelProvider;

// The thin bar over the other tabs while a connection is being made, torn down or has failed:
// a dot, one line of text cut with an ellipsis, and Cancel or Retry. Tapping the bar runs
// `onTap` (back to the connect tab); the action takes its own taps. No space while the tunnel
// is disconnected or connected.
class ConnectionStatusBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionStatusBar)

public:
    static constexpr int barHeight = 40;

    ConnectionStatusBar(TunnelProvider &tunnel, std::function<void()> onTap,
                        QWidget *parent = nullptr);

    const std::optional<ConnectionStatusBarContent> &content() const { return m_content; }
    TextButton *actionButton() const { return m_action; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    void runAction();
    QColor textColor() const;

    QPointer<TunnelProvider> m_tunnel;
    std::function<void()> m_onTap;
    TextButton *m_action;
    std::optional<ConnectionStatusBarContent> m_content;
    bool m_pressed = false;
};
