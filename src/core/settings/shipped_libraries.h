#pragma once

#include <QList>
#include <QString>

// A library or font the client ships with, and the licence it comes under.
struct ShippedLibrary
{
    QString name;
    QString licence;
};

struct ShippedLibraries final
{
    // In the order the licences page lists them.
    static const QList<ShippedLibrary> &all();
};
