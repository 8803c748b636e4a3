/*
 * Changes the entry and returns what the caller has to do, without touching a timer, widget or
 * lock itself. An accepted key forgets the check in m_running, startCheck() gives a new one the
 * next id, and onChecked() acts only while that id is still stored.
 */
#include "screens/lock/pin_lock_screen_state.h"

PinLockScreenState::Effect PinLockScreenState::_onDigit(int digit)
{
    if (m_waiting || m_busy || m_entry.size() >= maxDigits || digit < 0 || digit > 9)
        return {};
    m_entry.append(QChar(u'0' + digit));
    m_wrongPin = false;
    return startCheck();
}

PinLockScreenState::Effect PinLockScreenState::_onBackspace()
{
    if (m_waiting || m_busy || m_entry.isEmpty())
        return {};
    m_entry.chop(1);
    m_wrongPin = false;
    Effect effect;
    effect.dropRunning = m_running.has_value();
    m_running.reset();
    // If 1234 was answered with no match, the first backspace reports it; the flag is then
    // cleared, so going on to 12 reports nothing more.
    effect.wrongEntry = m_unreportedMiss;
    m_unreportedMiss = false;
    return effect;
}

PinLockScreenState::Effect PinLockScreenState::startCheck()
{
    Effect effect;
    effect.dropRunning = m_running.has_value();
    m_running.reset();
    if (m_entry.size() < firstCheckAt)
        return effect;
    m_running = ++m_lastId;
    // Only a full entry blocks the keys, since no further digit could drop its check.
    m_busy = m_entry.size() == maxDigits;
    effect.check = Check{m_entry, *m_running};
    return effect;
}

PinLockScreenState::Effect PinLockScreenState::onChecked(quint64 id, bool matched)
{
    // After a drop m_running is empty, and an empty optional equals no id.
    if (m_running != id)
        return {};
    m_running.reset();
    m_busy = false;
    if (matched) {
        m_entry.clear();
        m_unreportedMiss = false;
        return {};
    }
    if (m_entry.size() < maxDigits) {
        m_unreportedMiss = true;
        return {};
    }
    m_shaking = true;
    m_wrongPin = true;
    m_entry.clear();
    m_unreportedMiss = false;
    Effect effect;
    effect.wrongEntry = true;
    effect.shake = true;
    return effect;
}

bool PinLockScreenState::_maybeBiometric()
{
    if (m_biometricTried)
        return false;
    m_biometricTried = true;
    return true;
}
