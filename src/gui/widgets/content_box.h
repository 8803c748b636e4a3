#pragma once

#include <QPointer>
#include <QWidget>

// Holds one widget at the full width up to a maximum, centred beyond it: the readable column of
// a screen on a wide window.
class ContentBox final : public QWidget
{
    Q_OBJECT

public:
    explicit ContentBox(QWidget *content, int maxWidth, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ContentBox)

    QWidget *content() const { return m_content; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPointer<QWidget> m_content;
    int m_maxWidth;
};
