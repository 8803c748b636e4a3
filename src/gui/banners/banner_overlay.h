#pragma once

#include <QList>
#include <QWidget>

// Floats a column of banners over a body: the body fills the whole overlay, and the banners,
// top to bottom, are pinned to its top, left and right edges, only as tall as their content,
// so they cover the top of the body instead of pushing it down.
class BannerOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerOverlay)

public:
    BannerOverlay(QWidget *child, const QList<QWidget *> &banners, QWidget *parent = nullptr);

    // Adds `banners` below those the column has.
    void addBanners(const QList<QWidget *> &banners);
    QWidget *child() const { return m_child; }
    QWidget *bannerColumn() const { return m_column; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_child;
    QWidget *m_column;
};
