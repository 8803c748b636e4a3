#pragma once

#include <QString>

#include <optional>

// The PIN lock screen's entry machine. Each digit from the fourth on asks for a check of the
// entry so far, so a PIN of any valid length opens as soon as its last digit is typed; only a
// six-digit entry that does not match is reported as wrong. Checks at four and five digits
// never make typing wait: the next key drops a check still running. An entry abandoned with
// backspace after its check answered no match counts as one wrong entry, so shorter PINs
// cannot be tried without end.
class PinLockScreenState final
{
public:
    static constexpr int maxDigits = 6;
    static constexpr int firstCheckAt = 4;

    // One check of the entry typed so far; `id` matches its answer to it.
    struct Check
    {
        QString entry;
        quint64 id = 0;
    };
    // What a key or an answer asks of the screen.
    struct Effect
    {
        std::optional<Check> check; // start this check
        bool dropRunning = false;   // the running check no longer counts
        bool wrongEntry = false;    // report one wrong entry
        bool shake = false;         // start the wrong-PIN nudge (end it with endShake)
    };

    const QString &entry() const { return m_entry; }
    // The six-digit check runs: keys wait for its answer.
    bool busy() const { return m_busy; }
    bool checking() const { return m_running.has_value(); }
    bool shaking() const { return m_shaking; }
    bool wrongPin() const { return m_wrongPin; }
    bool biometricTried() const { return m_biometricTried; }
    bool waiting() const { return m_waiting; }

    // A key 0–9.
    Effect _onDigit(int digit);
    Effect _onBackspace();
    // The answer of check `id`; the answer of a dropped check changes nothing.
    Effect onChecked(quint64 id, bool matched);
    void endShake() { m_shaking = false; }
    // While a wait after too many wrong entries runs, no key acts.
    void setWaiting(bool waiting) { m_waiting = waiting; }
    // True only for the first attempt of this screen's life.
    bool _maybeBiometric();

private:
    Effect startCheck();

    QString m_entry;
    std::optional<quint64> m_running;
    quint64 m_lastId = 0;
    bool m_busy = false;
    // A check of this entry, or of a longer one before backspace, answered no match.
    bool m_unreportedMiss = false;
    bool m_shaking = false;
    bool m_wrongPin = false;
    bool m_biometricTried = false;
    bool m_waiting = false;
};
