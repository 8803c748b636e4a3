#pragma once

#include <QMainWindow>

// The application shell: the root window of the user interface for the rest of the run.
class TavrinApp final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TavrinApp(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TavrinApp)
};
