#pragma once

#include "screens/qr/qr_scanner_screen_state.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

class AppBar;
class IconButton;
class QrCameraFeed;
class QrCameraView;
class QrStatusView;

// Where the scanner gets its camera feed (owned by `parent`; nothing: no camera); the camera
// module's unless a test says otherwise.
struct QrScannerSeams
{
    std::function<QrCameraFeed *(QObject *parent)> feed;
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
    bool hasCamera() const { return m_feed != nullptr && m_open; }
    QrCameraView *cameraView() const { return m_view; }

    // One camera picture: decoded on a worker, one at a time (pictures arriving meanwhile are
    // skipped), and its codes offered to the mode.
    void onFrame(const QImage &frame);
    // The texts of one picture's codes.
    void onDetection(const QStringList &texts);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> decode(QImage frame);
    void openCamera(int index);
    void showNoCamera();
    void retranslate();
    void toggleTorch();
    void refreshActions();

    int cameraCount() const;

    QrScannerScreenState m_state;
    QrCameraFeed *m_feed = nullptr;
    int m_deviceIndex = 0;
    bool m_open = false;
    AppBar *m_appBar;
    IconButton *m_torch;
    IconButton *m_switch;
    QrCameraView *m_view;
    QWidget *m_noCameraPage;
    QrStatusView *m_noCamera;
    bool m_decoding = false;
};
