/*
 * Fills a SimState with fixed nodes, promo codes, an announcement, update channels and a brand,
 * and gives one account a billing and usage history. The seeding functions write straight into the
 * containers the state hands out, and nodes, announcements, payments and usage are added to what
 * is there, so a second call doubles them. Nodes must be seeded before `seedAccountHistory`, which
 * takes its node ids from the state and writes no usage without them. Dates are counted from
 * `state.now()`, while subscription and payment ids are random.
 */
#include "sim_demo_data.h"

namespace SimDemoData {

void seedNodes(SimState &state)
{
    struct Row
    {
        const char *id, *country, *region, *city, *jurisdiction, *section;
        int score;
        bool logs;
        int retention;
    };
    // The order matters: `locationsJson` lists countries and cities as they first appear here, and
    // the first three rows receive the demo usage. One node keeps traffic logs (Helsinki, 7 days)
    // and one is in the "personal" section (Singapore), so both cases can be seen.
    static const Row rows[] = {
        {"de-fra-1", "DE", "Europe", "Frankfurt", "DE", "public", 92, false, 0},
        {"de-fra-2", "DE", "Europe", "Frankfurt", "DE", "public", 85, false, 0},
        {"nl-ams-1", "NL", "Europe", "Amsterdam", "NL", "public", 88, false, 0},
        {"fi-hel-1", "FI", "Europe", "Helsinki", "FI", "public", 80, true, 7},
        {"us-nyc-1", "US", "North America", "New York", "US", "public", 70, false, 0},
        {"sg-sin-1", "SG", "Asia", "Singapore", "SG", "personal", 76, false, 0},
    };
    for (const Row &r : rows) {
        SimNode n;
        n.id = QString::fromLatin1(r.id);
        n.country = QString::fromLatin1(r.country);
        n.region = QString::fromLatin1(r.region);
        n.city = QString::fromLatin1(r.city);
        n.jurisdiction = QString::fromLatin1(r.jurisdiction);
        n.section = QString::fromLatin1(r.section);
        // Derived from the id: "de-fra-1" becomes "de-fra-1.nodes.tavrin.test". `host` stays empty
        // here.
        n.hostname = n.id + QStringLiteral(".nodes.tavrin.test");
        n.coverSni = QStringLiteral("cdn.tavrin.test");
        n.score = r.score;
        n.trafficLogEnabled = r.logs;
        n.trafficLogRetentionDays = r.retention;
        state.nodes().append(n);
    }
}

void seedPromos(SimState &state)
{
    const QDateTime now = state.now();
    // The values are positional, in the order of SimPromo's fields: code, plan, benefit days,
    // expiry, maximum uses, uses so far. A `{}` expiry is a null date, which means the code never
    // expires.
    state.promos().insert(
        QStringLiteral("WELCOME30"),
        SimPromo{QStringLiteral("WELCOME30"), QStringLiteral("pro"), 30, {}, -1, 0});
    state.promos().insert(QStringLiteral("ONCEONLY"),
                          SimPromo{QStringLiteral("ONCEONLY"), QStringLiteral("pro"), 7, {}, 1, 0});
    // The expiry lies thirty days before the state's present time, so this code has already run
    // out when it is seeded.
    state.promos().insert(
        QStringLiteral("LASTYEAR"),
        SimPromo{QStringLiteral("LASTYEAR"), QStringLiteral("pro"), 30, now.addDays(-30), -1, 0});
}

void seedContent(SimState &state)
{
    // Style, dismissible and locale keep their defaults, so the item is shown in every language
    // and can be dismissed.
    SimAnnouncement welcome;
    welcome.id = QStringLiteral("ann_welcome");
    welcome.title = QStringLiteral("Welcome to Tavrin");
    welcome.body = QStringLiteral("New servers in Helsinki are online.");
    state.announcements().append(welcome);
    for (const char *platform : {"windows", "linux"})
        state.updates().insert(QString::fromLatin1(platform),
                               nlohmann::ordered_json{{"version", "0.3.10"},
                                                      {"platform", platform},
                                                      {"display_name", "Tavrin 0.3.10"},
                                                      {"url", ""}});
    state.brand() = ownBrand();
}

nlohmann::ordered_json ownBrand()
{
    // `tenant` is an explicit null here and an object in `partnerBrand`, so the key is present in
    // both documents.
    return nlohmann::ordered_json{{"brand", {{"app_name", "Tavrin"}, {"primary_color", "#00E676"}}},
                                  {"tenant", nullptr}};
}

nlohmann::ordered_json partnerBrand(const QString &logoUrl)
{
    return nlohmann::ordered_json{
        {"brand",
         {{"app_name", "Meridian Secure"},
          {"primary_color", "#2979FF"},
          {"logo_url", logoUrl.toStdString()},
          {"support_email", "help@meridian.example"},
          {"terms_url", "https://meridian.example/terms"},
          {"legal_text", {"privacy", "no_logs"}}}},
        {"tenant", {{"domain", "meridian.example"}, {"reseller_code", "meridian"}}}};
}

QByteArray partnerLogoSvg()
{
    return QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
        "<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#2979FF\"/>"
        "<path d=\"M16 44 L26 20 L32 34 L38 20 L48 44\" fill=\"none\" stroke=\"#FFFFFF\" "
        "stroke-width=\"5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/></svg>");
}

void seedAccountHistory(SimState &state, SimAccount &account)
{
    const QDateTime now = state.now();
    SimSubscription active;
    active.id = QStringLiteral("sub_") + SimState::randomToken(6);
    // A free account gets a "pro" subscription in its history, but `account.plan` itself is left
    // alone, so this gives no access by itself.
    active.planCode = account.plan == u"free" ? QStringLiteral("pro") : account.plan;
    active.status = QStringLiteral("active");
    active.provider = QStringLiteral("card");
    active.startAt = now.addDays(-20);
    active.endAt = now.addDays(10);
    active.autoRenew = true;
    active.cycleMonths = 1;
    // Starts as a copy, so plan, provider and cycle carry over; the fields that must differ are
    // set again below. The periods are 30 days each, from day -80 to -50 and from -20 to +10.
    SimSubscription expired = active;
    expired.id = QStringLiteral("sub_") + SimState::randomToken(6);
    expired.status = QStringLiteral("expired");
    expired.startAt = now.addDays(-80);
    expired.endAt = now.addDays(-50);
    expired.autoRenew = false;
    account.subscriptions = {expired, active};
    for (const SimSubscription &sub : account.subscriptions) {
        SimPayment p;
        p.id = QStringLiteral("pay_") + SimState::randomToken(6);
        p.subscriptionId = sub.id;
        p.provider = sub.provider;
        p.amountCents = 499;
        p.currency = QStringLiteral("EUR");
        p.status = QStringLiteral("succeeded");
        p.createdAt = sub.startAt;
        // The loop goes from the older subscription to the newer one, so prepending leaves the
        // newest payment first.
        account.payments.prepend(p);
    }
    // Ninety days of traffic on the first nodes, deterministic.
    const QList<SimNode> &nodes = state.nodes();
    for (int day = 0; day < 90; ++day) {
        // The bound copes with fewer than three nodes, or none. With three or more, the loops add
        // 90 * 3 = 270 records.
        for (int i = 0; i < qMin<int>(3, int(nodes.size())); ++i) {
            SimUsageRecord u;
            // The offset of one to three hours keeps even the records of day 0 in the past.
            u.at = now.addDays(-day).addSecs(-3600 * (i + 1));
            u.nodeId = nodes[i].id;
            // Ranges from 40 to 99 MiB: day 8 on node 1 gives (56 + 13) % 60 = 9, so 49 MiB.
            u.bytesDown = qint64(40 + (day * 7 + i * 13) % 60) * 1024 * 1024;
            u.bytesUp = u.bytesDown / 8;
            u.connections = 3 + (day + i) % 5;
            account.usage.append(u);
        }
    }
}

} // namespace SimDemoData
