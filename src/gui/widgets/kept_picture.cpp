#include "widgets/kept_picture.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
QSize pixelSizeOf(const QWidget *window)
{
    return window->size() * window->devicePixelRatio();
}
} // namespace

KeptPicture::KeptPicture()
{
    m_touchTimer.setSingleShot(true);
    m_touchTimer.setInterval(0);
    connect(&m_touchTimer, &QTimer::timeout, this, &KeptPicture::touchSome);
}

KeptPicture &KeptPicture::instance()
{
    static KeptPicture kept;
    return kept;
}

void KeptPicture::prepare(const QWidget *window)
{
    KeptPicture &self = instance();
    if (!window || self.m_image.size() == pixelSizeOf(window))
        return;
    self.m_image = QImage(pixelSizeOf(window), QImage::Format_RGB32);
    self.m_touched = 0;
    self.m_touchTimer.start();
}

QImage KeptPicture::take(QWidget *window)
{
    KeptPicture &self = instance();
    // Memory still held by an earlier picture is left to its holder, not copied to be drawn over.
    if (self.m_image.size() != pixelSizeOf(window) || !self.m_image.isDetached() ||
        !self.m_image.reinterpretAsFormat(QImage::Format_RGB32))
        self.m_image = QImage(pixelSizeOf(window), QImage::Format_RGB32);
    self.m_touched = self.m_image.height();
    self.m_image.setDevicePixelRatio(window->devicePixelRatio());
    window->render(&self.m_image);
    return self.m_image;
}

QImage KeptPicture::borrow(QSize pixels, QImage::Format format)
{
    QImage &kept = instance().m_image;
    if (kept.isNull() || !kept.isDetached() || kept.width() < pixels.width() ||
        kept.height() < pixels.height() || !kept.reinterpretAsFormat(format))
        return QImage(pixels, format);
    // A second handle on the kept image would copy all of it at the first painter. The borrower
    // gets an image over the same memory instead, and a share of the kept one holds that memory
    // (and keeps it from being taken again) until the borrowed image goes.
    auto share = std::make_unique<QImage>(kept);
    auto *memory = const_cast<uchar *>(share->constBits());
    const qsizetype stride = share->bytesPerLine();
    return QImage(
        memory, pixels.width(), pixels.height(), stride, format,
        [](void *lender) { delete static_cast<QImage *>(lender); }, share.release());
}

void KeptPicture::touchSome()
{
    // A lent picture is being drawn into; writing here would copy it.
    if (!m_image.isDetached())
        return;
    // About a millisecond of first touches a turn.
    constexpr int rowsPerTurn = 96;
    const int end = std::min(m_image.height(), m_touched + rowsPerTurn);
    for (; m_touched < end; ++m_touched)
        std::memset(m_image.scanLine(m_touched), 0, size_t(m_image.bytesPerLine()));
    if (m_touched < m_image.height())
        m_touchTimer.start();
}
