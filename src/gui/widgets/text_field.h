#pragma once

#include <QLineEdit>

// A filled text field: the field surface, corners of 12, an outline-variant border that turns
// primary when focused and error when the input is refused.
class TextField final : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool error READ hasError)

public:
    explicit TextField(const QString &placeholder = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TextField)

    void setError(bool error);
    bool hasError() const { return m_error; }

private:
    bool m_error = false;
};
