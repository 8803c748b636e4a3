#pragma once

#include <QObject>

#include <memory>

class AppLocalizations;

// Registers a catalogue for an object and everything below it in the object tree, so that
// AppLocalizations::of() finds the nearest one (the shell installs one at its root).
class LocalizationScope final : public QObject
{
    Q_OBJECT

public:
    // Gives `scope` (and its descendants) `catalogue`, replacing an earlier one of that scope.
    static void install(QObject *scope, std::shared_ptr<AppLocalizations> catalogue);
    // The catalogue of `context` or of its nearest ancestor that has one.
    static std::shared_ptr<AppLocalizations> lookup(const QObject *context);

private:
    LocalizationScope(QObject *owner, std::shared_ptr<AppLocalizations> catalogue);

    std::shared_ptr<AppLocalizations> m_catalogue;
};
