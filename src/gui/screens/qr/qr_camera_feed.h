#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

// The scanner's camera, free of any camera library's types: the host's cameras by name, one of
// them open at a time, its torch, and its pictures. The Qt Multimedia implementation lives in a
// module loaded only when a scanner opens (QrCameraFeedLoader), so the client starts without it.
// The module uses this class's meta-object code from the executable; the constructor and
// destructor stay inline so that it needs nothing else from there.
class QrCameraFeed : public QObject
{
    Q_OBJECT

public:
    explicit QrCameraFeed(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~QrCameraFeed() override = default;
    Q_DISABLE_COPY_MOVE(QrCameraFeed)

    // The cameras' names, in the order open() counts them.
    virtual QStringList cameras() const = 0;
    // The host's default camera, or 0 when it has none of its own.
    virtual int preferredCamera() const = 0;
    // Starts camera `index`, closing the one open before.
    virtual void open(int index) = 0;
    // Stops the open camera; its pictures end.
    virtual void stop() = 0;
    virtual bool torchSupported() const = 0;
    virtual bool torchOn() const = 0;
    virtual void setTorch(bool on) = 0;

signals:
    void frameReady(const QImage &picture);
    // The open camera stopped for good (unplugged, refused, busy).
    void failed(const QString &reason);
    // torchSupported() may have changed: some cameras tell whether they have a torch only once
    // they are running.
    void torchSupportChanged();
};
