#pragma once

#include <QWidget>

// The flag of a country code, 26 by 18 units with slightly rounded corners.
class CountryFlag final : public QWidget
{
    Q_OBJECT

public:
    explicit CountryFlag(const QString &code = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CountryFlag)

    void setCode(const QString &code);
    const QString &code() const { return m_code; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_code;
};
