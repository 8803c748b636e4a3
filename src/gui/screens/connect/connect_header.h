#pragma once

#include <QWidget>

class IconButton;
class Label;
class LogoMark;

// The connect screen's header: the logo tile and brand name (narrow windows only; a wide window's
// navigation rail shows them), then the scan, link-device and setup-assistant buttons.
class ConnectHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectHeader)

public:
    struct Labels
    {
        QString scanQr;
        QString linkDevice;
        QString setupAssistant;
    };

    explicit ConnectHeader(const Labels &labels, QWidget *parent = nullptr);

    void setLabels(const Labels &labels);

    // `wide`: leave the logo and name to the rail. The link-device button shows only while
    // signed in.
    void setState(bool wide, const QString &brandName, bool signedIn);

    LogoMark *logo() const { return m_logo; }
    Label *brandName() const { return m_name; }
    IconButton *scanButton() const { return m_scan; }
    IconButton *linkDeviceButton() const { return m_linkDevice; }
    IconButton *setupButton() const { return m_setup; }

signals:
    void scanQrRequested();
    void linkDeviceRequested();
    void setupAssistantRequested();

private:
    LogoMark *m_logo;
    Label *m_name;
    IconButton *m_scan;
    IconButton *m_linkDevice;
    IconButton *m_setup;
    // The name as last elided, and for what width: measured again only when either changes.
    QString m_fullName;
    int m_elidedWidth = -1;
};
