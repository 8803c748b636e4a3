/*
 * Keeps the preferences in a map in memory and mirrors them to a JSON file through QSettings.
 * Construction first moves a file that does not parse out of the way, then loads the map; from
 * then on reads use only the map, while each change goes to both. A zero-interval timer gathers
 * the changes of one event-loop turn into a single flush(). After a failed flush, changes are
 * written at once until a write succeeds.
 */
#include "platform/settings_preference_store.h"

#include "platform/app_data_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

namespace {
bool parseJson(const QByteArray &bytes, QSettings::SettingsMap &map)
{
    // An empty or blank file counts as a store without settings, not as a damaged one, so it is
    // not set aside.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A top-level array such as [1] is valid JSON but has no keys, so it is refused as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    return parseJson(device.readAll(), map);
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat()
{
    // Each registration takes one of the limited custom format slots in QSettings, so the static
    // makes it happen once for all stores.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

QString defaultPath()
{
    const auto folder = AppDataFolder::productFolder();
    const QString base =
        folder ? *folder : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base + QStringLiteral("/preferences.json");
}
} // namespace

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath, Report report)
    : m_path(filePath.isEmpty() ? defaultPath() : filePath)
    , m_report(std::move(report))
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Must come before QSettings opens the path, or it would meet the damaged content itself and
    // start with an error.
    setAsideUnreadableFile();
    m_settings = std::make_unique<QSettings>(m_path, jsonFormat());
    // Keys are plain names; QSettings must not read "/" in them as groups.
    m_settings->setFallbacksEnabled(false);
    for (const QString &key : m_settings->allKeys())
        m_values.insert(key, m_settings->value(key));
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    // Both lambdas capture this. The first connection ends with its sender and the second with its
    // context object; both are m_flushTimer, a member, so neither outlives the store.
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { flush(); });
    // Nothing written is lost at a normal exit, whoever still holds the store then.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_flushTimer, [this] { flush(); });
}

SettingsPreferenceStore::~SettingsPreferenceStore()
{
    flush();
}

QVariant SettingsPreferenceStore::value(const QString &key) const
{
    return m_values.value(key);
}

bool SettingsPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    // The map has to change before scheduleFlush(), because a flush after an error rebuilds
    // QSettings from m_values alone.
    m_values.insert(key, value);
    m_settings->setValue(key, value);
    return scheduleFlush();
}

bool SettingsPreferenceStore::remove(const QString &key)
{
    m_values.remove(key);
    m_settings->remove(key);
    return scheduleFlush();
}

bool SettingsPreferenceStore::scheduleFlush()
{
    // Without an event loop to end the turn, the write happens now; after a failed write too,
    // so that this change reports how it fared rather than how the last one did.
    if (m_lastFlushFailed || !QCoreApplication::instance() ||
        m_flushTimer.thread() != QThread::currentThread())
        return flush();
    // A running timer is left as it is: three changes in one turn start it once and cause one
    // sync().
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
    // The write is still to come, so this tells only whether the file can be written. If the flush
    // then fails, m_lastFlushFailed makes the next change write at once.
    return m_settings->isWritable();
}

bool SettingsPreferenceStore::flush()
{
    m_flushTimer.stop();
    // Done before sync(), so that the status read afterwards belongs to this write. The new object
    // also carries the changes that the failed write left out of the file.
    if (m_settings->status() != QSettings::NoError)
        renewSettings();
    m_settings->sync();
    const bool written = m_settings->status() == QSettings::NoError;
    // Three failures in a row are reported once; a success clears the flag, so a later failure is
    // reported again.
    if (!written && !m_lastFlushFailed && m_report)
        m_report(QStringLiteral("[preferences] could not write ") + m_path +
                 QStringLiteral("; the settings stay in force for this run and are written "
                                "again with the next change"));
    m_lastFlushFailed = !written;
    return written;
}

void SettingsPreferenceStore::renewSettings()
{
    auto fresh = std::make_unique<QSettings>(m_path, jsonFormat());
    fresh->setFallbacksEnabled(false);
    // The new object may start with keys already in the file. Without clear(), a key removed from
    // m_values while writes were failing would come back.
    fresh->clear();
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        fresh->setValue(it.key(), it.value());
    m_settings = std::move(fresh);
}

QString SettingsPreferenceStore::setAsideName(const QString &path, const QDateTime &at)
{
    return path + QStringLiteral(".unreadable-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void SettingsPreferenceStore::setAsideUnreadableFile()
{
    QFile file(m_path);
    // A file that exists but cannot be opened stays in place, since nothing shows that its content
    // is damaged.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Windows refuses to rename a file that is still open.
    file.close();
    QSettings::SettingsMap probe;
    // The same parser serves QSettings through readJson(), so both agree on what is readable.
    if (parseJson(bytes, probe))
        return;

    const QString base = setAsideName(m_path, QDateTime::currentDateTime());
    QString aside = base;
    // The time stamp counts whole seconds, so a second file within the same second gets "-2", the
    // next one "-3".
    for (int n = 2; QFile::exists(aside); ++n)
        aside = base + u'-' + QString::number(n);
    // Kept rather than deleted: whoever looks into it may still save a setting from it.
    bool kept = QFile::rename(m_path, aside);
    // Copying can still work where renaming is refused. If both fail, m_setAsidePath stays empty
    // and the report says so.
    if (!kept && QFile::copy(m_path, aside)) {
        kept = true;
        QFile::remove(m_path); // when it stays, the first write replaces it
    }
    if (kept)
        m_setAsidePath = aside;
    if (!m_report)
        return;
    const QString where =
        kept ? QStringLiteral("kept as ") + aside : QStringLiteral("it could not be moved aside");
    m_report(QStringLiteral("[preferences] ") + m_path + QStringLiteral(" could not be read (") +
             where + QStringLiteral("); the settings start from their defaults"));
}

QString SettingsPreferenceStore::filePath() const
{
    return m_path;
}
