/*
 * Loads the account's devices and shows each in a DeviceTile, while the page body moves between
 * loading, failed, empty and shown. Every load goes through _load(), which takes a new generation
 * number, so that only the newest load's result is shown. A removal runs from a tile's signal
 * through a confirming dialog and the delete call to a message and a fresh load. _load() and
 * _remove() hold a QPointer to the screen, because it can be destroyed while they wait.
 */
#include "screens/account/devices_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/account/device_tile.h"
#include "screens/account/list_page_body.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/kit_dialog.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

DevicesScreen::DevicesScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString()))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString(), 22))
    , m_body(new ListPageBody(QStringLiteral("devices")))
{
    setObjectName(QStringLiteral("devices_screen"));
    // A child widget paints no background by default, so without these two calls whatever lies
    // behind the page would show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_appBar->setObjectName(QStringLiteral("devices_app_bar"));
    m_appBar->setBackLabel(QString());
    m_reload->setObjectName(QStringLiteral("devices_reload"));
    m_appBar->addAction(m_reload);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    const auto again = [this] {
        startDetached(_refresh(), QStringLiteral("[devices] reload"));
    };
    connect(m_reload, &IconButton::clicked, this, again);
    connect(m_body, &ListPageBody::reloadRequested, this, again);
    orderFocus({m_appBar, m_body});
    // Focus given to the screen goes on to the back button, if the app bar has one.
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    retranslate();
    // A QCoro task starts at once, so _load() runs up to its first wait inside this constructor;
    // the widgets it touches must exist by now.
    startDetached(_load(), QStringLiteral("[devices] load"));
}

DevicesScreen::~DevicesScreen() = default;

QCoro::Task<void> DevicesScreen::_load()
{
    // If load 1 is still waiting when load 2 begins, m_generation becomes 2; load 1 then finds its
    // own 1 out of date and drops its result, whichever of them ends first.
    const quint64 mine = ++m_generation;
    m_body->setPhase(ListPageBody::Phase::loading);
    m_reload->setEnabled(false);
    QPointer<DevicesScreen> self(this);
    QList<TunnelDevice> devices;
    std::exception_ptr error;
    try {
        auto listing = m_scope.account().listDevices();
        devices = co_await std::move(listing);
    } catch (...) {
        // Keeping the exception lets a failure pass the same checks below as a result does.
        error = std::current_exception();
    }
    // The pointer is tested first, since reading the generation needs a living screen. An
    // overtaken load also leaves the reload button disabled, for the newer load to enable.
    if (!self || mine != self->m_generation)
        co_return;
    // Stored before retranslate(), which describes it in the failed phase; a successful load
    // clears it.
    m_error = error;
    showDevices(error ? QList<TunnelDevice>() : devices);
    // The error is tested first because a failed load leaves the list empty too and would
    // otherwise read as "no devices".
    m_body->setPhase(error               ? ListPageBody::Phase::failed
                     : devices.isEmpty() ? ListPageBody::Phase::empty
                                         : ListPageBody::Phase::shown);
    m_reload->setEnabled(true);
    retranslate();
}

QCoro::Task<void> DevicesScreen::_refresh()
{
    auto loading = _load();
    co_await std::move(loading);
}

void DevicesScreen::showDevices(const QList<TunnelDevice> &devices)
{
    // Tiles are reused in place; only the count changes the tree.
    const QDateTime now = m_scope.clock().now();
    // With 5 tiles and 2 devices the last three tiles go; with 3 tiles and 5 devices none go, and
    // the loop below creates tiles at i = 3 and i = 4.
    while (m_tiles.size() > devices.size())
        delete m_tiles.takeLast();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (i == m_tiles.size()) {
            auto *tile = new DeviceTile;
            // The device is read at the click, not when connecting, because a reused tile may by
            // then show another record.
            connect(tile, &DeviceTile::removeRequested, this, [this, tile] {
                startDetached(_remove(tile->device()), QStringLiteral("[devices] remove"));
            });
            m_body->list()->addWidget(tile);
            m_tiles.append(tile);
        }
        m_tiles[i]->setDevice(devices[i], now);
    }
    // The focus order is rebuilt on each load, since tiles may have been added or deleted.
    QList<QWidget *> order{m_appBar, m_body->retryButton()};
    for (DeviceTile *tile : std::as_const(m_tiles))
        order.append(tile);
    orderFocus(order);
}

// The record is taken by value: a reload during the dialog may give its tile another device or
// delete the tile.
QCoro::Task<void> DevicesScreen::_remove(TunnelDevice device)
{
    QPointer<DevicesScreen> self(this);
    const auto texts = AppLocalizations::current();
    const QString name = device.name.isEmpty() ? texts->deviceUnknown() : device.name;
    const QList<DialogAction> actions{
        {texts->cancel(),
         false,
         DialogAction::Kind::text,
         QStringLiteral("dialog_cancel"),
         true,
         {}},
        {texts->deviceRevokeConfirm(),
         true,
         DialogAction::Kind::filledError,
         QStringLiteral("dialog_confirm"),
         false,
         {}},
    };
    auto asking =
        KitDialog::ask(this, texts->deviceRevokeTitle(), texts->deviceRevokeBody(name), actions);
    const bool yes = (co_await std::move(asking)).toBool();
    // Any answer that doesn't convert to true counts as a refusal, and nothing is deleted.
    if (!yes || !self)
        co_return;
    auto removing = m_scope.account().deleteDevice(device.id);
    const bool removed = co_await std::move(removing);
    if (!self)
        co_return;
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(removed ? texts->deviceRevokeSuccess() : texts->deviceRevokeFailed());
    // The list is loaded again after a failed removal as well, so it shows what the control plane
    // now holds.
    auto reloading = _refresh();
    co_await std::move(reloading);
}

void DevicesScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->myDevices());
    m_appBar->setBackLabel(texts->wizardBack());
    m_reload->setLabel(texts->ticketsRefresh());
    m_body->progress()->setAccessibleName(texts->myDevices());
    m_body->setRetryLabel(texts->retry());
    // Only the failed and empty phases carry a message, so it is set again here for whichever of
    // them is current.
    if (m_body->phase() == ListPageBody::Phase::failed)
        m_body->setState(QStringLiteral("error"), describeException(m_error));
    else if (m_body->phase() == ListPageBody::Phase::empty)
        m_body->setState(QStringLiteral("devices"), texts->deviceNone());
}

void DevicesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
