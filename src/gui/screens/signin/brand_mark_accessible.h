#pragma once

#include <QAccessibleWidget>

class BrandMark;

// What a screen reader sees of the sign-in logo: a picture with one action, the menu the long
// press opens (the server-address dialog).
class BrandMarkAccessible final : public QAccessibleWidget
{
public:
    explicit BrandMarkAccessible(BrandMark *mark);

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
};
