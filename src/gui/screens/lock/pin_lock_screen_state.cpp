#include "screens/lock/pin_lock_screen_state.h"

std::optional<QString> PinLockScreenState::_onDigit(int digit)
{
    if (m_busy || m_entry.size() >= maxDigits || digit < 0 || digit > 9)
        return std::nullopt;
    m_entry.append(QChar(u'0' + digit));
    m_wrongPin = false;
    if (m_entry.size() < firstCheckAt)
        return std::nullopt;
    m_busy = true;
    return m_entry;
}

void PinLockScreenState::_onBackspace()
{
    if (m_busy || m_entry.isEmpty())
        return;
    m_entry.chop(1);
    m_wrongPin = false;
}

bool PinLockScreenState::onChecked(bool matched)
{
    m_busy = false;
    if (matched) {
        m_entry.clear();
        return false;
    }
    if (m_entry.size() < maxDigits)
        return false;
    m_shaking = true;
    m_wrongPin = true;
    m_entry.clear();
    return true;
}

bool PinLockScreenState::_maybeBiometric()
{
    if (m_biometricTried)
        return false;
    m_biometricTried = true;
    return true;
}
