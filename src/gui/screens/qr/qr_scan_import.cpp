/*
 * Scans one code and acts on it within a single coroutine: a sign-in nonce leads to the approval
 * page, and any other text is read as a tunnel link whose configuration is added to the tunnel
 * provider. The nonce is tried first, so the tunnel reader gets only text that did not parse as a
 * sign-in code. The context widget may be destroyed during any co_await, so it is held by a
 * QPointer. The providers are plain references and must outlive the run.
 */
#include "screens/qr/qr_scan_import.h"

#include "account/account_provider.h"
#include "account/qr_payload.h"
#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "routing/split_tunnel_provider.h"
#include "screens/qr/qr_approve_confirm_screen.h"
#include "tunnel/tunnel_link.h"
#include "tunnel/tunnel_provider.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"

#include <QPointer>

namespace {
void tell(const QPointer<QWidget> &context, const QString &text)
{
    if (!context)
        return;
    if (SnackBarHost *host = SnackBarHost::of(context))
        host->showMessage(text);
}
} // namespace

QCoro::Task<void> QrScanImport::run(QWidget *context, AccountProvider &account,
                                    TunnelProvider &tunnel, LockProvider &lock,
                                    QrScannerSeams scanner)
{
    QPointer<QWidget> guard(context);
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    const QVariant scanned =
        co_await navigator->push(new QrScannerScreen(QrScanMode::either, std::move(scanner)));
    const QString text = scanned.toString();
    if (text.isEmpty() || !guard)
        co_return;
    const auto l10n = AppLocalizations::current();

    if (const std::optional<QString> nonce = parseQrLoginNonce(text)) {
        if (!account.session()) {
            tell(guard, l10n->qrApproveNeedLogin());
            co_return;
        }
        // The navigator found before the scan may be gone by now, so it is looked up again from
        // the guarded widget.
        Navigator *still = Navigator::of(guard);
        if (!still)
            co_return;
        const QVariant approved =
            co_await still->push(new QrApproveConfirmScreen(account, lock, *nonce));
        // A page closed without a result gives an invalid QVariant, which reads as false, so
        // backing out shows no message.
        if (approved.toBool())
            tell(guard, l10n->qrApproveSuccess());
        co_return;
    }

    const TunnelLinkRead read = TunnelLink::read(text);
    if (read.outcome == TunnelLinkRead::Outcome::otherScheme) {
        tell(guard, l10n->scanQrInvalid());
        co_return;
    }
    // Without a configuration the reader's own error is shown; with one, a failed addConfig
    // replaces it.
    QString failure = read.error;
    if (read.config) {
        try {
            auto adding = tunnel.addConfig(*read.config);
            co_await std::move(adding);
            tell(guard, l10n->scanQrSuccess());
            co_return;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
    }
    tell(guard, l10n->scanQrInvalid() + QStringLiteral(": ") + failure);
}
