#include "screens/account/legal_links_card.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "screens/account/account_row.h"
#include "theme/theme.h"
#include "util/link_rule.h"
#include "widgets/card.h"
#include "widgets/divider.h"
#include "widgets/icon_label.h"
#include "widgets/keyboard_focus.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {
constexpr int kOpensIcon = 18;

AccountRow *linkRow(const QString &icon, const QString &name, QWidget *parent = nullptr)
{
    auto *row = new AccountRow(icon, Inks::muted, parent);
    row->setObjectName(name);
    row->setTrailing(new IconLabel(QStringLiteral("open_in_new"), kOpensIcon, Inks::muted));
    row->setClickable(true);
    return row;
}
} // namespace

const QList<LegalLinksCard::Document> &LegalLinksCard::documents()
{
    static const QList<Document> all{
        {QStringLiteral("terms"), QStringLiteral("gavel")},
        {QStringLiteral("privacy"), QStringLiteral("privacy")},
        {QStringLiteral("no_logs"), QStringLiteral("visibility_off")},
        {QStringLiteral("refund"), QStringLiteral("currency_exchange")},
    };
    return all;
}

LegalLinksCard::LegalLinksCard(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_email(linkRow(QStringLiteral("alternate_email"), QStringLiteral("legal_email")))
    , m_emailDivider(new Divider)
{
    setObjectName(QStringLiteral("legal_links_card"));
    const Spacing &s = Theme::current().spacing;
    // The card is placed before its rows, so that they are styled once.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    card->body()->setContentsMargins(0, s.xs, 0, s.xs);
    card->body()->setSpacing(0);
    card->body()->addWidget(m_email);
    card->body()->addWidget(m_emailDivider);
    connect(m_email, &AccountRow::clicked, this, [this] {
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        // The address as a path: a '?' or '#' in it stays part of the address.
        mail.setPath(brandOf(&m_scope.brand()).supportEmail.trimmed(), QUrl::DecodedMode);
        open(mail, true);
    });
    QList<QWidget *> order{m_email};
    for (const Document &document : documents()) {
        if (!m_documents.isEmpty())
            card->body()->addWidget(new Divider);
        // Built in the card, so that its parts are styled once.
        auto *row = linkRow(document.icon, QStringLiteral("legal_") + document.kind, card);
        const QString kind = document.kind;
        connect(row, &AccountRow::clicked, this,
                [this, kind] { open(QUrl(documentUrl(kind), QUrl::StrictMode), false); });
        card->body()->addWidget(row);
        m_documents.append(row);
        order.append(row);
    }
    orderFocus(order);

    connect(&m_scope.brand(), &BrandProvider::changed, this, &LegalLinksCard::refresh);
    connect(&m_scope.account(), &AccountProvider::changed, this, &LegalLinksCard::refresh);
    retranslate();
    refresh();
}

AccountRow *LegalLinksCard::emailRow() const
{
    return m_email->isHidden() ? nullptr : m_email;
}

QString LegalLinksCard::language() const
{
    const auto texts = AppLocalizations::of(this);
    return texts ? LocaleId::fromString(texts->localeName()).language : QStringLiteral("en");
}

QString LegalLinksCard::documentUrl(const QString &kind) const
{
    return brandOf(&m_scope.brand()).legalUrl(kind, m_scope.account().webOrigin(), language());
}

void LegalLinksCard::open(const QUrl &url, bool mail)
{
    // A brand's own page must be https, and the mail row only mails.
    (void)openLink(m_scope.links(), url, mail ? LinkScheme::mailto : LinkScheme::https);
}

void LegalLinksCard::refresh()
{
    const QString address = brandOf(&m_scope.brand()).supportEmail;
    m_email->setSubtitle(address);
    m_email->setVisible(!address.isEmpty());
    m_emailDivider->setVisible(!address.isEmpty());
}

void LegalLinksCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_email->setTitle(texts->contactSupportEmail());
    const QStringList titles{texts->legalTerms(), texts->legalPrivacy(), texts->legalNoLogs(),
                             texts->legalRefund()};
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        m_documents[i]->setTitle(titles[i]);
        m_documents[i]->setSubtitle(texts->legalOpensExternally());
    }
}

void LegalLinksCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
