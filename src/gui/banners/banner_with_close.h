#pragma once

#include <QWidget>

class RenderBannerWithClose;

// A banner with an optional close button laid over its top right corner (see
// RenderBannerWithClose). Its size is the banner's.
class BannerWithClose final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerWithClose)

public:
    BannerWithClose(QWidget *banner, QWidget *closeButton, QWidget *parent = nullptr);

    QWidget *banner() const { return m_banner; }
    QWidget *closeButton() const { return m_close; }
    bool closeShown() const;

private:
    QWidget *m_banner;
    QWidget *m_close;
    RenderBannerWithClose *m_layout;
};
