#pragma once

#include <QString>

#include <optional>

// The PIN lock screen's entry machine. Each digit from the fourth on asks for a check of the
// entry so far, so a PIN of any valid length opens as soon as its last digit is typed; only a
// six-digit entry that does not match is reported as wrong.
class PinLockScreenState final
{
public:
    static constexpr int maxDigits = 6;
    static constexpr int firstCheckAt = 4;

    const QString &entry() const { return m_entry; }
    bool busy() const { return m_busy; }
    bool shaking() const { return m_shaking; }
    bool wrongPin() const { return m_wrongPin; }
    bool biometricTried() const { return m_biometricTried; }

    // A key 0–9: the entry to check now, if any (the caller answers with onChecked).
    std::optional<QString> _onDigit(int digit);
    void _onBackspace();
    // The answer of the check that _onDigit asked for. True when the wrong-PIN nudge starts
    // (the caller ends it with endShake after its 350 ms).
    bool onChecked(bool matched);
    void endShake() { m_shaking = false; }
    // True only for the first attempt of this screen's life.
    bool _maybeBiometric();

private:
    QString m_entry;
    bool m_busy = false;
    bool m_shaking = false;
    bool m_wrongPin = false;
    bool m_biometricTried = false;
};
