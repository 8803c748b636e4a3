#pragma once

#include "platform/preference_store.h"

#include <QSettings>

#include <memory>

// The preference store of a real run: a QSettings file in a JSON format of our own, so that
// booleans, integers and lists come back with the type they were written with.
class SettingsPreferenceStore final : public PreferenceStore
{
public:
    // `filePath` empty: "preferences.json" in the product's app-data folder.
    explicit SettingsPreferenceStore(const QString &filePath = {});
    ~SettingsPreferenceStore() override;
    Q_DISABLE_COPY_MOVE(SettingsPreferenceStore)

    QVariant value(const QString &key) const override;
    bool setValue(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;

    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
