#pragma once

#include "platform/preference_store.h"

#include <QSettings>
#include <QTimer>

#include <memory>

// The preference store of a real run: a QSettings file in a JSON format of our own, so that
// booleans, integers and lists come back with the type they were written with.
//
// Writes are coalesced: the file is written once per turn of the event loop, so a burst of
// writes (the latency store writes per probe) costs one file write. Reads see every write at
// once. The file is also written when the application quits and when the store goes.
class SettingsPreferenceStore final : public PreferenceStore
{
public:
    // `filePath` empty: "preferences.json" in the product's app-data folder.
    explicit SettingsPreferenceStore(const QString &filePath = {});
    ~SettingsPreferenceStore() override;
    Q_DISABLE_COPY_MOVE(SettingsPreferenceStore)

    QVariant value(const QString &key) const override;
    // True when the file can be written and no earlier write of it failed.
    bool setValue(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;

    // Writes pending changes to the file now; true when the file is as the store.
    bool flush();

    QString filePath() const;

private:
    bool scheduleFlush();

    std::unique_ptr<QSettings> m_settings;
    QTimer m_flushTimer; // single shot, zero interval: the end of this event-loop turn
};
