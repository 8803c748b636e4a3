#pragma once

#include <QLayout>
#include <QPointer>

#include <memory>

// The layout of a banner with its close button: the banner fills the element, which takes
// exactly the banner's size; the close button sits 22 px in from the right edge and 6 px down
// from the top, and only while the banner shows something. Sizes are the banner's alone.
class RenderBannerWithClose final : public QLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RenderBannerWithClose)

public:
    static constexpr int closeInsetRight = 22;
    static constexpr int closeInsetTop = 6;

    RenderBannerWithClose(QWidget *banner, QWidget *closeButton, QWidget *parent);
    ~RenderBannerWithClose() override;

    // Whether the close button was shown at the last layout.
    bool closeShown() const { return m_closeShown; }
    // Where the close button goes in an element of `size` with a button of `button`.
    static QPoint closePosition(QSize size, QSize button);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    std::unique_ptr<QWidgetItem> m_banner;
    std::unique_ptr<QWidgetItem> m_close;
    bool m_closeShown = false;
};
