#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

class AccountRow;
class AppScope;
class Card;
class QVBoxLayout;

// The "Legal" card of the account tab: the brand's support address and the terms, privacy,
// no-logs and refund documents. The brand decides where each document lives (its own page, its
// own domain or the control plane's web site), so the card follows the brand and the account
// holder. Only https pages and a mailto address are ever handed to the host. The document rows
// come over the card's first turns (StagedBuild).
class LegalLinksCard final : public QWidget
{
    Q_OBJECT

public:
    struct Document
    {
        QString kind;
        QString icon;
    };
    // The documents in the order shown.
    static const QList<Document> &documents();

    explicit LegalLinksCard(AppScope &scope, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LegalLinksCard)

    // The address of a document of `kind` for the brand, web origin and language of now.
    QString documentUrl(const QString &kind) const;
    // The mail address row, null while the brand names no address.
    AccountRow *emailRow() const;
    const QList<AccountRow *> &documentRows() const { return m_documents; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void addDocument(Card *card, const Document &document);
    void refresh();
    void retranslate();
    void open(const QUrl &url, bool mail);
    QString language() const;

    AppScope &m_scope;
    AccountRow *m_email = nullptr;
    QWidget *m_emailDivider = nullptr;
    QList<AccountRow *> m_documents;
};
