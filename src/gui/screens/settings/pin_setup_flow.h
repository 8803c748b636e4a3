#pragma once

#include <QString>

#include <optional>

// The two steps of choosing a new PIN: enter it (4 to 6 ASCII digits), then type it again.
class PinSetupFlow final
{
public:
    enum class Step
    {
        enter,
        confirm,
    };
    enum class Error
    {
        none,
        format,   // the first entry is not 4 to 6 digits
        mismatch, // the confirmation differs from the first entry
    };

    Step step() const { return m_step; }
    Error error() const { return m_error; }
    QString firstEntry() const { return m_first; }

    // Step 1's button: moves to the confirmation when `entry` has the PIN format.
    void next(const QString &entry);
    // Step 2's button: the PIN when `entry` equals the first entry exactly; otherwise the
    // mismatch error, and the confirm field is to be emptied.
    std::optional<QString> confirm(const QString &entry);

private:
    Step m_step = Step::enter;
    Error m_error = Error::none;
    QString m_first;
};
