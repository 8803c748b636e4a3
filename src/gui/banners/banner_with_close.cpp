/*
 * Holds a banner and its optional close button, and leaves their placement and the question
 * whether the button shows to the layout.
 */
#include "banners/banner_with_close.h"

#include "banners/render_banner_with_close.h"

BannerWithClose::BannerWithClose(QWidget *banner, QWidget *closeButton, QWidget *parent)
    : QWidget(parent)
    , m_banner(banner)
    , m_close(closeButton)
    , m_layout(new RenderBannerWithClose(banner, closeButton, this))
{
}

bool BannerWithClose::closeShown() const
{
    return m_layout->closeShown();
}
