#pragma once

#include <QImage>
#include <QWidget>

// A QR code of `text`, 240 px square, dark on white inside a white card with 12 px padding,
// 16 px corners and a soft shadow. A code is scanned by a camera, so it stays dark on white in
// both themes.
class QrCodeCard final : public QWidget
{
    Q_OBJECT

public:
    explicit QrCodeCard(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrCodeCard)

    void setText(const QString &text);
    QString text() const { return m_text; }
    const QImage &code() const { return m_code; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QImage m_code;
};
