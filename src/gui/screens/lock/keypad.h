#pragma once

#include <QWidget>

class QAbstractButton;

// The lock screen's on-screen keypad: four rows of three round keys (1–9, then the fingerprint
// key or an empty space, 0 and backspace). It holds no state; the screen acts on its signals.
class Keypad final : public QWidget
{
    Q_OBJECT

public:
    // The fingerprint key exists only `withBiometric`; otherwise its place stays empty so that
    // "0" stays centred.
    explicit Keypad(bool withBiometric, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Keypad)

    QAbstractButton *digitKey(int digit) const;
    QAbstractButton *backspaceKey() const { return m_backspace; }
    QAbstractButton *biometricKey() const { return m_biometric; }

signals:
    void digit(int value);
    void backspace();
    void biometric();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The names of the keys that show an icon.
    void retranslate();

    QList<QAbstractButton *> m_digits;
    QAbstractButton *m_backspace = nullptr;
    QAbstractButton *m_biometric = nullptr;
};
