#pragma once

#include "platform/preference_store.h"

#include <QDateTime>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The preference store of a real run: a QSettings file in a JSON format of our own, so that
// booleans, integers and lists come back with the type they were written with.
//
// Writes are coalesced: the file is written once per turn of the event loop, so a burst of
// writes (the latency store writes per probe) costs one file write. Reads see every write at
// once. The file is also written when the application quits and when the store goes.
//
// A file that cannot be read is moved aside (kept beside it under a time-stamped name) before
// anything is written, and the run goes on with defaults: one damaged byte must not cost the
// next write every other setting.
class SettingsPreferenceStore final : public PreferenceStore
{
public:
    // Where the store reports what the user may need to know: a file set aside, and the first
    // of a run of failed file writes. Nothing is reported when it is empty.
    using Report = std::function<void(const QString &line)>;

    // `filePath` empty: "preferences.json" in the product's app-data folder.
    explicit SettingsPreferenceStore(const QString &filePath = {}, Report report = {});
    ~SettingsPreferenceStore() override;
    Q_DISABLE_COPY_MOVE(SettingsPreferenceStore)

    QVariant value(const QString &key) const override;
    // False when the latest write of the file failed. After a failed write each further change
    // is written at once, so its result is its own.
    bool setValue(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;

    // Writes pending changes to the file now; true when the file is as the store.
    bool flush();

    QString filePath() const;
    // Where the unreadable file found at start was moved; nothing when there was none.
    const std::optional<QString> &setAsidePath() const { return m_setAsidePath; }

    // The name an unreadable file at `path` is kept under, made at `at`.
    static QString setAsideName(const QString &path, const QDateTime &at);

private:
    bool scheduleFlush();
    // A fresh QSettings over the file holding this store's values: QSettings keeps the first
    // error of its life, which would misreport every later write.
    void renewSettings();
    void setAsideUnreadableFile();

    QString m_path;
    Report m_report;
    // What the store holds. QSettings adopts the file's content at every write when the file
    // changed on disk, so it is only the writer.
    QSettings::SettingsMap m_values;
    std::unique_ptr<QSettings> m_settings;
    QTimer m_flushTimer; // single shot, zero interval: the end of this event-loop turn
    bool m_lastFlushFailed = false;
    std::optional<QString> m_setAsidePath;
};
