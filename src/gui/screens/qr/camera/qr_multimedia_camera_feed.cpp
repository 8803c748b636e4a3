#include "screens/qr/camera/qr_multimedia_camera_feed.h"

#include "screens/qr/qr_camera_feed_loader.h"

#include <QCamera>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

QrMultimediaCameraFeed::QrMultimediaCameraFeed(QObject *parent)
    : QrCameraFeed(parent)
    , m_devices(QMediaDevices::videoInputs())
    , m_sink(new QVideoSink(this))
{
    m_session.setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame &frame) { emit frameReady(frame.toImage()); });
}

QrMultimediaCameraFeed::~QrMultimediaCameraFeed()
{
    // The camera is released with the feed.
    close();
}

QStringList QrMultimediaCameraFeed::cameras() const
{
    QStringList names;
    for (const QCameraDevice &device : m_devices)
        names.append(device.description());
    return names;
}

int QrMultimediaCameraFeed::preferredCamera() const
{
    const qsizetype found = m_devices.indexOf(QMediaDevices::defaultVideoInput());
    return found < 0 ? 0 : int(found);
}

void QrMultimediaCameraFeed::open(int index)
{
    if (index < 0 || index >= m_devices.size())
        return;
    close();
    m_camera = new QCamera(m_devices.at(index), this);
    connect(m_camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString &text) {
                if (error != QCamera::NoError)
                    emit failed(text);
            });
    connect(m_camera, &QCamera::activeChanged, this, &QrCameraFeed::torchSupportChanged);
    m_session.setCamera(m_camera);
    m_camera->start();
}

void QrMultimediaCameraFeed::stop()
{
    if (m_camera)
        m_camera->stop();
}

void QrMultimediaCameraFeed::close()
{
    m_session.setCamera(nullptr);
    delete m_camera;
    m_camera = nullptr;
}

bool QrMultimediaCameraFeed::torchSupported() const
{
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

bool QrMultimediaCameraFeed::torchOn() const
{
    return m_camera && m_camera->torchMode() == QCamera::TorchOn;
}

void QrMultimediaCameraFeed::setTorch(bool on)
{
    if (m_camera)
        m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
}

extern "C" Q_DECL_EXPORT QrCameraFeed *tavrinCreateCameraFeed(QObject *parent)
{
    return new QrMultimediaCameraFeed(parent);
}

extern "C" Q_DECL_EXPORT void tavrinWarmCameraFeed()
{
    // Loads the media backend and reads the host's cameras, which the first feed would otherwise
    // do on the main thread. Qt Multimedia sets its backend up once, under a lock, and the backend
    // plugin's object is handed to the main thread by Qt's plugin loader.
    (void)QMediaDevices::videoInputs();
}
