/*
 * Puts the filter controls in a scroll area inside a dialog and waits until it closes. Edits do
 * not wait for that: each produced filter goes straight to the change callback, so the dialog's
 * answer carries nothing and is dropped.
 */
#include "screens/routes/exit_filter_sheet.h"

#include "l10n/app_localizations.h"
#include "screens/routes/exit_filter_controls.h"
#include "widgets/kit_dialog.h"

#include <QScrollArea>

namespace {
constexpr int kWidth = 380;
constexpr int kMaxHeight = 420;
} // namespace

QCoro::Task<void> showExitFilterSheet(QWidget *parent, QList<LocationCountry> countries,
                                      std::function<void(const AutoRoutingPref &)> change,
                                      AutoRoutingPref filter)
{
    const auto texts = AppLocalizations::of(parent);
    if (!texts)
        co_return;
    auto *controls = new ExitFilterControls(std::move(filter), std::move(countries));
    // The connection has the controls as its context and holds its own copy of the callback, so it
    // ends with them.
    QObject::connect(controls, &ExitFilterControls::produced, controls,
                     [change](const AutoRoutingPref &next) {
                         if (change)
                             change(next);
                     });
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("exit_filter_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(controls);
    // As wide as asked, or as the dialog allows on a narrow window.
    scroll->setMaximumWidth(kWidth);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Content 300 high gets a minimum of 300 and can grow to 420; content 600 high is held at 420
    // and scrolls.
    scroll->setMinimumHeight(qMin(controls->sizeHint().height(), kMaxHeight));
    scroll->setMaximumHeight(kMaxHeight);

    const QList<DialogAction> actions{{texts->close(), QVariant(true), DialogAction::Kind::text,
                                       QStringLiteral("exit_filter_close"), true}};
    QCoro::Task<QVariant> asking =
        KitDialog::ask(parent, texts->rtExitFilter(), QString(), actions, scroll);
    co_await std::move(asking);
}
