/*
 * Keeps the two-step PIN entry as a state machine without widgets: next() stores a well-formed
 * entry and moves on, and confirm() returns the PIN once it is repeated.
 */
#include "screens/settings/pin_setup_flow.h"

#include "lock/lock_provider.h"

void PinSetupFlow::next(const QString &entry)
{
    if (!LockProvider::validPinFormat(entry)) {
        m_error = Error::format;
        return;
    }
    m_first = entry;
    m_error = Error::none;
    m_step = Step::confirm;
}

std::optional<QString> PinSetupFlow::confirm(const QString &entry)
{
    if (m_step != Step::confirm)
        return std::nullopt;
    // A mismatch keeps the step and the first entry: after 1234 and then 1235, the flow still
    // waits for 1234.
    if (entry != m_first) {
        m_error = Error::mismatch;
        return std::nullopt;
    }
    m_error = Error::none;
    return entry;
}
