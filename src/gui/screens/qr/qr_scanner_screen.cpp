#include "screens/qr/qr_scanner_screen.h"

#include "l10n/app_localizations.h"
#include "screens/qr/qr_camera_view.h"
#include "screens/qr/qr_frame_decoder.h"
#include "screens/qr/qr_status_view.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"

#include <QCamera>
#include <QMediaDevices>
#include <QPointer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

QrScannerScreen::QrScannerScreen(QrScanMode mode, QrScannerSeams seams, QWidget *parent)
    : QWidget(parent)
    , m_state(mode)
    , m_sink(new QVideoSink(this))
    , m_appBar(new AppBar(AppLocalizations::current()->scanQr()))
    , m_torch(new IconButton(QStringLiteral("flash"), AppLocalizations::current()->scanQrTorch()))
    , m_switch(new IconButton(QStringLiteral("camera_switch"),
                              AppLocalizations::current()->scanQrSwitchCamera()))
    , m_view(new QrCameraView)
    , m_noCamera(new QrStatusView)
{
    const auto l10n = AppLocalizations::current();
    setObjectName(QStringLiteral("qr_scanner"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_appBar->addBackButton(l10n->wizardBack());
    m_torch->setObjectName(QStringLiteral("qr_scanner_torch"));
    m_torch->setCheckable(true);
    m_switch->setObjectName(QStringLiteral("qr_scanner_switch"));
    m_appBar->addAction(m_torch);
    m_appBar->addAction(m_switch);
    connect(m_torch, &QToolButton::clicked, this, &QrScannerScreen::toggleTorch);
    connect(m_switch, &QToolButton::clicked, this, [this] {
        if (m_devices.size() > 1)
            openCamera((m_deviceIndex + 1) % int(m_devices.size()));
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    m_view->setHint(l10n->scanQrHint());
    outer->addWidget(m_view, 1);
    m_noCameraPage = new QWidget;
    auto *centred = new QVBoxLayout(m_noCameraPage);
    centred->setContentsMargins(24, 24, 24, 24);
    centred->addStretch(1);
    m_noCamera->setObjectName(QStringLiteral("qr_scanner_no_camera"));
    centred->addWidget(new ContentBox(m_noCamera, 400));
    centred->addStretch(2);
    outer->addWidget(m_noCameraPage, 1);
    m_noCameraPage->hide();
    connect(m_noCamera, &QrStatusView::activated, this, [this] {
        if (Navigator *navigator = Navigator::of(this);
            navigator && navigator->currentPage() == this)
            navigator->pop();
    });

    m_session.setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame &frame) { onFrame(frame.toImage()); });
    m_devices = seams.cameras ? seams.cameras() : QMediaDevices::videoInputs();
    if (m_devices.isEmpty()) {
        showNoCamera();
    } else {
        const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
        const qsizetype found = m_devices.indexOf(preferred);
        m_deviceIndex = found < 0 ? 0 : int(found);
    }
    refreshActions();
}

QrScannerScreen::~QrScannerScreen()
{
    // The camera is released with the page.
    m_session.setCamera(nullptr);
    delete m_camera;
}

void QrScannerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_camera && !m_devices.isEmpty() && !m_state.done())
        openCamera(m_deviceIndex);
}

void QrScannerScreen::openCamera(int index)
{
    m_session.setCamera(nullptr);
    delete m_camera;
    m_camera = new QCamera(m_devices.at(index));
    m_deviceIndex = index;
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
        if (error != QCamera::NoError)
            showNoCamera();
    });
    m_session.setCamera(m_camera);
    m_camera->start();
    m_torch->setChecked(false);
    refreshActions();
}

void QrScannerScreen::showNoCamera()
{
    const auto l10n = AppLocalizations::current();
    if (m_camera) {
        m_session.setCamera(nullptr);
        m_camera->deleteLater();
        m_camera = nullptr;
    }
    m_devices.clear();
    m_view->hide();
    m_noCameraPage->show();
    m_noCamera->showStatus(QStringLiteral("videocam_off"), Theme::current().colors.onSurfaceVariant,
                           l10n->scanQrNoCameraTitle(), l10n->scanQrNoCameraBody(),
                           l10n->wizardBack());
    refreshActions();
}

void QrScannerScreen::refreshActions()
{
    m_torch->setVisible(m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn));
    m_switch->setVisible(m_devices.size() > 1);
}

void QrScannerScreen::toggleTorch()
{
    if (!m_camera)
        return;
    const bool on = m_camera->torchMode() != QCamera::TorchOn;
    m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    m_torch->setChecked(on);
    m_torch->setIconName(on ? QStringLiteral("flash_off") : QStringLiteral("flash"));
}

void QrScannerScreen::onFrame(const QImage &frame)
{
    if (frame.isNull() || m_state.done())
        return;
    m_view->setFrame(frame);
    if (m_decoding)
        return;
    m_decoding = true;
    startDetached(decode(frame), QStringLiteral("QR frame decoding"));
}

QCoro::Task<void> QrScannerScreen::decode(QImage frame)
{
    QPointer<QrScannerScreen> self(this);
    auto work = [frame] {
        return QrFrameDecoder::decode(frame);
    };
    const QStringList texts = co_await onWorker(work);
    if (!self)
        co_return;
    m_decoding = false;
    onDetection(texts);
}

void QrScannerScreen::onDetection(const QStringList &texts)
{
    const std::optional<QString> accepted = m_state.onDetection(texts);
    if (!accepted)
        return;
    if (m_camera)
        m_camera->stop();
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->currentPage() == this)
        navigator->pop(*accepted);
}
