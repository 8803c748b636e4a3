#pragma once

#include "screens/qr/qr_scanner_screen_state.h"

#include <QCameraDevice>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QMediaCaptureSession>
#include <QWidget>

#include <functional>

class AppBar;
class IconButton;
class QCamera;
class QrCameraView;
class QrStatusView;
class QVideoFrame;
class QVideoSink;

// Where the scanner finds its cameras; the host's video inputs unless a test says otherwise.
struct QrScannerSeams
{
    std::function<QList<QCameraDevice>()> cameras;
};

// The camera QR scanner: a page that closes with the first scanned text its mode accepts, or
// with no result by the back action. Without a camera it says so, and back still works.
class QrScannerScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit QrScannerScreen(QrScanMode mode, QrScannerSeams seams = {}, QWidget *parent = nullptr);
    ~QrScannerScreen() override;
    Q_DISABLE_COPY_MOVE(QrScannerScreen)

    QrScanMode mode() const { return m_state.mode(); }
    const QrScannerScreenState &state() const { return m_state; }
    bool decoding() const { return m_decoding; }
    bool hasCamera() const { return m_camera != nullptr; }
    QrCameraView *cameraView() const { return m_view; }

    // One camera picture: decoded on a worker, one at a time (pictures arriving meanwhile are
    // skipped), and its codes offered to the mode.
    void onFrame(const QImage &frame);
    // The texts of one picture's codes.
    void onDetection(const QStringList &texts);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> decode(QImage frame);
    void openCamera(int index);
    void showNoCamera();
    void toggleTorch();
    void refreshActions();

    QrScannerScreenState m_state;
    QList<QCameraDevice> m_devices;
    int m_deviceIndex = 0;
    QMediaCaptureSession m_session;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink;
    AppBar *m_appBar;
    IconButton *m_torch;
    IconButton *m_switch;
    QrCameraView *m_view;
    QWidget *m_noCameraPage;
    QrStatusView *m_noCamera;
    bool m_decoding = false;
};
