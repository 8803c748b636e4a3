/*
 * Shows a link that unfolds into a code input, with a discount line below it. Each text change
 * goes from the input to m_model.onChanged(); when the model emits changed(), refreshPreview()
 * reads the model back and shows or hides the line. The field itself keeps no preview state, only
 * whether it is unfolded, and there is no way back to the folded link.
 */
#include "screens/signin/referral_code_field.h"

#include "l10n/app_localizations.h"
#include "screens/signin/labeled_field.h"
#include "screens/signin/referral_code.h"
#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/icons.h"
#include "widgets/label.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

ReferralCodeField::ReferralCodeField(ReferralPreviewModel::PreviewSource previewSource,
                                     ReferralPreviewTimings timings, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(previewSource), timings)
{
    const Theme &theme = Theme::current();
    setObjectName(QStringLiteral("referral-code-field"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing.sm);

    m_link = new TextButton;
    m_link->setObjectName(QStringLiteral("signup-referral-link"));
    m_link->setIconName(QStringLiteral("gift"));
    m_link->setCompact(true);
    column->addWidget(m_link, 0, Qt::AlignLeading);

    m_field = new LabeledField(QString(), QStringLiteral("signup-referral-code"));
    m_gift = m_field->input()->addAction(Icons::icon(QStringLiteral("gift"), theme.muted(), 18),
                                         QLineEdit::LeadingPosition);
    m_field->setInputRule(&ReferralCode::filter);
    m_field->setValidator([](const QString &value) {
        // An empty optional means the value passes. The message is looked up when the check runs,
        // so it comes in the language in use at that moment.
        return ReferralCode::valid(value)
                   ? std::nullopt
                   : std::optional<QString>(
                         AppLocalizations::current()->referralCodeInvalidFormat());
    });
    m_field->hide();
    column->addWidget(m_field);

    m_discount = new QWidget;
    auto *line = new QHBoxLayout(m_discount);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme.spacing.sm);
    line->addWidget(new IconLabel(QStringLiteral("check"), 18, Inks::primary));
    m_discountText = new Label(QString(), Label::Style::bodyMedium, Label::Tone::primary);
    m_discountText->setObjectName(QStringLiteral("signup-referral-discount"));
    m_discountText->setWordWrap(true);
    line->addWidget(m_discountText, 1);
    m_discount->hide();
    column->addWidget(m_discount);

    connect(m_link, &QPushButton::clicked, this, &ReferralCodeField::expand);
    connect(m_field, &LabeledField::textChanged, this,
            [this](const QString &text) { m_model.onChanged(text); });
    connect(&m_model, &ReferralPreviewModel::changed, this, &ReferralCodeField::refreshPreview);
    // Comes last because it writes to the link, the field and the discount line, which must all
    // exist by now.
    retranslate();
}

void ReferralCodeField::retranslate()
{
    const auto l10n = AppLocalizations::current();
    m_link->setText(l10n->referralHaveCode());
    m_field->setLabel(l10n->referralCodeLabel());
    m_field->setNote(l10n->referralCodeOptional());
    // The discount line is a translated sentence with a number in it, so it has to be built again
    // too.
    refreshPreview();
}

void ReferralCodeField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new language changes the texts. A new style changes only the gift icon, whose colour was
    // fixed when the icon was made and would otherwise stay that of the old theme.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::StyleChange)
        m_gift->setIcon(Icons::icon(QStringLiteral("gift"), Theme::current().muted(), 18));
}

QString ReferralCodeField::code() const
{
    return ReferralCode::normalized(m_field->text());
}

QString ReferralCodeField::text() const
{
    return m_field->text();
}

void ReferralCodeField::setText(const QString &text)
{
    // The text is filtered before it is set, so "ab 12" arrives as "ab12". Blank text leaves a
    // folded field folded, while a prefilled code is brought into view.
    m_field->setText(ReferralCode::filter(text));
    if (!text.trimmed().isEmpty())
        expand();
}

bool ReferralCodeField::validate()
{
    return m_field->validate();
}

void ReferralCodeField::setInputEnabled(bool enabled)
{
    m_link->setEnabled(enabled);
    m_field->input()->setEnabled(enabled);
}

void ReferralCodeField::expand()
{
    // Later calls must do nothing, or a setText() on an open field would pull the focus to it.
    if (m_expanded)
        return;
    m_expanded = true;
    m_link->hide();
    m_field->show();
    m_field->input()->setFocus();
}

QString ReferralCodeField::discountText() const
{
    // isHidden() tells whether the line itself was hidden, so the text is also returned while the
    // window around it is not on screen yet.
    return m_discount->isHidden() ? QString() : m_discountText->text();
}

void ReferralCodeField::refreshPreview()
{
    const auto l10n = AppLocalizations::current();
    // The test also guards the access to preview(), which holds a value only if showsDiscount() is
    // true. Without a discount the old text stays in the label but is hidden.
    if (m_model.showsDiscount())
        m_discountText->setText(
            l10n->referralPreviewDiscount(ReferralCode::formatPct(m_model.preview()->discountPct)));
    m_discount->setVisible(m_model.showsDiscount());
}
