#pragma once

#include "controlplane/records/me_response.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class AccountActionsCard;
class AppLocalizations;
class AccountRow;
class AppScope;
class Badge;
class Card;
class IconButton;
class Label;
class LegalLinksCard;
class ProfileHeader;
class QScrollArea;
class QVBoxLayout;
class SectionHeader;

// The account tab: who is signed in, the account number support asks for, one row for every
// account page (subscription, invitations, usage, devices, sessions, linking a device, support,
// tickets, sign-in methods), the legal links and the account actions. Signed out it shows
// nothing. It follows the account and support holders in place; pages open over it. It is built
// over its first turns, from the top down (StagedBuild): the sections below the first frame are
// null until then.
class AccountScreen final : public QWidget
{
    Q_OBJECT

public:
    // `usagePage` builds the usage statistics page; without it the usage row is left out.
    explicit AccountScreen(AppScope &scope, std::function<QWidget *()> usagePage = {},
                           QWidget *parent = nullptr);
    ~AccountScreen() override;
    Q_DISABLE_COPY_MOVE(AccountScreen)

    // "Linked: …" or the words for no method, for the sign-in methods row.
    static QString _summariseMethods(const MeResponse &me, const AppLocalizations &messages);

    QScrollArea *scroll() const { return m_scroll; }
    ProfileHeader *profile() const { return m_profile; }
    QWidget *accountIdSection() const { return m_idSection; }
    Label *accountNumberLabel() const { return m_number; }
    IconButton *copyButton() const { return m_copy; }
    QWidget *methodsSection() const { return m_methodsSection; }
    AccountRow *methodsRow() const { return m_methods; }
    AccountRow *row(const QString &objectName) const;
    Badge *ticketsBadge() const { return m_badge; }
    LegalLinksCard *legalLinks() const { return m_legal; }
    AccountActionsCard *actions() const { return m_actions; }

    // Opens the page `page` over the main screen; completes when it has closed.
    QCoro::Task<void> _open(QWidget *page);
    // The tickets page; the unread count is fetched again once it has closed.
    QCoro::Task<void> _openTickets();
    // Writes the account number to the clipboard and says so.
    void _copyAccountNumber();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void place(QWidget *section);
    void buildTop();
    void buildSubscription();
    // The features card, its first rows and then the rest (`half` 0 and 1).
    void buildFeatures(int half);
    void buildMethods();
    void buildLegal();
    void buildActions();
    // A row of `card` that opens the page `page` builds.
    AccountRow *pageRow(Card *card, const QString &icon, const QString &name,
                        std::function<QWidget *(QWidget *stack)> page);

    AppScope &m_scope;
    std::function<QWidget *()> m_usagePage;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column = nullptr;
    Label *m_title = nullptr;
    ProfileHeader *m_profile = nullptr;
    QWidget *m_idSection = nullptr;
    SectionHeader *m_idCaption = nullptr;
    Label *m_number = nullptr;
    Label *m_numberHint = nullptr;
    IconButton *m_copy = nullptr;
    SectionHeader *m_subscriptionCaption = nullptr;
    QWidget *m_methodsSection = nullptr;
    Card *m_featuresCard = nullptr;
    SectionHeader *m_methodsCaption = nullptr;
    AccountRow *m_methods = nullptr;
    SectionHeader *m_legalCaption = nullptr;
    Badge *m_badge = nullptr;
    LegalLinksCard *m_legal = nullptr;
    AccountActionsCard *m_actions = nullptr;
    QList<AccountRow *> m_rows;
};
