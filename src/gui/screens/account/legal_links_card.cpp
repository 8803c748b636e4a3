/*
 * Builds a column of clickable rows, one for mail and one for each document, that open links
 * outside the app. The constructor makes the mail row at once and queues the document rows as
 * stages; each such stage goes through addDocument and then retranslate, and the last one sets the
 * focus order. A click works out its address at that moment and passes it to open, which names the
 * one scheme allowed for it. Provider changes run refresh, which touches only the mail row and its
 * divider, while a language change runs retranslate.
 */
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
#include "widgets/staged_build.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {
constexpr int kOpensIcon = 18;

AccountRow *linkRow(const QString &icon, const QString &name, QWidget *parent = nullptr)
{
    // The icon is given its parent row at once, for the same reason as the rows get theirs: a
    // widget moved under a new parent later is styled again.
    auto *row = new AccountRow(icon, Inks::muted, parent);
    row->setObjectName(name);
    row->setTrailing(new IconLabel(QStringLiteral("open_in_new"), kOpensIcon, Inks::muted, row));
    row->setClickable(true);
    return row;
}
} // namespace

// The position in this list is also the key to the titles in retranslate, so a document added,
// removed or moved here needs the same change there.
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

// The mail row and its divider must exist before retranslate and refresh run at the end, as both
// use them without a check.
LegalLinksCard::LegalLinksCard(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("legal_links_card"));
    const Spacing &s = Theme::current().spacing;
    // The card is placed before its rows, and each row is built in it, so that they are styled
    // once.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(this);
    outer->addWidget(card);
    card->body()->setContentsMargins(0, s.xs, 0, s.xs);
    card->body()->setSpacing(0);
    m_email = linkRow(QStringLiteral("alternate_email"), QStringLiteral("legal_email"), card);
    card->body()->addWidget(m_email);
    m_emailDivider = new Divider(Qt::Horizontal, card);
    card->body()->addWidget(m_emailDivider);
    connect(m_email, &AccountRow::clicked, this, [this] {
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        // The address as a path: a '?' or '#' in it stays part of the address.
        mail.setPath(brandOf(&m_scope.brand()).supportEmail.trimmed(), QUrl::DecodedMode);
        open(mail, true);
    });
    // The documents come two a turn: each row's first drawing of its icons is costly.
    QList<StagedBuild::Stage> stages;
    // With four documents, first is 0 and then 2, giving two stages of two rows; qMin keeps an odd
    // count from reading past the end. The stage captures first by value, because the loop is over
    // when it runs.
    for (qsizetype first = 0; first < documents().size(); first += 2) {
        stages.append([this, card, first] {
            for (qsizetype i = first; i < qMin(first + 2, documents().size()); ++i)
                addDocument(card, documents().at(i));
            // Gives the rows just added their texts; rows of earlier stages get the same texts
            // again.
            retranslate();
        });
    }
    // Queued last, so that m_documents holds every row when the order is set, with the mail row in
    // front.
    stages.append([this] {
        QList<QWidget *> order{m_email};
        for (AccountRow *row : std::as_const(m_documents))
            order.append(row);
        orderFocus(order);
    });
    new StagedBuild(std::move(stages), this);

    connect(&m_scope.brand(), &BrandProvider::changed, this, &LegalLinksCard::refresh);
    connect(&m_scope.account(), &AccountProvider::changed, this, &LegalLinksCard::refresh);
    // Works with no document rows yet: the loop over them then has nothing to do and only the mail
    // title is set.
    retranslate();
    refresh();
}

void LegalLinksCard::addDocument(Card *card, const Document &document)
{
    // The first document gets no divider of its own, as m_emailDivider already stands above it and
    // is hidden together with the mail row.
    if (!m_documents.isEmpty())
        card->body()->addWidget(new Divider(Qt::Horizontal, card));
    auto *row = linkRow(document.icon, QStringLiteral("legal_") + document.kind, card);
    const QString kind = document.kind;
    // The row keeps only the kind, so a click after a change of brand, web origin or language
    // opens the address valid then. StrictMode makes a malformed address an invalid URL instead of
    // a repaired one.
    connect(row, &AccountRow::clicked, this,
            [this, kind] { open(QUrl(documentUrl(kind), QUrl::StrictMode), false); });
    card->body()->addWidget(row);
    m_documents.append(row);
}

AccountRow *LegalLinksCard::emailRow() const
{
    // isHidden tells whether refresh hid the row itself; isVisible would also be false while the
    // card or its page is not on screen.
    return m_email->isHidden() ? nullptr : m_email;
}

QString LegalLinksCard::language() const
{
    const auto texts = AppLocalizations::of(this);
    // Only the language part of the locale name goes into the address, and English stands in while
    // there are no texts.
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
    // The documents not built yet get their texts when they come.
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        // Titles are matched by index: the third row built takes titles[2], the no-logs title.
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
