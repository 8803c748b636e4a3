/*
 * Runs the scanner page: pictures from the feed go to the view, one at a time to a worker for
 * decoding, and the texts found go to the mode state, whose first accepted text closes the page.
 * The camera opens when the page is first shown, not when it is built. A missing or failed feed
 * swaps the view for the no-camera page and leaves m_feed null, which the other methods test for.
 * Page state is touched on the main thread; the worker gets only its own copy of the picture.
 */
#include "screens/qr/qr_scanner_screen.h"

#include "l10n/app_localizations.h"
#include "screens/qr/qr_camera_feed.h"
#include "screens/qr/qr_camera_feed_loader.h"
#include "screens/qr/qr_camera_view.h"
#include "screens/qr/qr_frame_decoder.h"
#include "screens/qr/qr_status_view.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

QrScannerScreen::QrScannerScreen(QrScanMode mode, QrScannerSeams seams, QWidget *parent)
    : QWidget(parent)
    , m_state(mode)
    , m_appBar(new AppBar(QString()))
    , m_torch(new IconButton(QStringLiteral("flash"), QString()))
    , m_switch(new IconButton(QStringLiteral("camera_switch"), QString()))
    , m_view(new QrCameraView)
    , m_noCamera(new QrStatusView)
{
    setObjectName(QStringLiteral("qr_scanner"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // The first focus: the way back (the camera takes no keys).
    setFocusProxy(m_appBar->addBackButton(QString()));
    m_torch->setObjectName(QStringLiteral("qr_scanner_torch"));
    m_torch->setCheckable(true);
    m_switch->setObjectName(QStringLiteral("qr_scanner_switch"));
    m_appBar->addAction(m_torch);
    m_appBar->addAction(m_switch);
    connect(m_torch, &QToolButton::clicked, this, &QrScannerScreen::toggleTorch);
    connect(m_switch, &QToolButton::clicked, this, [this] {
        // Steps through the cameras and wraps round: with three, index 2 is followed by (2 + 1) %
        // 3 = 0.
        if (cameraCount() > 1)
            openCamera((m_deviceIndex + 1) % cameraCount());
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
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

    // The buttons and both pages must exist before this point, since showNoCamera and
    // refreshActions use them.
    m_feed = seams.feed ? seams.feed(this) : QrCameraFeedLoader::create(this);
    if (m_feed) {
        connect(m_feed, &QrCameraFeed::frameReady, this, &QrScannerScreen::onFrame);
        connect(m_feed, &QrCameraFeed::failed, this, &QrScannerScreen::showNoCamera);
        connect(m_feed, &QrCameraFeed::torchSupportChanged, this, &QrScannerScreen::refreshActions);
    }
    if (cameraCount() == 0)
        showNoCamera();
    else
        m_deviceIndex = m_feed->preferredCamera();
    refreshActions();
    retranslate();
}

void QrScannerScreen::retranslate()
{
    const auto l10n = AppLocalizations::current();
    m_appBar->setTitle(l10n->scanQr());
    m_appBar->addBackButton(l10n->wizardBack());
    m_torch->setLabel(l10n->scanQrTorch());
    m_switch->setLabel(l10n->scanQrSwitchCamera());
    m_view->setHint(l10n->scanQrHint());
    // isHidden tells whether the page itself was hidden, even while the scanner is not on screen
    // yet; isVisible would be false then and the text would be skipped.
    if (!m_noCameraPage->isHidden())
        m_noCamera->showStatus(QStringLiteral("videocam_off"), Inks::muted,
                               l10n->scanQrNoCameraTitle(), l10n->scanQrNoCameraBody(),
                               l10n->wizardBack());
}

void QrScannerScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// The feed is a child: it releases its camera when the page goes.
QrScannerScreen::~QrScannerScreen() = default;

int QrScannerScreen::cameraCount() const
{
    return m_feed ? int(m_feed->cameras().size()) : 0;
}

void QrScannerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page shown again keeps the camera it has open, and a finished scan does not start one
    // anew.
    if (!m_open && cameraCount() > 0 && !m_state.done())
        openCamera(m_deviceIndex);
}

void QrScannerScreen::openCamera(int index)
{
    m_deviceIndex = index;
    m_feed->open(index);
    m_open = true;
    // The button goes back to its unlit look for the newly opened camera, whatever it showed for
    // the last one.
    m_torch->setChecked(false);
    m_torch->setIconName(QStringLiteral("flash"));
    refreshActions();
}

void QrScannerScreen::showNoCamera()
{
    const auto l10n = AppLocalizations::current();
    // With m_feed null the camera count is 0 and hasCamera is false, so the closing refreshActions
    // hides both buttons.
    if (m_feed) {
        // Called from the feed's own signal: let it finish first, with no more pictures.
        m_feed->disconnect(this);
        m_feed->deleteLater();
        m_feed = nullptr;
    }
    m_open = false;
    m_view->hide();
    m_noCameraPage->show();
    m_noCamera->showStatus(QStringLiteral("videocam_off"), Inks::muted, l10n->scanQrNoCameraTitle(),
                           l10n->scanQrNoCameraBody(), l10n->wizardBack());
    refreshActions();
}

void QrScannerScreen::refreshActions()
{
    // hasCamera comes first because it also guards against a null feed.
    m_torch->setVisible(hasCamera() && m_feed->torchSupported());
    m_switch->setVisible(cameraCount() > 1);
}

void QrScannerScreen::toggleTorch()
{
    if (!hasCamera())
        return;
    const bool on = !m_feed->torchOn();
    m_feed->setTorch(on);
    m_torch->setChecked(on);
    m_torch->setIconName(on ? QStringLiteral("flash_off") : QStringLiteral("flash"));
}

void QrScannerScreen::onFrame(const QImage &frame)
{
    if (frame.isNull() || m_state.done())
        return;
    m_view->setFrame(frame);
    // The view has already shown this picture; only its decoding is skipped, so the preview stays
    // smooth and no queue of old pictures builds up.
    if (m_decoding)
        return;
    m_decoding = true;
    startDetached(decode(frame), QStringLiteral("QR frame decoding"));
}

QCoro::Task<void> QrScannerScreen::decode(QImage frame)
{
    // The page may be closed while the worker runs, so no member may be touched after the co_await
    // until this pointer is checked. The lambda captures the picture and not the page for the same
    // reason.
    QPointer<QrScannerScreen> self(this);
    auto work = [frame] {
        return QrFrameDecoder::decode(frame);
    };
    const QStringList texts = co_await onWorker(work);
    if (!self)
        co_return;
    // Cleared before the texts are offered, so that a picture without an accepted code lets the
    // next one be decoded.
    m_decoding = false;
    onDetection(texts);
}

void QrScannerScreen::onDetection(const QStringList &texts)
{
    const std::optional<QString> accepted = m_state.onDetection(texts);
    if (!accepted)
        return;
    if (m_feed)
        m_feed->stop();
    // A result may arrive after the user has gone back or another page has come on top; popping
    // then would close the wrong page.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->currentPage() == this)
        navigator->pop(*accepted);
}
