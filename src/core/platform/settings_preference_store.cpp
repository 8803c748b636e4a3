#include "platform/settings_preference_store.h"

#include "platform/app_data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

namespace {
bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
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

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath)
{
    const QString path = filePath.isEmpty() ? defaultPath() : filePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_settings = std::make_unique<QSettings>(path, jsonFormat());
    // Keys are plain names; QSettings must not read "/" in them as groups.
    m_settings->setFallbacksEnabled(false);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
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
    return m_settings->value(key);
}

bool SettingsPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    return scheduleFlush();
}

bool SettingsPreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
    return scheduleFlush();
}

bool SettingsPreferenceStore::scheduleFlush()
{
    // Without an event loop to end the turn, the write happens now.
    if (!QCoreApplication::instance() || m_flushTimer.thread() != QThread::currentThread())
        return flush();
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
    return m_settings->isWritable() && m_settings->status() == QSettings::NoError;
}

bool SettingsPreferenceStore::flush()
{
    m_flushTimer.stop();
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsPreferenceStore::filePath() const
{
    return m_settings->fileName();
}
