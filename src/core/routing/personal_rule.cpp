#include "routing/personal_rule.h"

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The text member `key`, or nothing when it is absent or not a text.
std::optional<QString> textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString PersonalRule::wireValue() const
{
    if (!isCIDR() || domain.contains(u'/'))
        return domain;
    return domain + (domain.contains(u':') ? QStringLiteral("/128") : QStringLiteral("/32"));
}

QString PersonalRule::wireCategoryValue() const
{
    return list.isEmpty() ? QStringLiteral("custom") : QStringLiteral("custom:") + list;
}

QString PersonalRule::toJson() const
{
    Json object = Json::object();
    object["domain"] = utf8(domain);
    object["action"] = utf8(action);
    object["type"] = utf8(type);
    // The default list is left out; fromJson() restores it as "" because an absent member keeps
    // its default.
    if (!list.isEmpty())
        object["list"] = utf8(list);
    return QString::fromStdString(object.dump());
}

std::optional<PersonalRule> PersonalRule::fromJson(const QString &text)
{
    // The last argument turns parse exceptions off, so malformed text gives a discarded value that
    // the next test catches.
    const Json object = Json::parse(text.toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;
    PersonalRule rule{QString(), QStringLiteral("bypass"), QStringLiteral("domain_suffix"),
                      QString()};
    const std::pair<const char *, QString *> fields[] = {{"domain", &rule.domain},
                                                         {"action", &rule.action},
                                                         {"type", &rule.type},
                                                         {"list", &rule.list}};
    for (const auto &[key, target] : fields) {
        const auto it = object.find(key);
        if (it == object.end())
            continue;
        if (!it->is_string())
            return std::nullopt;
        *target = QString::fromStdString(it->get<std::string>());
    }
    return rule;
}

Json PersonalRule::toWire() const
{
    Json item = Json::object();
    item["type"] = utf8(type);
    item["value"] = utf8(wireValue());
    item["action"] = utf8(action);
    item["category"] = utf8(wireCategoryValue());
    return item;
}

QString inferType(const QString &value)
{
    QString head = value.trimmed();
    if (const qsizetype slash = head.indexOf(u'/'); slash >= 0)
        head = head.left(slash);
    if (head.isEmpty())
        return QStringLiteral("domain_suffix");
    bool onlyDigitsAndDots = true;
    for (const QChar c : std::as_const(head)) {
        if (c != u'.' && !(c >= u'0' && c <= u'9')) {
            onlyDigitsAndDots = false;
            break;
        }
    }
    // The dot is required so that a plain number such as "12345" stays a domain suffix.
    if ((onlyDigitsAndDots && head.contains(u'.')) || head.contains(u':'))
        return QStringLiteral("ip_cidr");
    return QStringLiteral("domain_suffix");
}

QString listFromCategory(const std::optional<QString> &category)
{
    const QString trimmed = category.value_or(QString()).trimmed();
    static const QString prefix = QStringLiteral("custom:");
    // The prefix matches in any letter case, but the name is cut from the unlowered text: "Custom:
    // Work" gives "Work".
    if (!trimmed.toLower().startsWith(prefix))
        return QString();
    return trimmed.mid(prefix.size()).trimmed();
}

Json overlayOf(const QList<PersonalRule> &rules)
{
    Json overlay = Json::array();
    for (const PersonalRule &rule : rules)
        overlay.push_back(rule.toWire());
    return overlay;
}

QList<PersonalRule> parseOverlay(const Json &overlay)
{
    QList<PersonalRule> rules;
    if (!overlay.is_array())
        return rules;
    for (const Json &item : overlay) {
        if (!item.is_object())
            continue;
        const QString value = textMember(item, "value").value_or(QString()).trimmed();
        if (value.isEmpty())
            continue;
        const QString type = textMember(item, "type") == QStringLiteral("ip_cidr")
                                 ? QStringLiteral("ip_cidr")
                                 : inferType(value);
        rules.append(PersonalRule{value,
                                  textMember(item, "action").value_or(QStringLiteral("bypass")),
                                  type, listFromCategory(textMember(item, "category"))});
    }
    return rules;
}
