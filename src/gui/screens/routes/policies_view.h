#pragma once

#include <QWidget>

class AppScope;

// The policies segment of the routes screen.
class PoliciesView final : public QWidget
{
    Q_OBJECT

public:
    explicit PoliciesView(AppScope &scope, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PoliciesView)

private:
    AppScope &m_scope;
};
