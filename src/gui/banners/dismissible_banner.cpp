/*
 * Puts a banner and its close button in an inner widget and hides that widget, not itself, while
 * the id is dismissed. A click only records the dismissal; the holder's changed signal then runs
 * refresh, which also brings a restored banner back.
 */
#include "banners/dismissible_banner.h"

#include "appearance/banner_dismissals.h"
#include "banners/banner_with_close.h"
#include "banners/close_button.h"

#include <QVBoxLayout>

DismissibleBanner::DismissibleBanner(const QString &id, QWidget *child,
                                     BannerDismissals *dismissals, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_dismissals(dismissals)
{
    setObjectName(QStringLiteral("dismissible_") + id);
    CloseButton *close = nullptr;
    if (dismissals) {
        close = new CloseButton;
        close->setObjectName(QStringLiteral("banner_close_") + id);
        connect(close, &QAbstractButton::clicked, this, [this] {
            if (m_dismissals)
                m_dismissals->dismiss(m_id);
        });
        connect(dismissals, &BannerDismissals::changed, this, &DismissibleBanner::refresh);
    }
    m_content = new BannerWithClose(child, close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    refresh();
}

bool DismissibleBanner::isDismissed() const
{
    // Once the holder is destroyed the pointer is null and the banner counts as not dismissed.
    return m_dismissals && m_dismissals->isHidden(m_id);
}

void DismissibleBanner::refresh()
{
    // Content never hidden shows with the banner; showing it outright would style it at once,
    // before the banner is placed in its column.
    const bool dismissed = isDismissed();
    // Qt sets this flag on an explicit show or hide. A banner never dismissed is left alone; a
    // dismissed one is hidden, which sets the flag, so a later restore passes this test and shows
    // it again.
    if (dismissed || m_content->testAttribute(Qt::WA_WState_ExplicitShowHide))
        m_content->setVisible(!dismissed);
}
