#pragma once

#include <QImage>
#include <QWidget>

// The scanner's body: the live picture filling the area (scaled to cover it, cropped at the
// edges), the 260 px guide frame in the centre and the hint near the bottom.
class QrCameraView final : public QWidget
{
    Q_OBJECT

public:
    explicit QrCameraView(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrCameraView)

    void setFrame(const QImage &frame);
    const QImage &frame() const { return m_frame; }
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    QString m_hint;
};
