#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

// The logo of the sign-in header: the brand's logo loaded from its address, or the built-in
// application icon while there is none or it cannot be loaded. A long press is reported, and so
// are the context-menu request and a screen reader's menu action, its other ways.
class BrandMark final : public QWidget
{
    Q_OBJECT

public:
    explicit BrandMark(int size = 88, QWidget *parent = nullptr);
    ~BrandMark() override;
    Q_DISABLE_COPY_MOVE(BrandMark)

    // Loads the logo at `url`; "" (or an address that is not http(s)) shows the built-in icon.
    void setLogoUrl(const QString &url);
    // Whether the built-in icon is shown.
    bool showsFallback() const { return m_logo.isNull(); }
    QSize sizeHint() const override;

    static QPixmap builtInIcon(int size, qreal devicePixelRatio);

signals:
    void longPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int m_size;
    QPixmap m_logo;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    class QTimer *m_press;
};
