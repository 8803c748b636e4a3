/*
 * Builds a scrollable list with one row per country in display-name order, below a row for having
 * no home country, and waits in a dialog for the answer. A clicked row looks up the dialog around
 * it and finishes it with a value: the country's code, or an empty string from the unset row.
 * Cancel carries an invalid QVariant instead, and that difference tells "not set" from "no answer"
 * once the coroutine resumes.
 */
#include "screens/routes/country_picker.h"

#include "l10n/app_localizations.h"
#include "routing/country_display_name.h"
#include "screens/routes/country_flag.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/route_colors.h"
#include "screens/routes/row_button.h"
#include "theme/theme.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 380;

RowButton *pickerRow(QWidget *icon, const QString &text, const QString &name, bool checked)
{
    const Spacing &s = Theme::current().spacing;
    auto *row = new RowButton;
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(s.sm, s.sm, s.sm, s.sm);
    line->setSpacing(s.md);
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto *label = new Label(text, Label::Style::bodyMedium);
    label->setElided(true);
    line->addWidget(label, 1);
    if (checked) {
        auto *check = new IconMark(QStringLiteral("check"), 18);
        check->setColor(RouteColors::selected());
        line->addWidget(check, 0, Qt::AlignVCenter);
    }
    row->setAccessibleName(text);
    // The check mark is a plain icon fixed when the row is built, so the button itself keeps no
    // checked state that a click could flip.
    row->setCheckable(false);
    return row;
}
} // namespace

QList<LocationCountry> countryPickerOrder(QList<LocationCountry> countries,
                                          const AppLocalizations &texts)
{
    // The sort is stable, so countries that share a display name keep the order they came in.
    // Names are looked up again for each comparison.
    std::stable_sort(countries.begin(), countries.end(),
                     [&texts](const LocationCountry &a, const LocationCountry &b) {
                         return countryDisplayName(a.code, texts) <
                                countryDisplayName(b.code, texts);
                     });
    return countries;
}

QCoro::Task<std::optional<QString>> showCountryPicker(QWidget *parent,
                                                      QList<LocationCountry> countries,
                                                      std::optional<QString> currentHome)
{
    const auto texts = AppLocalizations::of(parent);
    // Without texts no dialog opens, and the caller gets the same result as for a cancel.
    if (!texts)
        co_return std::nullopt;
    const QList<LocationCountry> ordered = countryPickerOrder(std::move(countries), *texts);

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *clearIcon = new IconMark(QStringLiteral("close"), 20);
    RowButton *clear = pickerRow(clearIcon, texts->rtHomeCountryUnset(),
                                 QStringLiteral("country_picker_unset"), false);
    QObject::connect(clear, &QAbstractButton::clicked, clear, [clear] {
        // A QVariant holding a null QString is still valid, so this answer passes the check after
        // the await and comes back as an empty string.
        if (KitDialog *dialog = KitDialog::of(clear))
            dialog->finish(QVariant(QString()));
    });
    column->addWidget(clear);
    for (const LocationCountry &country : ordered) {
        // The current home has to be in lower case to match: "de" marks a country served as "DE",
        // while "DE" would mark none.
        const bool checked = currentHome && *currentHome == country.code.toLower();
        RowButton *row =
            pickerRow(new CountryFlag(country.code), countryDisplayName(country.code, *texts),
                      QStringLiteral("country_picker_") + country.code.toLower(), checked);
        // The answer keeps the code in the case it was served in; lower case is used just for the
        // comparison and the object name.
        const QString code = country.code;
        QObject::connect(row, &QAbstractButton::clicked, row, [row, code] {
            if (KitDialog *dialog = KitDialog::of(row))
                dialog->finish(QVariant(code));
        });
        column->addWidget(row);
    }
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("country_picker_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->setMaximumWidth(kWidth);
    scroll->setFixedHeight(kHeight);

    const QList<DialogAction> actions{{texts->cancel(), QVariant(), DialogAction::Kind::text,
                                       QStringLiteral("country_picker_cancel")}};
    QCoro::Task<QVariant> asking =
        KitDialog::ask(parent, texts->rtHomeCountryPick(), QString(), actions, scroll);
    const QVariant answer = co_await std::move(asking);
    // The validity check has to come before toString(), which would turn a cancel into an empty
    // string and so clear the home country.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}
