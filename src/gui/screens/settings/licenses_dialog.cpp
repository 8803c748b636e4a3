/*
 * Lists the shipped libraries with their licences in a two-column grid and shows it in a dialog
 * with a single close button. show() builds a new list on each call and finishes once the dialog
 * is answered.
 */
#include "screens/settings/licenses_dialog.h"

#include "l10n/app_localizations.h"
#include "settings/shipped_libraries.h"
#include "theme/theme.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"

#include <QGridLayout>

QWidget *LicensesDialog::content()
{
    const Theme &theme = Theme::current();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("licenses_list"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, theme.spacing.sm, 0, 0);
    grid->setHorizontalSpacing(theme.spacing.xl);
    grid->setVerticalSpacing(theme.spacing.sm);
    int row = 0;
    for (const ShippedLibrary &library : ShippedLibraries::all()) {
        // The labels start without a parent; addWidget() hands them to `box`, which then owns
        // them.
        auto *name = new Label(library.name, Label::Style::bodyMedium);
        auto *licence = new Label(library.licence, Label::Style::bodyMedium, Label::Tone::muted);
        // Licence identifiers read left to right in every language.
        licence->setLayoutDirection(Qt::LeftToRight);
        grid->addWidget(name, row, 0);
        grid->addWidget(licence, row, 1);
        ++row;
    }
    // Column 1 takes the spare width, so the name column stays as narrow as its longest name
    // allows.
    grid->setColumnStretch(1, 1);
    return box;
}

QCoro::Task<void> LicensesDialog::show(QWidget *parent, QString version)
{
    const auto texts = AppLocalizations::current();
    auto asked = KitDialog::ask(
        parent, texts->licenses(), texts->appTitle() + u' ' + version,
        {{texts->close(), true, DialogAction::Kind::text, QStringLiteral("licenses_close"), true}},
        content());
    co_await std::move(asked);
}
