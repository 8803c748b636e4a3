/*
 * Lists the cameras once at construction, runs the chosen one through a capture session and passes
 * on each picture its sink receives.
 */
#pragma once

#include "screens/qr/qr_camera_feed.h"

#include <QCameraDevice>
#include <QList>
#include <QMediaCaptureSession>

class QCamera;
class QVideoSink;

// The host's video inputs through Qt Multimedia; built only into the camera module.
class QrMultimediaCameraFeed final : public QrCameraFeed
{
    Q_OBJECT

public:
    explicit QrMultimediaCameraFeed(QObject *parent = nullptr);
    ~QrMultimediaCameraFeed() override;
    Q_DISABLE_COPY_MOVE(QrMultimediaCameraFeed)

    QStringList cameras() const override;
    int preferredCamera() const override;
    void open(int index) override;
    void stop() override;
    bool torchSupported() const override;
    bool torchOn() const override;
    void setTorch(bool on) override;

private:
    // Detaches the camera from the session before deleting it; open() and the destructor both rely
    // on this.
    void close();

    // Indices given to open() refer to this list, which is not refreshed.
    QList<QCameraDevice> m_devices;
    QMediaCaptureSession m_session;
    QVideoSink *m_sink;
    QCamera *m_camera = nullptr;
};
